// zelk-report-server: the report server of the demo. It reads the database file of the
// embedded server and answers the report addresses that the client opens, on 127.0.0.1 only.

#include "reportdatabase.h"
#include "reportpages.h"
#include "reportserver.h"

#include "base/dberror.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

// Exits with 2 for bad command-line values and with 1 when a DbError escapes or the port cannot be
// bound. Otherwise it returns the event loop's result.
int main(int argc, char *argv[])
{
    // Charts are drawn with QPainter, which needs a GUI application but no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Constructed only after the variable is set, because the platform plugin is chosen when the
    // application object is created.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("zelk-report-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves the demo's report pages from a database file of the embedded "
                       "server, on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption database(QStringLiteral("d"), QStringLiteral("The database file."),
                                      QStringLiteral("file"));
    const QCommandLineOption port(QStringLiteral("p"),
                                  QStringLiteral("The port (default 8765; 0 picks a free one)."),
                                  QStringLiteral("port"), QStringLiteral("8765"));
    const QCommandLineOption hostName(
        QStringLiteral("host-name"),
        QStringLiteral("A name the server is reached by besides 127.0.0.1, localhost and [::1]; "
                       "requests naming any other host are refused."),
        QStringLiteral("name"));
    const QCommandLineOption idle(
        QStringLiteral("idle-timeout"),
        QStringLiteral("Seconds a client has to send a whole request (default 10)."),
        QStringLiteral("seconds"), QStringLiteral("10"));
    const QCommandLineOption connections(QStringLiteral("max-connections"),
                                         QStringLiteral("Connections held at once (default 256)."),
                                         QStringLiteral("count"), QStringLiteral("256"));
    parser.addOptions({database, port, hostName, idle, connections});
    // process() itself prints help or an unknown-option error and exits before the checks below
    // run.
    parser.process(app);

    QTextStream err(stderr);
    const QString path = parser.value(database);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        err << "zelk-report-server: no database file; give one with -d." << Qt::endl;
        return 2;
    }
    bool ok = false;
    // toUInt fails on text that is not an unsigned number. 0 passes the check and lets listen pick
    // a free port.
    const uint wanted = parser.value(port).toUInt(&ok);
    if (!ok || wanted > 65535) {
        err << "zelk-report-server: the port must be a number from 0 to 65535." << Qt::endl;
        return 2;
    }
    ReportServerSettings settings;
    settings.hostName = parser.value(hostName);
    const int idleSeconds = parser.value(idle).toInt(&ok);
    // The upper bound keeps idleSeconds * 1000 within int: at most 3,600,000 milliseconds.
    if (!ok || idleSeconds < 1 || idleSeconds > 3600) {
        err << "zelk-report-server: the idle timeout must be from 1 to 3600 seconds." << Qt::endl;
        return 2;
    }
    settings.idleMilliseconds = idleSeconds * 1000;
    settings.maxConnections = parser.value(connections).toInt(&ok);
    if (!ok || settings.maxConnections < 1 || settings.maxConnections > 10000) {
        err << "zelk-report-server: the connection count must be from 1 to 10000." << Qt::endl;
        return 2;
    }
    // Any DbError thrown inside this block ends the program with code 1, whether it comes from
    // opening the file, building the pages or serving. The objects are destroyed in reverse order:
    // server first, database last.
    try {
        ReportDatabase db(path);
        ReportPages pages(db);
        ReportServer server(pages, settings);
        // listen() gives the port actually bound, which matters when 0 was asked for. A return of
        // 0 means failure.
        const quint16 listening = server.listen(quint16(wanted));
        if (listening == 0) {
            err << "zelk-report-server: cannot listen on 127.0.0.1:" << wanted << Qt::endl;
            return 1;
        }
        // The address goes to stdout with the real port, so a caller that passed -p 0 can read
        // where to connect.
        QTextStream(stdout) << "zelk-report-server: http://127.0.0.1:" << listening << "/"
                            << Qt::endl;
        return app.exec();
    } catch (const DbError &error) {
        err << "zelk-report-server: " << error.message() << Qt::endl;
        return 1;
    }
}
