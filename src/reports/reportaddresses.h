#pragma once

#include <QString>

class ResultSet;
class Session;

// Report addresses. The report server lives outside the program: four addresses are stored on
// the database server (table Report_url, rows of report_prog 'kafedra'), one is made from the
// base address of the session (VuzDefaults row 22). The client only appends the chosen ids as
// further query keys, in decimal, joined unchanged: nothing is encoded.
namespace ReportAddresses {

// The stored addresses by their id_report_url.
enum class StoredReport
{
    IndividualPlan = 1,    // the teacher's individual plan, cached in individualPlanAddress
    DepartmentReports = 2, // the department's list of reports, cached in departmentReportsAddress
    ActualLoad = 3,        // the department's actual load, cached in actualLoadAddress
    CurriculumLoad = 4,    // the department's load by curriculum, cached in curriculumLoadAddress
};

// The statement that reads one stored address.
QString lookupStatement(StoredReport report);

// The session's cache of one stored address.
QString &cachedAddress(Session &session, StoredReport report);

// The stored address, read through `scratch` the first time it is asked for and kept in the
// session for the rest of the run. An empty cache counts as not yet read, so an address stored
// empty (or missing) is looked up on every request. Throws DbError when the lookup fails.
QString storedAddress(Session &session, ResultSet &scratch, StoredReport report);

// Stored address 3 with "&year=" and "&kaf=".
QString actualLoad(const QString &stored, int year, int department);
// Stored address 4 with "&id_a_year=" and "&id_kafedra=".
QString curriculumLoad(const QString &stored, int year, int department);
// Stored address 1 with "&year=", "&kaf=" and "&teacher=".
QString individualPlan(const QString &stored, int year, int department, int teacher);
// The additional-load report: the base address, the fixed report path with "&year=", then
// "&id_kafedra=". The half-year is not passed.
QString additionalLoad(const QString &baseAddress, int year, int department);

} // namespace ReportAddresses
