/*
 * A dialog for entering additional teaching load. The user picks a year, half-year, structural
 * unit and department, and the matching ZELKDop records are listed in an editable grid with
 * lookups for teacher, payment form, hour type, plan/fact state and assignment. Changing a
 * selector closes the records; only a complete choice reopens them, together with the department's
 * teacher list. A new record takes its plan_fakt from the count of open schedule rows, and before
 * each post the four selector keys are copied into it. The toolbar's save, delete, refresh, report
 * and assignments actions each run under the guard.
 */
#include "additionalloadwindow.h"

#include "additionalloadstatements.h"

#include "assignmentsdialog.h"
#include "reports/reportaddresses.h"
#include "reports/reportlauncher.h"
#include "staffstatements.h"

#include "data/datamodule.h"
#include "data/loadrecord.h"
#include "data/session.h"
#include "widgets/actionguard.h"
#include "widgets/datagrid.h"
#include "widgets/dialogrunner.h"
#include "widgets/gridcolumn.h"
#include "widgets/gridfinddialog.h"
#include "widgets/lookupbox.h"
#include "widgets/messageservice.h"
#include "work/deletionquestion.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The chosen key of a selector as an int, for the statement builders.
int key(const LookupBox *selector)
{
    return selector->keyValue().toInt();
}

} // namespace

// Only SQL and fields are set up here; the lists are first opened in onShow and by the department
// rule.
AdditionalLoadWindow::AdditionalLoadWindow(DataModule &dm, Session &session, QWidget *parent)
    : WorkDialog(parent), units(dm.connection, QStringLiteral("units"), this),
      teachers(dm.connection, QStringLiteral("additionalLoadTeachers"), this),
      assignments(dm.connection, QStringLiteral("assignments"), this),
      additionalLoad(dm.connection, QStringLiteral("additionalLoad"), this), mDM(dm),
      mSession(session), mCascade(this)
{
    setObjectName(QStringLiteral("additionalLoadWindow"));
    setWindowTitle(QStringLiteral("Дополнительная нагрузка"));

    units.setSql(AdditionalLoadStatements::structuralUnits());
    assignments.setSql(AdditionalLoadStatements::assignmentList());
    declareFields();
    // afterInsert fills defaults into a new record, and beforePost stamps the selector keys, so
    // the grid needs no columns for those fields.
    additionalLoad.afterInsert = [this](ResultSet &record) { recordAfterInsert(record); };
    additionalLoad.beforePost = [this](ResultSet &record) { recordBeforePost(record); };

    createControls();
    createGrid();
    createLayout();
}

AdditionalLoadWindow::~AdditionalLoadWindow()
{
    // The grid goes before the lists it shows.
    delete loadGrid;
}

void AdditionalLoadWindow::declareFields()
{
    units.addField(QStringLiteral("id_kassa"), FieldType::Integer);
    units.addField(QStringLiteral("name"), FieldType::WideString, 25);

    teachers.addField(QStringLiteral("id_teacher"), FieldType::Integer);
    teachers.addField(QStringLiteral("t_fio"), FieldType::WideString, 50);

    // The assignment list has its own update table and key because the assignments dialog edits
    // it.
    assignments.addField(QStringLiteral("id_ZELK_naznachenie"), FieldType::AutoInc);
    assignments.addField(QStringLiteral("ZELK_naznachenie"), FieldType::WideString, 250);
    assignments.setUpdateTable(QStringLiteral("ZELK_naznachenie"),
                               QStringLiteral("id_ZELK_naznachenie"));

    // d is only a short name for additionalLoad.
    ResultSet &d = additionalLoad;
    // The record key is the auto-increment id_zelk_dop, which setUpdateTable below names as the
    // key.
    d.addField(QStringLiteral("id_zelk_dop"), FieldType::AutoInc);
    d.addField(QStringLiteral("id_a_year"), FieldType::Integer);
    d.addField(QStringLiteral("id_ws"), FieldType::Integer);
    d.addField(QStringLiteral("id_kafedra"), FieldType::Integer);
    d.addField(QStringLiteral("id_bk"), FieldType::Integer);
    // The shared list of dbo.bk: the forms of payment.
    d.addLookupField(QStringLiteral("bk"), FieldType::WideString, 25, QStringLiteral("id_bk"),
                     &mDM.paymentForms, QStringLiteral("id_bk"), QStringLiteral("name"));
    d.addField(QStringLiteral("id_teacher"), FieldType::Integer);
    // Each lookup pairs a stored id with a display field: the id is matched against the given key
    // field of the named list, and that row's text is shown.
    d.addLookupField(QStringLiteral("teacher"), FieldType::WideString, 50,
                     QStringLiteral("id_teacher"), &teachers, QStringLiteral("id_teacher"),
                     QStringLiteral("t_fio"));
    d.addField(QStringLiteral("id_type_chasov"), FieldType::Integer);
    d.addLookupField(QStringLiteral("type_chasov"), FieldType::WideString, 30,
                     QStringLiteral("id_type_chasov"), &mDM.hourTypes,
                     QStringLiteral("id_type_chasov"), QStringLiteral("n_type_chasov"));
    d.addField(QStringLiteral("hour"), FieldType::Float);
    d.addField(QStringLiteral("forWhat"), FieldType::WideString, 150);
    d.addField(QStringLiteral("plan_fakt"), FieldType::Integer);
    // id_kassa has no column; recordBeforePost sets it.
    d.addField(QStringLiteral("id_kassa"), FieldType::Integer);
    // plan_fakt holds the state id, and plan_fakt_st shows its text from the shared plan/fact
    // list, matched on id_plan_fakt.
    d.addLookupField(QStringLiteral("plan_fakt_st"), FieldType::String, 20,
                     QStringLiteral("plan_fakt"), &mDM.planFactStates,
                     QStringLiteral("id_plan_fakt"), QStringLiteral("plan_fakt"));
    d.addField(QStringLiteral("id_ZELK_naznachenie"), FieldType::Integer);
    d.addLookupField(QStringLiteral("ZELK_naznachenie"), FieldType::WideString, 250,
                     QStringLiteral("id_ZELK_naznachenie"), &assignments,
                     QStringLiteral("id_ZELK_naznachenie"), QStringLiteral("ZELK_naznachenie"));
    d.setUpdateTable(QStringLiteral("ZELKDop"), QStringLiteral("id_zelk_dop"));
}

void AdditionalLoadWindow::createControls()
{
    // Each button uses its caption as its accessible name, is not auto-default, and runs its
    // member action through connectGuarded.
    const auto makeButton = [this](const QString &caption, void (AdditionalLoadWindow::*action)()) {
        auto *button = new QPushButton(caption, this);
        button->setAccessibleName(caption);
        button->setAutoDefault(false);
        button->setMinimumWidth(96);
        connectGuarded(button, this, [this, action] { (this->*action)(); });
        return button;
    };
    addButton = makeButton(QStringLiteral("Добавить"), &AdditionalLoadWindow::addRecord);
    saveButton = makeButton(QStringLiteral("Сохранить"), &AdditionalLoadWindow::save);
    deleteButton = makeButton(QStringLiteral("Удалить"), &AdditionalLoadWindow::deleteRecord);
    refreshButton = makeButton(QStringLiteral("Обновить"), &AdditionalLoadWindow::refresh);
    reportButton = makeButton(QStringLiteral("Отчет"), &AdditionalLoadWindow::openReport);
    assignmentsButton =
        makeButton(QStringLiteral("Назначение"), &AdditionalLoadWindow::openAssignments);
    // Shown on opening only to users with the right.
    assignmentsButton->setVisible(false);

    // Every selector's rule closes the records; a record still being typed into is posted
    // first, while the old choice still names it.
    mCascade.beforeUserChange = [this] {
        additionalLoad.postIfModified();
        // The rule returns true in every case; only an exception from postIfModified leaves it
        // without a result.
        return true;
    };
    // Year and half-year share one rule. The unit rule also asks for a department, and the
    // department rule is the one that reads the records.
    yearBox = mCascade.addYear(mDM, [this] { onPeriodChanged(); });
    halfYearBox = mCascade.addHalfYear(mDM, [this] { onPeriodChanged(); });
    // The unit selector is filled from the units list by id_kassa and shows name.
    unitBox = mCascade.add(QStringLiteral("Структурное подразделение:"), units, "id_kassa", "name",
                           [this] { onUnitChanged(); });
    departmentBox = mCascade.addDepartment(mDM, [this] { onDepartmentChanged(); });
}

void AdditionalLoadWindow::createGrid()
{
    loadGrid = new DataGrid(this);
    mCascade.headGrid(*loadGrid);
    loadGrid->setCaption(QStringLiteral("Дополнительная нагрузка"));
    loadGrid->setResultSet(&additionalLoad);
    loadGrid->addColumn(QStringLiteral("teacher"), QStringLiteral("Ф.И.О. преподавателя"))
        .setWidth(240);
    // Hours are limited to the range 0 to LoadRecord::kMostHours in the grid.
    loadGrid->addColumn(QStringLiteral("hour"), QStringLiteral("Часы"))
        .setValueRange(0, LoadRecord::kMostHours)
        .setAlignment(Qt::AlignCenter)
        .setWidth(70);
    loadGrid->addColumn(QStringLiteral("ZELK_naznachenie"), QStringLiteral("Назначение"))
        .setWidth(300);
    loadGrid->addColumn(QStringLiteral("bk"), QStringLiteral("Форма оплаты")).setWidth(120);
    loadGrid->addColumn(QStringLiteral("type_chasov"), QStringLiteral("Тип часов")).setWidth(120);
    loadGrid->addColumn(QStringLiteral("plan_fakt_st"), QStringLiteral("План/Факт"))
        .setAlignment(Qt::AlignCenter)
        .setWidth(80);
    loadGrid->setRecordNumbers(true);
    loadGrid->setFitColumns(true);
    loadGrid->setWorkGridKeys(true);
}

void AdditionalLoadWindow::createLayout()
{
    auto *toolbar = new QFrame(this);
    toolbar->setFrameShape(QFrame::StyledPanel);
    toolbar->setAccessibleName(QStringLiteral("Панель инструментов"));
    auto *buttons = new QHBoxLayout(toolbar);
    buttons->setContentsMargins(4, 4, 4, 4);
    // The toolbar holds the buttons in the same order as the tab order below.
    for (QPushButton *button :
         {addButton, saveButton, deleteButton, refreshButton, reportButton, assignmentsButton})
        buttons->addWidget(button);
    buttons->addStretch(1);

    auto *selectors = new QGridLayout;
    int row = 0;
    // Each selector gets a caption label in column 0, buddied to it, with one row per selector in
    // cascade order.
    for (LookupBox *selector : {yearBox, halfYearBox, unitBox, departmentBox}) {
        auto *label = new QLabel(selector->caption(), this);
        label->setBuddy(selector);
        selectors->addWidget(label, row, 0);
        selectors->addWidget(selector, row, 1);
        ++row;
    }
    selectors->setColumnStretch(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    layout->addLayout(selectors);
    layout->addWidget(loadGrid, 1);

    setTabOrder(addButton, saveButton);
    setTabOrder(saveButton, deleteButton);
    setTabOrder(deleteButton, refreshButton);
    setTabOrder(refreshButton, reportButton);
    setTabOrder(reportButton, assignmentsButton);
    setTabOrder(assignmentsButton, yearBox);
    setTabOrder(yearBox, halfYearBox);
    setTabOrder(halfYearBox, unitBox);
    setTabOrder(unitBox, departmentBox);
    setTabOrder(departmentBox, loadGrid);
    resize(1000, 600);
}

// --- show

void AdditionalLoadWindow::onShow()
{
    // The assignment list is opened before the year and half-year are preset, so the records'
    // assignment lookup can use it.
    assignments.open();
    yearBox->setKeyValue(mSession.currentYear);
    halfYearBox->setKeyValue(mSession.currentHalfYear);
    units.open();

    // The right is read through the shared scratch list; a securitys value above 0 shows the
    // assignments button, and 0 or less keeps it hidden.
    ResultSet &exec = mDM.scratch;
    exec.reopen(AdditionalLoadStatements::assignmentRight(mSession.userId));
    assignmentsButton->setVisible(exec.field(QStringLiteral("securitys")).asInteger() > 0);
}

// --- the selectors

void AdditionalLoadWindow::onPeriodChanged()
{
    // A new year or half-year clears the department and closes the records; a department must be
    // chosen again before anything is read.
    departmentBox->clear();
    additionalLoad.close();
}

void AdditionalLoadWindow::onUnitChanged()
{
    departmentBox->clear();
    additionalLoad.close();
    // After clearing, the department box is asked to choose automatically under the new unit.
    departmentBox->autoChoose();
}

void AdditionalLoadWindow::onDepartmentChanged()
{
    // Reading needs all four choices. Without a year or half-year nothing happens; without a unit
    // the user gets a notice and the unit box chooses itself; without a department nothing
    // happens.
    if (yearBox->isEmpty() || halfYearBox->isEmpty())
        return;
    if (unitBox->isEmpty()) {
        MessageService::instance().notice(this, QStringLiteral("Выберите стуктуру"));
        unitBox->autoChoose();
        return;
    }
    if (departmentBox->isEmpty())
        return;
    const int year = key(yearBox);
    const int department = key(departmentBox);
    // The old department's records go at once: a record left under the new choice would be
    // moved to it by its next post.
    additionalLoad.close();
    // The teachers are read for the year and department before the records, so the records'
    // teacher lookup finds their names.
    teachers.reopen(StaffStatements::teacherList(year, department));
    additionalLoad.reopen(
        AdditionalLoadStatements::additionalLoad(year, key(halfYearBox), key(unitBox), department));
    loadGrid->setFocus(Qt::OtherFocusReason);
}

// --- the records

bool AdditionalLoadWindow::isLoaded() const
{
    // Loaded means the record list is open, which happens after a complete choice in
    // onDepartmentChanged.
    return additionalLoad.isActive();
}

void AdditionalLoadWindow::recordAfterInsert(ResultSet &record)
{
    ResultSet &exec = mDM.scratch;
    // The count is taken for the chosen year and department when the record is inserted. A count
    // of 2 gives plan_fakt 0, and a count of 0 gives 1; the hour type starts at 1.
    exec.reopen(AdditionalLoadStatements::openWindowCount(key(yearBox), key(departmentBox)));
    const int open = exec.field(QStringLiteral("zelkPermiss")).asInteger();
    record.field(QStringLiteral("plan_fakt")).setValue(open == 0 ? 1 : 0);
    record.field(QStringLiteral("id_type_chasov")).setValue(1);
}

void AdditionalLoadWindow::recordBeforePost(ResultSet &record)
{
    // The keys come from the selectors at post time, so a record is filed under the current
    // choice; beforeUserChange posts pending edits before a selector changes.
    record.field(QStringLiteral("id_a_year")).setValue(yearBox->keyValue());
    record.field(QStringLiteral("id_ws")).setValue(halfYearBox->keyValue());
    record.field(QStringLiteral("id_kassa")).setValue(unitBox->keyValue());
    record.field(QStringLiteral("id_kafedra")).setValue(departmentBox->keyValue());
}

void AdditionalLoadWindow::addRecord()
{
    // A department must be chosen first; without one the user gets a notice.
    if (departmentBox->isEmpty()) {
        MessageService::instance().notice(this, QStringLiteral("Выберите все параметры"));
        return;
    }
    // A department chosen before any structural unit leaves the list unread: nothing to add to.
    if (!isLoaded())
        return;
    // The new record gets its defaults from afterInsert.
    additionalLoad.insert();
    loadGrid->setFocus(Qt::OtherFocusReason);
}

void AdditionalLoadWindow::save()
{
    // The notice appears only when postIfModified reports that a post took place.
    if (isLoaded() && additionalLoad.postIfModified())
        MessageService::instance().notice(this, QStringLiteral("Сохранено"));
}

void AdditionalLoadWindow::deleteRecord()
{
    if (departmentBox->isEmpty() || !isLoaded() || additionalLoad.isEmpty())
        return;
    MessageService &messages = MessageService::instance();
    // The question names the record's teacher; answering no ends here with nothing removed.
    if (!confirmDeletion(this, additionalLoad.field(QStringLiteral("teacher")).asString()))
        return;
    additionalLoad.remove();
    messages.notice(this, QStringLiteral("Удалено"));
}

void AdditionalLoadWindow::refresh()
{
    if (departmentBox->isEmpty() || !isLoaded())
        return;
    // Closing and opening again rereads the SQL set by the department rule.
    additionalLoad.close();
    additionalLoad.open();
}

void AdditionalLoadWindow::openReport()
{
    // Without a year the button does nothing, and without a department a notice asks for one; the
    // address uses only the year and the department.
    if (yearBox->isEmpty())
        return;
    if (departmentBox->isEmpty()) {
        MessageService::instance().notice(this, QStringLiteral("Выберите кафедру"));
        return;
    }
    openReportAddress(this, ReportAddresses::additionalLoad(mSession.defaultReportUrl, key(yearBox),
                                                            key(departmentBox)));
}

void AdditionalLoadWindow::openAssignments()
{
    // The dialog edits the shared assignments list in place.
    AssignmentsDialog dialog(assignments, this);
    DialogRunner::run(dialog);
    // The records' "Назначение" column reads the reopened list.
    loadGrid->view()->viewport()->update();
}

// --- closing

bool AdditionalLoadWindow::mayClose()
{
    // Closing posts a pending record, and the window closes only if guarded reports that the post
    // ran through.
    return guarded(this, [this] { additionalLoad.postIfModified(); });
}
