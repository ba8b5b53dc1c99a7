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

int main(int argc, char *argv[])
{
    // Charts are drawn with QPainter, which needs a GUI application but no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
    parser.addOptions({database, port});
    parser.process(app);

    QTextStream err(stderr);
    const QString path = parser.value(database);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        err << "zelk-report-server: no database file; give one with -d." << Qt::endl;
        return 2;
    }
    bool ok = false;
    const uint wanted = parser.value(port).toUInt(&ok);
    if (!ok || wanted > 65535) {
        err << "zelk-report-server: the port must be a number from 0 to 65535." << Qt::endl;
        return 2;
    }
    try {
        ReportDatabase db(path);
        ReportPages pages(db);
        ReportServer server(pages);
        const quint16 listening = server.listen(quint16(wanted));
        if (listening == 0) {
            err << "zelk-report-server: cannot listen on 127.0.0.1:" << wanted << Qt::endl;
            return 1;
        }
        QTextStream(stdout) << "zelk-report-server: http://127.0.0.1:" << listening << "/"
                            << Qt::endl;
        return app.exec();
    } catch (const DbError &error) {
        err << "zelk-report-server: " << error.message() << Qt::endl;
        return 1;
    }
}
