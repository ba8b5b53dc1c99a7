#pragma once

#include "tdsserveroptions.h"

#include <QList>
#include <QTcpServer>

class QThread;
class TdsSession;

// A TDS server in front of the embedded engine: it accepts clients and gives each a session on
// a thread of its own with its own engine connection, so a long statement of one client does
// not hold up the others.
class TdsServer : public QTcpServer
{
    Q_OBJECT

public:
    explicit TdsServer(TdsServerOptions options, QObject *parent = nullptr);
    ~TdsServer() override;

    // Starts listening; false with the reason in *error. A non-loopback address is refused
    // unless the options declare the network trusted (nothing here is encrypted).
    bool start(QString *error);
    // Stops listening and drops every client, waiting for their sessions to end.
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

    TdsServerOptions mOptions;
    QList<Client> mClients;
};
