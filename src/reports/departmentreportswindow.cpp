/*
 * Sets up the department reports window: year and department selectors from the selector cascade,
 * and three guarded buttons that each build a report address and hand it to openReportAddress. The
 * reports list needs only its stored address; the two load reports also need both selectors filled
 * and append their ids. Stored addresses are read through the data module's scratch query and kept
 * in the session once non-empty.
 */
#include "departmentreportswindow.h"

#include "reportaddresses.h"
#include "reportlauncher.h"

#include "data/datamodule.h"
#include "data/session.h"
#include "widgets/actionguard.h"
#include "widgets/lookupbox.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using ReportAddresses::StoredReport;

DepartmentReportsWindow::DepartmentReportsWindow(DataModule &dm, Session &session, QWidget *parent)
    : WorkDialog(parent), mDM(dm), mSession(session), mCascade(this)
{
    setObjectName(QStringLiteral("departmentReportsWindow"));

    yearBox = mCascade.addYear(mDM);
    departmentBox = mCascade.addDepartment(mDM);
    departmentBox->setMinimumWidth(360);

    // Each button is tall enough for its caption's lines: font height times the number of lines,
    // plus 24. The curriculum caption has two line breaks, so three lines; with a 16-pixel font
    // that is 3 × 16 + 24 = 72.
    const auto bigButton = [this](const QString &caption) {
        auto *button = new QPushButton(caption, this);
        button->setAccessibleName(caption);
        button->setMinimumHeight(
            button->fontMetrics().height() * (int(caption.count(QLatin1Char('\n'))) + 1) + 24);
        // Focusing a button does not make it the dialog's default.
        button->setAutoDefault(false);
        return button;
    };
    reportsListButton = bigButton(QStringLiteral("Отчеты кафедры"));
    curriculumLoadButton =
        bigButton(QStringLiteral("Отчет нагруженности \nкафедры \nпо учебному плану"));
    actualLoadButton = bigButton(QStringLiteral("Отчет фактической нагруженности кафедры"));
    connectGuarded(reportsListButton, this, [this] { openReportsList(); });
    connectGuarded(curriculumLoadButton, this, [this] { openCurriculumLoad(); });
    connectGuarded(actualLoadButton, this, [this] { openActualLoad(); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(SelectorCascade::form({yearBox, departmentBox}));
    for (QPushButton *button : {reportsListButton, curriculumLoadButton, actualLoadButton})
        layout->addWidget(button);
    layout->addStretch(1);

    setTabOrder(yearBox, departmentBox);
    setTabOrder(departmentBox, reportsListButton);
    setTabOrder(reportsListButton, curriculumLoadButton);
    setTabOrder(curriculumLoadButton, actualLoadButton);
}

// When the user's department list holds exactly one row, that department is chosen for them;
// otherwise the box is left as it is.
void DepartmentReportsWindow::onShow()
{
    ResultSet &departments = mDM.departments;
    // A closed department query is skipped rather than read.
    if (departments.isActive() && departments.recordCount() == 1) {
        departments.first();
        departmentBox->setKeyValue(departments.field(QStringLiteral("id_kafedra")).value());
    }
    // The year starts at the session's current year on each show.
    yearBox->setKeyValue(mSession.currentYear);
}

bool DepartmentReportsWindow::bothChosen() const
{
    return !yearBox->isEmpty() && !departmentBox->isEmpty();
}

void DepartmentReportsWindow::openReportsList()
{
    // No year or department is needed, so this opens even when the selectors are empty.
    openReportAddress(this, ReportAddresses::storedAddress(mSession, mDM.scratch,
                                                           StoredReport::DepartmentReports));
}

void DepartmentReportsWindow::openCurriculumLoad()
{
    // Without both selectors, nothing opens and nothing is said.
    if (!bothChosen())
        return;
    const QString stored =
        ReportAddresses::storedAddress(mSession, mDM.scratch, StoredReport::CurriculumLoad);
    // The key values become decimal ids appended after the stored address.
    openReportAddress(this, ReportAddresses::curriculumLoad(stored, yearBox->keyValue().toInt(),
                                                            departmentBox->keyValue().toInt()));
}

void DepartmentReportsWindow::openActualLoad()
{
    if (!bothChosen())
        return;
    const QString stored =
        ReportAddresses::storedAddress(mSession, mDM.scratch, StoredReport::ActualLoad);
    openReportAddress(this, ReportAddresses::actualLoad(stored, yearBox->keyValue().toInt(),
                                                        departmentBox->keyValue().toInt()));
}
