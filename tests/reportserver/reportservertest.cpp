// The demo's report server over loopback: each page the client can open renders from a fresh
// copy of the demo database with figures equal to the database's, and anything but the keys the
// client appends is refused with a page that says so.

#include "demoserver.h"

#include "htmlpage.h"
#include "reportdatabase.h"
#include "reportpages.h"
#include "reportserver.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <sys/socket.h>

#include <algorithm>
#include <list>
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

// Substitutes the alias for each %1 in kHours, so hours("z") gives
// ISNULL(z.n_lk,0)+ISNULL(z.n_lb,0)+… over all 29 columns. ISNULL(x,0) turns a NULL column into 0,
// so one empty column does not make a record's whole sum NULL.
QString hours(const char *alias)
{
    return QString::fromLatin1(kHours).arg(QLatin1String(alias));
}

// Prefix of every viewer address up to the report name. The %2f stay percent-encoded because the
// tests send addresses through QUrl in StrictMode; the report name and its keys are appended after
// the last %2f.
const QString kViewer = QStringLiteral("/ReportServer/Pages/ReportViewer.aspx?%2fVUZ%2f");

// What fetch() got back. status stays 0 when no HTTP answer arrived, so a hang shows up as a
// status mismatch rather than a crash.
struct Fetched
{
    int status = 0;
    QString contentType;
    QString html;

    QString figure(const QString &id) const
    {
        // Captures the text between the element whose id attribute is exactly id and the next '<'.
        // This only matches when the id attribute is the last one before '>'. The id goes into the
        // pattern unescaped, so it must hold no regex metacharacters; the hyphens in names like
        // "total-plan" are literal outside brackets.
        const QRegularExpression pattern(QStringLiteral("id=\"%1\">([^<]*)<").arg(id));
        // No match gives an empty string, which then fails the comparison against hoursText()
        // instead of throwing.
        return pattern.match(html).captured(1);
    }
};

// Waits for a condition only as a guard against a hang: no test asserts how long anything took.
constexpr int kGuard = 60000;

// The department load page as a raw request target; the raw-socket tests use it wherever they need
// a request known to be answered with 200.
const QByteArray kPageTarget =
    "/ReportServer/Pages/ReportViewer.aspx?%2fVUZ%2fsv_zelk_2&rs:Command=Render&year=26&kaf=1";

// One answer as it came over the wire.
struct RawAnswer
{
    // Stays 0 when no complete head arrived before the connection closed or the guard expired.
    int status = 0;
    QByteArray head;
    QByteArray body;

    QByteArray header(const QByteArray &name) const
    {
        // head.split('\n') leaves a '\r' at the end of each line, which trimmed() removes. The
        // name match ignores case, and only the first matching line is returned; an absent header
        // gives an empty array.
        for (const QByteArray &line : head.split('\n'))
            if (line.toLower().startsWith(name.toLower() + ':'))
                return line.mid(name.size() + 1).trimmed();
        return {};
    }
};

// A client that writes raw bytes to the server and reads its answers off the socket, the event
// loop running meanwhile (the server lives in the test's thread).
class RawClient
{
public:
    // Connecting is asynchronous, so connected() must be awaited before send(); otherwise bytes
    // would be written to a socket that is not yet connected.
    explicit RawClient(quint16 port) { mSocket.connectToHost(QHostAddress::LocalHost, port); }

    bool connected()
    {
        // qWaitFor runs the event loop, which lets the server in this same thread accept the
        // connection. It returns false only when kGuard expires.
        return QTest::qWaitFor(
            [this] { return mSocket.state() == QAbstractSocket::ConnectedState; }, kGuard);
    }
    // Queues the bytes; they leave only while the event loop runs, which the waits in answer() and
    // closedByServer() provide.
    void send(const QByteArray &bytes) { mSocket.write(bytes); }
    // Ends the sending side, as a client that has said all it will does.
    void shutSending()
    {
        // Flushes QTcpSocket's buffer to the OS before the write side is shut, because writes
        // after SHUT_WR fail and the request would be lost. The read side stays open, so the
        // answer can still be read.
        mSocket.flush();
        ::shutdown(int(mSocket.socketDescriptor()), SHUT_WR);
    }

    // Reads the next answer; an answer to HEAD has the page's length but no body.
    RawAnswer answer(bool toHead = false)
    {
        // Reads in two waits: first until the blank line that ends the head, then until
        // Content-Length more bytes have arrived. Either wait also stops when the server closes
        // the connection.
        RawAnswer answer;
        qsizetype headEnd = -1;
        (void)QTest::qWaitFor(
            [&] {
                take();
                headEnd = mReceived.indexOf("\r\n\r\n");
                return headEnd >= 0 || mSocket.state() == QAbstractSocket::UnconnectedState;
            },
            kGuard);
        // No head ever arrived, so the answer returned has status 0 and is empty.
        if (headEnd < 0)
            return answer;
        answer.head = mReceived.left(headEnd);
        // The status code sits at offset 9 of the status line: in "HTTP/1.1 408 Request Timeout",
        // mid(9, 3) is "408".
        answer.status = answer.head.mid(9, 3).toInt();
        // For HEAD, Content-Length describes the page that was not sent, so 0 bytes are awaited. A
        // missing header also yields 0, because toLongLong() of an empty array is 0.
        const qsizetype length = toHead ? 0 : answer.header("Content-Length").toLongLong();
        (void)QTest::qWaitFor(
            [&] {
                take();
                return mReceived.size() >= headEnd + 4 + length ||
                       mSocket.state() == QAbstractSocket::UnconnectedState;
            },
            kGuard);
        // The +4 skips the "\r\n\r\n" separator. If the connection closed early, mid() returns
        // only the bytes that did arrive, so a short body shows up as a length mismatch.
        answer.body = mReceived.mid(headEnd + 4, length);
        // Only this answer is removed from the buffer. Bytes of a following answer stay in
        // mReceived, so the next call, or rest(), sees them.
        mReceived.remove(0, headEnd + 4 + length);
        return answer;
    }

    // Whether the server closes the connection (waited for with the guard only).
    bool closedByServer()
    {
        // Keeps taking data while waiting, so any bytes sent before the close land in rest() and a
        // test can check that nothing followed.
        return QTest::qWaitFor(
            [this] {
                take();
                return mSocket.state() == QAbstractSocket::UnconnectedState;
            },
            kGuard);
    }
    // Does not run the event loop. The state is only as fresh as the last wait, which is why the
    // count of dropped clients is polled inside qWaitFor.
    bool isOpen() const { return mSocket.state() == QAbstractSocket::ConnectedState; }
    // Bytes received and not taken by an answer.
    const QByteArray &rest() const { return mReceived; }

private:
    // Appends everything readable now. Data is only ever consumed from the front, by answer().
    void take() { mReceived += mSocket.readAll(); }

    QTcpSocket mSocket;
    QByteArray mReceived;
};

// Runs one report server per test on a port the OS picks, over the demo database that
// DemoServerTest provides. The test cases fetch pages either through QNetworkAccessManager or as
// raw bytes through RawClient.
class ReportServerTest : public DemoServerTest
{
protected:
    void SetUp() override
    {
        // The base SetUp must run first: it prepares the database that databasePath() points to.
        DemoServerTest::SetUp();
        // Each object holds a reference to the one before it: pages to db, and server to pages.
        // The members are declared in this same order, so they are destroyed in reverse and the
        // servers go before the pages and database they use.
        db = std::make_unique<ReportDatabase>(databasePath());
        pages = std::make_unique<ReportPages>(*db);
        server = std::make_unique<ReportServer>(*pages);
        // listen(0) asks the OS for a free port; a returned 0 is taken as failure and stops the
        // test.
        port = server->listen(0);
        ASSERT_NE(port, 0);
    }

    // Sends any verb through QNetworkAccessManager. StrictMode makes a malformed address an
    // invalid URL instead of one QUrl quietly corrects, so the server gets the percent-encoding
    // exactly as written.
    Fetched fetch(const QString &pathAndQuery, const QByteArray &verb = "GET")
    {
        QNetworkRequest request(
            QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port) + pathAndQuery, QUrl::StrictMode));
        std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, verb));
        // The spy is attached before checking isFinished(), so a reply that finishes in between is
        // still counted. A reply that had already finished is not waited on, because waiting for
        // it would run until the timeout.
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished())
            finished.wait(20000);
        Fetched result;
        // A reply that never got an HTTP answer has no status attribute, and toInt() then gives 0.
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        result.html = QString::fromUtf8(reply->readAll());
        return result;
    }

    double sum(const QString &sql) { return value(sql, QStringLiteral("h")).toDouble(); }

    // The Host header must carry this server's port: the host-name test below shows that a Host
    // without the port is refused with 400.
    QByteArray host() const { return "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n"; }
    QByteArray get(const QByteArray &target, const QByteArray &headers = {}) const
    {
        // Each extra header must already end in "\r\n". The final "\r\n" is the blank line that
        // ends the head.
        return "GET " + target + " HTTP/1.1\r\n" + host() + headers + "\r\n";
    }

    // A second server over the same pages, with settings of its own.
    quint16 serveWith(const ReportServerSettings &settings)
    {
        // Assigning a new server destroys the previous custom one, so each call leaves one extra
        // server listening.
        custom = std::make_unique<ReportServer>(*pages, settings);
        return custom->listen(0);
    }

    std::unique_ptr<ReportDatabase> db;
    std::unique_ptr<ReportPages> pages;
    std::unique_ptr<ReportServer> server;
    std::unique_ptr<ReportServer> custom;
    QNetworkAccessManager network;
    quint16 port = 0;
};

} // namespace

TEST_F(ReportServerTest, DepartmentLoadShowsTheDatabaseFigures)
{
    // Sent through kViewer, this is the same page as kPageTarget.
    const Fetched page =
        fetch(kViewer + QStringLiteral("sv_zelk_2&rs:Command=Render&year=26&kaf=1"));
    ASSERT_EQ(page.status, 200) << page.html.toStdString();
    EXPECT_EQ(page.contentType, QStringLiteral("text/html; charset=utf-8"));
    EXPECT_TRUE(page.html.contains(QStringLiteral("Кафедра информатики и программирования")));
    EXPECT_TRUE(page.html.contains(QStringLiteral("2026/2027")));
    EXPECT_TRUE(page.html.contains(QStringLiteral("<svg"))) << "the chart";
    // For each plan_fakt value, the expected total is the ZELK hours joined to educ_sh for year 26
    // and department 1, plus the ZELKkrdt hours for the same year and department. plan_fakt 0 is
    // compared with the figure "total-plan", and 1 with "total-fact".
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
        // The figures are compared as text, so the page and hoursText() must format the number the
        // same way.
        EXPECT_EQ(
            page.figure(planFakt ? QStringLiteral("total-fact") : QStringLiteral("total-plan")),
            hoursText(expected));
    }
    // Guards against both sides agreeing trivially on an empty database.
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
    // Each row pairs a page with one figure id and the SQL that gives the same number. The same
    // address is fetched once per figure it checks.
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
        // Report name and figure are printed on failure, because several rows share an address.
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
    // 400 marks keys that are malformed or do not match the report. 404 marks well-formed keys
    // that name nothing in the database, or an unknown report or page. Each case checks a fragment
    // of the refusal text, so rewording a message means changing it here.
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
        {"a teacher of another department",
         kViewer + QStringLiteral("pps_1_1&rs:Command=Render&year=26&kaf=1&teacher=20"), 404,
         "преподавателя с кодом 20 в составе кафедры «Кафедра информатики и программирования»"},
        {"a teacher who left the department",
         kViewer + QStringLiteral("pps_1_1&rs:Command=Render&year=26&kaf=1&teacher=5"), 404,
         "преподавателя с кодом 5 в составе кафедры"},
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
    // Sent through QNetworkAccessManager, the verb reaches the server on a well-formed request, so
    // 405 here comes from the method check alone.
    const Fetched posted =
        fetch(kViewer + QStringLiteral("sv_zelk_2&rs:Command=Render&year=26&kaf=1"), "POST");
    EXPECT_EQ(posted.status, 405);
}

// A teacher of the department's staff that year gets the plan, also one who works in it
// part-time beside another department.
TEST_F(ReportServerTest, AnIndividualPlanIsShownForTheDepartmentsStaffOnly)
{
    // Teachers 1, 8 and 31 must all be answered for year 26 and department 1.
    for (const int teacher : {1, 8, 31}) {
        const Fetched page = fetch(
            kViewer +
            QStringLiteral("pps_1_1&rs:Command=Render&year=26&kaf=1&teacher=%1").arg(teacher));
        EXPECT_EQ(page.status, 200) << teacher;
    }
    // Teacher 5 is refused for year 26 in the refusal test above, but is answered for year 25:
    // membership is checked against the year asked for.
    const Fetched formerly =
        fetch(kViewer + QStringLiteral("pps_1_1&rs:Command=Render&year=25&kaf=1&teacher=5"));
    EXPECT_EQ(formerly.status, 200) << "on the staff the year before";
}

// What a client sends is bounded: each refusal is a short page that does not repeat what was
// sent, and the connection is closed after a head that could not be read.
TEST_F(ReportServerTest, OverLongRequestsAreRefusedWithShortPages)
{
    const QByteArray junk(64, 'Q');
    // The report name plus 40 keys of the form QQQQQQQQ0=1 … QQQQQQQQ39=1 makes 41 keys. The head
    // is well formed, so the case expects 400 with the connection kept.
    QByteArray keys = "/ReportServer/Pages/ReportViewer.aspx?%2fVUZ%2fsv_zelk_2";
    for (int i = 0; i < 40; ++i)
        keys += "&" + junk.left(8) + QByteArray::number(i) + "=1";
    QByteArray manyKeys = "/ReportServer/Pages/ReportViewer.aspx?x=1";
    // 20,000 repeats of "&QQQQ=1" make an address of about 140,000 bytes, which is expected to get
    // 414.
    for (int i = 0; i < 20000; ++i)
        manyKeys += "&QQQQ=1";
    QByteArray manyHeaders;
    // 100 headers of about 70 bytes each: small in total, but many in number, and expected to get
    // 431.
    for (int i = 0; i < 100; ++i)
        manyHeaders += "X-Q" + QByteArray::number(i) + ": " + junk + "\r\n";
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int status;
        bool closes = true; // a malformed head ends the connection; a well-formed one keeps it
    };
    const Case cases[] = {
        {"an 8 MiB address", get("/" + QByteArray(8 * 1024 * 1024, 'Q')), 414},
        {"an address with 20,000 keys", get(manyKeys), 414},
        {"41 query keys", get(keys), 400, false},
        {"an 8 MiB header", get(kPageTarget, "X-Q: " + QByteArray(8 * 1024 * 1024, 'Q') + "\r\n"),
         431},
        {"100 headers", get(kPageTarget, manyHeaders), 431},
        {"a NUL in a header", get(kPageTarget, "X-Q: a" + QByteArray(1, '\0') + "b\r\n"), 400},
        {"a NUL in the address", "GET /" + QByteArray(1, '\0') + " HTTP/1.1\r\n" + host() + "\r\n",
         400},
        {"a folded header", get(kPageTarget, "X-Q: a\r\n " + junk + "\r\n"), 400},
        {"no version", "GET " + kPageTarget + "\r\n" + host() + "\r\n", 400},
        {"HTTP/2.0", "GET " + kPageTarget + " HTTP/2.0\r\n" + host() + "\r\n", 505},
    };
    // Each case gets a fresh connection, so a closed or confused stream cannot affect the next
    // case.
    for (const Case &c : cases) {
        RawClient client(port);
        ASSERT_TRUE(client.connected()) << c.name;
        client.send(c.bytes);
        const RawAnswer answer = client.answer();
        EXPECT_EQ(answer.status, c.status) << c.name << " (" << c.bytes.size() << " bytes sent)";
        // The refusal must be non-empty and shorter than 4 KiB, and must neither echo the "QQQQ"
        // filler nor contain a NUL.
        EXPECT_LT(answer.body.size(), 4096) << c.name;
        EXPECT_GT(answer.body.size(), 0) << c.name;
        EXPECT_FALSE(answer.body.contains("QQQQ")) << c.name;
        EXPECT_FALSE(answer.body.contains('\0')) << c.name;
        if (c.closes) {
            EXPECT_EQ(answer.header("Connection"), "close") << c.name;
            EXPECT_TRUE(client.closedByServer()) << c.name;
            // Nothing after the refusal: the rest of what the client sent was not parsed as a
            // further request.
            EXPECT_TRUE(client.rest().isEmpty()) << c.name << ": one answer only";
        } else {
            // The connection kept after the 41-key refusal must still answer a normal request.
            client.send(get(kPageTarget));
            EXPECT_EQ(client.answer().status, 200) << c.name;
        }
    }
}

// A control character sent in a value reaches the page only as U+FFFD.
TEST_F(ReportServerTest, AControlCharacterInAValueIsNotWrittenIntoThePage)
{
    // Each byte is appended to kaf=1, which gives kaf the value "1" followed by a control
    // character. That value is not a decimal id, so the answer must be 400.
    for (const QByteArray &sent : {QByteArray("%00"), QByteArray("%01"), QByteArray("%7F")}) {
        RawClient client(port);
        ASSERT_TRUE(client.connected());
        client.send(get(kPageTarget + sent));
        const RawAnswer answer = client.answer();
        EXPECT_EQ(answer.status, 400) << sent.constData();
        EXPECT_TRUE(answer.body.contains("значение ключа «kaf» — «1\xEF\xBF\xBD»"))
            << sent.constData() << answer.body.constData();
        // Scans every body byte. Where char is signed, the bytes of multibyte UTF-8 letters are
        // negative and pass the c >= 0 test; only newline is let through among the control
        // characters.
        for (const char c : answer.body)
            EXPECT_FALSE((c >= 0 && c < 0x20 && c != '\n') || c == 0x7f) << sent.constData();
    }
}

// Only a Host header that names this server is answered: a page of another site reached by a
// forged name gets nothing.
TEST_F(ReportServerTest, OnlyTheServersOwnHostNamesAreAnswered)
{
    ReportServerSettings settings;
    settings.hostName = QStringLiteral("zelk-kafedra.local");
    // A custom server that also accepts the configured name in addition to the loopback names.
    const quint16 own = serveWith(settings);
    ASSERT_NE(own, 0);
    const QByteArray p = ":" + QByteArray::number(own);
    struct Case
    {
        QByteArray headers;
        int status;
    };
    // The loopback names (any case, IPv6 in brackets) and the configured name, each with this
    // server's port, are answered. No Host, a foreign name, a missing port, a malformed port or a
    // second Host line each get 400.
    const Case cases[] = {
        {"Host: 127.0.0.1" + p + "\r\n", 200},
        {"Host: localhost" + p + "\r\n", 200},
        {"Host: LocalHost" + p + "\r\n", 200},
        {"Host: [::1]" + p + "\r\n", 200},
        {"Host: zelk-kafedra.local" + p + "\r\n", 200},
        {"", 400},
        {"Host: attacker.example" + p + "\r\n", 400},
        {"Host: 127.0.0.1\r\n", 400},
        {"Host: localhost:1" + p + "\r\n", 400},
        {"Host: 127.0.0.1" + p + "\r\nHost: attacker.example\r\n", 400},
    };
    for (const Case &c : cases) {
        RawClient client(own);
        ASSERT_TRUE(client.connected());
        client.send("GET " + kPageTarget + " HTTP/1.1\r\n" + c.headers + "\r\n");
        const RawAnswer answer = client.answer();
        EXPECT_EQ(answer.status, c.status) << c.headers.constData();
        // A refusal must not contain the page's department name, nor echo the foreign host name.
        if (c.status != 200) {
            EXPECT_FALSE(answer.body.contains("Кафедра информатики")) << c.headers.constData();
            EXPECT_FALSE(answer.body.contains("attacker")) << c.headers.constData();
        }
    }
}

// 405 says which methods are answered; HEAD gets the page's headers without the page, so that
// the next answer on the same connection is read whole.
TEST_F(ReportServerTest, MethodsFollowTheHttpRules)
{
    // HEAD, DELETE, two refused HEADs and a GET share one connection. Each answer must be framed
    // exactly, or the next read would start in the middle of a body.
    RawClient client(port);
    ASSERT_TRUE(client.connected());
    client.send("HEAD " + kPageTarget + " HTTP/1.1\r\n" + host() + "\r\n");
    // HEAD is read with answer(true) because no body follows. A Content-Length over 1000 shows it
    // gives the page's size, not zero.
    const RawAnswer head = client.answer(true);
    EXPECT_EQ(head.status, 200);
    EXPECT_GT(head.header("Content-Length").toInt(), 1000);
    client.send("DELETE " + kPageTarget + " HTTP/1.1\r\n" + host() + "\r\n");
    const RawAnswer deleted = client.answer();
    EXPECT_EQ(deleted.status, 405);
    EXPECT_EQ(deleted.header("Allow"), "GET, HEAD");
    EXPECT_TRUE(deleted.body.contains("только показывает отчёты"));
    // HEAD of a page refused or not found: the headers of the refusal, no body.
    for (const QByteArray &headers : {host(), QByteArray()}) {
        client.send("HEAD /etc/passwd HTTP/1.1\r\n" + headers + "\r\n");
        const RawAnswer refused = client.answer(true);
        EXPECT_EQ(refused.status, headers.isEmpty() ? 400 : 404);
        EXPECT_GT(refused.header("Content-Length").toInt(), 0);
    }
    client.send(get(kPageTarget));
    const RawAnswer page = client.answer();
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.startsWith("<!DOCTYPE html>"));
    // The GET body is as long as HEAD announced earlier on the same connection.
    EXPECT_EQ(page.body.size(), head.header("Content-Length").toInt());
    EXPECT_TRUE(client.rest().isEmpty());
    EXPECT_TRUE(client.isOpen()) << "HTTP/1.1 keeps the connection";

    // A body the server does not read: answered, and the connection closed after it.
    RawClient poster(port);
    ASSERT_TRUE(poster.connected());
    // The bytes after the head look like a request. Since the server closes after the 405, rest()
    // being empty shows they were never answered as one.
    poster.send("POST " + kPageTarget + " HTTP/1.1\r\n" + host() +
                "Content-Length: 11\r\n\r\nGET / HTTP/1.1");
    const RawAnswer posted = poster.answer();
    EXPECT_EQ(posted.status, 405);
    EXPECT_EQ(posted.header("Allow"), "GET, HEAD");
    EXPECT_TRUE(poster.closedByServer());
    EXPECT_TRUE(poster.rest().isEmpty()) << "the body was not taken for a request";
}

// "Connection: close" and HTTP/1.0 close after the answer; an idle connection and one whose
// request never ends are closed after the idle time.
TEST_F(ReportServerTest, ConnectionsCloseWhenAskedAndWhenIdle)
{
    // One request asks for close in HTTP/1.1, the other uses HTTP/1.0 without keep-alive. Both
    // must get the page, "Connection: close" and then a close.
    for (const QByteArray &request :
         {QByteArray("GET " + kPageTarget + " HTTP/1.1\r\n" + host() + "Connection: close\r\n\r\n"),
          QByteArray("GET " + kPageTarget + " HTTP/1.0\r\n" + host() + "\r\n")}) {
        RawClient client(port);
        ASSERT_TRUE(client.connected());
        client.send(request);
        const RawAnswer answer = client.answer();
        EXPECT_EQ(answer.status, 200) << request.constData();
        EXPECT_EQ(answer.header("Connection"), "close");
        EXPECT_TRUE(client.closedByServer()) << request.constData();
    }

    // A client that sends its request and shuts its sending side still gets the whole answer.
    for (const QByteArray &version : {QByteArray("HTTP/1.1"), QByteArray("HTTP/1.0")}) {
        RawClient client(port);
        ASSERT_TRUE(client.connected());
        // The client shuts its sending side right after the request. The server must still send
        // the whole answer, then close.
        client.send("GET " + kPageTarget + " " + version + "\r\n" + host() + "\r\n");
        client.shutSending();
        const RawAnswer answer = client.answer();
        EXPECT_EQ(answer.status, 200) << version.constData();
        EXPECT_EQ(answer.body.size(), answer.header("Content-Length").toInt());
        EXPECT_TRUE(client.closedByServer());
    }

    ReportServerSettings settings;
    // A custom server with a 500 ms idle time. The idle client sends nothing; halfSent stops
    // partway through its Host header.
    settings.idleMilliseconds = 500;
    const quint16 quick = serveWith(settings);
    ASSERT_NE(quick, 0);
    RawClient idle(quick);
    RawClient halfSent(quick);
    ASSERT_TRUE(idle.connected());
    ASSERT_TRUE(halfSent.connected());
    halfSent.send("GET " + kPageTarget + " HTTP/1.1\r\nHost: 127.0.0.1:");
    EXPECT_TRUE(idle.closedByServer());
    EXPECT_TRUE(idle.rest().isEmpty());
    // The unfinished request gets 408 before its connection is closed, while the idle one is
    // closed with nothing sent.
    const RawAnswer late = halfSent.answer();
    EXPECT_EQ(late.status, 408);
    EXPECT_TRUE(halfSent.closedByServer());
}

// The connections held are bounded: past the limit the one that waited longest is dropped, and
// a client that sends its request is answered whatever the others do.
TEST_F(ReportServerTest, ConnectionsAreBoundedAndANewClientIsAnswered)
{
    ReportServerSettings settings;
    // Eight connections allowed. Twenty clients each leave their head unfinished, so at least 12
    // must be dropped.
    settings.maxConnections = 8;
    const quint16 bounded = serveWith(settings);
    ASSERT_NE(bounded, 0);
    std::list<RawClient> slow;
    for (int i = 0; i < 20; ++i) {
        RawClient &client = slow.emplace_back(bounded);
        ASSERT_TRUE(client.connected());
        client.send("GET / HTTP/1.1\r\nHost: 127.0.0.1:");
    }
    // Counts closed clients. isOpen() does not read, so the count only changes while qWaitFor runs
    // the event loop.
    const auto dropped = [&slow] {
        return std::count_if(slow.begin(), slow.end(),
                             [](const RawClient &client) { return !client.isOpen(); });
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return dropped() >= 20 - 8; }, kGuard)) << dropped();
    RawClient normal(bounded);
    ASSERT_TRUE(normal.connected());
    // A new client with a complete request must still get the page while the limit is reached.
    normal.send("GET " + kPageTarget +
                " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(bounded) + "\r\n\r\n");
    EXPECT_EQ(normal.answer().status, 200);
}

// Three hundred connections on the default server each leave a header unfinished and then send one
// more byte. A normal fetch made meanwhile must still get the full page.
TEST_F(ReportServerTest, ANormalRequestIsAnsweredDuring300SlowClients)
{
    std::list<RawClient> slow;
    for (int i = 0; i < 300; ++i)
        slow.emplace_back(port);
    for (RawClient &client : slow) {
        ASSERT_TRUE(client.connected());
        client.send("GET " + kPageTarget + " HTTP/1.1\r\n" + host() + "X-Slow: ");
    }
    // Gives the event loop time to accept the connections and read their partial heads before the
    // extra byte arrives.
    QTest::qWait(100);
    for (RawClient &client : slow)
        client.send("a");
    const Fetched page =
        fetch(kViewer + QStringLiteral("sv_zelk_2&rs:Command=Render&year=26&kaf=1"));
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.html.contains(QStringLiteral("Кафедра информатики и программирования")));
}
