/*
 * Accepts TDS connections and runs one TdsSession per client on its own QThread, up to
 * maxConnections. Past that limit, refuse() answers on the server's thread, and past 64 refusals
 * at once the socket is just closed. mClients pairs each thread with its session. A thread's
 * finished signal is queued back here, and release() then waits for that thread and deletes both.
 */
#include "tdsserver.h"

#include "loginthrottle.h"
#include "tdslog.h"
#include "tdssession.h"

#include <QFileInfo>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace {

// Connections refused at once; beyond, one more is closed without an answer.
constexpr qsizetype kRefusalsAtOnce = 64;

} // namespace

TdsServer::TdsServer(TdsServerOptions options, QObject *parent)
    : QTcpServer(parent), mOptions(std::move(options)),
      mThrottle(mOptions.slowFailedLogins ? std::make_shared<LoginThrottle>() : nullptr)
{
    // Out of descriptors (or another resource) Qt stops accepting; a client leaving frees one,
    // so accepting resumes shortly after.
    connect(this, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        TdsLog::note(QStringLiteral("cannot accept a connection (%1 served): %2")
                         .arg(mClients.size())
                         .arg(errorString()));
        // Resumes only if stop() has not closed the server during the 200 ms.
        QTimer::singleShot(200, this, [this] {
            if (isListening())
                resumeAccepting();
        });
    });
}

TdsServer::~TdsServer()
{
    stop();
}

bool TdsServer::start(QString *error)
{
    // Every check returns before listen(), so a refusal leaves no socket open; error must point to
    // a string.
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
    const QSet<TdsSession *> refusals = mRefusals;
    mRefusals.clear();
    qDeleteAll(refusals);
    // The list is emptied first, so release() finds no entry for a thread that finishes during the
    // teardown.
    const QList<Client> clients = mClients;
    mClients.clear();
    // Every session is asked to stop before any is waited for, so they all wind down together.
    for (const Client &c : clients) {
        c.session->requestStop(); // a running statement stops, then abort() is reached
        QMetaObject::invokeMethod(c.session, &TdsSession::abort, Qt::QueuedConnection);
    }
    for (const Client &c : clients) {
        c.thread->wait();
        delete c.session;
        delete c.thread;
    }
}

void TdsServer::incomingConnection(qintptr socketDescriptor)
{
    if (mClients.size() >= mOptions.maxConnections) {
        refuse(socketDescriptor);
        return;
    }
    // The session has no parent so it can move to the new thread; release() or stop() deletes it.
    auto *thread = new QThread;
    auto *session = new TdsSession(mOptions, mThrottle);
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

void TdsServer::refuse(qintptr socketDescriptor)
{
    // With 64 refusals in progress, the socket is wrapped only to read the peer's address for the
    // log, then aborted.
    if (mRefusals.size() >= kRefusalsAtOnce) {
        QTcpSocket socket;
        socket.setSocketDescriptor(socketDescriptor);
        noteRefusal(socket.peerAddress().toString(), false);
        socket.abort();
        return;
    }
    auto *session = new TdsSession(mOptions, nullptr, this);
    mRefusals.insert(session);
    connect(session, &TdsSession::finished, this, [this, session] {
        mRefusals.remove(session);
        session->deleteLater();
    });
    session->startRefused(socketDescriptor, mOptions.maxConnections);
    noteRefusal(session->peer(), true);
}

void TdsServer::noteRefusal(const QString &peer, bool answered)
{
    // Every refusal is counted, but a line is written at most once a second. Five refusals within
    // a second log one line reporting 1; the next refusal after that second reports 5.
    ++mRefusalsUnnoted;
    if (mLastRefusalNote.isValid() && mLastRefusalNote.elapsed() < 1000)
        return;
    mLastRefusalNote.start();
    TdsLog::note(QStringLiteral("client %1 refused%2: %3 connections are served already (%4 "
                                "refused since the last such line)")
                     .arg(peer, answered ? QString()
                                         : QStringLiteral(" without an answer, as %1 "
                                                          "others are being refused")
                                               .arg(mRefusals.size()))
                     .arg(mClients.size())
                     .arg(mRefusalsUnnoted));
    mRefusalsUnnoted = 0;
}

void TdsServer::release(QThread *thread)
{
    for (qsizetype i = 0; i < mClients.size(); ++i) {
        if (mClients[i].thread != thread)
            continue;
        // Waits for the thread to end before deleting the session it ran; a thread already taken
        // by stop() matches nothing.
        const Client c = mClients.takeAt(i);
        c.thread->wait();
        delete c.session;
        delete c.thread;
        return;
    }
}
