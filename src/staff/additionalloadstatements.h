#pragma once

#include <QString>
#include <QStringList>

// The statements of the additional-load window and its report address, exactly as the server
// (or the browser) receives them. Ids are the decimal keys of the chosen year, half-year,
// structural unit and department.
namespace AdditionalLoadStatements {

// Structural units, all but the "not given" unit 0.
QString structuralUnits();
// The assignment list in its three design lines; the assignment dialog edits it in place.
QStringList assignmentList();
QString additionalLoad(int year, int halfYear, int unit, int department);
// The signed-in user's right to edit assignments (column securitys).
QString assignmentRight(int userId);
// Counts the department's filling-schedule rows of the year whose end has not passed, in any
// half-year (column zelkPermiss). A new record is planned load when the count is not 0.
QString openWindowCount(int year, int department);

} // namespace AdditionalLoadStatements
