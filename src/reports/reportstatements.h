#pragma once

#include <QString>

// Statements of the report windows other than the address lookups (see reportaddresses.h).
namespace ReportStatements {

// The teachers of the department in the year, for the individual plan: id_teacher and t_fio.
QString teacherList(int year, int department);

} // namespace ReportStatements
