/*
 * Checks a report address, then either records it in the newest ReportOpenRecorder or passes it to
 * the desktop browser; a refused address gets a message instead. The recorders form a stack
 * through gRecorder and each recorder's mPrevious, so destroying one hands charge back to the one
 * before it.
 */
#include "reportlauncher.h"

#include "widgets/messageservice.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

// The recorder in charge; null means addresses go to the browser.
ReportOpenRecorder *gRecorder = nullptr;

} // namespace

bool isOpenableReportAddress(const QString &address)
{
    // Tolerant parsing keeps the stored address's own escapes (%2f) as they are.
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    // The scheme is compared in lower case, so HTTP and Https pass too.
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString refusedReportAddressText(const QString &address)
{
    // A blank or all-space address gets the not-set text instead of being quoted.
    if (address.trimmed().isEmpty())
        return QStringLiteral(
            "Адрес отчёта не задан. Обратитесь к администратору сервера отчётов.");
    return QStringLiteral(
               "Отчёт не открыт: открываются только адреса веб-страниц (http или https), "
               "а получен адрес «%1». Обратитесь к администратору сервера отчётов.")
        .arg(address);
}

bool openReportAddress(QWidget *parent, const QString &address)
{
    if (!isOpenableReportAddress(address)) {
        MessageService::instance().inform(parent, QStringLiteral("Информационное сообщение"),
                                          refusedReportAddressText(address));
        return false;
    }
    // A recorder gets the address as passed, untrimmed; the browser gets it trimmed.
    if (gRecorder) {
        gRecorder->mOpened << address;
        return true;
    }
    // The result of openUrl is not checked, so true means only that the address was handed over.
    QDesktopServices::openUrl(QUrl(address.trimmed(), QUrl::TolerantMode));
    return true;
}

// Each new recorder remembers the one in charge and takes over.
ReportOpenRecorder::ReportOpenRecorder() : mPrevious(gRecorder)
{
    gRecorder = this;
}

ReportOpenRecorder::~ReportOpenRecorder()
{
    // Hands charge back to the recorder that was in charge when this one was made.
    gRecorder = mPrevious;
}
