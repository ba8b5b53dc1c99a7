/*
 * Runs the fixed load window's cascade of selectors: department, year, half-year, semester,
 * faculty, discipline, control form, group. Each handler clears the selectors and lists below it
 * and fills the next list from a statement built by currentChoice(). Choosing a group shows its
 * planned hours and students and opens loadRecords for the grid. showTeacherRecord sets the
 * selectors top to bottom from a teacher's first record, so each list is filled before the next
 * key is set, then puts the grid's cursor on that record.
 */
#include "fixedloadwindow.h"

#include "fixedstatements.h"

#include "data/datamodule.h"
#include "data/session.h"
#include "db/sqltext.h"
#include "widgets/lookupbox.h"
#include "widgets/messageservice.h"
#include "work/hoursbalance.h"

#include <QLabel>

// The cascade of selectors: each choice fills the next list and clears what lay below it.

using namespace FixedStatements;

FixedChoice FixedLoadWindow::currentChoice() const
{
    // Selector keys go out as SQL integer text, built by sqlInteger from the key value.
    const auto key = [](const LookupBox *selector) { return sqlInteger(selector->keyValue()); };
    // A column of a list's current row as text; a closed or empty list reads as empty text.
    const auto current = [](ResultSet &list, const char *column) {
        // Checking both states keeps a closed or empty list from being read.
        return list.isActive() && !list.isEmpty() ? list.field(QLatin1String(column)).asString()
                                                  : QString();
    };
    FixedChoice choice;
    choice.department = key(departmentBox);
    choice.year = key(yearBox);
    choice.halfYear = key(halfYearBox);
    choice.semester = key(semesterBox);
    choice.faculty = key(facultyBox);
    choice.discipline = current(mDM.disciplines, "id_discipline");
    choice.credits = current(mDM.disciplines, "Krdt");
    // Whole credits are filled only when the discipline list has a current row; otherwise they
    // stay empty like the other list-read fields.
    if (mDM.disciplines.isActive() && !mDM.disciplines.isEmpty())
        choice.wholeCredits =
            QString::number(mDM.disciplines.field(QStringLiteral("Krdt")).asInteger());
    choice.controlForm = key(controlFormBox);
    choice.group = key(groupBox);
    choice.groupCurriculumRow = current(mDM.groups, "id_educ_sh");
    return choice;
}

void FixedLoadWindow::resetPlanHours()
{
    // Every plan label returns to "0", and the balance forgets the old plan, so no hours are
    // weighed against a group no longer chosen.
    for (QLabel *label : planHours)
        label->setText(QStringLiteral("0"));
    hoursBalance->clearPlan();
}

void FixedLoadWindow::clearFromHalfYear()
{
    // The control form and its list stay: the steps that refill its list clear it.
    mCascade.clearBelow(yearBox, {controlFormBox});
    // The lists below the year are closed, and so are the load records, so the grid shows nothing
    // for a partial choice.
    for (ResultSet *list : {&mDM.semesters, &mDM.faculties, &mDM.disciplines, &mDM.groups})
        list->close();
    mDM.loadRecords.close();
}

// --- the cascade

void FixedLoadWindow::onDepartmentChanged()
{
    // An empty department is ignored, leaving the teachers and lower selectors as they were.
    if (departmentBox->isEmpty())
        return;
    // The teacher list follows the department before everything below it is cleared.
    mDM.teachers.reopen(teachersOfDepartment(currentChoice()));
    clearFromHalfYear();
}

void FixedLoadWindow::onYearChanged()
{
    clearFromHalfYear();
}

void FixedLoadWindow::onHalfYearChanged()
{
    // The filling period and the semesters both need the department and the half-year, so both
    // must be set.
    if (departmentBox->isEmpty() || halfYearBox->isEmpty())
        return;
    const FixedChoice choice = currentChoice();
    ResultSet &exec = mDM.scratch;
    exec.reopen(FixedStatements::fillingPeriod(choice));
    // activeGrid comes from the filling period shown. A value of 0 is what onCellClicked and the
    // delete button read as the plan schedule being over.
    activeGrid = fillingPeriod.show(exec);

    SelectorCascade::fill(semesterBox, semesters(choice));

    // The semester list has just been refilled; only what lies below it is cleared.
    facultyBox->clear();
    disciplineBox->clear();
    mDM.disciplines.close();
    groupBox->clear();
    mDM.groups.close();
    mDM.loadRecords.close();
}

void FixedLoadWindow::onSemesterChanged()
{
    if (!mCascade.setDownTo(semesterBox))
        return;
    disciplineBox->clear();
    controlFormBox->clear();
    groupBox->clear();
    mDM.loadRecords.close();
    resetPlanHours();
    // The faculty is chosen anew for the new semester, so that choosing it (by hand or as the
    // only one) lists that semester's disciplines; the old list goes with the old semester.
    facultyBox->clear();
    mDM.disciplines.close();

    SelectorCascade::fill(facultyBox, faculties(currentChoice()));

    disciplineBox->clear();
    groupBox->clear();
    mDM.groups.close();
    mDM.loadRecords.close();
}

void FixedLoadWindow::onFacultyChanged()
{
    if (!mCascade.setDownTo(facultyBox))
        return;
    disciplineBox->clear();
    controlFormBox->clear();
    groupBox->clear();
    mDM.loadRecords.close();
    resetPlanHours();

    // The discipline list is built from the newly chosen faculty and the rest of the choice.
    SelectorCascade::fill(disciplineBox, disciplines(currentChoice()));
}

void FixedLoadWindow::onDisciplineChanged()
{
    if (!mCascade.setDownTo(disciplineBox))
        return;
    controlFormBox->clear();
    groupBox->clear();
    mDM.loadRecords.close();
    resetPlanHours();

    SelectorCascade::fill(controlFormBox, controlForms(currentChoice()));
}

void FixedLoadWindow::onControlFormChanged()
{
    if (!mCascade.setDownTo(controlFormBox))
        return;
    groupBox->clear();
    mDM.loadRecords.close();
    resetPlanHours();

    SelectorCascade::fill(groupBox, groups(currentChoice()));
}

void FixedLoadWindow::onGroupChanged()
{
    if (groupBox->isEmpty())
        return;
    mDM.loadRecords.close();

    ResultSet &group = mDM.groups;
    // There are seven plan columns, in the order of the plan panel's captions (lectures, labs,
    // practicals, seminars, interactive, independent work, total). Label i and balance slot i take
    // column i.
    const char *hours[7] = {"p51", "p52", "p53", "seminar", "interactive", "srs", "p54"};
    for (int i = 0; i < 7; ++i) {
        const Field planned = group.field(QLatin1String(hours[i]));
        planHours[i]->setText(planned.asString());
        hoursBalance->setPlan(i, planned.value());
    }
    // Current students are budget, contract and total, read from the chosen group's row.
    const char *students[3] = {"b_st", "k_st", "all_st"};
    for (int i = 0; i < 3; ++i)
        currentStudents[i]->setText(group.field(QLatin1String(students[i])).asString());

    const FixedChoice choice = currentChoice();
    ResultSet &exec = mDM.scratch;
    // An empty planned-students result blanks the three labels instead of reading a missing row.
    exec.reopen(FixedStatements::plannedStudents(choice));
    const char *planned[3] = {"kol_b", "kol_k", "kol_vsego_plan"};
    for (int i = 0; i < 3; ++i)
        plannedStudents[i]->setText(
            exec.isEmpty() ? QString() : exec.field(QLatin1String(planned[i])).asString());

    // The grid's statement is replaced and reopened for the full choice.
    mDM.loadRecords.setSql(loadRecords(choice));
    mDM.loadRecords.open();
}

// --- a teacher's first record, asked for by another window

bool FixedLoadWindow::showTeacherRecord(int year, int department, int teacher)
{
    // A record being typed is posted before the selectors move away from its group.
    postPendingEdit();
    ResultSet &place = mDM.secondScratch;
    place.reopen(firstRecordOfTeacher(year, department, teacher));
    // When there is no record, the selectors stay as they were and the caller gets false.
    if (place.isEmpty()) {
        place.close();
        MessageService::instance().inform(
            this, QStringLiteral("Сообщение"),
            QStringLiteral("У преподавателя нет нагрузки по фиксированным дисциплинам в этом "
                           "учебном году"));
        return false;
    }
    const auto key = [&place](const char *column) {
        return place.field(QLatin1String(column)).value();
    };
    // The keys are copied out before the scratch set closes.
    const QVariant record = key("id_zelk");
    const QVariant group = key("id_group");
    const QVariant halfYear = key("id_w_s");
    const QVariant semester = key("id_semester");
    const QVariant faculty = key("id_faculty");
    const QVariant discipline = key("id_discipline");
    const QVariant credits = key("Krdt");
    const QVariant controlForm = key("id_examination");
    place.close();

    // The keys are set top to bottom, as the cascade runs, so each list below is set only after
    // the one above it.
    departmentBox->setKeyValue(department);
    yearBox->setKeyValue(year);
    halfYearBox->setKeyValue(halfYear);
    semesterBox->setKeyValue(semester);
    facultyBox->setKeyValue(faculty);
    // The discipline list's key is its first curriculum row: found by discipline and credits.
    ResultSet &disciplines = mDM.disciplines;
    // The first row matching both the discipline and its credits gives the selector key. When no
    // row matches, the discipline selector is left as it was.
    for (disciplines.first(); disciplines.isActive() && !disciplines.eof(); disciplines.next()) {
        if (disciplines.field(QStringLiteral("id_discipline")).asInteger() == discipline.toInt() &&
            disciplines.field(QStringLiteral("Krdt")).asInteger() == credits.toInt()) {
            disciplineBox->setKeyValue(disciplines.field(QStringLiteral("row")).value());
            break;
        }
    }
    controlFormBox->setKeyValue(controlForm);
    groupBox->setKeyValue(group);
    ResultSet &records = mDM.loadRecords;
    // The result is true only when the grid's records are open and the record was found; locate
    // also moves the grid's cursor onto it.
    return records.isActive() && records.locate(QStringLiteral("id_zelk"), record);
}
