/*
 * Lets the user pick a position for each teacher of one department and academic year. The year and
 * department boxes come from a SelectorCascade. A year change clears the department and closes the
 * rows. A department choice reopens the three lookup lists, has the server create the missing
 * staff rows through the shared scratch set, and then reads the rows. Only the position column is
 * editable; its edits are posted by the save button, before any other selector change and on
 * closing.
 */
#include "staffpositionswindow.h"

#include "staffstatements.h"

#include "data/datamodule.h"
#include "data/session.h"
#include "widgets/actionguard.h"
#include "widgets/datagrid.h"
#include "widgets/gridcolumn.h"
#include "widgets/gridfinddialog.h"
#include "widgets/lookupbox.h"
#include "widgets/messageservice.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Background of the columns the user cannot edit.
const QColor kReadOnlyGrey(238, 238, 238);

// Indices of the form-of-study and position columns, in the order createControls adds them to the
// grid.
constexpr int kFormOfStudyColumn = 1;
constexpr int kPositionColumn = 2;

} // namespace

StaffPositionsWindow::StaffPositionsWindow(DataModule &dm, Session &session, QWidget *parent)
    : WorkDialog(parent), teachers(dm.connection, QStringLiteral("staffTeachers"), this),
      formsOfStudy(dm.connection, QStringLiteral("formsOfStudy"), this),
      positions(dm.connection, QStringLiteral("positions"), this),
      staffRows(dm.connection, QStringLiteral("staffRows"), this), mDM(dm), mSession(session),
      mCascade(this)
{
    setObjectName(QStringLiteral("staffPositionsWindow"));
    setWindowTitle(QStringLiteral("Должности ППС"));
    // A starting statement; onDepartmentChanged replaces it with StaffStatements::positionList,
    // which also sorts by name.
    positions.setSql(
        QStringList{QStringLiteral("SELECT  *"), QStringLiteral("FROM  ZELK_doljnost")});
    declareFields();
    createControls();
}

StaffPositionsWindow::~StaffPositionsWindow()
{
    // The grid goes before the lists it shows.
    delete staffGrid;
}

void StaffPositionsWindow::declareFields()
{
    teachers.addField(QStringLiteral("id_teacher"), FieldType::Integer);
    teachers.addField(QStringLiteral("t_fio"), FieldType::WideString, 50);

    formsOfStudy.addField(QStringLiteral("id_f_educ"), FieldType::Integer);
    formsOfStudy.addField(QStringLiteral("p108"), FieldType::WideString, 100);

    positions.addField(QStringLiteral("id_zelk_doljnost"), FieldType::AutoInc);
    positions.addField(QStringLiteral("id_a_year"), FieldType::Integer);
    positions.addField(QStringLiteral("n_doljnost"), FieldType::WideString, 100);
    positions.addField(QStringLiteral("chasy"), FieldType::Integer);

    // The staff rows hold only ids; the three lookup fields turn the teacher, form-of-study and
    // position ids into text from the lists above, so those lists must be open before the rows are
    // shown.
    ResultSet &s = staffRows;
    s.addField(QStringLiteral("id_zelk_pps"), FieldType::AutoInc);
    s.addField(QStringLiteral("id_a_year"), FieldType::Integer);
    s.addField(QStringLiteral("id_kafedra"), FieldType::Integer);
    s.addField(QStringLiteral("id_teacher"), FieldType::Integer);
    s.addField(QStringLiteral("id_zelk_doljnost"), FieldType::Integer);
    s.addField(QStringLiteral("id_f_educ"), FieldType::Integer);
    s.addField(QStringLiteral("skor_stavka"), FieldType::Float);
    s.addField(QStringLiteral("id_kassa"), FieldType::Integer);
    s.addLookupField(QStringLiteral("teacher"), FieldType::WideString, 50,
                     QStringLiteral("id_teacher"), &teachers, QStringLiteral("id_teacher"),
                     QStringLiteral("t_fio"));
    s.addLookupField(QStringLiteral("f_educ"), FieldType::WideString, 100,
                     QStringLiteral("id_f_educ"), &formsOfStudy, QStringLiteral("id_f_educ"),
                     QStringLiteral("p108"));
    s.addLookupField(QStringLiteral("n_doljnost"), FieldType::WideString, 100,
                     QStringLiteral("id_zelk_doljnost"), &positions,
                     QStringLiteral("id_zelk_doljnost"), QStringLiteral("n_doljnost"));
    // A posted row changes only its position, keyed by the row's id.
    s.setUpdateTable(QStringLiteral("ZELK_pps"), QStringLiteral("id_zelk_pps"));
}

void StaffPositionsWindow::createControls()
{
    // Another choice closes the staff rows; a position still being picked is posted first, so
    // that it is not lost with them.
    mCascade.beforeUserChange = [this] {
        staffRows.postIfModified();
        // Returning true lets the change go ahead.
        return true;
    };
    yearBox = mCascade.addYear(mDM, [this] { onYearChanged(); });
    departmentBox = mCascade.addDepartment(mDM, [this] { onDepartmentChanged(); });

    staffGrid = new DataGrid(this);
    mCascade.headGrid(*staffGrid);
    staffGrid->setCaption(QStringLiteral("Преподаватели"));
    staffGrid->setResultSet(&staffRows);
    // Teacher and form of study are grey and read-only; the teacher column's footer counts the
    // rows.
    staffGrid->addColumn(QStringLiteral("teacher"), QStringLiteral("Преподаватель"))
        .setReadOnly()
        .setBackground(kReadOnlyGrey)
        .setFooterCount()
        .setWidth(300);
    staffGrid->addColumn(QStringLiteral("f_educ"), QStringLiteral("Форма обучение"))
        .setReadOnly()
        .setBackground(kReadOnlyGrey)
        .setWidth(160);
    // The only column left editable.
    staffGrid->addColumn(QStringLiteral("n_doljnost"), QStringLiteral("Должность")).setWidth(260);
    staffGrid->setRecordNumbers(true);
    staffGrid->setFitColumns(true);
    staffGrid->setWorkGridKeys(true);

    saveButton = new QPushButton(QStringLiteral("Сохранить данные"), this);
    saveButton->setAccessibleName(saveButton->text());
    saveButton->setAutoDefault(false);
    connectGuarded(saveButton, this, [this] { save(); });

    auto *selectors = new QFormLayout;
    // Each selector gets a label with its own caption, set as buddy so that the label's mnemonic
    // focuses the selector.
    for (LookupBox *selector : {yearBox, departmentBox}) {
        auto *label = new QLabel(selector->caption(), this);
        label->setBuddy(selector);
        selectors->addRow(label, selector);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(saveButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(selectors);
    layout->addWidget(staffGrid, 1);
    layout->addLayout(buttons);

    setTabOrder(yearBox, departmentBox);
    setTabOrder(departmentBox, staffGrid);
    setTabOrder(staffGrid, saveButton);
    resize(760, 560);
}

void StaffPositionsWindow::onShow()
{
    // The form-of-study column is shown only when the session asks for it; the year starts at the
    // session's current year.
    staffGrid->view()->setColumnHidden(kFormOfStudyColumn, !mSession.showsFormOfStudy);
    yearBox->setKeyValue(mSession.currentYear);
}

void StaffPositionsWindow::onYearChanged()
{
    // A new year makes the department choice stale, so the department is cleared and the grid
    // stays empty until a department is picked again.
    departmentBox->clear();
    staffRows.close();
}

void StaffPositionsWindow::onDepartmentChanged()
{
    // Runs only when both boxes hold a value; otherwise nothing is read.
    if (yearBox->isEmpty() || departmentBox->isEmpty())
        return;
    const int year = yearBox->keyValue().toInt();
    const int department = departmentBox->keyValue().toInt();
    // The old department's rows go at once, so that none is left under the new choice when a
    // statement below fails.
    staffRows.close();

    // The lookup lists are reopened before staffRows so that its lookup fields find their texts as
    // soon as the rows arrive.
    teachers.reopen(StaffStatements::teacherList(year, department));
    formsOfStudy.reopen(StaffStatements::formsOfStudy(year, department));
    positions.reopen(StaffStatements::positionList());

    // The rows are made before they are read, so a department never shows without them.
    ResultSet &exec = mDM.scratch;
    // mDM.scratch is a set held by the data module; it is closed before its statement is replaced,
    // and the statement is executed rather than opened for rows.
    exec.close();
    exec.setSql(StaffStatements::createMissingRows(year, department));
    exec.execSql();

    staffRows.reopen(StaffStatements::staffList(year, department));
    // The position is the only thing to edit here.
    staffGrid->setCurrentColumn(kPositionColumn);
    staffGrid->setFocus(Qt::OtherFocusReason);
}

void StaffPositionsWindow::save()
{
    // The notice appears only when postIfModified reports that something was posted; with nothing
    // changed, saving is silent.
    if (staffRows.postIfModified())
        MessageService::instance().notice(this, QStringLiteral("Сохранено"));
}

bool StaffPositionsWindow::mayClose()
{
    // guarded yields false when the post fails, which keeps the window open; with no pending edit
    // the window closes at once.
    return guarded(this, [this] { staffRows.postIfModified(); });
}
