#include "reportserver.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QUrlQuery>

#include "htmlpage.h"

ReportServer::ReportServer(ReportPages &pages) : mPages(pages)
{
    mServer.setMissingHandler([this](const QHttpServerRequest &request,
                                     QHttpServerResponder &&responder) {
        static const QByteArray kHtml = QByteArrayLiteral("text/html; charset=utf-8");
        if (request.method() != QHttpServerRequest::Method::Get) {
            responder.write(
                errorPage(QStringLiteral("Метод не поддерживается"),
                          QStringLiteral("Сервер отчётов только показывает отчёты (запросы GET).")),
                kHtml, QHttpServerResponder::StatusCode::MethodNotAllowed);
            return;
        }
        QueryItems items;
        const QUrlQuery query(request.url());
        for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
            items.append({key, value});
        const ReportReply reply = mPages.render(request.url().path(QUrl::FullyDecoded), items);
        responder.write(reply.html, kHtml, QHttpServerResponder::StatusCode(reply.status));
    });
}

quint16 ReportServer::listen(quint16 port)
{
    return mServer.listen(QHostAddress::LocalHost, port);
}
