#include "httpconnection.h"

#include <QDateTime>
#include <QLocale>
#include <QScopeGuard>
#include <QTcpSocket>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace {

// No further request is read while more than this waits for the client to take it.
constexpr qint64 kWaitingOutput = 1024 * 1024;
// How long the client is given to close after the last answer.
constexpr int kLingerMilliseconds = 2000;

QByteArray httpDate()
{
    return QLocale::c()
               .toString(QDateTime::currentDateTimeUtc(),
                         QStringLiteral("ddd, dd MMM yyyy hh:mm:ss"))
               .toLatin1() +
           " GMT";
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, const HttpLimits &limits, int idleMilliseconds,
                               std::function<HttpAnswer(const HttpHead &)> handler, QObject *parent)
    : QObject(parent), mSocket(socket), mLimits(limits), mIdle(idleMilliseconds),
      mHandler(std::move(handler))
{
    mSocket->setParent(this);
    // Qt stops taking bytes from the system once this much waits unread, so a client that sends
    // more than is read pushes against its own connection, not the server's memory.
    mSocket->setReadBufferSize(64 * 1024);
    mDeadline.setSingleShot(true);
    connect(&mDeadline, &QTimer::timeout, this, &HttpConnection::onDeadline);
    connect(mSocket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(mSocket, &QTcpSocket::bytesWritten, this, &HttpConnection::onBytesWritten);
    connect(mSocket, &QTcpSocket::disconnected, this, [this] {
        mDeadline.stop();
        if (!mFinished) {
            mFinished = true;
            emit finished();
        }
    });
    mDeadline.start(mIdle);
    if (mSocket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HttpConnection::onReadyRead, Qt::QueuedConnection);
}

HttpConnection::~HttpConnection()
{
    mSocket->disconnect(this);
    mSocket->abort();
}

void HttpConnection::drop()
{
    mSocket->abort();
}

void HttpConnection::onReadyRead()
{
    if (mClosing) {
        mSocket->readAll(); // what a client sends after the last answer is dropped
        return;
    }
    serve();
}

void HttpConnection::takeInput()
{
    // Never more than the largest head allowed and a little: past that it is refused anyway.
    const qint64 room = qint64(mLimits.requestLine) + mLimits.headerBytes + 4 - mInput.size();
    if (room > 0 && mSocket->bytesAvailable() > 0)
        mInput += mSocket->read(room);
}

void HttpConnection::serve()
{
    mServing = true;
    const auto done = qScopeGuard([this] { mServing = false; });
    while (!mClosing && mSocket->state() == QAbstractSocket::ConnectedState &&
           mSocket->bytesToWrite() <= kWaitingOutput) {
        takeInput();
        const HttpHead head = readHttpHead(mInput, mLimits);
        if (head.state == HttpHead::State::Incomplete)
            return;
        if (head.state == HttpHead::State::Complete)
            mInput.remove(0, head.consumed);
        HttpAnswer answer = mHandler(head);
        if (head.state == HttpHead::State::Refused || head.request.closesConnection())
            answer.close = true;
        send(answer);
        if (!mLingering)
            mDeadline.start(mIdle);
        emit answered();
    }
}

void HttpConnection::send(const HttpAnswer &answer)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' +
                     httpReason(answer.status) + "\r\nDate: " + httpDate() +
                     "\r\nContent-Type: " + answer.contentType +
                     "\r\nContent-Length: " + QByteArray::number(answer.body.size()) +
                     "\r\nX-Content-Type-Options: nosniff\r\n";
    for (const auto &[name, value] : answer.headers)
        out += name + ": " + value + "\r\n";
    out += answer.close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    if (!answer.withoutBody)
        out += answer.body;
    if (answer.close) {
        mClosing = true;
        mInput.clear();
    }
    mSocket->write(out);
    // Handed to the system at once: Qt closes the whole socket when the client shuts its
    // sending side (as a client that sends a request and then half-closes does), and drops what
    // it still holds then.
    mSocket->flush();
    if (mClosing && mSocket->bytesToWrite() == 0)
        shutSendingSide();
}

void HttpConnection::onBytesWritten()
{
    // A client that takes the answer is making progress.
    if (!mLingering)
        mDeadline.start(mIdle);
    if (mSocket->bytesToWrite() > 0)
        return;
    if (mClosing)
        shutSendingSide();
    else if (!mServing)
        serve(); // requests that came while an answer waited
}

void HttpConnection::shutSendingSide()
{
    if (mLingering)
        return;
    mLingering = true;
    mSocket->flush();
#ifdef Q_OS_WIN
    ::shutdown(SOCKET(mSocket->socketDescriptor()), SD_SEND);
#else
    ::shutdown(int(mSocket->socketDescriptor()), SHUT_WR);
#endif
    mDeadline.start(qMin(mIdle, kLingerMilliseconds));
}

void HttpConnection::onDeadline()
{
    if (mLingering || mSocket->bytesToWrite() > 0) {
        mSocket->abort();
        return;
    }
    if (!mClosing && !mInput.trimmed().isEmpty()) {
        HttpHead late;
        late.state = HttpHead::State::Refused;
        late.status = 408;
        HttpAnswer answer = mHandler(late);
        answer.close = true;
        send(answer);
        if (!mLingering)
            mDeadline.start(mIdle); // for taking the answer
        return;
    }
    mSocket->disconnectFromHost();
}
