// The client's ODBC back end through FreeTDS's driver to zelk-server: what a department's
// program meets in production, from the login to a lost server.

#include "base/dberror.h"
#include "db/connection.h"
#include "db/resultset.h"
#include "tds/tdsserver.h"
#include "tds/tdsserverthread.h"
#include "testbackends.h"
#include "testdb.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

class TdsWireTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = createTestDatabase(BackendKind::Tds, dir.path(QStringLiteral("wire.db")),
                                readFixture(QStringLiteral("tds/wire.sql")));
        con.open(db.backend(), db.params());
    }

    QStringList texts(const QString &sql, const QString &column)
    {
        ResultSet rs(con, QStringLiteral("texts"));
        rs.setSql(sql);
        rs.open();
        QStringList out;
        for (; !rs.eof(); rs.next())
            out << rs.field(column).asString();
        return out;
    }

    TestDir dir;
    TestDatabase db{};
    Connection con;
};

TEST_F(TdsWireTest, ProcedureRowsArriveAfterTheRowCountsOfItsChanges)
{
    // The procedure's INSERT and UPDATE each send a row count before its SELECT's rows.
    EXPECT_EQ(texts(QStringLiteral("exec add_note @txt = 'вторая'"), QStringLiteral("txt")),
              (QStringList{QStringLiteral("первая"), QStringLiteral("вторая")}));
    EXPECT_EQ(con.scalar(QStringLiteral("SELECT n FROM note WHERE txt = 'вторая'")).toInt(), 1);
}

TEST_F(TdsWireTest, EveryTypeAndNullReadsBackAsWritten)
{
    const QDateTime at(QDate(2026, 12, 13), QTime(10, 15, 7));
    con.execute(
        QStringLiteral("INSERT INTO note (txt, code, at, n, s, f, b) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {QStringLiteral("Иванов И. И."), QStringLiteral("ИиП-1"), at, 200, -300, 2.25, true});
    con.execute(QStringLiteral("INSERT INTO note (txt) VALUES (NULL)"));
    ResultSet rs(con, QStringLiteral("notes"));
    rs.setSql(QStringLiteral("SELECT * FROM note WHERE id > 1 ORDER BY id"));
    rs.open();
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.field(QStringLiteral("txt")).asString(), QStringLiteral("Иванов И. И."));
    EXPECT_EQ(rs.field(QStringLiteral("code")).asString(), QStringLiteral("ИиП-1"));
    EXPECT_EQ(rs.field(QStringLiteral("at")).asDateTime(), at);
    EXPECT_EQ(rs.field(QStringLiteral("n")).asInteger(), 200);
    EXPECT_EQ(rs.field(QStringLiteral("s")).asInteger(), -300);
    EXPECT_EQ(rs.field(QStringLiteral("f")).asFloat(), 2.25);
    EXPECT_TRUE(rs.field(QStringLiteral("b")).asBoolean());
    rs.next();
    for (const char *column : {"txt", "code", "at", "n", "s", "f", "b"})
        EXPECT_TRUE(rs.field(QString::fromLatin1(column)).isNull()) << column;
}

// A datetime keeps 1/300 s, as SQL Server's does: what a client reads back is the stored tick.
TEST_F(TdsWireTest, DateTimesAreStoredAtTheServersPrecision)
{
    struct Case
    {
        int written;
        int readBack; // milliseconds
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 3}, {3, 3}, {5, 7}, {8, 7}, {500, 500}, {998, 997}};
    for (const Case &c : cases) {
        const QDateTime written(QDate(2026, 12, 13), QTime(10, 15, 7, c.written));
        con.execute(QStringLiteral("UPDATE note SET at = ? WHERE id = 1"), {written});
        const QDateTime read =
            con.scalar(QStringLiteral("SELECT at FROM note WHERE id = 1")).toDateTime();
        EXPECT_EQ(read, QDateTime(QDate(2026, 12, 13), QTime(10, 15, 7, c.readBack))) << c.written;
    }
    con.execute(QStringLiteral("UPDATE note SET at = ? WHERE id = 1"),
                {QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59, 999))});
    EXPECT_EQ(con.scalar(QStringLiteral("SELECT at FROM note WHERE id = 1")).toDateTime(),
              QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    // The server's clock, as the sign-in's connection test reads it, is a datetime too.
    FieldType clock = FieldType::Unknown;
    con.run(QStringLiteral("SELECT GETDATE()"), {},
            [&](Cursor &cursor) { clock = cursor.columns().value(0).type; });
    EXPECT_EQ(clock, FieldType::DateTime);
}

// The last instant of the calendar keeps its date on the way to the client: rounded to the
// 1/300 s a datetime keeps, 23:59:59.999 of 9999-12-31 has no next day to go to.
TEST_F(TdsWireTest, TheLastDayOfTheCalendarArrivesOnItsDate)
{
    EXPECT_EQ(con.scalar(QStringLiteral("SELECT CAST('9999-12-31 23:59:59.999' AS datetime)"))
                  .toDateTime(),
              QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 997)));
    con.execute(QStringLiteral("UPDATE note SET at = ? WHERE id = 1"),
                {QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999))});
    EXPECT_EQ(con.scalar(QStringLiteral("SELECT at FROM note WHERE id = 1")).toDateTime(),
              QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 997)));
}

// An error whose text would not fit its token (here a name of 40,000 characters) arrives cut
// as SQL Server cuts it, and the session goes on.
TEST_F(TdsWireTest, AnErrorOfAVeryLongTextArrivesCut)
{
    try {
        con.execute(QStringLiteral("SELECT * FROM [%1]").arg(QString(40000, QLatin1Char('x'))));
        FAIL() << "a missing table was read";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Invalid object name 'xxxx"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("x...")));
        EXPECT_LT(e.message().size(), 2200);
    }
    EXPECT_EQ(con.scalar(QStringLiteral("SELECT count(*) FROM note")).toInt(), 1);
}

TEST_F(TdsWireTest, AnObjectsRussianErrorArrivesIntact)
{
    try {
        con.execute(QStringLiteral("exec refuse_note @id = 5"));
        FAIL() << "the procedure's error was lost";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().endsWith(
            QStringLiteral("Нельзя удалить запись: по ней уже выставлены оценки")))
            << e.what();
    }
    EXPECT_EQ(con.scalar(QStringLiteral("exec refuse_note @id = 0")).toInt(), 0)
        << "the session goes on";
}

TEST_F(TdsWireTest, ALoginIsRefusedWithTheServersText)
{
    ConnectParams wrong = db.params();
    wrong.password = QStringLiteral("guess");
    Connection other;
    try {
        other.open(db.backend(), wrong);
        FAIL() << "a wrong password signed in";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Login failed for user 'tester'.")))
            << e.what();
        EXPECT_FALSE(e.message().contains(QStringLiteral("guess")));
    }
}

TEST_F(TdsWireTest, ATransactionCommitsOrRollsBack)
{
    for (const bool commit : {false, true}) {
        con.begin();
        con.execute(QStringLiteral("INSERT INTO note (txt) VALUES (N'в транзакции')"));
        if (commit)
            con.commit();
        else
            con.rollback();
        EXPECT_EQ(
            con.scalar(QStringLiteral("SELECT count(*) FROM note WHERE txt = N'в транзакции'"))
                .toInt(),
            commit ? 1 : 0);
    }
}

// The server goes down in the middle of work: the user's action fails with the driver's text,
// what was typed stays in the record, and once the server is back the next action connects
// again, in a session that reads dates day first as sign-in set it, and saves the record.
TEST_F(TdsWireTest, AStoppedServerFailsTheActionAndTheNextOneConnectsAgain)
{
    con.execute(QStringLiteral("SET DATEFORMAT dmy"));
    ResultSet notes(con, QStringLiteral("notes"));
    notes.setSql(QStringLiteral("SELECT * FROM note ORDER BY id"));
    notes.setUpdateTable(QStringLiteral("note"), QStringLiteral("id"));
    notes.open();
    notes.edit();
    notes.field(QStringLiteral("txt")).setValue(QStringLiteral("исправленная"));

    const quint16 port = db.server->port();
    db.server->stop();
    try {
        notes.post();
        FAIL() << "a post reached a stopped server";
    } catch (const DbError &e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_EQ(notes.state(), ResultSet::State::Edit);
    EXPECT_EQ(notes.field(QStringLiteral("txt")).asString(), QStringLiteral("исправленная"));
    // While the server is away every action fails at once, and none leaves the connection dead.
    EXPECT_THROW(notes.post(), DbError);

    db.server = serveOverTds(db.path, port);
    notes.post();
    EXPECT_EQ(con.scalar(QStringLiteral("SELECT txt FROM note WHERE id = 1")).toString(),
              QStringLiteral("исправленная"));
    con.execute(QStringLiteral("UPDATE note SET at = '02.03.2026' WHERE id = 1"));
    EXPECT_EQ(con.scalar(QStringLiteral("SELECT at FROM note WHERE id = 1")).toDateTime().date(),
              QDate(2026, 3, 2));
}

// Nothing is encrypted, so only loopback is served unless the network is declared trusted.
TEST(TdsServerAddress, NonLoopbackIsRefusedUnlessTheNetworkIsTrusted)
{
    TestDir dir;
    const TestDatabase db =
        createTestDatabase(BackendKind::Embedded, dir.path(QStringLiteral("a.db")), QString());
    struct Case
    {
        const char *address;
        bool trusted;
        bool listens;
    };
    const Case cases[] = {{"127.0.0.1", false, true},
                          {"::1", false, true},
                          {"0.0.0.0", false, false},
                          {"0.0.0.0", true, true}};
    for (const Case &c : cases) {
        TdsServerOptions options;
        options.databaseFile = db.path;
        options.address = QHostAddress(QString::fromLatin1(c.address));
        options.port = 0;
        options.trustedNetwork = c.trusted;
        TdsServer server(options);
        QString error;
        EXPECT_EQ(server.start(&error), c.listens) << c.address << " " << error.toStdString();
        if (!c.listens)
            EXPECT_TRUE(error.contains(QStringLiteral("no encryption"))) << error.toStdString();
    }
}

} // namespace
