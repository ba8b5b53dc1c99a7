#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Opening a report address in the user's web browser.
//
// Only web addresses are opened: http or https with a host. Anything else (a file, a program,
// an empty or a keys-only address when Report_url has no row) is refused with a message, since
// an address stored on the server must never start a program on the workstation. The address
// is handed over unchanged; the browser's success or failure is not reported back.
//
// Any window may call it: openReportAddress(this, ReportAddresses::additionalLoad(...)).
// True when the address went to the browser.
bool openReportAddress(QWidget *parent, const QString &address);

// Whether openReportAddress would open the address.
bool isOpenableReportAddress(const QString &address);

// The text of the refusal, for the address refused.
QString refusedReportAddressText(const QString &address);

// While one exists, openReportAddress hands the addresses it would open to it instead of the
// browser, so that a test sees them without starting one. Recorders nest; the latest one
// created is in charge until it is destroyed.
class ReportOpenRecorder
{
public:
    ReportOpenRecorder();
    ~ReportOpenRecorder();
    ReportOpenRecorder(const ReportOpenRecorder &) = delete;
    ReportOpenRecorder &operator=(const ReportOpenRecorder &) = delete;

    const QStringList &opened() const { return mOpened; }
    void clear() { mOpened.clear(); }

private:
    friend bool openReportAddress(QWidget *, const QString &);

    QStringList mOpened;
    ReportOpenRecorder *mPrevious = nullptr;
};
