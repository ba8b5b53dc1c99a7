#pragma once

#include <QByteArray>
#include <QList>

#include <utility>

// How much of a request the report server reads before it refuses it. The client's addresses
// are a few hundred bytes with five query keys; browsers send a few kilobytes of headers.
struct HttpLimits
{
    int requestLine = 8 * 1024;  // longer: 414
    int headerBytes = 16 * 1024; // all header lines together; more: 431
    int headerCount = 64;        // more: 431
    int queryKeys = 32;          // more: 400
};

// The head of one request (request line and headers) as read from the connection. Header names
// are kept as sent; header() finds them in any case.
struct HttpRequest
{
    QByteArray method;
    QByteArray target;  // origin form: "/path?query", still percent-encoded
    QByteArray version; // "HTTP/1.1" or "HTTP/1.0"
    QList<std::pair<QByteArray, QByteArray>> headers;

    // The value of the header, empty when absent; count() tells how often it was sent.
    QByteArray header(const QByteArray &name) const;
    int count(const QByteArray &name) const;
    // Whether the connection is to be closed after the answer: HTTP/1.0, "Connection: close",
    // or a body that the server does not read.
    bool closesConnection() const;
};

// What reading the head of a request from the bytes received so far gave.
struct HttpHead
{
    enum class State
    {
        Incomplete, // more bytes are needed
        Complete,   // request holds the head; consumed bytes of the input were used
        Refused,    // status and reason say why; the connection is closed after the answer
    };
    State state = State::Incomplete;
    HttpRequest request;
    qsizetype consumed = 0;
    int status = 0;
};

// Reads the head of the first request in input within the limits. Bare LF line ends are taken as
// CRLF; empty lines before a request line are skipped. A request line over the limit is refused
// with 414 as soon as that many bytes came without a line end, headers over their limits with
// 431, a malformed line or a control character in a header value with 400, another HTTP
// version with 505.
HttpHead readHttpHead(const QByteArray &input, const HttpLimits &limits);

// The reason phrase of a status the report server sends.
QByteArray httpReason(int status);
