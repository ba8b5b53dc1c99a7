/*
 * Accepts HTTP connections on the loopback interface, gives each to an HttpConnection with the
 * configured limits and idle time, and answers every request it frames through answer(). A request
 * whose framing failed gets a refusal chosen by its status. A complete one is checked for its Host
 * header and method, its target is split into path and query, the query is decoded into items, and
 * ReportPages::render turns them into the status and HTML of the answer. mConnections is kept
 * ordered by last answer, so that once maxConnections is reached the connection answered longest
 * ago is dropped first.
 */
#include "reportserver.h"

#include "htmlpage.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

namespace {

// A short page for a request that is refused before it is looked at. It never repeats what the
// client sent.
HttpAnswer refusal(int status, const QString &title, const QString &text)
{
    HttpAnswer answer;
    answer.status = status;
    answer.body = errorPage(title, text);
    return answer;
}

// Maps the status HttpConnection set for a request it could not read whole to a refusal page,
// putting the configured bound into the text. Any status other than 414, 431, 408 and 505 is
// answered as 400.
HttpAnswer framingRefusal(int status, const HttpLimits &limits)
{
    switch (status) {
    case 414:
        return refusal(status, QStringLiteral("Слишком длинный адрес"),
                       QStringLiteral("Строка запроса длиннее %1 байт; адреса отчётов намного "
                                      "короче.")
                           .arg(limits.requestLine));
    case 431:
        return refusal(status, QStringLiteral("Слишком большие заголовки"),
                       QStringLiteral("Заголовки запроса длиннее %1 байт или их больше %2.")
                           .arg(limits.headerBytes)
                           .arg(limits.headerCount));
    case 408:
        return refusal(status, QStringLiteral("Запрос не получен"),
                       QStringLiteral("Запрос не пришёл целиком вовремя; соединение закрыто."));
    case 505:
        return refusal(status, QStringLiteral("Версия HTTP не поддерживается"),
                       QStringLiteral("Сервер отчётов отвечает на запросы HTTP/1.1 и HTTP/1.0."));
    default:
        return refusal(400, QStringLiteral("Неверный запрос"),
                       QStringLiteral("Запрос составлен не по правилам HTTP/1.1."));
    }
}

} // namespace

ReportServer::ReportServer(ReportPages &pages, const ReportServerSettings &settings)
    : mPages(pages), mSettings(settings)
{
    // Both are raised to at least 1: with a limit of 0 the eviction in onNewConnection would call
    // takeFirst on an empty list.
    mSettings.maxConnections = qMax(1, mSettings.maxConnections);
    mSettings.idleMilliseconds = qMax(1, mSettings.idleMilliseconds);
    connect(&mListener, &QTcpServer::newConnection, this, &ReportServer::onNewConnection);
}

ReportServer::~ReportServer()
{
    // Each connection is disconnected from this object before it is deleted, so that no signal it
    // sends while being destroyed reaches the lambdas that edit mConnections during this loop.
    for (HttpConnection *connection : std::as_const(mConnections)) {
        connection->disconnect(this);
        delete connection;
    }
}

quint16 ReportServer::listen(quint16 port)
{
    // Binds to the loopback address only; 0 tells the caller the port could not be taken.
    if (!mListener.listen(QHostAddress::LocalHost, port))
        return 0;
    // When port 0 was asked for, this is the port the system picked.
    return mListener.serverPort();
}

void ReportServer::onNewConnection()
{
    // Takes every pending socket, since one newConnection signal may stand for several.
    while (QTcpSocket *socket = mListener.nextPendingConnection()) {
        // With maxConnections 2 and the list [A, B], a new C drops A, leaving [B, C].
        if (mConnections.size() >= mSettings.maxConnections) {
            HttpConnection *oldest = mConnections.takeFirst();
            oldest->disconnect(this);
            oldest->drop();
            oldest->deleteLater();
        }
        auto *connection = new HttpConnection(
            socket, mSettings.limits, mSettings.idleMilliseconds,
            [this](const HttpHead &head) { return answer(head); }, this);
        // Moving an answered connection to the back keeps the list ordered by the time of its last
        // answer.
        connect(connection, &HttpConnection::answered, this, [this, connection] {
            mConnections.removeOne(connection);
            mConnections.append(connection);
        });
        // deleteLater, because the signal comes from the connection itself.
        connect(connection, &HttpConnection::finished, this, [this, connection] {
            mConnections.removeOne(connection);
            connection->deleteLater();
        });
        mConnections.append(connection);
    }
}

// The Host must be one of the names followed by this server's port, compared without case; the
// bare name is accepted only on port 80. On port 8080 "LOCALHOST:8080" passes and "localhost" does
// not.
bool ReportServer::isOwnHost(const QByteArray &host) const
{
    QList<QByteArray> names = {"127.0.0.1", "localhost", "[::1]"};
    if (!mSettings.hostName.isEmpty())
        names << mSettings.hostName.toUtf8();
    const quint16 port = mListener.serverPort();
    for (const QByteArray &name : std::as_const(names)) {
        if (host.compare(name + ':' + QByteArray::number(port), Qt::CaseInsensitive) == 0)
            return true;
        if (port == 80 && host.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

HttpAnswer ReportServer::answer(const HttpHead &head)
{
    // Framing failures carry their own status, which picks the refusal text.
    if (head.state != HttpHead::State::Complete)
        return framingRefusal(head.status, mSettings.limits);
    // Whatever the answer, HEAD gets its headers only: a body would be read by a client that
    // keeps the connection as the start of the next answer.
    HttpAnswer answer = answerRequest(head.request);
    answer.withoutBody = head.request.method == "HEAD";
    return answer;
}

HttpAnswer ReportServer::answerRequest(const HttpRequest &request)
{
    // A missing or repeated Host header is refused like a foreign one.
    if (request.count("Host") != 1 || !isOwnHost(request.header("Host")))
        return refusal(400, QStringLiteral("Неверный адрес сервера"),
                       QStringLiteral("Сервер отчётов отвечает только на запросы к 127.0.0.1 или "
                                      "localhost (заголовок Host с его портом)."));
    if (request.method != "GET" && request.method != "HEAD") {
        HttpAnswer answer =
            refusal(405, QStringLiteral("Метод не поддерживается"),
                    QStringLiteral("Сервер отчётов только показывает отчёты (запросы GET)."));
        // A 405 answer names the methods that are accepted.
        answer.headers.append(std::pair<QByteArray, QByteArray>("Allow", "GET, HEAD"));
        return answer;
    }

    // Only the first '?' splits the target; any later '?' stays in the query.
    const qsizetype mark = request.target.indexOf('?');
    const QByteArray path = mark < 0 ? request.target : request.target.left(mark);
    const QByteArray query = mark < 0 ? QByteArray() : request.target.mid(mark + 1);
    // Keys are counted as separators plus one before decoding, so "a=1&b=2&c=3" counts 3 and an
    // oversized query is refused without being parsed.
    if (!query.isEmpty() && query.count('&') + 1 > mSettings.limits.queryKeys)
        return refusal(400, QStringLiteral("Неверный адрес отчёта"),
                       QStringLiteral("В адресе больше %1 ключей; отчётам нужно не больше пяти.")
                           .arg(mSettings.limits.queryKeys));
    QueryItems items;
    const QUrlQuery decoded(QString::fromUtf8(query));
    for (const auto &[key, value] : decoded.queryItems(QUrl::FullyDecoded))
        items.append({key, value});
    // The path is percent-decoded here; the query items were fully decoded above.
    const ReportReply reply = mPages.render(QUrl::fromPercentEncoding(path), items);
    HttpAnswer answer;
    answer.status = reply.status;
    answer.body = reply.html;
    return answer;
}
