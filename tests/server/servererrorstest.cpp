// Errors as SQL Server gives them, with its texts, where SQLite would answer NULL, a float or a
// string; and the sound answers beside them.

#include "demoserver.h"

#include "base/dberror.h"
#include "engine/sqlservererrors.h"

namespace {

// Adds nothing to DemoServerTest, so these tests get the demo server's setup under a suite name of
// their own.
class ServerErrorsTest : public DemoServerTest
{
};

// Each case runs one statement and reads its column v, or takes the thrown DbError's message, then
// compares that text with the expected one. A statement that should fail passes only if its
// message matches to the character, and one that should succeed fails if it throws.
TEST_F(ServerErrorsTest, ArithmeticConversionAndNamesAnswerAsSqlServer)
{
    struct Case
    {
        const char *sql;
        const char *answer; // the value, or the error text
    };
    // Worked cases: 7/2 gives 3 by integer division. 2147483648 * 2 gives 4294967296 because that
    // literal no longer fits an int and is a bigint, while 2147483647 * 2 overflows int. 6*7/4%5
    // runs left to right: 42, then 10, then 0. 7%-4 is 3 because the remainder takes the
    // dividend's sign. In the recursion cases, n < 101 makes rows 1..101, the anchor plus 100
    // levels, which fits the limit of 100, while n < 102 needs 101 levels and fails. MAXRECURSION
    // 0 lifts the limit, so only TOP 500 stops that recursion.
    const Case cases[] = {
        {"SELECT 1/0 AS v", "Divide by zero error encountered."},
        {"SELECT 1%0 AS v", "Divide by zero error encountered."},
        {"SELECT 5.0/(2-2) AS v", "Divide by zero error encountered."},
        {"SELECT count(*) / (SELECT count(*) FROM Kafedra WHERE 1 = 0) AS v FROM Kafedra",
         "Divide by zero error encountered."},
        {"SELECT 7/2 AS v", "3"},
        {"SELECT 9223372036854775807 + 1 AS v",
         "Arithmetic overflow error converting expression to data type bigint."},
        {"SELECT -9223372036854775807 - 2 AS v",
         "Arithmetic overflow error converting expression to data type bigint."},
        {"SELECT count(*) - 1 + 9223372036854775807 AS v FROM kafedra",
         "Arithmetic overflow error converting expression to data type bigint."},
        {"SELECT 2 - 3 + 4 AS v", "3"},
        // Integers are ints while their values fit, as T-SQL's literals and int columns are.
        {"SELECT 2147483647 * 2 AS v",
         "Arithmetic overflow error converting expression to data type int."},
        {"SELECT 2147483647 + 1 AS v",
         "Arithmetic overflow error converting expression to data type int."},
        {"SELECT -2147483647 - 2 AS v",
         "Arithmetic overflow error converting expression to data type int."},
        {"SELECT (-2147483647 - 1) / -1 AS v",
         "Arithmetic overflow error converting expression to data type int."},
        {"SELECT id_kafedra * 2147483647 AS v FROM kafedra WHERE id_kafedra = 2",
         "Arithmetic overflow error converting expression to data type int."},
        {"SELECT 9223372036854775807 * 2 AS v",
         "Arithmetic overflow error converting expression to data type bigint."},
        {"SELECT 2147483648 * 2 AS v", "4294967296"},
        {"SELECT 2147483647 * 1 - 1 AS v", "2147483646"},
        {"SELECT 6 * 7 / 4 % 5 AS v", "0"},
        {"SELECT 3 * 1.5 AS v", "4.5"},
        {"SELECT '6' * 7 AS v", "42"},
        {"SELECT 'x' * 7 AS v",
         "Conversion failed when converting the varchar value 'x' to data type int."},
        {"SELECT 7 / (3 * 0) AS v", "Divide by zero error encountered."},
        {"SELECT 1.5 + 1 AS v", "2.5"},
        {"SELECT f1 + short_name AS v FROM kafedra WHERE id_kafedra = 1",
         "Кафедра информатики и программированияИиП"},
        {"SELECT 7%-4 AS v", "3"},
        {"SELECT 'a'+1 AS v",
         "Conversion failed when converting the varchar value 'a' to data type int."},
        {"SELECT 1+'x'+2 AS v",
         "Conversion failed when converting the varchar value 'x' to data type int."},
        {"SELECT '1'+1 AS v", "2"},
        {"SELECT 'a'+'b' AS v", "ab"},
        {"SELECT CAST('12a' AS int) AS v",
         "Conversion failed when converting the varchar value '12a' to data type int."},
        {"SELECT CAST(99999999999 AS int) AS v",
         "Arithmetic overflow error converting expression to data type int."},
        {"SELECT CAST(-2147483649 AS int) AS v",
         "Arithmetic overflow error converting expression to data type int."},
        {"SELECT CAST(300 AS tinyint) AS v",
         "Arithmetic overflow error converting expression to data type tinyint."},
        {"SELECT CAST('99999999999' AS int) AS v",
         "The conversion of the varchar value '99999999999' overflowed an int column."},
        {"SELECT CAST(2147483647 AS int) AS v", "2147483647"},
        {"SELECT CAST(1e300 AS bigint) AS v",
         "Arithmetic overflow error converting expression to data type bigint."},
        {"SELECT DATEADD(day, 9223372036854775807, '2026-01-01') AS v",
         "Arithmetic overflow error converting expression to data type int."},
        {"SELECT DATEADD(year, 9000, '2026-01-01') AS v",
         "Adding a value to a 'datetime' column caused an overflow."},
        {"SELECT DATEADD(day, -1000000, '2026-01-01') AS v",
         "Adding a value to a 'datetime' column caused an overflow."},
        {"SELECT DATEADD(day, 1, '2026-12-31') AS v", "2027-01-01 00:00:00.000"},
        // Texts compare in the database's collation, Cyrillic_General_CI_AS: case-insensitive,
        // accent-sensitive.
        {"SELECT CASE WHEN N'ПЕТРОВА' = N'петрова' THEN 1 ELSE 0 END AS v", "1"},
        {"SELECT CASE WHEN N'Ёлкин' = N'ёЛКИН' THEN 1 ELSE 0 END AS v", "1"},
        {"SELECT CASE WHEN N'ёлкин' = N'елкин' THEN 1 ELSE 0 END AS v", "0"},
        {"SELECT CASE WHEN upper(short_name) = N'иип' THEN 1 ELSE 0 END AS v FROM kafedra WHERE "
         "id_kafedra = 1",
         "1"},
        {"SELECT count(*) AS v FROM kafedra WHERE short_name = N'иип'", "1"},
        {"SELECT count(*) AS v FROM kafedra WHERE N'иИп' = short_name", "1"},
        {"SELECT [nosuch] AS v FROM Kafedra", "Invalid column name 'nosuch'."},
        {"SELECT \"nosuch\" AS v FROM Kafedra", "Invalid column name 'nosuch'."},
        {"SELECT k.nosuch AS v FROM Kafedra AS k", "Invalid column name 'nosuch'."},
        {"SELECT 1 AS v FROM NoSuchTable", "Invalid object name 'NoSuchTable'."},
        // Recursion stops at 100 levels unless the statement says otherwise.
        {"WITH t AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM t) SELECT count(*) AS v FROM t",
         "The statement terminated. The maximum recursion 100 has been exhausted before statement "
         "completion."},
        {"WITH t (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM t WHERE n < 101) SELECT count(*) AS "
         "v FROM t",
         "101"},
        {"WITH t (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM t WHERE n < 102) SELECT count(*) AS "
         "v FROM t",
         "The statement terminated. The maximum recursion 100 has been exhausted before statement "
         "completion."},
        {"WITH t (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM t WHERE n < 150) SELECT count(*) AS "
         "v FROM t OPTION (MAXRECURSION 200)",
         "150"},
        {"WITH t (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM t WHERE n < 10) SELECT count(*) AS v "
         "FROM t OPTION (MAXRECURSION 5)",
         "The statement terminated. The maximum recursion 5 has been exhausted before statement "
         "completion."},
        {"WITH t (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM t) SELECT max(n) AS v FROM (SELECT "
         "TOP 500 n FROM t) AS f OPTION (MAXRECURSION 0)",
         "500"},
        {"WITH f AS (SELECT id_kafedra, id_faculty, 0 AS depth FROM kafedra WHERE id_kafedra = 1 "
         "UNION ALL SELECT k.id_kafedra, k.id_faculty, f.depth + 1 FROM kafedra AS k JOIN f ON "
         "k.id_kafedra = f.id_kafedra + 1 "
         "WHERE f.depth < 2) SELECT max(depth) AS v FROM f",
         "2"},
    };
    // Every case runs on the fixture's one connection, so each statement sees what the earlier
    // ones left.
    for (const Case &c : cases) {
        // Puts the statement's text into any failure report from this iteration.
        SCOPED_TRACE(c.sql);
        QString answer;
        try {
            // Asks only for column v, which is why every statement names its result AS v.
            answer = value(QString::fromUtf8(c.sql), QStringLiteral("v")).toString();
        } catch (const DbError &e) {
            // Only DbError is caught. Any other exception escapes the loop and fails the whole
            // test.
            answer = e.message();
        }
        // Both sides are decoded from UTF-8, so the Cyrillic texts and messages compare as the
        // same characters.
        EXPECT_EQ(answer, QString::fromUtf8(c.answer));
    }
}

// Names sort as the database's collation sorts them: capitals with their small letters, and
// Ё after Е, before Ж; a lookup by name finds it in any case, but not with е for ё.
TEST_F(ServerErrorsTest, NamesSortAndCompareInTheDatabasesCollation)
{
    // The test makes its own table, so the order it checks depends only on the ten names inserted
    // here.
    connection().execute(QStringLiteral("CREATE TABLE surnames (name nvarchar(40) NOT NULL)"));
    connection().execute(QStringLiteral(
        "INSERT INTO surnames (name) VALUES (N'Яковлев'), (N'Ёлкин'), (N'ежов'), (N'Жуков'), "
        "(N'ёжиков'), (N'Егоров'), (N'абрамов'), (N'Борисов'), (N'Zimin'), (N'adams')"));
    // Latin names come before Cyrillic ones, and case does not split a letter. ё is its own letter
    // after е: Егоров and ежов, then ёжиков and Ёлкин, then Жуков.
    const QStringList expected = {QStringLiteral("adams"),   QStringLiteral("Zimin"),
                                  QStringLiteral("абрамов"), QStringLiteral("Борисов"),
                                  QStringLiteral("Егоров"),  QStringLiteral("ежов"),
                                  QStringLiteral("ёжиков"),  QStringLiteral("Ёлкин"),
                                  QStringLiteral("Жуков"),   QStringLiteral("Яковлев")};
    QStringList sorted;
    for (const QVariant &name :
         column(QStringLiteral("SELECT name FROM surnames ORDER BY name"), QStringLiteral("name")))
        sorted.append(name.toString());
    EXPECT_EQ(sorted, expected);
    // Case-insensitive: N'ЁЛКИН' finds the stored Ёлкин.
    EXPECT_EQ(rowCount(QStringLiteral("SELECT * FROM surnames WHERE name = N'ЁЛКИН'")), 1);
    // Accent-sensitive: е does not match ё, so Елкин finds nothing.
    EXPECT_EQ(rowCount(QStringLiteral("SELECT * FROM surnames WHERE name = N'Елкин'")), 0);
    // The range from N'ё' up to N'Ж' holds ёжиков and Ёлкин. ежов falls below it because е sorts
    // before ё, and Жуков falls above it because it sorts after N'Ж'.
    EXPECT_EQ(rowCount(QStringLiteral("SELECT DISTINCT name FROM surnames WHERE name >= N'ё' AND "
                                      "name < N'Ж'")),
              2);
}

// Two UPDATEs that fail partway must leave ZELK as it was, checked by counting rows with n_lk = 0
// before and after.
TEST_F(ServerErrorsTest, FailedStatementChangesNothing)
{
    const int before = rowCount(QStringLiteral("SELECT * FROM ZELK WHERE n_lk = 0"));
    // n_lk - n_lk is zero on any row, so the WHERE clause divides by zero as soon as it tests a
    // row.
    EXPECT_THROW(connection().execute(
                     QStringLiteral("UPDATE ZELK SET n_lk = 0 WHERE n_lk / (n_lk - n_lk) = 1")),
                 DbError);
    // The CAST fails for any row it reaches, before a single n_lk could be set to 0.
    EXPECT_THROW(connection().execute(QStringLiteral("UPDATE ZELK SET n_lk = CAST('x' AS int)")),
                 DbError);
    // If either update had written some rows before failing, this count would differ from the one
    // taken before.
    EXPECT_EQ(rowCount(QStringLiteral("SELECT * FROM ZELK WHERE n_lk = 0")), before);
}

// The number comes from sqlServerErrorNumber applied to the message text. Each message must
// therefore be worded exactly as that mapping expects, or the number is wrong.
TEST_F(ServerErrorsTest, ErrorsCarrySqlServersNumbers)
{
    struct Case
    {
        const char *sql;
        int number;
    };
    // "dbo." is an incomplete statement and must fail as a syntax error, number 102, rather than
    // as a name lookup.
    const Case cases[] = {
        {"SELECT 1/0 AS v", 8134},
        {"SELECT 'a'+1 AS v", 245},
        {"SELECT CAST(99999999999 AS int) AS v", 8115},
        {"SELECT CAST('99999999999' AS int) AS v", 248},
        {"SELECT DATEADD(year, 9000, '2026-01-01') AS v", 517},
        {"SELECT [nosuch] AS v FROM Kafedra", 207},
        {"SELECT 1 AS v FROM NoSuchTable", 208},
        {"dbo.", 102},
        {"EXEC NoSuchProcedure", 2812},
        {"WITH t AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM t) SELECT count(*) AS v FROM t",
         530},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            connection().execute(QString::fromUtf8(c.sql));
            // A statement that does not throw records a failure, and the loop goes on to the next
            // case.
            ADD_FAILURE() << "no error";
        } catch (const DbError &e) {
            // On a mismatch, the message itself is printed, showing which text the mapping did not
            // recognise.
            EXPECT_EQ(sqlServerErrorNumber(e.message()), c.number) << e.message().toStdString();
        }
    }
    // The texts of the server's own objects are raised as a raiserror with a text is.
    EXPECT_EQ(sqlServerErrorNumber(QStringLiteral("Нельзя удалять запись")), 50000);
}

} // namespace
