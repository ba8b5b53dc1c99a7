#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class ReportDatabase;

// What the report server answers to one request.
struct ReportReply
{
    int status = 200;
    QByteArray html;
};

using QueryItems = QList<std::pair<QString, QString>>;

// The report pages of the demo, made from the database on each request. The addresses are those
// the client composes from Report_url and the base address:
//
//   /ReportServer/Pages/ReportViewer.aspx?%2fVUZ%2f<report>&rs:Command=Render&<keys>
//   /Reports/Pages/Folder.aspx?ItemPath=%2fVUZ%2fKafedra&ViewMode=List
//
// with these reports and keys, exactly, each once, ids in decimal:
//   sv_zelk_2        year, kaf                the department's load by teacher and kind of work
//   zelk_educ_sh_RS  id_a_year, id_kafedra    the department's load by curriculum row
//   pps_1_1          year, kaf, teacher       the teacher's individual plan
//   sv_zelk_2_1_kaf  year, id_kafedra         the department's additional load
//
// Any other path, report, key or value is answered with a page that says what was wrong and
// what is accepted (404 for an unknown page or id, 400 for a malformed query).
class ReportPages
{
public:
    explicit ReportPages(ReportDatabase &db);

    // path: the request's path; items: its query items, decoded, in order.
    ReportReply render(const QString &path, const QueryItems &items);

    // The keys each report accepts, for the error pages and the tests.
    static QStringList reportKeys(const QString &report);

private:
    struct HourKind
    {
        QString column;
        QString title;
    };
    struct Ids
    {
        int year = 0;
        int department = 0;
        int teacher = 0;
    };

    ReportReply viewer(const QueryItems &items);
    ReportReply folder(const QueryItems &items);
    ReportReply index();

    ReportReply actualLoad(const Ids &ids);
    ReportReply curriculumLoad(const Ids &ids);
    ReportReply individualPlan(const Ids &ids);
    ReportReply additionalLoad(const Ids &ids);

    // The hour columns of the load records with their titles, in the grids' order.
    QList<HourKind> hourKinds();
    // "SUM(ISNULL(p.col, 0)) AS col, ..." over the hour columns.
    QString hourSums(const QString &alias);
    QString yearName(int year);
    QString departmentName(int department);
    ReportReply notFound(const QString &what);

    ReportDatabase &mDb;
    QList<HourKind> mKinds;
};
