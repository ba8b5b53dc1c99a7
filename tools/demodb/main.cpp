// zelk-demo-db: makes the demo database and the credentials file beside the program, so that a
// newcomer signs in to a working department at once. An existing database is left alone
// unless --force is given.

#include "app/credentialsfile.h"
#include "builder/demodatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

// Builds the demo database and writes the credentials file under <folder>/Data. Each is made only
// when missing, unless --force is set, so one can be remade while the other is kept.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelk-demo-db"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Creates <folder>/Data/OLM.db, the embedded demo database, and <folder>/Data/OLM, the "
        "credentials file that signs in to it."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("force"), QStringLiteral("Rebuild an existing database.")});
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("The program's folder."));
    parser.process(app);
    // Exactly one folder is required; otherwise the help is printed and showHelp ends the program
    // with exit code 2.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    const QDir folder(parser.positionalArguments().first());
    const QString database = folder.filePath(QStringLiteral("Data/OLM.db"));
    const QString credentials = folder.filePath(QStringLiteral("Data/OLM"));
    try {
        if (parser.isSet(QStringLiteral("force")) || !QFile::exists(database)) {
            buildDemoDatabase(database);
            std::printf("Demo database written to %s\n",
                        qPrintable(QDir::toNativeSeparators(database)));
        }
        if (parser.isSet(QStringLiteral("force")) || !QFile::exists(credentials)) {
            const DemoTechnicalLogin demo = demoTechnicalLogin();
            // The file holds the login, password, database and server that demoTechnicalLogin
            // returns.
            writeCredentialsFile(credentials,
                                 {demo.login, demo.password, demo.database, demo.server});
        }
    } catch (const std::exception &e) {
        // Any std::exception from building or writing ends the program with code 1 and its message
        // on stderr.
        std::fprintf(stderr, "zelk-demo-db: %s\n", e.what());
        return 1;
    }
    return 0;
}
