// The demo's report server over loopback: each page the client can open renders from a fresh
// copy of the demo database with figures equal to the database's, and anything but the keys the
// client appends is refused with a page that says so.

#include "demoserver.h"

#include "htmlpage.h"
#include "reportdatabase.h"
#include "reportpages.h"
#include "reportserver.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSignalSpy>

#include <memory>

namespace {

// The 29 hour columns of a load record, spelt out here rather than read from zelk_elements as
// the server does, so that the test checks the server's reading too.
const char kHours[] =
    "ISNULL(%1.n_lk,0)+ISNULL(%1.n_lb,0)+ISNULL(%1.n_pr,0)+ISNULL(%1.n_sem,0)+ISNULL(%1.manual_kp,"
    "0)+"
    "ISNULL(%1.gr_kons,0)+ISNULL(%1.ind_zan,0)+ISNULL(%1.ind_kons,0)+ISNULL(%1.prov_reyt,0)+"
    "ISNULL(%1.recenth_reyt,0)+ISNULL(%1.recenth_kr,0)+ISNULL(%1.rukov_uch_pr,0)+ISNULL(%1.rukov_"
    "pr_pr,0)+"
    "ISNULL(%1.rukov_pd_pr,0)+ISNULL(%1.rukov_d_proj,0)+ISNULL(%1.konsul_dl,0)+ISNULL(%1.recenth_"
    "dp,0)+"
    "ISNULL(%1.uchastie_v_gak,0)+ISNULL(%1.irs,0)+ISNULL(%1.prochie,0)+ISNULL(%1.recenth,0)+ISNULL("
    "%1.rucov,0)+"
    "ISNULL(%1.indivKonsult,0)+ISNULL(%1.groupKonsult,0)+ISNULL(%1.srsPriemKontrol,0)+ISNULL(%1."
    "interactive,0)+"
    "ISNULL(%1.online,0)+ISNULL(%1.offline,0)+ISNULL(%1.rec_ruk_kontrrab,0)";

QString hours(const char *alias)
{
    return QString::fromLatin1(kHours).arg(QLatin1String(alias));
}

const QString kViewer = QStringLiteral("/ReportServer/Pages/ReportViewer.aspx?%2fVUZ%2f");

struct Fetched
{
    int status = 0;
    QString contentType;
    QString html;

    QString figure(const QString &id) const
    {
        const QRegularExpression pattern(QStringLiteral("id=\"%1\">([^<]*)<").arg(id));
        return pattern.match(html).captured(1);
    }
};

class ReportServerTest : public DemoServerTest
{
protected:
    void SetUp() override
    {
        DemoServerTest::SetUp();
        db = std::make_unique<ReportDatabase>(databasePath());
        pages = std::make_unique<ReportPages>(*db);
        server = std::make_unique<ReportServer>(*pages);
        port = server->listen(0);
        ASSERT_NE(port, 0);
    }

    Fetched fetch(const QString &pathAndQuery, const QByteArray &verb = "GET")
    {
        QNetworkRequest request(
            QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port) + pathAndQuery, QUrl::StrictMode));
        std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, verb));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished())
            finished.wait(20000);
        Fetched result;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        result.html = QString::fromUtf8(reply->readAll());
        return result;
    }

    double sum(const QString &sql) { return value(sql, QStringLiteral("h")).toDouble(); }

    std::unique_ptr<ReportDatabase> db;
    std::unique_ptr<ReportPages> pages;
    std::unique_ptr<ReportServer> server;
    QNetworkAccessManager network;
    quint16 port = 0;
};

} // namespace

TEST_F(ReportServerTest, DepartmentLoadShowsTheDatabaseFigures)
{
    const Fetched page =
        fetch(kViewer + QStringLiteral("sv_zelk_2&rs:Command=Render&year=26&kaf=1"));
    ASSERT_EQ(page.status, 200) << page.html.toStdString();
    EXPECT_EQ(page.contentType, QStringLiteral("text/html; charset=utf-8"));
    EXPECT_TRUE(page.html.contains(QStringLiteral("Кафедра информатики и программирования")));
    EXPECT_TRUE(page.html.contains(QStringLiteral("2026/2027")));
    EXPECT_TRUE(page.html.contains(QStringLiteral("<svg"))) << "the chart";
    for (int planFakt : {0, 1}) {
        const double expected =
            sum(QStringLiteral("SELECT SUM(%1) AS h FROM ZELK z INNER JOIN educ_sh e ON "
                               "e.id_educ_sh = z.id_educ_sh "
                               "WHERE e.id_a_year = 26 AND e.id_kafedra = 1 AND z.plan_fakt = %2")
                    .arg(hours("z"))
                    .arg(planFakt)) +
            sum(QStringLiteral("SELECT SUM(%1) AS h FROM ZELKkrdt k WHERE k.id_a_year = 26 AND "
                               "k.id_kafedra = 1 "
                               "AND k.plan_fakt = %2")
                    .arg(hours("k"))
                    .arg(planFakt));
        EXPECT_EQ(
            page.figure(planFakt ? QStringLiteral("total-fact") : QStringLiteral("total-plan")),
            hoursText(expected));
    }
    EXPECT_NE(page.figure(QStringLiteral("total")), QStringLiteral("0"));
}

TEST_F(ReportServerTest, EveryPageRendersWithTheDatabaseFigures)
{
    struct Case
    {
        QString address;
        QString figure;
        QString sql; // gives h
    };
    const Case cases[] = {
        {kViewer + QStringLiteral("zelk_educ_sh_RS&rs:Command=Render&id_a_year=26&id_kafedra=3"),
         QStringLiteral("total-distributed"),
         QStringLiteral(
             "SELECT SUM(%1) AS h FROM ZELK z INNER JOIN educ_sh e ON e.id_educ_sh = z.id_educ_sh "
             "WHERE e.id_a_year = 26 AND e.id_kafedra = 3 AND e.isSelect = 0")
             .arg(hours("z"))},
        {kViewer + QStringLiteral("zelk_educ_sh_RS&rs:Command=Render&id_a_year=26&id_kafedra=3"),
         QStringLiteral("rows"),
         QStringLiteral("SELECT COUNT(*) AS h FROM educ_sh WHERE id_a_year = 26 AND id_kafedra = 3 "
                        "AND isSelect = 0")},
        {kViewer + QStringLiteral("pps_1_1&rs:Command=Render&year=26&kaf=1&teacher=1"),
         QStringLiteral("total-teaching"),
         QStringLiteral(
             "SELECT SUM(%1) AS h FROM ZELK z INNER JOIN educ_sh e ON e.id_educ_sh = z.id_educ_sh "
             "WHERE e.id_a_year = 26 AND e.id_kafedra = 1 AND z.id_teacher = 1")
             .arg(hours("z"))},
        {kViewer + QStringLiteral("pps_1_1&rs:Command=Render&year=26&kaf=1&teacher=1"),
         QStringLiteral("total-additional"),
         QStringLiteral("SELECT SUM(ISNULL(hour, 0)) AS h FROM ZELKDop WHERE id_a_year = 26 AND "
                        "id_kafedra = 1 AND id_teacher = 1")},
        {kViewer + QStringLiteral("sv_zelk_2_1_kaf&rs:Command=Render&year=26&id_kafedra=1"),
         QStringLiteral("total"),
         QStringLiteral("SELECT SUM(ISNULL(hour, 0)) AS h FROM ZELKDop WHERE id_a_year = 26 AND "
                        "id_kafedra = 1")},
        {kViewer + QStringLiteral("sv_zelk_2_1_kaf&rs:Command=Render&year=26&id_kafedra=1"),
         QStringLiteral("rows"),
         QStringLiteral(
             "SELECT COUNT(*) AS h FROM ZELKDop WHERE id_a_year = 26 AND id_kafedra = 1")},
        {QStringLiteral("/Reports/Pages/Folder.aspx?ItemPath=%2fVUZ%2fKafedra&ViewMode=List"),
         QStringLiteral("departments"), QStringLiteral("SELECT COUNT(*) AS h FROM kafedra")},
    };
    for (const Case &c : cases) {
        const Fetched page = fetch(c.address);
        ASSERT_EQ(page.status, 200) << c.address.toStdString();
        EXPECT_EQ(page.figure(c.figure), hoursText(sum(c.sql)))
            << c.address.toStdString() << " " << c.figure.toStdString();
        EXPECT_TRUE(page.html.startsWith(QStringLiteral("<!DOCTYPE html>")));
    }
}

// Exactly the keys the client appends, each once, with decimal ids; anything else gets a page
// that says what is wrong.
TEST_F(ReportServerTest, AnythingButTheClientsKeysIsRefusedWithAPage)
{
    struct Case
    {
        const char *name;
        QString address;
        int status;
        const char *says;
    };
    const Case cases[] = {
        {"an unknown key",
         kViewer + QStringLiteral("sv_zelk_2&rs:Command=Render&year=26&kaf=1&x=1"), 400,
         "ключ «x» отчёту не нужен"},
        {"a missing key", kViewer + QStringLiteral("sv_zelk_2&rs:Command=Render&year=26"), 400,
         "не задан ключ «kaf»"},
        {"a key twice", kViewer + QStringLiteral("sv_zelk_2&rs:Command=Render&year=26&kaf=1&kaf=2"),
         400, "ключ «kaf» задан дважды"},
        {"not a number", kViewer + QStringLiteral("sv_zelk_2&rs:Command=Render&year=26&kaf=1;DROP"),
         400, "а не целое число"},
        {"another report's keys",
         kViewer + QStringLiteral("zelk_educ_sh_RS&rs:Command=Render&year=26&kaf=1"), 400,
         "принимает ровно ключи id_a_year, id_kafedra"},
        {"no render command", kViewer + QStringLiteral("sv_zelk_2&year=26&kaf=1"), 400,
         "rs:Command=Render"},
        {"an unknown report", kViewer + QStringLiteral("secret&rs:Command=Render&year=26"), 404,
         "Отчёта «secret» нет"},
        {"an unknown year", kViewer + QStringLiteral("sv_zelk_2&rs:Command=Render&year=99&kaf=1"),
         404, "учебного года с кодом 99"},
        {"an unknown teacher",
         kViewer + QStringLiteral("pps_1_1&rs:Command=Render&year=26&kaf=1&teacher=999"), 404,
         "преподавателя с кодом 999"},
        {"a list with a key more",
         QStringLiteral("/Reports/Pages/Folder.aspx?ItemPath=%2fVUZ%2fKafedra&ViewMode=List&a=1"),
         400, "Список отчётов кафедры открывается адресом"},
        {"an unknown page", QStringLiteral("/etc/passwd"), 404, "Сервер отчётов не знает страницы"},
    };
    for (const Case &c : cases) {
        const Fetched page = fetch(c.address);
        EXPECT_EQ(page.status, c.status) << c.name;
        EXPECT_TRUE(page.html.contains(QString::fromUtf8(c.says)))
            << c.name << ": " << page.html.toStdString();
    }
    const Fetched posted =
        fetch(kViewer + QStringLiteral("sv_zelk_2&rs:Command=Render&year=26&kaf=1"), "POST");
    EXPECT_EQ(posted.status, 405);
}
