#include "fixedloadwindow.h"

#include "fixedstatements.h"

#include "data/datamodule.h"
#include "data/sessioncontext.h"
#include "widgets/lookupbox.h"

#include <QDateTime>
#include <QLabel>

// The cascade of selectors: each choice fills the next list and clears what lay below it.

using namespace FixedStatements;

namespace {

// A date as the department reads it: day first, the time only when there is one.
QString dateText(const Field &field)
{
    const QVariant value = field.value();
    if (value.typeId() != QMetaType::QDateTime)
        return field.asString();
    const QDateTime moment = value.toDateTime();
    return moment.time() == QTime(0, 0) ? moment.toString(QStringLiteral("dd.MM.yyyy"))
                                        : moment.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

} // namespace

QString FixedLoadWindow::idOf(const LookupBox *selector)
{
    return FixedStatements::sqlInteger(selector->keyValue());
}

void FixedLoadWindow::resetPlanHours()
{
    for (QLabel *label : planHours)
        label->setText(QStringLiteral("0"));
}

void FixedLoadWindow::clearFromHalfYear()
{
    halfYearBox->clear();
    semesterBox->clear();
    mDM.semesters.close();
    facultyBox->clear();
    mDM.faculties.close();
    disciplineBox->clear();
    mDM.disciplines.close();
    groupBox->clear();
    mDM.groups.close();
    mDM.loadRecords.close();
}

QString FixedLoadWindow::recordQuery() const
{
    return FixedStatements::loadRecords(mDM.groups.field(QStringLiteral("id_educ_sh")).asString(),
                                        idOf(groupBox));
}

// --- the cascade

void FixedLoadWindow::onDepartmentChanged()
{
    if (departmentBox->isEmpty())
        return;
    mDM.teachers.reopen(teachersOfDepartment(idOf(departmentBox)));
    // The control form stays: it is cleared by the steps that refill its list.
    clearFromHalfYear();
}

void FixedLoadWindow::onYearChanged()
{
    clearFromHalfYear();
}

void FixedLoadWindow::onHalfYearChanged()
{
    if (departmentBox->isEmpty() || halfYearBox->isEmpty())
        return;
    const QString year = idOf(yearBox);
    const QString halfYear = idOf(halfYearBox);
    const QString dept = idOf(departmentBox);

    ResultSet &exec = mDM.scratch;
    exec.reopen(fillingPeriod(year, halfYear, dept));
    scheduleFrom->setText(dateText(exec.field(QStringLiteral("begDate"))));
    scheduleTo->setText(dateText(exec.field(QStringLiteral("endDate"))));
    activeGrid = exec.field(QStringLiteral("active")).asInteger();

    mDM.semesters.reopen(semesters(year, halfYear, dept));
    semesterBox->autoChoose();

    facultyBox->clear();
    disciplineBox->clear();
    mDM.disciplines.close();
    groupBox->clear();
    mDM.groups.close();
    mDM.loadRecords.close();
}

void FixedLoadWindow::onSemesterChanged()
{
    if (departmentBox->isEmpty() || yearBox->isEmpty() || halfYearBox->isEmpty()
        || semesterBox->isEmpty())
        return;
    disciplineBox->clear();
    controlFormBox->clear();
    groupBox->clear();
    mDM.loadRecords.close();
    resetPlanHours();

    mDM.faculties.reopen(faculties(idOf(yearBox), idOf(halfYearBox), idOf(semesterBox), idOf(departmentBox)));
    facultyBox->autoChoose();

    disciplineBox->clear();
    groupBox->clear();
    mDM.groups.close();
    mDM.loadRecords.close();
}

void FixedLoadWindow::onFacultyChanged()
{
    if (departmentBox->isEmpty() || yearBox->isEmpty() || halfYearBox->isEmpty()
        || semesterBox->isEmpty() || facultyBox->isEmpty())
        return;
    disciplineBox->clear();
    controlFormBox->clear();
    groupBox->clear();
    mDM.loadRecords.close();
    resetPlanHours();

    mDM.disciplines.reopen(disciplines(idOf(yearBox), idOf(halfYearBox), idOf(semesterBox), idOf(facultyBox), idOf(departmentBox)));
    disciplineBox->autoChoose();
}

void FixedLoadWindow::onDisciplineChanged()
{
    if (departmentBox->isEmpty() || yearBox->isEmpty() || halfYearBox->isEmpty()
        || semesterBox->isEmpty() || facultyBox->isEmpty() || disciplineBox->isEmpty())
        return;
    controlFormBox->clear();
    groupBox->clear();
    mDM.loadRecords.close();
    resetPlanHours();

    ResultSet &discipline = mDM.disciplines;
    mDM.controlForms.reopen(controlForms(idOf(yearBox), idOf(halfYearBox), idOf(semesterBox), idOf(facultyBox), idOf(departmentBox), discipline.field(QStringLiteral("id_discipline")).asString(), QString::number(discipline.field(QStringLiteral("Krdt")).asInteger())));
    controlFormBox->autoChoose();
}

void FixedLoadWindow::onControlFormChanged()
{
    if (departmentBox->isEmpty() || yearBox->isEmpty() || halfYearBox->isEmpty()
        || semesterBox->isEmpty() || facultyBox->isEmpty() || disciplineBox->isEmpty()
        || controlFormBox->isEmpty())
        return;
    groupBox->clear();
    mDM.loadRecords.close();
    resetPlanHours();

    ResultSet &discipline = mDM.disciplines;
    mDM.groups.reopen(groups(idOf(yearBox), idOf(halfYearBox), idOf(semesterBox), idOf(facultyBox), idOf(departmentBox), discipline.field(QStringLiteral("id_discipline")).asString(), discipline.field(QStringLiteral("Krdt")).asString(), idOf(controlFormBox)));
    groupBox->autoChoose();
}

void FixedLoadWindow::onGroupChanged()
{
    if (groupBox->isEmpty())
        return;
    mDM.loadRecords.close();

    ResultSet &group = mDM.groups;
    const char *hours[7] = {"p51", "p52", "p53", "seminar", "interactive", "srs", "p54"};
    for (int i = 0; i < 7; ++i)
        planHours[i]->setText(group.field(QLatin1String(hours[i])).asString());
    const char *students[3] = {"b_st", "k_st", "all_st"};
    for (int i = 0; i < 3; ++i)
        currentStudents[i]->setText(group.field(QLatin1String(students[i])).asString());

    ResultSet &exec = mDM.scratch;
    exec.reopen(FixedStatements::plannedStudents(idOf(yearBox), idOf(groupBox)));
    const char *planned[3] = {"kol_b", "kol_k", "kol_vsego_plan"};
    for (int i = 0; i < 3; ++i)
        plannedStudents[i]->setText(exec.isEmpty() ? QString() : exec.field(QLatin1String(planned[i])).asString());

    mDM.loadRecords.setSql(recordQuery());
    mDM.loadRecords.open();
}
