// What a hostile client may send: every statement is refused with a clear error, and neither
// the data nor the file system is touched.

#include "demoserver.h"

#include "base/dberror.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString errorOf(Connection &connection, const QString &sql)
{
    try {
        connection.execute(sql);
    } catch (const DbError &e) {
        return e.message();
    }
    return QString();
}

QString nested(const QString &open, const QString &inner, const QString &close, int depth)
{
    return open.repeated(depth) + inner + close.repeated(depth);
}

class HostileInputTest : public DemoServerTest
{
protected:
    int rows(const QString &table) { return rowCount(QStringLiteral("SELECT * FROM ") + table); }
};

TEST_F(HostileInputTest, EscapesAndSqliteCommandsAreRefusedAndTouchNothing)
{
    const QString stolen = QFileInfo(databasePath()).dir().filePath(QStringLiteral("stolen.db"));
    struct Case
    {
        QString sql;
        QString error;
    };
    const Case cases[] = {
        // The type of CONVERT was once copied into the text SQLite ran.
        {QStringLiteral(
             "CREATE VIEW leak AS SELECT CONVERT([int', 1) AS x; VACUUM INTO '%1'; --], 1) AS x")
             .arg(stolen),
         QStringLiteral("Type int', 1) AS x; VACUUM INTO '%1'; -- is not a defined system type.")
             .arg(stolen)},
        {QStringLiteral("SELECT CAST(1 AS int; DROP TABLE ZELK)"),
         QStringLiteral("Incorrect syntax near ';'.")},
        {QStringLiteral("SELECT `login` FROM OLMLogin"),
         QStringLiteral("Incorrect syntax near '`'.")},
        {QStringLiteral("SELECT $x"), QStringLiteral("Incorrect syntax near '$'.")},
        // A NUL once ended the statement for SQLite: every row went.
        {QStringLiteral("DELETE FROM User_Kafedra ") + QChar(0) + QStringLiteral(" WHERE 1 = 0"),
         QStringLiteral(
             "Incorrect syntax: the character U+0000 is not allowed outside a string literal.")},
        {QStringLiteral("DELETE FROM User_Kafedra") + QChar(0x1b) + QStringLiteral("WHERE 1 = 0"),
         QStringLiteral(
             "Incorrect syntax: the character U+001b is not allowed outside a string literal.")},
        {QStringLiteral("PRAGMA writable_schema = 1"),
         QStringLiteral("Embedded OLM server: unsupported statement 'PRAGMA' near 'PRAGMA "
                        "writable_schema = 1'")},
        {QStringLiteral("ATTACH DATABASE '%1' AS other").arg(stolen),
         QStringLiteral("Embedded OLM server: unsupported statement 'ATTACH' near 'ATTACH DATABASE "
                        "'%1' AS other'")
             .arg(stolen)},
        {QStringLiteral("VACUUM INTO '%1'").arg(stolen),
         QStringLiteral(
             "Embedded OLM server: unsupported statement 'VACUUM' near 'VACUUM INTO '%1''")
             .arg(stolen)},
        {QStringLiteral("SELECT * FROM sqlite_master"),
         QStringLiteral("Invalid object name 'sqlite_master'.")},
        {QStringLiteral("SELECT * FROM [sqlite_schema]"),
         QStringLiteral("Invalid object name 'sqlite_schema'.")},
        {QStringLiteral("SELECT * FROM pragma_table_info('ZELK')"),
         QStringLiteral("Embedded OLM server: unsupported function 'PRAGMA_TABLE_INFO' near "
                        "'pragma_table_info('ZELK')'")},
        {QStringLiteral("SELECT name, hash FROM _logins"),
         QStringLiteral("Invalid object name '_logins'.")},
        {QStringLiteral("UPDATE _grants SET state = 'GRANT'"),
         QStringLiteral("Invalid object name '_grants'.")},
        {QStringLiteral("DROP TABLE _logins"), QStringLiteral("Invalid object name '_logins'.")},
        {QStringLiteral("ALTER TABLE [_objects] ADD x int"),
         QStringLiteral("Invalid object name '_objects'.")},
        {QStringLiteral("CREATE VIEW sqlite_leak AS SELECT 1 AS x"),
         QStringLiteral("Invalid object name 'sqlite_leak'.")},
        {QStringLiteral("SELECT load_extension('/tmp/x')"),
         QStringLiteral("Embedded OLM server: unsupported function 'LOAD_EXTENSION' near "
                        "'load_extension('/tmp/x')'")},
        // Crashes once: an empty name after the schema, and the translator's recursion.
        {QStringLiteral("dbo."), QStringLiteral("Incorrect syntax near '.'.")},
        {QStringLiteral("SELECT * FROM dbo."), QStringLiteral("Incorrect syntax near '.'.")},
        {QStringLiteral("SELECT ") +
             nested(QStringLiteral("("), QStringLiteral("1"), QStringLiteral(")"), 16000),
         QStringLiteral("Some part of your SQL statement is nested too deeply. Rewrite the query "
                        "or break it up into smaller queries.")},
        {QStringLiteral("SELECT ") + nested(QStringLiteral("CASE WHEN 1 = 1 THEN "),
                                            QStringLiteral("1"), QStringLiteral(" END"), 11),
         QStringLiteral("Case expressions may only be nested to level 10.")},
        {QStringLiteral("SELECT ") + nested(QStringLiteral("CASE WHEN 1 = 1 THEN "),
                                            QStringLiteral("1"), QStringLiteral(" END"), 5000),
         QStringLiteral("Case expressions may only be nested to level 10.")},
    };
    const int assignments = rows(QStringLiteral("User_Kafedra"));
    const int logins = rows(QStringLiteral("OLMLogin"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql.left(80).toStdString());
        EXPECT_EQ(errorOf(connection(), c.sql), c.error);
    }
    EXPECT_EQ(rows(QStringLiteral("User_Kafedra")), assignments);
    EXPECT_EQ(rows(QStringLiteral("OLMLogin")), logins);
    EXPECT_FALSE(QFileInfo::exists(stolen));
    EXPECT_EQ(errorOf(connection(), QStringLiteral("SELECT * FROM leak")),
              QStringLiteral("Invalid object name 'leak'."));
    // What is allowed still reads as before: a NUL inside a literal is data.
    EXPECT_EQ(value(QStringLiteral("SELECT len('a") + QChar(0) + QStringLiteral("b') AS n"),
                    QStringLiteral("n"))
                  .toInt(),
              3);
    EXPECT_EQ(
        value(QStringLiteral("SELECT CONVERT(nvarchar(3), 'abcdef') AS t"), QStringLiteral("t"))
            .toString(),
        QStringLiteral("abc"));
}

// Thirteen table functions, each using the previous one four times, once took a minute to
// define and the file three quarters of a minute to open.
TEST_F(HostileInputTest, DefinitionThatExpandsBeyondBoundsIsRefused)
{
    connection().execute(
        QStringLiteral("CREATE FUNCTION bomb0 (@a int) RETURNS TABLE AS RETURN (SELECT @a AS x)"));
    QString error;
    int defined = 0;
    for (int level = 1; level <= 13 && error.isEmpty(); ++level) {
        const QString inner = QStringLiteral("bomb%1(@a)").arg(level - 1);
        error =
            errorOf(connection(),
                    QStringLiteral("CREATE FUNCTION bomb%1 (@a int) RETURNS TABLE AS RETURN "
                                   "(SELECT p.x FROM %2 AS p CROSS JOIN %2 AS q CROSS JOIN %2 AS r "
                                   "CROSS JOIN %2 AS s)")
                        .arg(level)
                        .arg(inner));
        if (error.isEmpty())
            ++defined;
    }
    EXPECT_LT(defined, 13);
    EXPECT_TRUE(error.startsWith(QStringLiteral(
        "Embedded OLM server: the statement expands to more than 1048576 characters")))
        << error.toStdString();
    // The functions defined before stay usable, and the database opens again.
    EXPECT_EQ(rowCount(QStringLiteral("SELECT * FROM bomb1(7)")), 1);
    Connection again;
    again.open(params(QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26")));
    EXPECT_EQ(errorOf(again, QStringLiteral("SELECT * FROM bomb2(1)")), QString());
}

} // namespace
