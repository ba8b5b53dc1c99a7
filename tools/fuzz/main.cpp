// zelk-fuzz: the long run of the fuzz targets (the tests run a short one). Prints, per target,
// the inputs tried, how many were accepted or refused, and the crashes; exits 1 on a crash and
// writes the first crashing input beside the program as crash-<target>.
#include "fuzztargets.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Runs the fuzz targets with seeded mutations."));
    parser.addPositionalArgument(QStringLiteral("target"),
                                 QStringLiteral("tsql, credentials, image, tds or all"));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Inputs per target."),
                                  QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("The generator's seed."),
                                  QStringLiteral("n"), QStringLiteral("1"));
    // The TDS target answers each input over a connection, some hundred inputs a second, where
    // the others take thousands: a run of its own keeps a bounded run of them all short.
    const QCommandLineOption tdsRuns(QStringLiteral("tds-runs"),
                                     QStringLiteral("Inputs of the tds target (default: --runs)."),
                                     QStringLiteral("n"));
    parser.addOptions({runs, seed, tdsRuns});
    parser.addHelpOption();
    parser.process(app);
    const QString which = parser.positionalArguments().value(0, QStringLiteral("all"));

    QTextStream out(stdout);
    int code = 0;
    std::unique_ptr<Fuzz::Target> (*const makers[])() = {
        Fuzz::statementTarget, Fuzz::credentialsTarget, Fuzz::programImageTarget, Fuzz::tdsTarget};
    for (const auto make : makers) {
        const auto target = make();
        if (which != QLatin1String("all") && which != QLatin1String(target->name()))
            continue;
        const bool tds = qstrcmp(target->name(), "tds") == 0;
        const qint64 count =
            (tds && parser.isSet(tdsRuns) ? parser.value(tdsRuns) : parser.value(runs))
                .toLongLong();
        const Fuzz::Tally tally = Fuzz::mutate(*target, count, parser.value(seed).toULongLong());
        out << target->name() << ": " << tally.inputs << " inputs, " << tally.accepted
            << " accepted, " << tally.refused << " refused, " << tally.crashes << " crashes"
            << Qt::endl;
        if (tally.crashes > 0) {
            code = 1;
            QFile crash(QStringLiteral("crash-%1").arg(QLatin1String(target->name())));
            if (crash.open(QIODevice::WriteOnly))
                crash.write(tally.firstCrash);
            out << "  first: " << tally.firstCrashWhat << Qt::endl;
        }
    }
    return code;
}
