// zelk-server: serves an embedded OLM database over TDS, so that any SQL Server client (the
// program through FreeTDS's ODBC driver, tsql, fisql) works with it as with the university's
// server. No encryption is spoken: it listens on loopback unless told the network is trusted.

#include "app/credentialsfile.h"
#include "builder/demodatabase.h"
#include "tds/tdsserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <cstdio>

namespace {

void quitOnSignal(int)
{
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelk-server"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serves an embedded OLM database file over TDS "
                                                    "(SQL Server's protocol, version 7.4) without "
                                                    "encryption. Logins are the database's own."));
    parser.addHelpOption();
    const QCommandLineOption address({QStringLiteral("a"), QStringLiteral("address")},
                                     QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                     QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(
        {QStringLiteral("p"), QStringLiteral("port")},
        QStringLiteral("Port to listen on (default 1433; 0 picks a free one)."),
        QStringLiteral("port"), QStringLiteral("1433"));
    const QCommandLineOption database(
        {QStringLiteral("d"), QStringLiteral("database")},
        QStringLiteral("Name clients give for the database (default OLM)."), QStringLiteral("name"),
        QStringLiteral("OLM"));
    const QCommandLineOption trusted(
        QStringLiteral("trusted-network"),
        QStringLiteral("Allow an address other than loopback: logins and data "
                       "then cross that network unencrypted."));
    const QCommandLineOption credentials(
        QStringLiteral("write-credentials"),
        QStringLiteral(
            "Write a credentials file naming this server (127.0.0.1,<port>) with the demo "
            "database's technical login, for the program to sign in with."),
        QStringLiteral("file"));
    parser.addOptions({address, port, database, trusted, credentials});
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("The embedded database file (Data/OLM.db)."));
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    TdsServerOptions options;
    options.databaseFile = parser.positionalArguments().first();
    options.databaseName = parser.value(database);
    options.address = QHostAddress(parser.value(address));
    bool portOk = false;
    options.port = parser.value(port).toUShort(&portOk);
    options.trustedNetwork = parser.isSet(trusted);
    if (options.address.isNull() || !portOk) {
        std::fprintf(stderr, "zelk-server: the address or port is not valid\n");
        return 2;
    }

    TdsServer server(options);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "zelk-server: %s\n", qPrintable(error));
        return 1;
    }
    const QString host =
        options.address.isLoopback() ? QStringLiteral("127.0.0.1") : options.address.toString();
    const QString serverName = host + QLatin1Char(',') + QString::number(server.serverPort());
    if (parser.isSet(credentials)) {
        try {
            const DemoTechnicalLogin demo = demoTechnicalLogin();
            writeCredentialsFile(parser.value(credentials),
                                 {demo.login, demo.password, options.databaseName, serverName});
        } catch (const std::exception &e) {
            std::fprintf(stderr, "zelk-server: %s\n", e.what());
            return 1;
        }
        std::printf("Credentials file written to %s\n",
                    qPrintable(QDir::toNativeSeparators(parser.value(credentials))));
    }
    std::printf("Serving %s as database %s on %s (no encryption)\n",
                qPrintable(options.databaseFile), qPrintable(options.databaseName),
                qPrintable(serverName));
    std::fflush(stdout);
    std::signal(SIGINT, quitOnSignal);
    std::signal(SIGTERM, quitOnSignal);
    const int status = app.exec();
    server.stop();
    return status;
}
