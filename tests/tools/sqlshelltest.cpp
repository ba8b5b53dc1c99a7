/*
 * Runs the zelk-sql shell in process on a database file made with --create, feeding standard input
 * from a buffer and catching both output streams as strings. runShell is the one way every test
 * reaches the shell. The fixture's query adds the login made in SetUp, while other tests pass
 * their own arguments to check failures. The cases cover aligned, tab-separated and silent output,
 * batches split on GO, stopping at a failed batch, wrong logins, grants, the password from the
 * environment and refused arguments.
 */
#include "sqlshell.h"
#include "testdb.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

namespace {

struct ShellRun
{
    int code = -1;
    QString out;
    QString err;
};

// Puts the program name first, as in the argument list a process receives.
ShellRun runShell(QStringList arguments, const QString &input = {})
{
    ShellRun result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    // The input goes in as UTF-8 bytes; with no input the buffer is at its end at once.
    QByteArray bytes = input.toUtf8();
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    arguments.prepend(QStringLiteral("zelk-sql"));
    result.code = SqlShell(out, err).run(arguments, &in);
    // QTextStream can still hold written text in its own buffer, so both streams are flushed
    // before the strings are returned.
    out.flush();
    err.flush();
    return result;
}

// A small database with one login, made the way administrators make one: with --create.
class SqlShellTest : public ::testing::Test
{
protected:
    // A ';' joins CREATE LOGIN and ALTER ROLE in one batch. Row 2's name and row 10's hours are
    // NULL for the NULL output cases.
    void SetUp() override
    {
        mFile = mDir.path(QStringLiteral("shell.db"));
        const ShellRun made = runShell(
            {QStringLiteral("-d"), mFile, QStringLiteral("--create")},
            QStringLiteral(
                "CREATE TABLE t (id int PRIMARY KEY, name nvarchar(30) NULL, hours float NULL)\n"
                "GO\n"
                "INSERT INTO t (id, name, hours) VALUES (1, 'Петрова А.С.', 1.5), (2, NULL, 12), "
                "(10, 'Ли', NULL)\n"
                "GO\n"
                "CREATE LOGIN olm_admin WITH PASSWORD = 'Secret1';\n"
                "ALTER ROLE db_owner ADD MEMBER olm_admin\n"));
        // ASSERT stops here, since every later sign-in as olm_admin needs this script to have run.
        ASSERT_EQ(made.code, 0) << made.err.toStdString();
    }

    // Signs in as the login made in SetUp and runs one statement with -Q; extra options follow it.
    ShellRun query(const QString &statement, QStringList extra = {})
    {
        QStringList arguments{QStringLiteral("-d"), mFile,
                              QStringLiteral("-U"), QStringLiteral("olm_admin"),
                              QStringLiteral("-P"), QStringLiteral("Secret1"),
                              QStringLiteral("-Q"), statement};
        return runShell(arguments + extra);
    }

    TestDir mDir;
    QString mFile;
};

struct OutputCase
{
    const char *name;
    const char *statement;
    QStringList extra;
    const char *expected;
};

// Parameterised over OutputCase while keeping SqlShellTest's database, so every case reads the
// same three rows.
class SqlShellOutputTest : public SqlShellTest, public ::testing::WithParamInterface<OutputCase>
{
};

// Aligned columns are as wide as their widest value or header: 'Петрова А.С.' is 12 letters, so
// name gets 12 dashes. NULL prints as text there, while TSV leaves the field empty.
TEST_P(SqlShellOutputTest, printsTheResult)
{
    const ShellRun run = query(QString::fromUtf8(GetParam().statement), GetParam().extra);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, QString());
    EXPECT_EQ(run.out, QString::fromUtf8(GetParam().expected));
}

// Cyrillic names take one column per letter, not per byte; numbers go to the right.
INSTANTIATE_TEST_SUITE_P(
    Formats, SqlShellOutputTest,
    ::testing::Values(
        OutputCase{"aligned",
                   "SELECT id, name, hours FROM t ORDER BY id",
                   {},
                   "id name         hours\n"
                   "-- ------------ -----\n"
                   " 1 Петрова А.С.   1.5\n"
                   " 2 NULL            12\n"
                   "10 Ли            NULL\n"
                   "\n(3 rows affected)\n"},
        OutputCase{"tsv",
                   "SELECT id, name, hours FROM t ORDER BY id",
                   {QStringLiteral("--tsv")},
                   "id\tname\thours\n1\tПетрова А.С.\t1.5\n2\t\t12\n10\tЛи\t\n"},
        OutputCase{"tsvEscapes",
                   "SELECT 'a\nb\\c' AS [x y]",
                   {QStringLiteral("--tsv")},
                   "x y\na\\nb\\\\c\n"},
        OutputCase{
            "lineBreakInTable", "SELECT 'a\nb' AS x", {QStringLiteral("-s")}, "x\n---\na b\n"},
        OutputCase{"oneRow",
                   "SELECT name FROM t WHERE id = 10",
                   {},
                   "name\n----\nЛи\n\n(1 row affected)\n"},
        OutputCase{
            "noRows", "SELECT name FROM t WHERE id = 3", {}, "name\n----\n\n(0 rows affected)\n"},
        OutputCase{"silent",
                   "SELECT name FROM t WHERE id = 10",
                   {QStringLiteral("-s")},
                   "name\n----\nЛи\n"},
        OutputCase{"command", "UPDATE t SET hours = 2 WHERE id < 5", {}, "\n(2 rows affected)\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SqlShellTest, stopsAtTheFirstFailingBatch)
{
    const QString script = mDir.path(QStringLiteral("script.sql"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Lowercase 'go' and a 'GO' padded with spaces both end a batch, so the file holds three
    // batches and the second one fails.
    file.write("UPDATE t SET hours = 7 WHERE id = 1\ngo\nSELECT * FROM missing_table\n  GO  \n"
               "UPDATE t SET hours = 8 WHERE id = 2\n");
    file.close();

    const ShellRun run =
        runShell({QStringLiteral("-d"), mFile, QStringLiteral("-U"), QStringLiteral("olm_admin"),
                  QStringLiteral("-P"), QStringLiteral("Secret1"), QStringLiteral("-i"), script});
    EXPECT_EQ(run.code, SqlShell::Failed);
    // Only the first batch's count is printed; the third batch never runs.
    EXPECT_EQ(run.out, QStringLiteral("\n(1 row affected)\n"));
    EXPECT_TRUE(run.err.contains(QLatin1String("missing_table"))) << run.err.toStdString();

    // The first batch's change is kept (hours 7), while id 2 keeps its 12 because the third batch
    // was never sent.
    EXPECT_EQ(query(QStringLiteral("SELECT hours FROM t WHERE id IN (1, 2) ORDER BY id"),
                    {QStringLiteral("--tsv")})
                  .out,
              QStringLiteral("hours\n7\n12\n"));
}

TEST_F(SqlShellTest, readsBatchesFromStandardInput)
{
    const ShellRun run =
        runShell({QStringLiteral("-d"), mFile, QStringLiteral("-U"), QStringLiteral("olm_admin"),
                  QStringLiteral("-P"), QStringLiteral("Secret1"), QStringLiteral("--tsv")},
                 QStringLiteral("SELECT 1 AS a\nGO\nSELECT 2 AS b\n"));
    EXPECT_EQ(run.code, 0);
    // Without -Q or -i the batches come from standard input; with --tsv each result is a header
    // and values, with no row count.
    EXPECT_EQ(run.out, QStringLiteral("a\n1\nb\n2\n"));
}

TEST_F(SqlShellTest, refusesAWrongLogin)
{
    const struct
    {
        QString login;
        QString password;
    } cases[] = {{QStringLiteral("olm_admin"), QStringLiteral("secret1")},
                 {QStringLiteral("nobody"), QStringLiteral("Secret1")}};
    // A password in the wrong case and an unknown login both fail with the same text naming the
    // login, and print nothing on standard output.
    for (const auto &c : cases) {
        const ShellRun run = runShell({QStringLiteral("-d"), mFile, QStringLiteral("-U"), c.login,
                                       QStringLiteral("-P"), c.password, QStringLiteral("-Q"),
                                       QStringLiteral("SELECT id FROM t")});
        EXPECT_EQ(run.code, SqlShell::Failed);
        EXPECT_EQ(run.out, QString());
        EXPECT_EQ(run.err, QStringLiteral("Login failed for user '%1'.\n").arg(c.login));
    }
}

TEST_F(SqlShellTest, showsAndChangesGrants)
{
    const ShellRun granted =
        query(QStringLiteral("CREATE LOGIN reader WITH PASSWORD = 'Read1'; "
                             "GRANT SELECT ON t TO reader; DENY DELETE ON t TO reader"),
              {QStringLiteral("--tsv"), QStringLiteral("--grants")});
    // --grants lists the principals' rights after the statement runs, so the new login's GRANT and
    // DENY appear at once, next to olm_admin's role membership.
    EXPECT_EQ(granted.code, 0) << granted.err.toStdString();
    EXPECT_EQ(granted.out, QStringLiteral("principal\tpermission\tobject\tstate\n"
                                          "olm_admin\tMEMBER\tdb_owner\tROLE\n"
                                          "reader\tDELETE\tt\tDENY\n"
                                          "reader\tSELECT\tt\tGRANT\n"));
    const auto asReader = [&](const QString &sql, QStringList extra = {}) {
        return runShell(QStringList{QStringLiteral("-d"), mFile, QStringLiteral("-U"),
                                    QStringLiteral("reader"), QStringLiteral("-P"),
                                    QStringLiteral("Read1"), QStringLiteral("-s"),
                                    QStringLiteral("--tsv"), QStringLiteral("-Q"), sql} +
                        extra);
    };
    EXPECT_EQ(asReader(QStringLiteral("SELECT id FROM t WHERE id = 1")).out,
              QStringLiteral("id\n1\n"));
    const ShellRun refused = asReader(QStringLiteral("DELETE FROM t"));
    EXPECT_EQ(refused.code, SqlShell::Failed);
    EXPECT_EQ(
        refused.err,
        QStringLiteral(
            "The DELETE permission was denied on the object 't', database 'OLM', schema 'dbo'.\n"));
    // Listing grants is refused for reader even with a harmless statement.
    EXPECT_EQ(asReader(QStringLiteral("SELECT 1"), {QStringLiteral("--grants")}).err,
              QStringLiteral("User does not have permission to perform this action.\n"));
    // After REVOKE, a SELECT by reader fails with the same text form as the denied DELETE.
    EXPECT_EQ(query(QStringLiteral("REVOKE SELECT ON t FROM reader")).code, 0);
    EXPECT_EQ(
        asReader(QStringLiteral("SELECT id FROM t")).err,
        QStringLiteral(
            "The SELECT permission was denied on the object 't', database 'OLM', schema 'dbo'.\n"));
}

TEST_F(SqlShellTest, takesThePasswordFromTheEnvironment)
{
    // With no -P the password is read from ZELK_SQL_PASSWORD; it is unset right after the run so
    // later tests in the process do not see it.
    qputenv("ZELK_SQL_PASSWORD", "Secret1");
    const ShellRun run =
        runShell({QStringLiteral("-d"), mFile, QStringLiteral("-U"), QStringLiteral("olm_admin"),
                  QStringLiteral("--tsv"), QStringLiteral("-Q"),
                  QStringLiteral("SELECT COUNT(*) AS n FROM t")});
    qunsetenv("ZELK_SQL_PASSWORD");
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("n\n3\n"));
}

TEST_F(SqlShellTest, refusesToCreateOverAnExistingFile)
{
    const ShellRun run = runShell({QStringLiteral("-d"), mFile, QStringLiteral("--create"),
                                   QStringLiteral("-Q"), QStringLiteral("DROP TABLE t")});
    // --create on the file SetUp made fails before the DROP TABLE runs: t still has its three
    // rows.
    EXPECT_EQ(run.code, SqlShell::Failed);
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) AS n FROM t"), {QStringLiteral("--tsv")}).out,
              QStringLiteral("n\n3\n"));
}

TEST(SqlShell, rejectsMissingArguments)
{
    // The three lists lack -d, lack -U, or carry an unknown option; each must give BadArguments
    // with a message on standard error.
    const QStringList cases[] = {{QStringLiteral("-Q"), QStringLiteral("SELECT 1")},
                                 {QStringLiteral("-d"), QStringLiteral("x.db"),
                                  QStringLiteral("-Q"), QStringLiteral("SELECT 1")},
                                 {QStringLiteral("--no-such-option")}};
    for (const QStringList &arguments : cases) {
        const ShellRun run = runShell(arguments);
        EXPECT_EQ(run.code, SqlShell::BadArguments)
            << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(run.err.isEmpty());
    }
}

} // namespace
