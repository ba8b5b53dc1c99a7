#pragma once

#include "tdsserveroptions.h"

#include <QElapsedTimer>
#include <QList>
#include <QSet>
#include <QTcpServer>

#include <memory>

class LoginThrottle;
class QThread;
class TdsSession;

// A TDS server in front of the embedded engine: it accepts clients and gives each a session on
// a thread of its own with its own engine connection, so a long statement of one client does
// not hold up the others. Beyond options.maxConnections a client is refused with SQL Server's
// message by a session on the server's own thread, so a full server spends no thread on it.
class TdsServer : public QTcpServer
{
    Q_OBJECT

public:
    explicit TdsServer(TdsServerOptions options, QObject *parent = nullptr);
    ~TdsServer() override;

    // Starts listening; false with the reason in *error. A non-loopback address is refused
    // unless the options declare the network trusted (nothing here is encrypted).
    bool start(QString *error);
    // Stops listening and drops every client, waiting for their sessions to end: a running
    // statement is stopped.
    void stop();

    const TdsServerOptions &options() const { return mOptions; }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    struct Client
    {
        QThread *thread;
        TdsSession *session;
    };
    void release(QThread *thread);
    void refuse(qintptr socketDescriptor);
    // Logs a refused connection, at most one line a second however many come.
    void noteRefusal(const QString &peer, bool answered);

    TdsServerOptions mOptions;
    std::shared_ptr<LoginThrottle> mThrottle;
    QList<Client> mClients;
    QSet<TdsSession *> mRefusals; // connections being refused
    QElapsedTimer mLastRefusalNote;
    int mRefusalsUnnoted = 0;
};
