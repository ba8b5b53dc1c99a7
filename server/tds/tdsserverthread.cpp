/*
 * Runs a TdsServer on a thread of its own and throws when it cannot start.
 */
#include "tdsserverthread.h"

#include "tdsserver.h"

#include <QThread>

#include <stdexcept>

TdsServerThread::TdsServerThread(TdsServerOptions options) : mThread(std::make_unique<QThread>())
{
    mHost = options.address.toString();
    mServer = new TdsServer(std::move(options));
    mServer->moveToThread(mThread.get());
    mThread->start();
    QString error;
    bool ok = false;
    // Blocking, so ok, error and mPort are set on the server's thread before this one reads them.
    QMetaObject::invokeMethod(
        mServer,
        [&] {
            ok = mServer->start(&error);
            mPort = mServer->serverPort();
        },
        Qt::BlockingQueuedConnection);
    if (!ok) {
        // The constructor throws, so the destructor will not run and stop() must end the thread
        // here.
        stop();
        throw std::runtime_error(error.toStdString());
    }
}

TdsServerThread::~TdsServerThread()
{
    stop();
}

QString TdsServerThread::serverName() const
{
    return mHost + QLatin1Char(',') + QString::number(mPort);
}

void TdsServerThread::stop()
{
    if (!mServer)
        return;
    QMetaObject::invokeMethod(
        mServer, [this] { delete mServer; }, Qt::BlockingQueuedConnection);
    mServer = nullptr;
    mThread->quit();
    mThread->wait();
}
