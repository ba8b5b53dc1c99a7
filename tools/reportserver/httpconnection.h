#pragma once

#include "httprequest.h"

#include <QObject>
#include <QTimer>

#include <functional>

class QTcpSocket;

// The answer to one request, before it is put on the wire.
struct HttpAnswer
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = QByteArrayLiteral("text/html; charset=utf-8");
    QList<std::pair<QByteArray, QByteArray>> headers; // beyond the ones every answer has
    bool withoutBody = false; // an answer to HEAD: the headers of the page, not the page
    bool close = false;       // close the connection after it
};

// One client's connection to the report server. It reads requests one after another (a client
// may keep the connection for the next one), hands each head to the server's handler and writes
// the answer. What a client can hold is bounded:
//  - a request must arrive whole within the idle time from the connection's start or from the
//    previous answer; a client that sent part of one is then answered 408, an idle one closed;
//  - the head of a request within HttpLimits, refused as readHttpHead() says;
//  - answers not yet taken by the client: no further request is read while more than a
//    megabyte waits, and a client that takes nothing for the idle time is dropped.
// After an answer that closes the connection, the sending side is shut first and what the
// client still sends is read and dropped for a moment, so that the client gets the whole answer
// rather than a reset.
class HttpConnection : public QObject
{
    Q_OBJECT

public:
    // handler gets every head that was read whole or refused (then state is Refused and status
    // says why) and gives the answer. Takes the socket.
    HttpConnection(QTcpSocket *socket, const HttpLimits &limits, int idleMilliseconds,
                   std::function<HttpAnswer(const HttpHead &)> handler, QObject *parent = nullptr);
    ~HttpConnection() override;

    // Drops the connection at once (the server needs its place).
    void drop();

signals:
    // An answer was written: the connection is in use.
    void answered();
    // The connection is closed; the object may be deleted.
    void finished();

private:
    void onReadyRead();
    void onBytesWritten();
    void onDeadline();
    void serve();
    void takeInput();
    void send(const HttpAnswer &answer);
    void shutSendingSide();

    QTcpSocket *mSocket;
    HttpLimits mLimits;
    int mIdle;
    std::function<HttpAnswer(const HttpHead &)> mHandler;
    QByteArray mInput;
    QTimer mDeadline;
    bool mServing = false;   // serve() is running (writing may call back into it)
    bool mClosing = false;   // the last answer is written or being written
    bool mLingering = false; // sending side shut; waiting for the client to close
    bool mFinished = false;
};
