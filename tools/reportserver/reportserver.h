#pragma once

#include "httpconnection.h"
#include "httprequest.h"
#include "reportpages.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

// What the administrator may set for the report server.
struct ReportServerSettings
{
    HttpLimits limits;
    // A request must arrive whole within this time from the connection's start or the previous
    // answer, and a client must take its answer within it.
    int idleMilliseconds = 10000;
    // Connections held at once; a new one past this takes the place of the one that has waited
    // longest without a request answered.
    int maxConnections = 256;
    // A name the server is reached by besides 127.0.0.1, localhost and [::1], e.g. the
    // workstation's own name (without the port).
    QString hostName;
};

// The report server of the demo: the report pages over HTTP/1.1, on the loopback interface only.
// Only GET and HEAD are answered, only to a Host header that names this server (a page of
// another site that a browser was led to this address by a forged name is refused), and every
// request goes to ReportPages, which looks at the path itself, so that an unknown address also
// gets a page that says what is accepted.
//
// The HTTP side is written here on QTcpServer rather than taken from Qt HTTP Server: the one in
// Debian 12 (6.4) bounds neither what a client sends nor how long it holds a connection.
class ReportServer : public QObject
{
    Q_OBJECT

public:
    explicit ReportServer(ReportPages &pages, const ReportServerSettings &settings = {});
    ~ReportServer() override;

    // Listens on 127.0.0.1; port 0 picks a free one. Returns the port, 0 when it failed.
    quint16 listen(quint16 port);

private:
    void onNewConnection();
    HttpAnswer answer(const HttpHead &head);
    HttpAnswer answerRequest(const HttpRequest &request);
    bool isOwnHost(const QByteArray &host) const;

    ReportPages &mPages;
    ReportServerSettings mSettings;
    QTcpServer mListener;
    // Open connections, the one answered longest ago first.
    QList<HttpConnection *> mConnections;
};
