/*
 * Builds report addresses. A stored address is read by its id from Report_url through the scratch
 * query and cached in a session field. The builders append decimal query keys to a stored or base
 * address.
 */
#include "reportaddresses.h"

#include "data/session.h"
#include "db/resultset.h"

namespace ReportAddresses {

QString lookupStatement(StoredReport report)
{
    // The enum value is the row id: ActualLoad reads id_report_url = 3.
    return QStringLiteral("SELECT report_url FROM Report_url WHERE report_prog = 'kafedra' and "
                          "id_report_url = %1")
        .arg(int(report));
}

QString &cachedAddress(Session &session, StoredReport report)
{
    // CurriculumLoad breaks out to the final return, so every path, including a value outside the
    // enum, returns one of the four session fields.
    switch (report) {
    case StoredReport::IndividualPlan:
        return session.individualPlanAddress;
    case StoredReport::DepartmentReports:
        return session.departmentReportsAddress;
    case StoredReport::ActualLoad:
        return session.actualLoadAddress;
    case StoredReport::CurriculumLoad:
        break;
    }
    return session.curriculumLoadAddress;
}

QString storedAddress(Session &session, ResultSet &scratch, StoredReport report)
{
    QString &cached = cachedAddress(session, report);
    // Only an empty cache is read again; a non-empty one is returned without touching the
    // database.
    if (cached.isEmpty()) {
        scratch.reopen(lookupStatement(report));
        // The result is written through the reference into the session field.
        cached = scratch.field(QStringLiteral("report_url")).asString();
    }
    return cached;
}

QString actualLoad(const QString &stored, int year, int department)
{
    // With stored S, year 5 and department 12, this gives S&year=5&kaf=12.
    return stored + QStringLiteral("&year=") + QString::number(year) + QStringLiteral("&kaf=") +
           QString::number(department);
}

QString curriculumLoad(const QString &stored, int year, int department)
{
    return stored + QStringLiteral("&id_a_year=") + QString::number(year) +
           QStringLiteral("&id_kafedra=") + QString::number(department);
}

QString individualPlan(const QString &stored, int year, int department, int teacher)
{
    return stored + QStringLiteral("&year=") + QString::number(year) + QStringLiteral("&kaf=") +
           QString::number(department) + QStringLiteral("&teacher=") + QString::number(teacher);
}

QString additionalLoad(const QString &baseAddress, int year, int department)
{
    // The base address comes first, then a fixed report path ending in year=, then the department
    // key.
    return baseAddress +
           QStringLiteral("/ReportServer/Pages/"
                          "ReportViewer.aspx?%2fVUZ%2fsv_zelk_2_1_kaf&rs:Command=Render&year=") +
           QString::number(year) + QStringLiteral("&id_kafedra=") + QString::number(department);
}

} // namespace ReportAddresses
