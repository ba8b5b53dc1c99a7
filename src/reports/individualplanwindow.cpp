/*
 * Runs the individual plan window. Picking a year clears the department and the teacher list, then
 * helps pick a department. Picking a department loads that department's teachers for the year into
 * the grid. The button builds the plan address for the teacher under the grid cursor and hands it
 * to openReportAddress. teachers is this window's own read-only query, while departments and the
 * stored-address lookup use the data module's shared queries.
 */
#include "individualplanwindow.h"

#include "reportaddresses.h"
#include "reportlauncher.h"
#include "reportstatements.h"

#include "data/datamodule.h"
#include "data/session.h"
#include "widgets/actionguard.h"
#include "widgets/datagrid.h"
#include "widgets/gridcolumn.h"
#include "widgets/gridfinddialog.h"
#include "widgets/lookupbox.h"
#include "widgets/messageservice.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

IndividualPlanWindow::IndividualPlanWindow(DataModule &dm, Session &session, QWidget *parent)
    : WorkDialog(parent), teachers(dm.connection, QStringLiteral("teachers")), mDM(dm),
      mSession(session), mCascade(this)
{
    setObjectName(QStringLiteral("individualPlanWindow"));
    teachers.addField(QStringLiteral("id_teacher"), FieldType::Integer);
    teachers.addField(QStringLiteral("t_fio"), FieldType::String, 30);
    teachers.setReadOnly(true);

    yearBox = mCascade.addYear(mDM, [this] { onYearChanged(); });
    departmentBox = mCascade.addDepartment(mDM, [this] { onDepartmentChanged(); });
    departmentBox->setMinimumWidth(360);

    teacherGrid = new DataGrid(this);
    mCascade.headGrid(*teacherGrid);
    teacherGrid->setCaption(QStringLiteral("Ф.И.О. преподавателя"));
    teacherGrid->setResultSet(&teachers);
    teacherGrid->addColumn(QStringLiteral("t_fio"), QStringLiteral("Ф.И.О. преподавателя"))
        .setFooterCount();
    teacherGrid->setReadOnly(true);
    teacherGrid->setFitColumns(true);
    teacherGrid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    teacherGrid->view()->setSelectionMode(QAbstractItemView::SingleSelection);

    viewLoadButton = new QPushButton(QStringLiteral("Просмотр нагрузки"), this);
    viewLoadButton->setAccessibleName(viewLoadButton->text());
    // As the default button, it is pressed by Enter in the window and starts viewLoad.
    viewLoadButton->setDefault(true);
    connectGuarded(viewLoadButton, this, [this] { viewLoad(); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(SelectorCascade::form({yearBox, departmentBox}));
    layout->addWidget(teacherGrid, 1);
    layout->addWidget(viewLoadButton);
    resize(520, 560);

    setTabOrder(yearBox, departmentBox);
    setTabOrder(departmentBox, teacherGrid);
    setTabOrder(teacherGrid, viewLoadButton);
}

IndividualPlanWindow::~IndividualPlanWindow()
{
    // The grid observes the list: it goes first.
    delete teacherGrid;
}

void IndividualPlanWindow::onShow()
{
    // Each show starts from the session's current year.
    yearBox->setKeyValue(mSession.currentYear);
}

void IndividualPlanWindow::onYearChanged()
{
    // A new year invalidates the chosen department and the teachers loaded for it.
    departmentBox->clear();
    teachers.close();
    ResultSet &departments = mDM.departments;
    // Without departments, nothing more happens.
    if (!departments.isActive() || departments.isEmpty())
        return;
    // A single department is chosen automatically and focus moves to its box; with several, the
    // popup opens so the user picks one.
    if (departments.recordCount() == 1) {
        departments.first();
        departmentBox->setKeyValue(departments.field(QStringLiteral("id_kafedra")).value());
        departmentBox->setFocus();
        return;
    }
    departmentBox->showPopup();
}

void IndividualPlanWindow::onDepartmentChanged()
{
    // Both are needed to load teachers; otherwise the teacher list is left as it is.
    if (yearBox->isEmpty() || departmentBox->isEmpty())
        return;
    teachers.reopen(ReportStatements::teacherList(yearBox->keyValue().toInt(),
                                                  departmentBox->keyValue().toInt()));
    // Focus moves to the grid so the user can pick a teacher at once.
    teacherGrid->setFocus();
}

void IndividualPlanWindow::viewLoad()
{
    // With no department, nothing happens and no message is shown.
    if (departmentBox->isEmpty())
        return;
    // A closed list means the teachers were never loaded for the current choice.
    if (!teachers.isActive()) {
        MessageService::instance().notice(this, QStringLiteral("Выберите все позиции"));
        return;
    }
    if (teachers.isEmpty()) {
        MessageService::instance().notice(this, QStringLiteral("Нет записи"));
        return;
    }
    // The grid's cursor is the current record of teachers, so this is the chosen teacher.
    const int teacher = teachers.field(QStringLiteral("id_teacher")).asInteger();
    // The stored address is looked up only after the checks pass.
    const QString stored = ReportAddresses::storedAddress(
        mSession, mDM.scratch, ReportAddresses::StoredReport::IndividualPlan);
    openReportAddress(this,
                      ReportAddresses::individualPlan(stored, yearBox->keyValue().toInt(),
                                                      departmentBox->keyValue().toInt(), teacher));
}
