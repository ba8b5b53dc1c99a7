#pragma once

#include <QString>

// The keys of a choice in the elective load window as they go into statements: the selectors'
// keys as decimal integers, the form of study's second code (id_o_z), the discipline's id and
// credits, each as read; empty where nothing is chosen. The stream windows get the same value.
struct ElectiveChoice
{
    QString year;
    QString halfYear;
    QString department;
    QString teacher;
    QString formOfStudy;
    QString studyMode; // id_o_z of the chosen form of study
    QString discipline;
    QString credits;
    QString controlForm;
    QString stream;
};

// The statements of the elective load window and its stream windows: one function per
// statement, the choice's keys in, the exact text the server receives out. Typed text is
// doubled where it is quoted; nothing else is checked here.
namespace ElectiveStatements {

// The planning-window state of the department for the half-year (begDate, endDate, active).
QString planningWindow(const ElectiveChoice &choice);
QString teachers(const ElectiveChoice &choice);
QString formsOfStudy(const ElectiveChoice &choice);
QString disciplines(const ElectiveChoice &choice);
QString controlForms(const ElectiveChoice &choice);
QString streams(const ElectiveChoice &choice);
QString curriculumHours(const ElectiveChoice &choice);
QString registeredStudents(const ElectiveChoice &choice);
// The elective load record of the chosen stream.
QString loadRecord(const ElectiveChoice &choice);
// Whether anyone changed the stream's records: their newest change time and their count.
QString loadRecordChange(const ElectiveChoice &choice);

// Students registered for the stream (kol_vsego); a record of a stream with students is kept.
QString registrationCount(const ElectiveChoice &choice);
QString deleteFacultyCounts(const QString &record);

// The stream windows.
QString faculties(const ElectiveChoice &choice);
QString streamRecord(const QString &record);
// The faculty counts before a stream exists: no row, but every column.
QString noFacultyCounts();
QString facultyCounts(const QString &record);
QString classKinds(const ElectiveChoice &choice);
// The highest stream number of the teacher's discipline in the year (subgroup_max, 0 if none).
QString highestStreamNumber(const ElectiveChoice &choice);
// Creates the stream and its load record; answers the record's id (id_ZELKkrdt).
QString createStream(const ElectiveChoice &choice, const QString &number, const QString &name,
                     const QString &classKind, const QString &login, int planFact);

} // namespace ElectiveStatements
