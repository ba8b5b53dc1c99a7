// Times every statement the windows send against a university-sized database: the selection
// cascades of the fixed and elective load windows, the load-record queries, the checks and the
// writers (each inside a transaction that is rolled back). Ids come from the data, a different
// curriculum row, group, teacher and stream for each run; each statement's median is printed
// and the ones over 20 ms are flagged. The change checks the work windows run every minute
// ("... change") have a budget of their own: 1 ms.
//
//   bench_statements [--db <file>] [--vs <file>] [--runs N]
//   bench_statements [--db <file>] --plans
//
// Without --db the university is generated first (seed 1, scale 1). With --vs a second
// university (say --scale 4) is measured after the first and each statement's growth, the ratio
// of the medians, is printed beside it. --plans prints the query plan SQLite chose for each
// statement, the statements of the procedures it calls included.

#include "seededrandom.h"
#include "universitygenerator.h"
#include "windowstatements.h"

#include "base/dberror.h"
#include "base/rowstore.h"
#include "db/connection.h"
#include "engine/olmengine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr double kSlowMs = 20.0;
constexpr double kChangeCheckMs = 1.0;

double budgetMs(const char *name)
{
    return QString::fromUtf8(name).endsWith(QLatin1String(" change")) ? kChangeCheckMs : kSlowMs;
}

using namespace WindowStatements;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Figure
{
    double median = 0;
    double worst = 0;
    double rows = 0;
};

// Runs every statement `runs` times against the database at path, each run with other ids.
QList<Figure> measure(const QString &path, int runs)
{
    Connection connection;
    connection.open({QStringLiteral("embedded:") + path, QStringLiteral("OLM"),
                     QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26")});
    connection.execute(QStringLiteral("SET DATEFORMAT dmy"));

    SeededRandom random(2026);
    std::vector<Case> fixed;
    std::vector<Case> elective;
    {
        auto picker = OlmEngine::open(path);
        for (int i = 0; i <= runs; ++i) {
            fixed.push_back(fixedCase(*picker, random));
            elective.push_back(electiveCase(*picker, random));
        }
    }

    QList<Figure> figures;
    for (const Statement &statement : all()) {
        std::vector<double> times;
        qint64 rows = 0;
        // The first run, with the ids of case 0, prepares the plan and warms the cache.
        for (int i = 0; i <= runs; ++i) {
            const Case &values =
                statement.kind == Kind::Fixed ? fixed[std::size_t(i)] : elective[std::size_t(i)];
            const QString sql = fill(QString::fromUtf8(statement.sql), values);
            QVariantList params;
            if (statement.params)
                for (const QString &name :
                     QString::fromLatin1(statement.params).split(QLatin1Char(',')))
                    params.append(values.value(name).toDouble());
            if (statement.writes)
                connection.begin();
            qint64 read = 0;
            QElapsedTimer timer;
            timer.start();
            connection.run(sql, params, [&](Cursor &cursor) {
                RowStore store(int(cursor.columns().size()));
                while (cursor.next()) {
                    RowWriter writer(store, store.appendRow());
                    cursor.read(writer);
                    ++read;
                }
            });
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            if (statement.writes)
                connection.rollback();
            if (i > 0) {
                times.push_back(ms);
                rows += read;
            }
        }
        figures.append(
            {median(times), *std::max_element(times.begin(), times.end()), double(rows) / runs});
    }
    return figures;
}

// The query plans SQLite chose for every statement a window sends with the ids of one case,
// the statements of the procedures called included.
void printPlans(const QString &path, QTextStream &out)
{
    auto engine = OlmEngine::open(path);
    SeededRandom random(2026);
    const Case fixed = fixedCase(*engine, random);
    const Case elective = electiveCase(*engine, random);
    engine->login(QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26"));
    for (const Statement &statement : all()) {
        const Case &values = statement.kind == Kind::Fixed ? fixed : elective;
        const QString sql = fill(QString::fromUtf8(statement.sql), values);
        QVariantList params;
        if (statement.params)
            for (const QString &name :
                 QString::fromLatin1(statement.params).split(QLatin1Char(',')))
                params.append(values.value(name).toDouble());
        out << "== " << statement.name << Qt::endl;
        for (const StatementPlan &plan : engine->queryPlans(sql, params)) {
            for (const QString &line : plan.steps)
                out << "   " << line << Qt::endl;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dbOption(QStringLiteral("db"),
                                      QStringLiteral("University database (made when not given)."),
                                      QStringLiteral("file"));
    const QCommandLineOption vsOption(
        QStringLiteral("vs"),
        QStringLiteral("A second university (say four times the size) measured beside the first; "
                       "the ratio of their medians is printed."),
        QStringLiteral("file"));
    const QCommandLineOption plansOption(
        QStringLiteral("plans"), QStringLiteral("Print each statement's query plan instead."));
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Runs per statement, each with other ids."),
                                        QStringLiteral("N"), QStringLiteral("21"));
    parser.addOptions({dbOption, vsOption, plansOption, runsOption});
    parser.process(app);

    QTemporaryDir scratch;
    QString path = parser.value(dbOption);
    try {
        if (path.isEmpty()) {
            path = scratch.filePath(QStringLiteral("university.db"));
            out << "Generating the university into " << path << Qt::endl;
            UniversityGenerator({path, 1, 1.0}).generate();
        }
        if (parser.isSet(plansOption)) {
            printPlans(path, out);
            return 0;
        }
        const int runs = std::max(1, parser.value(runsOption).toInt());
        const QString other = parser.value(vsOption);
        const QList<Figure> first = measure(path, runs);
        const QList<Figure> second = other.isEmpty() ? QList<Figure>() : measure(other, runs);
        double load[1] = {0};
        getloadavg(load, 1);
        out << "load average " << load[0] << Qt::endl;

        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(QStringLiteral("statement"), -32)
                   .arg(QStringLiteral("median ms"), 10)
                   .arg(QStringLiteral("max ms"), 8)
                   .arg(QStringLiteral("rows"), 7);
        if (!second.isEmpty())
            out << QStringLiteral(" %1 %2 %3")
                       .arg(QStringLiteral("vs median"), 10)
                       .arg(QStringLiteral("vs rows"), 8)
                       .arg(QStringLiteral("x growth"), 9);
        out << Qt::endl;
        QStringList slow;
        for (qsizetype s = 0; s < first.size(); ++s) {
            const Figure &f = first[s];
            const double m = second.isEmpty() ? f.median : std::max(f.median, second[s].median);
            const bool over = m > budgetMs(all()[std::size_t(s)].name);
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(QString::fromUtf8(all()[std::size_t(s)].name), -32)
                       .arg(f.median, 10, 'f', 2)
                       .arg(f.worst, 8, 'f', 2)
                       .arg(f.rows, 7, 'f', 1);
            if (!second.isEmpty())
                out << QStringLiteral(" %1 %2 %3")
                           .arg(second[s].median, 10, 'f', 2)
                           .arg(second[s].rows, 8, 'f', 1)
                           .arg(second[s].median / std::max(f.median, 1e-6), 9, 'f', 2);
            out << (over ? QStringLiteral("  SLOW") : QString()) << Qt::endl;
            if (over)
                slow.append(QString::fromUtf8(all()[std::size_t(s)].name));
        }
        out << Qt::endl
            << (slow.isEmpty()
                    ? QStringLiteral("No statement over %1 ms, no change check over %2 ms.")
                          .arg(kSlowMs)
                          .arg(kChangeCheckMs)
                    : QStringLiteral("Over budget (%1 ms, change checks %2 ms): %3")
                          .arg(kSlowMs)
                          .arg(kChangeCheckMs)
                          .arg(slow.join(QLatin1String(", "))))
            << Qt::endl;
    } catch (const DbError &error) {
        QTextStream(stderr) << error.message() << "\n" << error.statement() << Qt::endl;
        return 1;
    }
    return 0;
}
