#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The statements of the filling-schedule window and its set-dates dialog, exactly as the server
// receives them. Ids go in as decimal integers, dates as day-first text inside CONVERT(DATE, ...),
// which the session reads day first (SET DATEFORMAT dmy at sign-in).
namespace ScheduleStatements {

// Creates the schedule rows of the year and half-year that are still missing.
QString createMissingRows(int year, int halfYear);
// The rows the user may see, with their highlight flag `colors`.
QString listRows(int year, int halfYear, int userId);
// The names of all departments, for the list's lookup field; two lines.
QStringList departmentNames();
// Gives every row of the year and half-year the same dates, also rows the user does not see.
QString setDatesForAll(const QDate &begin, const QDate &end, int year, int halfYear);

} // namespace ScheduleStatements
