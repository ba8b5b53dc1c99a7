/*
 * Returns the SQL text of the additional-load window: the structural-unit list, the assignment
 * list, one period's ZELKDop records, the user's assignment right, and a count of the department's
 * schedule rows whose endDate is not before the server's current time. Every id goes in through
 * QString::arg as its plain decimal number.
 */
#include "additionalloadstatements.h"

namespace AdditionalLoadStatements {

QString structuralUnits()
{
    return QStringLiteral("SELECT   id_kassa, name  FROM  dbo.Kassa WHERE   id_kassa > 0");
}

QStringList assignmentList()
{
    return {QStringLiteral("SELECT  id_ZELK_naznachenie, ZELK_naznachenie"),
            QStringLiteral("FROM  ZELK_naznachenie"), QStringLiteral("ORDER BY ZELK_naznachenie")};
}

QString additionalLoad(int year, int halfYear, int unit, int department)
{
    return QStringLiteral(
               "SELECT * FROM ZELKDop WHERE id_a_year =%1 and id_ws =%2 and id_kassa =%3 and "
               "id_kafedra = %4")
        .arg(year)
        .arg(halfYear)
        .arg(unit)
        .arg(department);
}

QString assignmentRight(int userId)
{
    return QStringLiteral("exec SP_user_prog  @id_OLM_user=%1, @id_prog_list=20").arg(userId);
}

QString openWindowCount(int year, int department)
{
    return QStringLiteral(
               "SELECT COUNT(id_zelkPermiss) AS zelkPermiss FROM zelkPermiss WHERE id_a_year = %1 "
               "AND id_kafedra = %2 AND endDate >= GETDATE()")
        .arg(year)
        .arg(department);
}

} // namespace AdditionalLoadStatements
