#pragma once

#include <QString>

// The statements of the teaching staff window, exactly as the server receives them. Ids are
// the decimal keys of the chosen year and department.
namespace StaffStatements {

// The department's teachers of the year; the additional-load window reads the same list.
QString teacherList(int year, int department);
// The forms of study of the specialities in the department's curricula of the year, once each.
// The department comes before the year in this text.
QString formsOfStudy(int year, int department);
// Every position of the table, whatever its year.
QString positionList();
// Creates the staff rows of the year and department that are still missing, always for
// structural unit 1; harmless to run again.
QString createMissingRows(int year, int department);
// The department's staff rows of the year, structural unit 1.
QString staffList(int year, int department);

} // namespace StaffStatements
