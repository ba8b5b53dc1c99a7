/*
 * Builds read-only SQL texts that give, for one department and year, each teacher's yearly norm
 * and each of the three kinds of load. Each id is formatted from an int.
 */
#include "teachernormstatements.h"

#include "data/loadrecord.h"

#include <QStringList>

namespace TeacherNormStatements {

namespace {

// A load record's total as the server adds it: its hour columns, a null one counting as 0.
QString recordTotal(const QString &alias)
{
    // One ISNULL term for each entry of LoadRecord::kHourColumns, joined by plus signs; with two
    // columns h1 and h2 and alias z, this gives "ISNULL(z.h1, 0) + ISNULL(z.h2, 0)".
    QStringList terms;
    for (const LoadRecord::HourColumn &column : LoadRecord::kHourColumns)
        terms << QStringLiteral("ISNULL(%1.%2, 0)").arg(alias, QLatin1String(column.name));
    return terms.join(QStringLiteral(" + "));
}

} // namespace

QString norms(int year, int department)
{
    // The position is joined inner, so a staff row without a position adds nothing; the name is
    // joined outer, so a teacher without one still counts. A position of 900 hours at rate 0.5
    // adds 450.
    return QStringLiteral(
               "SELECT p.id_teacher, f.t_fio, SUM(ISNULL(d.chasy, 0) * ISNULL(p.skor_stavka, 1)) "
               "AS norma FROM ZELK_pps p INNER JOIN ZELK_doljnost d ON d.id_zelk_doljnost = "
               "p.id_zelk_doljnost LEFT JOIN t_fio f ON f.id_teacher = p.id_teacher WHERE "
               "p.id_a_year = %1 AND p.id_kafedra = %2 GROUP BY p.id_teacher, f.t_fio")
        .arg(year)
        .arg(department);
}

QString fixedLoad(int year, int department)
{
    // The arguments fill %1, %2 and %3 in turn; %3 takes the record total built over alias z.
    return QStringLiteral(
               "SELECT z.id_teacher, f.t_fio, z.plan_fakt, SUM(%3) AS hours FROM ZELK z INNER "
               "JOIN educ_sh e ON e.id_educ_sh = z.id_educ_sh LEFT JOIN t_fio f ON f.id_teacher = "
               "z.id_teacher WHERE e.id_a_year = %1 AND e.id_kafedra = %2 GROUP BY z.id_teacher, "
               "f.t_fio, z.plan_fakt")
        .arg(year)
        .arg(department)
        .arg(recordTotal(QStringLiteral("z")));
}

QString electiveLoad(int year, int department)
{
    return QStringLiteral(
               "SELECT k.id_teacher, f.t_fio, k.plan_fakt, SUM(%3) AS hours FROM ZELKkrdt k LEFT "
               "JOIN t_fio f ON f.id_teacher = k.id_teacher WHERE k.id_a_year = %1 AND "
               "k.id_kafedra = %2 GROUP BY k.id_teacher, f.t_fio, k.plan_fakt")
        .arg(year)
        .arg(department)
        .arg(recordTotal(QStringLiteral("k")));
}

QString additionalLoad(int year, int department)
{
    // Additional load has a single hour column, so its total is that column alone, a null counting
    // as 0.
    return QStringLiteral(
               "SELECT a.id_teacher, f.t_fio, a.plan_fakt, SUM(ISNULL(a.hour, 0)) AS hours FROM "
               "ZELKDop a LEFT JOIN t_fio f ON f.id_teacher = a.id_teacher WHERE a.id_a_year = %1 "
               "AND a.id_kafedra = %2 GROUP BY a.id_teacher, f.t_fio, a.plan_fakt")
        .arg(year)
        .arg(department);
}

} // namespace TeacherNormStatements
