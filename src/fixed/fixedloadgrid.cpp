/*
 * Holds the fixed load window's rules for the load grid and its buttons and menu. Clicking a cell
 * sets the grid's and the plan/fact column's read-only state from activeGrid and the row's
 * plan_fakt. Deletion checks in turn whether the row has a teacher, whether it is a plan row and
 * whether marks exist. New, save and refresh act on loadRecords. The three dialogs are given a
 * ChosenLoadRecord snapshot of the selectors and the current record.
 */
#include "fixedloadwindow.h"

#include "addgroupdialog.h"
#include "chosenloadrecord.h"
#include "fixedstatements.h"
#include "lecturehoursdialog.h"
#include "streamgroupsdialog.h"

#include "data/datamodule.h"
#include "data/session.h"
#include "db/sqltext.h"
#include "widgets/dialogrunner.h"
#include "widgets/gridcolumn.h"
#include "widgets/lookupbox.h"
#include "widgets/messageservice.h"
#include "work/deletionquestion.h"
#include "work/loadgrid.h"

// The rules of the load grid and of the buttons and menu that act on its records.

using namespace FixedStatements;

bool FixedLoadWindow::postPendingEdit()
{
    return loadGrid->postPendingEdit();
}

bool FixedLoadWindow::isPlanRecord() const
{
    // plan_fakt 0 marks a plan row; any other value reads as not a plan row.
    return mDM.loadRecords.field(QStringLiteral("plan_fakt")).asInteger() == 0;
}

ChosenLoadRecord FixedLoadWindow::chosenLoadRecord() const
{
    ResultSet &record = mDM.loadRecords;
    const auto text = [&](const char *name) {
        return record.field(QLatin1String(name)).asString();
    };
    ChosenLoadRecord chosen;
    chosen.department = departmentBox->text();
    chosen.year = yearBox->text();
    chosen.semester = semesterBox->text();
    chosen.faculty = facultyBox->text();
    chosen.discipline = disciplineBox->text();
    chosen.curriculumRow = sqlInteger(disciplineBox->keyValue());
    // The group's curriculum row is taken from the group list's current row, not from the load
    // record.
    chosen.groupCurriculumRow = mDM.groups.field(QStringLiteral("id_educ_sh")).asString();
    chosen.recordId = text("id_zelk");
    chosen.recordCurriculumRow = text("id_educ_sh");
    chosen.teacherId = text("id_teacher");
    chosen.teacherName = text("tfio");
    // Lecture hours are passed on as stored, as a variant, rather than as text.
    chosen.lectureHours = record.field(QStringLiteral("n_lk")).value();
    chosen.practicalHours = text("n_pr");
    chosen.laboratoryHours = text("n_lb");
    chosen.login = mSession.login;
    return chosen;
}

// --- the grid

void FixedLoadWindow::onCellClicked()
{
    const bool plan = isPlanRecord();
    // While activeGrid is 0, a plan row locks the whole grid and the user is told the plan
    // schedule is over.
    if (activeGrid == 0 && plan) {
        loadGrid->setReadOnly(true);
        MessageService::instance().inform(
            this, QStringLiteral("Сообщение"),
            QStringLiteral("Время составления расчета плановой нагрузки окончено по графику"));
        return;
    }
    loadGrid->setReadOnly(false);
    // For example, with activeGrid 0 and plan_fakt 1, the row stays editable except for its
    // plan/fact column; with activeGrid non-zero, every column is editable.
    const bool fact = mDM.loadRecords.field(QStringLiteral("plan_fakt")).asInteger() == 1;
    // A fact row must not become a plan row once the schedule has closed.
    loadGrid->column(loadGrid->planFactColumn()).setReadOnly(activeGrid == 0 && fact);
}

void FixedLoadWindow::onDeleteButtonClicked()
{
    ResultSet &records = mDM.loadRecords;
    if (!records.isActive())
        return;
    // A row nobody was assigned to holds nothing worth a question.
    if (records.field(QStringLiteral("id_teacher")).isNull()) {
        // A row with no teacher is removed at once, with no question and no checks.
        records.remove();
        return;
    }
    MessageService &messages = MessageService::instance();
    // Plan rows cannot be deleted while activeGrid is 0.
    if (activeGrid == 0 && isPlanRecord()) {
        messages.inform(this, QStringLiteral("Информационное сообщение"),
                        QStringLiteral("Нельзя удалять плановую нагрузку"));
        return;
    }

    ResultSet &exec = mDM.scratch;
    exec.reopen(
        marksCheck(currentChoice(), records.field(QStringLiteral("id_teacher")).asString()));
    // A count of one or more marks for this teacher in the current choice blocks deletion.
    if (exec.field(QStringLiteral("kol")).asInteger() >= 1) {
        messages.inform(this, QStringLiteral("Информационное сообщение"),
                        QStringLiteral("Нельзя удалять запись, выставлены оценки студентам "));
        return;
    }
    if (!confirmDeletion(this, records.field(QStringLiteral("tfio")).asString()))
        return;
    records.remove();
    messages.notice(this, QStringLiteral("Удалено"));
}

void FixedLoadWindow::addNewRecord()
{
    ResultSet &records = mDM.loadRecords;
    // A row is added only to an open, non-empty set; an empty grid gets no new row from this
    // button.
    if (records.isActive() && !records.isEmpty())
        records.insert();
}

void FixedLoadWindow::save()
{
    loadGrid->save();
}

void FixedLoadWindow::refresh()
{
    ResultSet &records = mDM.loadRecords;
    if (!records.isActive())
        return;
    // The statement is rebuilt from the current choice, so a refresh follows the selectors as they
    // now stand.
    records.reopen(loadRecords(currentChoice()));
}

void FixedLoadWindow::openAddGroupDialog()
{
    ResultSet &records = mDM.loadRecords;
    // A closed set means the choice is incomplete; an open but empty one means there is no record
    // to copy.
    if (!records.isActive()) {
        MessageService::instance().notice(this, QStringLiteral("Выберите все позиции"));
        return;
    }
    if (records.isEmpty()) {
        MessageService::instance().notice(this, QStringLiteral("Нет записи для добавления"));
        return;
    }
    AddGroupDialog dialog(mDM, chosenLoadRecord(), this);
    DialogRunner::run(dialog);
}

void FixedLoadWindow::addGroupsToStream()
{
    ResultSet &records = mDM.loadRecords;
    if (!records.isActive() || records.isEmpty())
        return;
    // Without a current record, the menu action does nothing and shows no message.
    StreamGroupsDialog dialog(mDM, chosenLoadRecord(), this);
    DialogRunner::run(dialog);
}

void FixedLoadWindow::changeStreamLectureHours()
{
    LectureHoursDialog dialog(mDM, chosenLoadRecord(), this);
    // The grid is refreshed each time the dialog reports changed hours.
    connect(&dialog, &LectureHoursDialog::hoursChanged, this, [this] { refresh(); });
    DialogRunner::run(dialog);
}
