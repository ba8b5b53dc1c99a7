/*
 * Command-line front of the university generator. It reads the output path, seed and scale, and
 * answers a missing path, an unreadable seed or a scale that is not positive with a usage line and
 * exit code 2. It then generates the file and prints each counted table with its rows, followed by
 * the path and the seconds taken.
 */
#include "universitygenerator.h"

#include "base/dberror.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelk-gen-university"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Builds a database file of the embedded OLM server the size of a whole university."));
    parser.addHelpOption();
    const QCommandLineOption file(QStringLiteral("out"),
                                  QStringLiteral("The database file to make (replaced)."),
                                  QStringLiteral("file"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed of the random data (default 1)."),
                                  QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption scale(
        QStringLiteral("scale"),
        QStringLiteral("Size relative to 150 departments and 400,000 load records (default 1.0)."),
        QStringLiteral("factor"), QStringLiteral("1.0"));
    parser.addOptions({file, seed, scale});
    parser.process(app);

    UniversityGenerator::Options options;
    options.path = parser.value(file);
    bool seedOk = false;
    bool scaleOk = false;
    options.seed = parser.value(seed).toUInt(&seedOk);
    options.scale = parser.value(scale).toDouble(&scaleOk);
    // toUInt fails on negative or non-numeric text, so such a seed also ends here.
    if (options.path.isEmpty() || !seedOk || !scaleOk || options.scale <= 0) {
        err << "Usage: zelk-gen-university --out <file> [--seed N] [--scale 1.0]" << Qt::endl;
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    try {
        // The counts list the tables in the order they were filled; a DbError from any step ends
        // the program with its message on stderr and exit code 1.
        const auto counts = UniversityGenerator(options).generate();
        for (const auto &[table, rows] : counts)
            out << qSetFieldWidth(22) << Qt::left << table << qSetFieldWidth(0) << rows << Qt::endl;
    } catch (const DbError &error) {
        err << error.message() << Qt::endl;
        return 1;
    }
    out << "Written " << options.path << " in " << timer.elapsed() / 1000.0 << " s" << Qt::endl;
    return 0;
}
