#pragma once

#include <QString>

// The keys of a choice in the fixed-discipline window as they go into statements: the selectors'
// keys as decimal integers; the chosen curriculum row's discipline id and credits as read, and
// the credits read as a whole number; the chosen group's curriculum row. Empty where nothing is
// chosen.
struct FixedChoice
{
    QString department;
    QString year;
    QString halfYear;
    QString semester;
    QString faculty;
    QString discipline;   // id_discipline of the chosen curriculum row
    QString credits;      // its Krdt
    QString wholeCredits; // its Krdt read as an integer
    QString controlForm;
    QString group;
    QString groupCurriculumRow; // id_educ_sh of the chosen group's row
};

// The statements of the fixed-discipline window and its stream-group dialogs, each composed by
// one function from the ids it needs. An id arrives as the decimal text the server reads (empty
// for an empty selector, which the server then refuses, as it always has); hours as sqlHours
// writes them; a login already escaped with sqlEscape. What comes out is sent as it stands.
namespace FixedStatements {

// --- the cascade

QString teachersOfDepartment(const FixedChoice &choice);
QString fillingPeriod(const FixedChoice &choice);
QString semesters(const FixedChoice &choice);
QString faculties(const FixedChoice &choice);
QString disciplines(const FixedChoice &choice);
QString controlForms(const FixedChoice &choice);
QString groups(const FixedChoice &choice);
QString plannedStudents(const FixedChoice &choice);
// The load records of the chosen group on its curriculum row.
QString loadRecords(const FixedChoice &choice);
// Whether anyone changed those records: their newest change time and their count.
QString loadRecordsChange(const FixedChoice &choice);

// Where the teacher's first load record of the department's year lies, as the selectors choose
// it: id_zelk, id_group, id_w_s, id_semester, id_faculty, id_discipline, Krdt, id_examination;
// first by semester, then by record.
QString firstRecordOfTeacher(int year, int department, int teacher);

// --- the grid

// How many marks students of the group already have from the teacher.
QString marksCheck(const FixedChoice &choice, const QString &teacher);

// --- "Добавить группы": the teacher's lecture stream

QString streamCandidates(const QString &curriculumRow, const QString &teacher);
QString streamGroups(const QString &curriculumRow, const QString &teacher);
QString addToStream(const QString &curriculumRow, const QString &teacher, const QString &group,
                    const QString &login);

// --- "Изменить лекционные часы"

QString streamGroupsWithLectureHours(const QString &curriculumRow, const QString &teacher,
                                     const QString &lectureHours);
QString changeLectureHours(const QString &curriculumRow, const QString &teacher,
                           const QString &group, const QString &login, const QString &hours);

// --- "Добавить группу": copies of the teacher's record

QString groupsWithoutTheTeacher(const QString &curriculumRow, const QString &teacher);
// The groups that have the teacher's record; order is " ORDER BY ..." with its leading blank.
QString groupsWithTheTeacher(const QString &curriculumRow, const QString &teacher,
                             const QString &order);
// Copies the record id_zelk to the group, except its lecture hours and ИРС.
QString copyRecord(const QString &group, const QString &login, const QString &now,
                   const QString &zelkId);

} // namespace FixedStatements
