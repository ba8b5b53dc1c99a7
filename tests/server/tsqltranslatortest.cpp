// The SQLite text the translator makes of T-SQL expressions, exactly: '+' chains as
// concatenation, converted addition or checked arithmetic, checked divisors, TOP as LIMIT,
// and the tokens it rewrites on their own.

#include "engine/tsqltranslator.h"
#include "engine/objectcatalog.h"
#include "engine/sqltokenizer.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

// One translation expectation: the T-SQL input, the exact SQLite text it must become, how many
// positional placeholders the result reports, and the parameter names of the enclosing procedure.
struct Case
{
    // A std::string rather than a char pointer, so that an input built with the "s" suffix keeps
    // an embedded NUL. With a plain literal, "SELECT 'a\0b'" would end at the zero, and the
    // char(0) case could not be written.
    std::string tsql;
    // This is compared as exact text, so spacing, parentheses and the order of arguments in each
    // olm_ call all count.
    const char *sqlite;
    // For "DISTINCT TOP ? a ... WHERE b = ?" the count is 2. The TOP parameter keeps number ?1
    // even though its LIMIT moves to the end, and the WHERE parameter becomes ?2.
    int placeholders = 0;
    // With {"id"} here, "@Id + 1" comes out as "olm_add(@id, 1)": the variable is written in the
    // lower case of the listed name.
    QStringList variables = {}; // the parameters of the procedure whose body it is
};

// Every case runs in turn, and each failure message carries the T-SQL input, so one wrong case
// does not hide the others.
TEST(TsqlTranslatorTest, WritesEachConstructAsSQLiteText)
{
    // Several cases show how the output depends on the operands. A '+' chain with a string literal
    // in it turns into one parenthesised || chain. Two non-literal operands go through olm_add or
    // olm_sub. A string literal added to a number is wrapped in olm_convert. Each '%' divisor is
    // wrapped in olm_divisor. "TOP 10 PERCENT" is dropped and no LIMIT is added.
    const Case cases[] = {
        // '+' chains
        {"SELECT 'a' + name + N'b' FROM t", "SELECT ('a' || name || 'b') FROM t"},
        {"SELECT a + b - c FROM t", "SELECT olm_sub(olm_add(a, b), c) FROM t"},
        {"SELECT '5' + 1, 1.5 + '2' - a",
         "SELECT (olm_convert('int', '5') + 1), (1.5 + olm_convert('float', '2') - a)"},
        {"SELECT 'a' + b * c + (d) FROM t", "SELECT ('a' || (olm_mul(b, c)) || (d)) FROM t"},
        {"SELECT 'a' - b FROM t", "SELECT 'a' - b FROM t"},
        {"SELECT -1 + 'x'", "SELECT ((-1) || 'x')"},
        {"SELECT ISNULL(a, 0) + 'x', t.a + t.b FROM t",
         "SELECT (ifnull(a, 0) || 'x'), olm_add(t.a, t.b) FROM t"},
        {"SELECT CASE WHEN a > 0 THEN 'p' + a ELSE 'n' END FROM t",
         "SELECT CASE WHEN a > 0 THEN ('p' || a) ELSE 'n' END FROM t"},
        {"UPDATE t SET a = a - 1 WHERE b = 'x' + c",
         "UPDATE t SET a = olm_sub(a, 1) WHERE b = ('x' || c)"},
        // products, quotients and divisors
        {"SELECT a / b, c % -(d + 1), 7 % -4, a / t.b FROM t",
         "SELECT olm_div(a, b), c % olm_divisor(-(olm_add(d, 1))), 7 % olm_divisor(-4), "
         "olm_div(a, t.b) FROM t"},
        {"SELECT t.*, count(*) * 2, a * -b / c % d - e * f FROM t WHERE a * 2 > 1",
         "SELECT t.*, olm_mul(count(*), 2), olm_sub((olm_div(olm_mul(a, -b), c) % "
         "olm_divisor(d)), olm_mul(e, f)) FROM t WHERE olm_mul(a, 2) > 1"},
        {"SELECT TOP 3 * FROM t ORDER BY a * b", "SELECT * FROM t ORDER BY olm_mul(a, b) LIMIT 3"},
        // TOP
        {"SELECT TOP 5 a FROM t ORDER BY a", "SELECT a FROM t ORDER BY a LIMIT 5"},
        {"SELECT TOP (2 + 1) a FROM t UNION SELECT b FROM u",
         "SELECT * FROM (SELECT a FROM t LIMIT (olm_add(2, 1))) UNION SELECT b FROM u"},
        {"SELECT TOP 10 PERCENT a FROM t", "SELECT a FROM t"},
        {"SELECT DISTINCT TOP ? a FROM t WHERE b = ?",
         "SELECT DISTINCT a FROM t WHERE b = ?2 LIMIT ?1", 2},
        {"SELECT a FROM (SELECT TOP 1 a FROM t) x WHERE a IN (SELECT TOP 2 b FROM u)",
         "SELECT a FROM (SELECT a FROM t LIMIT 1) x WHERE a IN (SELECT b FROM u LIMIT 2)"},
        // single tokens
        {"SELECT @@IDENTITY, @@ROWCOUNT, CURRENT_TIMESTAMP",
         "SELECT last_insert_rowid(), changes(), olm_getdate()"},
        {"SELECT [order], #tmp.x, n$1 FROM #tmp",
         "SELECT \"order\", \"#tmp\".x, \"n$1\" FROM \"#tmp\""},
        {"INSERT t (a) OUTPUT INSERTED.id VALUES (1 + 2)",
         "INSERT INTO t (a) VALUES (olm_add(1, 2)) RETURNING id"},
        {"SELECT @Id + 1", "SELECT olm_add(@id, 1)", 0, {QStringLiteral("id")}},
        {"SELECT 'a\0b'"s, "SELECT ('a' || char(0) || 'b')"},
    };
    const ObjectCatalog catalog;
    // A single const translator serves every case, so a case must not rely on anything an earlier
    // translation left behind.
    const TsqlTranslator translator(catalog);
    for (const Case &c : cases) {
        // Each case is tokenized afresh from its own text, and only the tokens and the variable
        // list reach translate().
        const SqlTokens tokens = SqlTokenizer::tokenize(QString::fromStdString(c.tsql));
        const auto out = translator.translate(tokens, c.variables);
        // EXPECT rather than ASSERT, so that a mismatch in one case still lets the rest run.
        EXPECT_EQ(out.sql.toStdString(), c.sqlite) << c.tsql;
        EXPECT_EQ(out.placeholders, c.placeholders) << c.tsql;
    }
}

} // namespace
