#include "schedulestatements.h"

#include "db/sqltext.h"

namespace ScheduleStatements {

QString createMissingRows(int year, int halfYear)
{
    return QStringLiteral("SP_zelkPermiss_insert @id_a_year=%1, @id_ws=%2").arg(year).arg(halfYear);
}

QString listRows(int year, int halfYear, int userId)
{
    return QStringLiteral("SP_zelk_permiss_select @id_a_year=%1,@id_w_s=%2,@user=%3")
        .arg(year)
        .arg(halfYear)
        .arg(userId);
}

QStringList departmentNames()
{
    return {QStringLiteral("SELECT   id_kafedra, f1"), QStringLiteral("FROM  dbo.kafedra")};
}

QString setDatesForAll(const QDate &begin, const QDate &end, int year, int halfYear)
{
    // Four fixed pieces joined with nothing between them: two blanks before SET, none after the
    // equals signs of the keys.
    return QStringLiteral("UPDATE zelkPermiss  SET [begDate] = CONVERT(DATE, '%1')")
               .arg(sqlDate(begin)) +
           QStringLiteral(", [endDate] = CONVERT(DATE, '%1')").arg(sqlDate(end)) +
           QStringLiteral(" WHERE id_a_year =%1").arg(year) +
           QStringLiteral(" and id_ws =%1").arg(halfYear);
}

} // namespace ScheduleStatements
