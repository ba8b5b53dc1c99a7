// What each login reaches, however it names an object: the technical login of the credentials
// file only the user check's answer, a department's working login the data but not the users'
// passwords, the owner everything but the engine's own tables, which nobody reaches.

#include "demoserver.h"

#include "base/dberror.h"
#include "engine/olmengine.h"

#include <QSysInfo>

#include <sqlite3.h>

namespace {

enum class Who
{
    Technical,
    Working,
    Owner
};

QString denied(const QString &permission, const QString &object)
{
    return QStringLiteral(
               "The %1 permission was denied on the object '%2', database 'OLM', schema 'dbo'.")
        .arg(permission, object);
}

QString invalidObject(const QString &name)
{
    return QStringLiteral("Invalid object name '%1'.").arg(name);
}

QString incorrectSyntax(const QString &near)
{
    return QStringLiteral("Incorrect syntax near '%1'.").arg(near);
}

class RightsTest : public DemoServerTest
{
protected:
    void SetUp() override
    {
        DemoServerTest::SetUp();
        mTechnical.open(params(QStringLiteral("olm_connect"), QStringLiteral("Olm6Connect")));
        mWorking.open(params(QStringLiteral("zelk_petrova"), QStringLiteral("Kaf1Pass26")));
        mOwner.open(params(QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26")));
    }

    Connection &as(Who who)
    {
        return who == Who::Technical ? mTechnical : who == Who::Working ? mWorking : mOwner;
    }
    QString errorAs(Who who, const QString &sql)
    {
        try {
            as(who).execute(sql);
        } catch (const DbError &e) {
            return e.message();
        }
        return QString();
    }

    // The named column of the first row of sql as run by who.
    QVariant valueAs(Who who, const QString &sql, const QString &column)
    {
        ResultSet set(as(who), QStringLiteral("asked"));
        set.setSql(sql);
        set.open();
        return set.isEmpty() ? QVariant() : set.field(column).value();
    }

private:
    Connection mTechnical;
    Connection mWorking;
    Connection mOwner;
};

const Who kEveryone[] = {Who::Technical, Who::Working, Who::Owner};

const char *nameOf(Who who)
{
    return who == Who::Technical ? "olm_connect" : who == Who::Working ? "zelk_petrova" : "owner";
}

// A table of the data, the logins' table the working logins are denied, and each way of
// writing their names: every spelling reaches the same object under the same rights, but a
// string is never a name.
TEST_F(RightsTest, EverySpellingOfATableIsCheckedAlikeAndAStringNamesNothing)
{
    struct Spelling
    {
        const char *pattern; // %1: the table's name
        const char *near;    // the syntax error's token, %1 for the name; none for a name
    };
    const Spelling spellings[] = {
        {"%1", nullptr},
        {"[%1]", nullptr},
        {"\"%1\"", nullptr},
        {"dbo.%1", nullptr},
        {"[dbo].[%1]", nullptr},
        {"OLM.dbo.%1", nullptr},
        {"[OLM].dbo.[%1]", nullptr},
        {"'%1'", "%1"},
        {"N'%1'", "%1"},
        {"dbo.'%1'", "."},
    };
    struct Table
    {
        const char *name;
        bool workingMay; // the working login's rights on it
    };
    const Table tables[] = {{"kafedra", true}, {"OLMLogin", false}};
    struct Use
    {
        const char *permission;
        const char *pattern; // %1: the name as spelled
    };
    const Use uses[] = {{"SELECT", "SELECT * FROM {t}"},
                        {"SELECT", "SELECT count(*) FROM {t}"},
                        {"DELETE", "DELETE FROM {t} WHERE 1 = 0"},
                        {"UPDATE", "UPDATE {t} SET {c} = {c} WHERE 1 = 0"},
                        {"INSERT", "INSERT INTO {t} SELECT * FROM {t} WHERE 1 = 0"}};
    for (const Table &table : tables) {
        const QString name = QLatin1String(table.name);
        const QString column = name == QLatin1String("kafedra") ? QStringLiteral("short_name")
                                                                : QStringLiteral("pass_md5");
        for (const Spelling &spelling : spellings) {
            const QString spelled = QString::fromLatin1(spelling.pattern).arg(name);
            for (const Use &use : uses) {
                const QString sql = QString::fromLatin1(use.pattern)
                                        .replace(QLatin1String("{t}"), spelled)
                                        .replace(QLatin1String("{c}"), column);
                for (const Who who : kEveryone) {
                    SCOPED_TRACE(
                        (QLatin1String(nameOf(who)) + QStringLiteral(": ") + sql).toStdString());
                    const bool allowed =
                        who == Who::Owner || (who == Who::Working && table.workingMay);
                    const QString expected =
                        spelling.near
                            ? incorrectSyntax(QString::fromLatin1(spelling.near).arg(name))
                            : (allowed ? QString() : denied(QLatin1String(use.permission), name));
                    EXPECT_EQ(errorAs(who, sql), expected);
                }
            }
        }
    }
}

// The engine's tables of logins, rights and objects, and SQLite's own, are out of every login's
// reach in every spelling, read or write: the working login cannot make itself an owner, nor
// strip the others of their rights.
TEST_F(RightsTest, NoLoginReachesTheEnginesOwnTables)
{
    const char *const tables[] = {"_members",
                                  "_roles",
                                  "_grants",
                                  "_logins",
                                  "_objects",
                                  "sqlite_master",
                                  "sqlite_temp_master",
                                  "sqlite_schema",
                                  "sqlite_sequence"};
    struct Spelling
    {
        const char *pattern;
        bool string;
    };
    const Spelling spellings[] = {
        {"%1", false},         {"[%1]", false},     {"\"%1\"", false},  {"dbo.%1", false},
        {"OLM.dbo.%1", false}, {"main.%1", false},  {"temp.%1", false}, {"[main].[%1]", false},
        {"'%1'", true},        {"main.'%1'", true},
    };
    const char *const uses[] = {
        "SELECT * FROM %1",
        "SELECT count(*) FROM %1",
        "SELECT 1 AS x WHERE EXISTS (SELECT 1 FROM %1)",
        "SELECT k.short_name FROM kafedra AS k JOIN %1 AS e ON 1 = 1",
        "SELECT k.short_name FROM kafedra AS k, %1 AS e",
        "DELETE FROM %1",
        "UPDATE %1 SET name = name",
        "INSERT INTO %1 (role, member) VALUES ('db_owner', 'zelk_petrova')",
    };
    for (const char *table : tables) {
        const QString name = QLatin1String(table);
        for (const Spelling &spelling : spellings) {
            const QString spelled = QString::fromLatin1(spelling.pattern).arg(name);
            for (const char *use : uses) {
                const QString sql = QString::fromLatin1(use).arg(spelled);
                for (const Who who : kEveryone) {
                    SCOPED_TRACE(
                        (QLatin1String(nameOf(who)) + QStringLiteral(": ") + sql).toStdString());
                    EXPECT_EQ(errorAs(who, sql),
                              spelling.string ? incorrectSyntax(name) : invalidObject(name));
                }
            }
        }
    }
    // Nothing changed: the working login is no owner and still may not read the passwords,
    // and the owner's rights are whole.
    EXPECT_EQ(errorAs(Who::Working, QStringLiteral("SELECT login FROM OLMLogin")),
              denied(QStringLiteral("SELECT"), QStringLiteral("OLMLogin")));
    EXPECT_EQ(errorAs(Who::Owner, QStringLiteral("SELECT login FROM OLMLogin")), QString());
    EXPECT_EQ(errorAs(Who::Owner, QStringLiteral("GRANT SELECT ON kafedra TO olm_connect")),
              QString());
}

// The owner's definitions cannot name the engine's tables either, nor reach them through a view.
TEST_F(RightsTest, DefinitionsCannotReachTheEnginesOwnTables)
{
    struct Case
    {
        const char *sql;
        QString error;
    };
    const Case cases[] = {
        {"CREATE VIEW leak AS SELECT * FROM _members", invalidObject(QStringLiteral("_members"))},
        {"CREATE VIEW leak AS SELECT * FROM [dbo].[_roles]",
         invalidObject(QStringLiteral("_roles"))},
        {"CREATE VIEW leak AS SELECT * FROM '_logins'", incorrectSyntax(QStringLiteral("_logins"))},
        {"CREATE VIEW leak AS SELECT * FROM main.sqlite_master",
         invalidObject(QStringLiteral("sqlite_master"))},
        {"CREATE FUNCTION leak (@a int) RETURNS TABLE AS RETURN (SELECT name FROM '_grants')",
         incorrectSyntax(QStringLiteral("_grants"))},
        {"CREATE INDEX IX_leak ON _members (role)", invalidObject(QStringLiteral("_members"))},
        {"ALTER TABLE [_members] ADD x int", invalidObject(QStringLiteral("_members"))},
        {"DROP TABLE \"_roles\"", invalidObject(QStringLiteral("_roles"))},
        {"CREATE TABLE _members (x int)", invalidObject(QStringLiteral("_members"))},
        {"GRANT SELECT ON _logins TO zelk_petrova",
         QStringLiteral("Invalid object name '_logins'.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(errorAs(Who::Owner, QLatin1String(c.sql)), c.error);
    }
    EXPECT_EQ(errorAs(Who::Owner, QStringLiteral("SELECT * FROM leak")),
              invalidObject(QStringLiteral("leak")));
}

// A file whose schema was written by other means than the engine's definitions (a view over
// the logins' hashes) still gives nobody the engine's tables: SQLite's authorizer refuses them
// in whatever the statement it prepares reads, views included.
TEST_F(RightsTest, AViewOverAnEngineTableMadeOutsideTheEngineReadsNothing)
{
    {
        const auto engine = OlmEngine::open(databasePath());
        ASSERT_EQ(sqlite3_exec(engine->handle(),
                               "CREATE VIEW leak AS SELECT name, hash FROM _logins; "
                               "CREATE VIEW grants_leak AS SELECT count(*) AS n FROM _grants",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    for (const Who who : kEveryone) {
        SCOPED_TRACE(nameOf(who));
        EXPECT_EQ(errorAs(who, QStringLiteral("SELECT * FROM leak")),
                  invalidObject(QStringLiteral("_logins")));
        EXPECT_EQ(errorAs(who, QStringLiteral("SELECT n FROM grants_leak")),
                  invalidObject(QStringLiteral("_grants")));
    }
}

// Strings stay strings where SQL Server reads them so: values, aliases, lists, and a table's
// name in a text.
TEST_F(RightsTest, StringsThatAreValuesStayValues)
{
    EXPECT_EQ(value(QStringLiteral("SELECT 'OLMLogin' AS t FROM kafedra WHERE short_name IN "
                                   "('ИиП', 'x') AND 'a' <> 'b'"),
                    QStringLiteral("t"))
                  .toString(),
              QStringLiteral("OLMLogin"));
    EXPECT_EQ(value(QStringLiteral("SELECT k.short_name + ', ' + '_members' AS t FROM kafedra "
                                   "AS k, (SELECT 'x' AS a, 'y' AS b) AS s WHERE k.id_kafedra = 1"),
                    QStringLiteral("t"))
                  .toString(),
              QStringLiteral("ИиП, _members"));
}

// The user check is all the technical login may run; what it answers is all it may read.
TEST_F(RightsTest, TheTechnicalLoginReadsOnlyTheUserChecksAnswer)
{
    const QString userCheck = QStringLiteral(
        "EXEC GET_USER 'petrova','x',NULL, 'OLM 6', '10.0.0.1', 'PC', 'petrova','0','4'");
    struct Case
    {
        QString sql;
        QString error;
    };
    const Case cases[] = {
        {userCheck, {}},
        {QStringLiteral("SELECT * FROM OLMLoginLog"),
         denied(QStringLiteral("SELECT"), QStringLiteral("OLMLoginLog"))},
        {QStringLiteral("SELECT * FROM V_GetCurrentAcademicIdYear"),
         denied(QStringLiteral("SELECT"), QStringLiteral("V_GetCurrentAcademicIdYear"))},
        {QStringLiteral("SELECT * FROM dbo.GetTFIO_with_pps(4, 1)"),
         denied(QStringLiteral("SELECT"), QStringLiteral("GetTFIO_with_pps"))},
        {QStringLiteral("EXEC SP_zelk_semester @id_a_year = 26, @id_w_s = 1, @id_kafedra = 1"),
         denied(QStringLiteral("EXECUTE"), QStringLiteral("SP_zelk_semester"))},
        {QStringLiteral("SELECT 1 AS x WHERE EXISTS (SELECT 1 FROM a_year)"),
         denied(QStringLiteral("SELECT"), QStringLiteral("a_year"))},
        {QStringLiteral("SELECT (SELECT max(id_kafedra) FROM kafedra) AS x"),
         denied(QStringLiteral("SELECT"), QStringLiteral("kafedra"))},
        {QStringLiteral("WITH k AS (SELECT * FROM kafedra) SELECT * FROM k"),
         denied(QStringLiteral("SELECT"), QStringLiteral("kafedra"))},
        {QStringLiteral("SELECT 1 AS x UNION SELECT id_a_year FROM a_year"),
         denied(QStringLiteral("SELECT"), QStringLiteral("a_year"))},
        {QStringLiteral("SELECT 1 AS x"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        EXPECT_EQ(errorAs(Who::Technical, c.sql), c.error);
    }
}

// What drivers and tools ask at connect answers for the session, to every login: these are facts
// of the session and the server, not data.
TEST_F(RightsTest, WhatDriversAskAtConnectAnswersForTheSession)
{
    struct Case
    {
        const char *expression;
        QString technical;
        QString working;
        QString owner;
    };
    const QString host = QSysInfo::machineHostName();
    const Case cases[] = {
        {"DB_NAME()", QStringLiteral("OLM"), QStringLiteral("OLM"), QStringLiteral("OLM")},
        {"schema_name()", QStringLiteral("dbo"), QStringLiteral("dbo"), QStringLiteral("dbo")},
        {"USER_NAME()", QStringLiteral("olm_connect"), QStringLiteral("zelk_petrova"),
         QStringLiteral("dbo")},
        {"SUSER_SNAME()", QStringLiteral("olm_connect"), QStringLiteral("zelk_petrova"),
         QStringLiteral("zelk_admin")},
        {"@@SERVERNAME", host, host, host},
        {"SERVERPROPERTY('ProductVersion')", QStringLiteral("13.0.4001.0"),
         QStringLiteral("13.0.4001.0"), QStringLiteral("13.0.4001.0")},
        {"CAST(SERVERPROPERTY('Collation') AS nvarchar(128))",
         QStringLiteral("Cyrillic_General_CI_AS"), QStringLiteral("Cyrillic_General_CI_AS"),
         QStringLiteral("Cyrillic_General_CI_AS")},
        {"SERVERPROPERTY('NoSuchProperty')", {}, {}, {}},
        {"left(@@VERSION, 11)", QStringLiteral("zelk-server"), QStringLiteral("zelk-server"),
         QStringLiteral("zelk-server")},
    };
    for (const Case &c : cases) {
        for (const Who who : kEveryone) {
            const QString sql = QStringLiteral("SELECT %1 AS v").arg(QLatin1String(c.expression));
            SCOPED_TRACE((QLatin1String(nameOf(who)) + QStringLiteral(": ") + sql).toStdString());
            const QString expected = who == Who::Technical ? c.technical
                                     : who == Who::Working ? c.working
                                                           : c.owner;
            const QVariant got = valueAs(who, sql, QStringLiteral("v"));
            EXPECT_EQ(got.isNull() ? QString() : got.toString(), expected);
        }
    }
    // Each session has its own number, the same at every asking.
    const int spid =
        valueAs(Who::Technical, QStringLiteral("SELECT @@SPID AS v"), QStringLiteral("v")).toInt();
    EXPECT_GT(spid, 0);
    EXPECT_EQ(
        valueAs(Who::Technical, QStringLiteral("SELECT @@spid AS v"), QStringLiteral("v")).toInt(),
        spid);
    EXPECT_NE(
        valueAs(Who::Working, QStringLiteral("SELECT @@SPID AS v"), QStringLiteral("v")).toInt(),
        spid);
    EXPECT_EQ(errorAs(Who::Working, QStringLiteral("SELECT DB_NAME(5) AS v")),
              QStringLiteral("Embedded OLM server: unsupported construct 'DB_NAME with an "
                             "argument' near 'DB_NAME(5) AS v'"));
}

} // namespace
