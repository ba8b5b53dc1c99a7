/*
 * Builds the literal SQL texts of the staff window; each id is formatted by QString::arg from an
 * int, so only a decimal number enters the text.
 */
#include "staffstatements.h"

namespace StaffStatements {

QString teacherList(int year, int department)
{
    return QStringLiteral("exec SP_ZELK_teacher_select @id_a_year =%1, @id_kafedra =%2")
        .arg(year)
        .arg(department);
}

QString formsOfStudy(int year, int department)
{
    // The department fills %1 and the year %2, the reverse of the parameter order.
    return QStringLiteral(
               "SELECT dbo.f_educ.id_f_educ, dbo.f_educ.p108 FROM dbo.specialityV INNER JOIN "
               "dbo.f_educ ON dbo.specialityV.p108 = dbo.f_educ.p108 INNER JOIN dbo.educ_sh ON "
               "dbo.specialityV.id_speciality = dbo.educ_sh.id_speciality WHERE "
               "dbo.educ_sh.id_kafedra = %1 AND dbo.educ_sh.id_a_year = %2 GROUP BY "
               "dbo.f_educ.id_f_educ, dbo.f_educ.p108")
        .arg(department)
        .arg(year);
}

QString positionList()
{
    return QStringLiteral("SELECT * FROM ZELK_doljnost  ORDER BY n_doljnost");
}

QString createMissingRows(int year, int department)
{
    // The structural unit is fixed at 1 in the text, matching the filter of staffList.
    return QStringLiteral("exec SP_ZELK_pps_insert @id_a_year =%1, @id_kafedra =%2 ,@id_kassa  =1")
        .arg(year)
        .arg(department);
}

QString staffList(int year, int department)
{
    return QStringLiteral(
               "SELECT * FROM ZELK_pps WHERE  id_kafedra=%1 AND id_a_year =%2 AND id_kassa =1")
        .arg(department)
        .arg(year);
}

} // namespace StaffStatements
