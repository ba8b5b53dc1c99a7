#include "tdsserver.h"

#include "tdssession.h"

#include <QFileInfo>
#include <QThread>

TdsServer::TdsServer(TdsServerOptions options, QObject *parent)
    : QTcpServer(parent), mOptions(std::move(options))
{
}

TdsServer::~TdsServer()
{
    stop();
}

bool TdsServer::start(QString *error)
{
    if (!mOptions.address.isLoopback() && !mOptions.trustedNetwork) {
        *error = QStringLiteral("refusing to listen on %1: the server speaks no encryption, so "
                                "logins would cross the "
                                "network in the clear; declare the network trusted to allow it")
                     .arg(mOptions.address.toString());
        return false;
    }
    if (!QFileInfo::exists(mOptions.databaseFile)) {
        *error = QStringLiteral("the database file %1 does not exist").arg(mOptions.databaseFile);
        return false;
    }
    if (!listen(mOptions.address, mOptions.port)) {
        *error = errorString();
        return false;
    }
    return true;
}

void TdsServer::stop()
{
    close();
    const QList<Client> clients = mClients;
    mClients.clear();
    for (const Client &c : clients)
        QMetaObject::invokeMethod(c.session, &TdsSession::abort, Qt::QueuedConnection);
    for (const Client &c : clients) {
        c.thread->wait();
        delete c.session;
        delete c.thread;
    }
}

void TdsServer::incomingConnection(qintptr socketDescriptor)
{
    auto *thread = new QThread;
    auto *session = new TdsSession(mOptions);
    session->moveToThread(thread);
    connect(thread, &QThread::started, session,
            [session, socketDescriptor] { session->start(socketDescriptor); });
    // Direct: the server thread may be blocked waiting for this very thread to end.
    connect(session, &TdsSession::finished, thread, &QThread::quit, Qt::DirectConnection);
    connect(
        thread, &QThread::finished, this, [this, thread] { release(thread); },
        Qt::QueuedConnection);
    mClients.append({thread, session});
    thread->start();
}

void TdsServer::release(QThread *thread)
{
    for (qsizetype i = 0; i < mClients.size(); ++i) {
        if (mClients[i].thread != thread)
            continue;
        const Client c = mClients.takeAt(i);
        c.thread->wait();
        delete c.session;
        delete c.thread;
        return;
    }
}
