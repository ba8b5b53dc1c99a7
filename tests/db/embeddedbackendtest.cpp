/*
 * Checks the embedded backend against the T-SQL it is given. Each test builds a fresh SQLite file
 * from a fixture through OlmEngine, then opens an EmbeddedBackend on it with the fixture login.
 * Statements go through exec, and their rows are rendered as one text line by rowsText, or their
 * DbError message is captured. The cases cover statement translation, date reading under SET
 * DATEFORMAT, procedure calls, refused constructs, logins, inserts returning keys, parameter
 * binding, column types, and several backend instances sharing one file.
 */
#include "testdb.h"

#include "base/dberror.h"
#include "base/rowstore.h"
#include "db/embeddedbackend.h"
#include "engine/olmengine.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <thread>

// Readable QStrings in failure messages.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Connection parameters for the login the fixture creates, used by connect() and by the
// nonexistent-file check. ChecksLogins changes this login's password, after which connect()
// throws.
const ConnectParams kTeacher{QStringLiteral("embedded"), QStringLiteral("OLM"),
                             QStringLiteral("teacher"), QStringLiteral("S3cret!")};

// Rows as text: cells joined by '|', rows by ';', null as NULL.
QString rowsText(Cursor &cursor)
{
    // The store is sized from the cursor's column count, and each row is appended and then filled
    // through a writer. A command or an empty result gives an empty string; for example, TOP 0
    // expects "".
    RowStore store(int(cursor.columns().size()));
    while (cursor.next()) {
        RowWriter writer(store, store.appendRow());
        cursor.read(writer);
    }
    QStringList rows;
    // Two rows of two columns with a null come out as "a|NULL;c|d".
    for (qsizetype r = 0; r < store.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < store.columnCount(); ++c)
            cells.append(store.row(r)[c].isNull() ? QStringLiteral("NULL")
                                                  : store.row(r)[c].text());
        rows.append(cells.join(QLatin1Char('|')));
    }
    return rows.join(QLatin1Char(';'));
}

// Drains the cursor, so errors raised while stepping through rows are caught too. Returns "<no
// error>" when nothing throws, which never matches an expected message.
QString errorOf(Backend &backend, const QString &sql, const QVariantList &params = {})
{
    try {
        auto cursor = backend.exec(sql, params);
        rowsText(*cursor);
    } catch (const DbError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

class EmbeddedTest : public ::testing::Test
{
protected:
    // Each test gets its own file in its own directory, so changes never leak between tests.
    void SetUp() override
    {
        mPath = mDir.path(QStringLiteral("olm.db"));
        OlmEngine::create(mPath)->runScript(readFixture(QStringLiteral("db/embedded.sql")));
        mBackend = connect();
    }

    // Opens an independent backend on the same file. Tests use it to check what one instance sees
    // of another's work; it throws DbError if the login fails.
    std::unique_ptr<EmbeddedBackend> connect() const
    {
        auto backend = std::make_unique<EmbeddedBackend>(mPath);
        backend->open(kTeacher);
        return backend;
    }

    // The rows of a statement, or its error as "error: <message>".
    QString query(const QString &sql, const QVariantList &params = {}) const
    {
        // Errors come back as text rather than being thrown, so EXPECT_EQ shows the message on
        // mismatch. A statement with no rows and no error yields an empty string.
        try {
            auto cursor = mBackend->exec(sql, params);
            return rowsText(*cursor);
        } catch (const DbError &e) {
            return QLatin1String("error: ") + e.message();
        }
    }

    TestDir mDir;
    QString mPath;
    std::unique_ptr<EmbeddedBackend> mBackend;
};

// Named so that ctest -R embedded selects these tests.
using embedded_engine = EmbeddedTest;

// rows holds the expected rowsText output; in RefusesWhatItCannotTake it holds a part of the
// expected error message instead.
struct QueryCase
{
    const char *sql;
    const char *rows;
};

// TOP is taken with or without parentheses: 0 returns nothing and 100 PERCENT returns all rows.
// Brackets and one-, two- or three-part names resolve to the same table, and text inside string
// literals is left untranslated. LEN ignores trailing spaces, giving 3. Style 104 prints
// dd.mm.yyyy. DATEADD of one month from 2021-01-31 clamps to 2021-02-28, and DATEDIFF counts 14
// days. The 'PHYSICS' case shows comparisons ignore case.
TEST_F(embedded_engine, TranslatesStatementForms)
{
    const QueryCase cases[] = {
        {"SELECT name FROM dbo.t_kafedra WHERE id_kafedra = 2", "Physics"},
        {"select TOP (2) s_t_fio from t_fio order by s_t_fio", "Ivanov;Petrov"},
        {"SELECT TOP 1 s_t_fio FROM t_fio ORDER BY s_t_fio DESC", "Sidorov"},
        {"SELECT top(0) s_t_fio FROM t_fio", ""},
        {"SELECT TOP (100) PERCENT s_t_fio FROM t_fio ORDER BY id_fio", "Ivanov;Petrov;Sidorov"},
        {"SELECT s_t_fio FROM t_fio WHERE id_fio IN (SELECT TOP 1 id_fio FROM t_fio ORDER BY "
         "id_fio DESC)",
         "Sidorov"},
        {"SELECT TOP 1 s_t_fio FROM t_fio UNION ALL SELECT name FROM t_kafedra WHERE id_kafedra = "
         "3",
         "Ivanov;Chemistry"},
        {"SELECT [group] FROM [OLM].[dbo].[t_kafedra] WHERE id_kafedra = 1", "A"},
        {"SELECT dbo.t_fio.s_t_fio FROM dbo.t_fio WHERE dbo.t_fio.id_fio = 1", "Ivanov"},
        {"SELECT s_t_fio FROM OLM.dbo.t_fio WHERE id_fio = 2", "Petrov"},
        {"SELECT 'exec dbo.x TOP (1) [y] -- not a comment'",
         "exec dbo.x TOP (1) [y] -- not a comment"},
        {"SELECT N'it''s', N'Кафедра'", "it's|Кафедра"},
        {"SELECT\tname\n  FROM  t_kafedra /* a\ncomment */ WHERE id_kafedra = 3 -- tail",
         "Chemistry"},
        {"SELECT ISNULL([group], 'none') FROM t_kafedra WHERE id_kafedra = 3", "none"},
        {"SELECT 'K: ' + name + '!' FROM t_kafedra WHERE id_kafedra = 2", "K: Physics!"},
        {"SELECT rate + 1 FROM t_kafedra WHERE id_kafedra = 1", "2.5"},
        {"SELECT LEN('abc  '), UPPER(N'математика'), LOWER('ABC'), LTRIM('  x'), RTRIM('y  ')",
         "3|МАТЕМАТИКА|abc|x|y"},
        {"SELECT CONVERT(VARCHAR(10), created, 104) FROM t_kafedra WHERE id_kafedra = 2",
         "15.02.2021"},
        {"SELECT CAST('42' AS int) + 1, CONVERT(FLOAT, '1.5') * 2", "43|3"},
        {"SELECT YEAR(created), MONTH(created), DAY(created) FROM t_kafedra WHERE id_kafedra = 2",
         "2021|2|15"},
        {"SELECT DATEDIFF(day, '2021-02-15', '2021-03-01'), DATEADD(month, 1, '2021-01-31')",
         "14|2021-02-28 00:00:00.000"},
        {"SELECT s_t_fio FROM v_fio WHERE kafedra = 'Physics'", "Sidorov"},
        {"SELECT t.s_t_fio FROM dbo.GetTFIO_with_pps(1, 1) AS t", "Petrov"},
        {"SELECT count(*) FROM GetTFIO_with_pps(1) t", "2"},
        {"SELECT s_t_fio FROM t_fio WHERE born < GETDATE() ORDER BY id_fio", "Ivanov;Petrov"},
        {"SELECT count(*) FROM t_fio WHERE born > GETDATE()", "0"},
        {"SELECT CASE WHEN rate > 1.6 THEN 'high ' + name ELSE 'low' END FROM t_kafedra WHERE "
         "id_kafedra IN (1, 2) ORDER BY id_kafedra",
         "low;high Physics"},
        {"SELECT id_fio FROM t_fio WITH (NOLOCK) WHERE id_fio = 1", "1"},
        {"SELECT name FROM t_kafedra WHERE name = 'PHYSICS'", "Physics"},
        {"SELECT count(*) FROM t_fio; SELECT max(id_fio) FROM t_fio", "3"},
        {"SET NOCOUNT ON; SELECT 1", "1"},
    };
    for (const QueryCase &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(query(QString::fromUtf8(c.sql)), QString::fromUtf8(c.rows));
    }
}

// A command returns a cursor with no columns and a row count. Two rows belong to department 1, and
// after deleting row 3 exactly those two have a null birth date.
TEST_F(embedded_engine, CommandsReportChangedRows)
{
    auto cursor = mBackend->exec(
        QStringLiteral("UPDATE dbo.t_fio SET born = NULL WHERE id_kafedra = ?"), {1});
    EXPECT_TRUE(cursor->columns().isEmpty());
    EXPECT_EQ(cursor->rowsAffected(), 2);
    EXPECT_EQ(
        mBackend->exec(QStringLiteral("DELETE FROM t_fio WHERE id_fio = 3"), {})->rowsAffected(),
        1);
    EXPECT_EQ(query(QStringLiteral("SELECT count(*) FROM t_fio WHERE born IS NULL")),
              QStringLiteral("2"));
}

// SET DATEFORMAT persists on the backend across later statements. ISO text reads the same under
// any order, and an explicit style 104 overrides mdy. An impossible day, 31 February, raises SQL
// Server's conversion message.
TEST_F(embedded_engine, ConvertReadsDatesBySessionFormat)
{
    struct Case
    {
        const char *format;
        const char *expression;
        const char *result;
    };
    const Case cases[] = {
        {"dmy", "CONVERT(DATE, '25.12.1990')", "1990-12-25 00:00:00.000"},
        {"dmy", "CONVERT(DATETIME, '25/12/1990 13:45')", "1990-12-25 13:45:00.000"},
        {"dmy", "CONVERT(DATE, '1990-12-25')", "1990-12-25 00:00:00.000"},
        {"mdy", "CONVERT(DATETIME, '12-25-1990')", "1990-12-25 00:00:00.000"},
        {"ymd", "CAST('1990.12.25' AS datetime)", "1990-12-25 00:00:00.000"},
        {"mdy", "CONVERT(DATETIME, '25.12.1990', 104)", "1990-12-25 00:00:00.000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expression);
        mBackend->exec(QStringLiteral("SET DATEFORMAT ") + QLatin1String(c.format), {});
        EXPECT_EQ(query(QStringLiteral("SELECT ") + QLatin1String(c.expression)),
                  QLatin1String(c.result));
    }
    mBackend->exec(QStringLiteral("SET DATEFORMAT dmy"), {});
    EXPECT_EQ(
        query(QStringLiteral("SELECT s_t_fio FROM t_fio WHERE born = CONVERT(DATE, '25.12.1990')")),
        QStringLiteral("Petrov"));
    EXPECT_EQ(errorOf(*mBackend, QStringLiteral("SELECT CONVERT(DATE, '31.02.1990')")),
              QStringLiteral(
                  "Conversion failed when converting date and/or time from character string."));
}

// Whatever form a date is written in, the column holds it as SQL Server would: in the one stored
// form, so that texts compare as times.
TEST_F(embedded_engine, DateColumnsStoreAssignedTextsInOneForm)
{
    // Each case clears the table, sets the order, then writes one text. For example, "01-02-2026"
    // is stored as 1 February under dmy and as 2 January under mdy. A time written to day is cut
    // to midnight, and .5 seconds is stored as .500.
    struct Case
    {
        const char *format;
        const char *statement; // %1: the text as a literal; '?' binds it
        const char *text;
        const char *stored; // d|day
    };
    const Case cases[] = {
        {"dmy", "INSERT INTO t_when (id, d) VALUES (1, %1)", "2026-12-13T10:15:07",
         "2026-12-13 10:15:07.000|NULL"},
        {"mdy", "INSERT INTO t_when (id, d) VALUES (1, %1)", "2026-12-13T10:15:07.5",
         "2026-12-13 10:15:07.500|NULL"},
        {"dmy", "INSERT INTO t_when (id, d) VALUES (1, %1)", "13.12.2026 10:15:07",
         "2026-12-13 10:15:07.000|NULL"},
        {"dmy", "INSERT INTO t_when (id, d) VALUES (1, %1)", "20261213",
         "2026-12-13 00:00:00.000|NULL"},
        {"ymd", "INSERT INTO t_when (id, d) VALUES (1, %1)", "2020-09-01",
         "2020-09-01 00:00:00.000|NULL"},
        {"dmy", "INSERT INTO t_when (id, d) VALUES (1, %1)", "2026-12-13 23:59:59.997",
         "2026-12-13 23:59:59.997|NULL"},
        {"dmy", "INSERT INTO t_when (id, d) SELECT 1, %1", "2026-12-13T10:15:07",
         "2026-12-13 10:15:07.000|NULL"},
        {"mdy", "INSERT INTO t_when (id, d) SELECT 1, %1", "12/13/2026 8:05",
         "2026-12-13 08:05:00.000|NULL"},
        {"dmy", "INSERT INTO t_when (id) VALUES (1); UPDATE t_when SET d = %1", "01-02-2026",
         "2026-02-01 00:00:00.000|NULL"},
        {"mdy", "INSERT INTO t_when (id) VALUES (1); UPDATE t_when SET d = %1", "01-02-2026",
         "2026-01-02 00:00:00.000|NULL"},
        {"ymd", "INSERT INTO t_when (id) VALUES (1); UPDATE t_when SET d = %1", "26.12.13",
         "2026-12-13 00:00:00.000|NULL"},
        {"dmy", "INSERT INTO t_when (id, d) VALUES (1, ?)", "13/12/2026 10:15",
         "2026-12-13 10:15:00.000|NULL"},
        {"mdy", "INSERT INTO t_when (id) VALUES (1); UPDATE t_when SET d = ?",
         "2026-12-13T10:15:07", "2026-12-13 10:15:07.000|NULL"},
        {"dmy", "INSERT INTO t_when (id, day) VALUES (1, %1)", "13.12.2026 10:15:07",
         "NULL|2026-12-13 00:00:00.000"},
        {"dmy", "INSERT INTO t_when (id, day) VALUES (1, ?)", "2026-12-13 10:15:07.000",
         "NULL|2026-12-13 00:00:00.000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.statement) + " <- " + c.text);
        const QString text = QString::fromUtf8(c.text);
        QString sql = QString::fromUtf8(c.statement);
        QVariantList params;
        // A '?' in the statement binds the text as a parameter; otherwise the text is spliced in
        // as a quoted literal.
        if (sql.contains(QLatin1Char('?')))
            params.append(text);
        else
            sql = sql.arg(QLatin1Char('\'') + text + QLatin1Char('\''));
        mBackend->exec(
            QStringLiteral("DELETE FROM t_when; SET DATEFORMAT ") + QLatin1String(c.format), {});
        // An empty result means the write neither failed nor returned rows, since an error would
        // come back as "error: ...".
        ASSERT_EQ(query(sql, params), QString());
        EXPECT_EQ(query(QStringLiteral("SELECT d, day FROM t_when")), QString::fromUtf8(c.stored));
    }

    mBackend->exec(QStringLiteral("DELETE FROM t_when"), {});
    // One bad value in a multi-row insert refuses the whole statement. The zero count below shows
    // the valid first row was not kept either.
    EXPECT_EQ(
        errorOf(*mBackend,
                QStringLiteral(
                    "INSERT INTO t_when (id, d) VALUES (1, '2026-12-13 10:15'), (2, 'soon')")),
        QStringLiteral(
            "Conversion failed when converting date and/or time from character string."));
    EXPECT_EQ(
        errorOf(*mBackend, QStringLiteral("INSERT INTO t_when (id, d) VALUES (1, '31.02.2026')")),
        QStringLiteral(
            "Conversion failed when converting date and/or time from character string."));
    EXPECT_EQ(query(QStringLiteral("SELECT count(*) FROM t_when")), QStringLiteral("0"));
    // A null parameter stays null in a date column.
    mBackend->exec(QStringLiteral("INSERT INTO t_when (id, d, day) VALUES (1, NULL, ?)"),
                   {QVariant()});
    EXPECT_EQ(query(QStringLiteral("SELECT d, day FROM t_when")), QStringLiteral("NULL|NULL"));

    // A plain sqlite3 connection, as the tools open, has no olm_storedate and must still write.
    sqlite3 *raw = nullptr;
    // The file is opened with plain sqlite3, without the engine's date-storing function, to check
    // that an update to a date column still succeeds; the SQLite error is printed if it does not.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(mPath).constData(), &raw), SQLITE_OK);
    EXPECT_EQ(
        sqlite3_exec(raw, "UPDATE t_when SET d = '2026-12-13T10:15:07'", nullptr, nullptr, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(raw);
    sqlite3_close(raw);
}

// Named arguments may come in any order and defaults fill the rest: 1 for id_w_s, NULL for
// id_kafedra and 'none' for note. A 1.5 passed to an integer parameter arrives as 1. Positional
// arguments, '?' placeholders, a bare procedure name without EXEC, and any letter case are all
// accepted. The GET_USER call runs twice and must return the same row both times.
TEST_F(embedded_engine, CallsProcedures)
{
    struct Case
    {
        const char *sql;
        QVariantList params;
        const char *rows;
    };
    const Case cases[] = {
        {"exec SP_zelk_semester  @id_a_year = 3, @id_w_s = 2, @id_kafedra = 12", {}, "3|2|12|none"},
        {"EXEC dbo.SP_zelk_semester @id_a_year=3", {}, "3|1|NULL|none"},
        {"Exec [SP_zelk_semester] @id_a_year = 1.5, @note = N'текст', @id_kafedra = NULL",
         {},
         "1|1|NULL|текст"},
        {"exec SP_zelk_semester @id_a_year = 2, @id_kafedra = -7, @note = 'x'", {}, "2|1|-7|x"},
        {"EXECUTE SP_zelk_semester 7, 2", {}, "7|2|NULL|none"},
        {"exec SP_zelk_semester @id_a_year = ?, @note = ?", {5, QStringLiteral("p")}, "5|1|NULL|p"},
        {"SP_ZELK_f_educ @id_kafedra=1", {}, "Ivanov;Petrov"},
        {"EXEC GET_USER 'login','ABC...',NULL, 'OLM 6', '10.0.0.5', 'host', 'login','0','4'",
         {},
         "2|login|4"},
        {"EXEC GET_USER 'login','ABC...',NULL, 'OLM 6', '10.0.0.5', 'host', 'login','0','4'",
         {},
         "2|login|4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(query(QString::fromUtf8(c.sql), c.params), QString::fromUtf8(c.rows));
    }
}

TEST_F(embedded_engine, RefusesWhatItCannotTake)
{
    // Each expectation is matched as a substring, so only the first case spells out the message
    // prefix. The second errorOf call only builds the failure message.
    const QueryCase cases[] = {
        {"DECLARE @x INT",
         "Embedded OLM server: unsupported statement 'DECLARE' near 'DECLARE @x INT'"},
        {"SELECT PATINDEX('%a%', name) FROM t_kafedra", "unsupported function 'PATINDEX'"},
        {"SELECT * FROM t_fio f CROSS APPLY GetTFIO_with_pps(f.id_kafedra, 0) x",
         "unsupported construct 'CROSS APPLY'"},
        {"SELECT * FROM t_fio f OUTER APPLY GetTFIO_with_pps(f.id_kafedra, 0) x",
         "unsupported construct 'OUTER APPLY'"},
        {"IF 1 = 1 SELECT 1", "unsupported statement 'IF'"},
        {"WHILE 1 = 1 SELECT 1", "unsupported statement 'WHILE'"},
        {"BEGIN TRAN", "unsupported statement 'BEGIN'"},
        {"MERGE t_fio AS t USING t_kafedra AS k ON t.id_kafedra = k.id_kafedra",
         "unsupported statement 'MERGE'"},
        {"SELECT * FROM t_fio PIVOT (max(born) FOR s_t_fio IN ([a])) p",
         "unsupported construct 'PIVOT'"},
        {"GOTO done", "unsupported statement 'GOTO'"},
        {"SELECT @x", "unsupported variable '@x'"},
        {"SELECT * FROM nosuch", "Invalid object name 'nosuch'."},
        {"exec SP_nope @a = 1", "Could not find stored procedure 'SP_nope'."},
        {"exec SP_zelk_semester @id_a_year = 1, @bogus = 2",
         "'@bogus' is not a parameter for procedure 'SP_zelk_semester'"},
        {"exec SP_zelk_semester @id_w_s = 1",
         "expects parameter '@id_a_year', which was not supplied."},
        {"exec SP_zelk_semester @id_a_year = 0", "Year must be positive"},
        {"UPDATE t_fio SET s_t_fio = 'X'; GOTO done", "unsupported statement 'GOTO'"},
    };
    for (const QueryCase &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_TRUE(
            errorOf(*mBackend, QString::fromUtf8(c.sql)).contains(QString::fromUtf8(c.rows)))
            << errorOf(*mBackend, QString::fromUtf8(c.sql)).toStdString();
    }
    // A negative year raises the procedure's own message, the same as zero does.
    EXPECT_EQ(errorOf(*mBackend, QStringLiteral("exec SP_zelk_semester @id_a_year = -1")),
              QStringLiteral("Year must be positive"));
    // The refused batch ran none of its statements.
    EXPECT_EQ(query(QStringLiteral("SELECT s_t_fio FROM t_fio WHERE id_fio = 1")),
              QStringLiteral("Ivanov"));
}

// The login name matches regardless of case, but the password must match exactly. A failed open
// leaves isOpen false.
TEST_F(embedded_engine, ChecksLogins)
{
    struct Case
    {
        const char *login;
        const char *password;
        const char *error;
    };
    const Case cases[] = {
        {"teacher", "S3cret!", ""},
        {"TEACHER", "S3cret!", ""},
        {"teacher", "s3cret!", "Login failed for user 'teacher'."},
        {"x", "S3cret!", "Login failed for user 'x'."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.login);
        EmbeddedBackend backend(mPath);
        QString error;
        try {
            backend.open({QStringLiteral("embedded"), QStringLiteral("OLM"), QLatin1String(c.login),
                          QLatin1String(c.password)});
        } catch (const DbError &e) {
            error = e.message();
        }
        EXPECT_EQ(error, QLatin1String(c.error));
        EXPECT_EQ(backend.isOpen(), error.isEmpty());
    }
    // After the password changes, connect() with the old one throws and a new backend opens with
    // the new one. The hidden login table cannot be reached by name, and the raw file is searched
    // to confirm the new password text does not appear in it.
    mBackend->exec(QStringLiteral("ALTER LOGIN teacher WITH PASSWORD = 'new one'"), {});
    EXPECT_THROW(connect(), DbError);
    EmbeddedBackend renewed(mPath);
    EXPECT_NO_THROW(renewed.open({QStringLiteral("embedded"), QStringLiteral("OLM"),
                                  QStringLiteral("teacher"), QStringLiteral("new one")}));
    // The login table is out of every statement's reach, and holds no password as text.
    EXPECT_EQ(query(QStringLiteral("SELECT count(*) FROM _logins")),
              QStringLiteral("error: Invalid object name '_logins'."));
    QFile file(mPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("new one"));

    // Opening a path that does not exist must fail with "Cannot open database file" rather than
    // create the file.
    EmbeddedBackend missing(mDir.path(QStringLiteral("absent.db")));
    try {
        missing.open(kTeacher);
        ADD_FAILURE() << "opened a missing file";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().startsWith(QLatin1String("Cannot open database file"))) << e.what();
    }
}

// The insert names each column in brackets, returns the key through OUTPUT INSERTED, and takes one
// placeholder per column. Keys 4 and 5 follow the fixture's three rows. SCOPE_IDENTITY then gives
// 4, the key of the last insert into t_kafedra rather than the 5 from t_fio.
TEST_F(embedded_engine, InsertReturnsNewKey)
{
    const QString sql = mBackend->insertReturningKeySql(
        QStringLiteral("t_fio"), {QStringLiteral("id_kafedra"), QStringLiteral("s_t_fio")},
        QStringLiteral("id_fio"));
    EXPECT_EQ(sql, QStringLiteral("INSERT INTO [t_fio] ([id_kafedra], [s_t_fio]) OUTPUT "
                                  "INSERTED.[id_fio] VALUES (?, ?)"));
    EXPECT_EQ(query(sql, {2, QStringLiteral("Orlov")}), QStringLiteral("4"));
    EXPECT_EQ(query(sql, {2, QStringLiteral("Popov")}), QStringLiteral("5"));
    mBackend->exec(QStringLiteral("INSERT INTO t_kafedra (name) VALUES ('Biology')"), {});
    EXPECT_EQ(query(QStringLiteral("SELECT SCOPE_IDENTITY()")), QStringLiteral("4"));
}

// Echoing each parameter through SELECT ? shows how it is bound. true comes back as 1, 2^40 keeps
// all its digits, bytes keep an embedded zero, a date-time keeps milliseconds, and an invalid
// QVariant gives NULL. The typed round trip through t_bind checks that false reads as 0 and a blob
// keeps the Bytes tag.
TEST_F(embedded_engine, BindsEachParameterType)
{
    const QDateTime when(QDate(2026, 12, 25), QTime(10, 20, 30, 456));
    struct Case
    {
        QVariant value;
        QString text;
    };
    const Case cases[] = {
        {7, QStringLiteral("7")},
        {qint64(1) << 40, QStringLiteral("1099511627776")},
        {2.5, QStringLiteral("2.5")},
        {true, QStringLiteral("1")},
        {QStringLiteral("Ёжик в тумане"), QStringLiteral("Ёжик в тумане")},
        {QByteArray("a\0b", 3), QString::fromLatin1("a\0b", 3)},
        {when, QStringLiteral("2026-12-25 10:20:30.456")},
        {QVariant(), QStringLiteral("NULL")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(query(QStringLiteral("SELECT ?"), {c.value}), c.text);
    }
    const QByteArray blob("\x00\x01\xff", 3);
    mBackend->exec(
        QStringLiteral("INSERT INTO t_bind (i, r, b, s, bytes, d) VALUES (?, ?, ?, ?, ?, ?)"),
        {42, 0.25, false, QStringLiteral("Привет"), blob, when});
    auto cursor = mBackend->exec(QStringLiteral("SELECT i, r, b, s, bytes, d FROM t_bind"), {});
    RowStore store(6);
    ASSERT_TRUE(cursor->next());
    RowWriter writer(store, store.appendRow());
    cursor->read(writer);
    const Cell *row = store.row(0);
    EXPECT_EQ(row[0].toInt(), 42);
    EXPECT_EQ(row[1].toDouble(), 0.25);
    EXPECT_EQ(row[2].toInt(), 0);
    EXPECT_EQ(row[3].text(), QStringLiteral("Привет"));
    EXPECT_EQ(row[4].tag, Cell::Bytes);
    EXPECT_EQ(row[4].bytes(), blob);
    EXPECT_EQ(row[5].text(), QStringLiteral("2026-12-25 10:20:30.456"));
}

// Types come from the declared columns, so the computed 1 + 1 has no type. The declared length of
// name, 100, is reported too.
TEST_F(embedded_engine, ReportsDeclaredColumnTypes)
{
    auto cursor = mBackend->exec(QStringLiteral("SELECT id_kafedra, name, [group], rate, active, "
                                                "created, photo, 1 + 1 AS two FROM t_kafedra"),
                                 {});
    const ColumnList &columns = cursor->columns();
    const std::pair<const char *, FieldType> expected[] = {
        {"id_kafedra", FieldType::AutoInc}, {"name", FieldType::WideString},
        {"group", FieldType::WideString},   {"rate", FieldType::Float},
        {"active", FieldType::Boolean},     {"created", FieldType::DateTime},
        {"photo", FieldType::Blob},         {"two", FieldType::Unknown},
    };
    ASSERT_EQ(columns.size(), std::size(expected));
    for (int i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(columns[i].name, QLatin1String(expected[i].first));
        EXPECT_EQ(columns[i].type, expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(columns[1].size, 100);
}

// A row inserted by one instance is counted by the other, giving 4.
TEST_F(embedded_engine, TwoInstancesShareOneFile)
{
    auto other = connect();
    mBackend->exec(QStringLiteral("INSERT INTO t_fio (s_t_fio) VALUES ('Orlov')"), {});
    EXPECT_EQ(rowsText(*other->exec(QStringLiteral("SELECT count(*) FROM t_fio"), {})),
              QStringLiteral("4"));

    // A reader in the middle of a result does not block a writer.
    {
        // The open cursor ends with this block, after the write has already succeeded.
        auto reading = other->exec(QStringLiteral("SELECT s_t_fio FROM t_fio"), {});
        ASSERT_TRUE(reading->next());
        mBackend->exec(QStringLiteral("INSERT INTO t_fio (s_t_fio) VALUES ('Popov')"), {});
    }
    // A writer waits for the other's transaction instead of failing.
    other->begin();
    other->exec(QStringLiteral("INSERT INTO t_fio (s_t_fio) VALUES ('Belov')"), {});
    std::thread committer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other->commit();
    });
    EXPECT_NO_THROW(
        mBackend->exec(QStringLiteral("INSERT INTO t_fio (s_t_fio) VALUES ('Zuev')"), {}));
    committer.join();
    EXPECT_EQ(query(QStringLiteral("SELECT count(*) FROM t_fio")), QStringLiteral("7"));
}

// A procedure created through one instance is stored in the file: a new connection runs it, and
// its default 1 counts 2 rows. After DROP, a fresh connection cannot find it. A body with an
// unsupported statement is refused when created, not when run.
TEST_F(embedded_engine, DefinitionsLiveInTheFile)
{
    mBackend->exec(
        QStringLiteral(
            "CREATE PROCEDURE SP_count @id_kafedra int = 1 AS SELECT count(*) FROM t_fio "
            "WHERE id_kafedra = @id_kafedra"),
        {});
    auto other = connect();
    EXPECT_EQ(rowsText(*other->exec(QStringLiteral("exec SP_count"), {})), QStringLiteral("2"));
    mBackend->exec(QStringLiteral("DROP PROCEDURE IF EXISTS SP_count"), {});
    EXPECT_TRUE(errorOf(*connect(), QStringLiteral("exec SP_count"))
                    .contains(QLatin1String("Could not find")));
    EXPECT_TRUE(errorOf(*mBackend, QStringLiteral("CREATE PROCEDURE SP_bad AS DECLARE @x int"))
                    .contains(QLatin1String("unsupported statement 'DECLARE'")));
}

} // namespace
