/*
 * Builds the exec statement listing a department's teachers for a year, both ids written as
 * decimal numbers.
 */
#include "reportstatements.h"

namespace ReportStatements {

QString teacherList(int year, int department)
{
    return QStringLiteral("exec SP_ZELK_teacher_select @id_a_year =%1, @id_kafedra =%2")
        .arg(year)
        .arg(department);
}

} // namespace ReportStatements
