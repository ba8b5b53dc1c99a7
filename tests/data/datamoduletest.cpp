// The data modules' load records: the total, plan or fact on insert, and the fields the
// before-post rules fill.

#include "data/datamodule.h"
#include "base/dberror.h"
#include "data/electivedatamodule.h"
#include "testbackends.h"
#include "testdb.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// On the embedded stand-in and over the wire: FreeTDS's ODBC driver to zelk-server.
class LoadRecordTest : public ::testing::TestWithParam<BackendKind>
{
protected:
    // Builds the database for the backend under test from the fixture and points the trace at a
    // file before the connection opens, so every statement sent afterwards lands in it. The keys
    // are handed over before any list opens. Groups are narrowed to group 10, and the load records
    // for group 10 are opened last.
    void SetUp() override
    {
        db = createTestDatabase(GetParam(), dir.path(QStringLiteral("olm.db")),
                                readFixture(QStringLiteral("data/loadrecords.sql")));
        tracePath = dir.path(QStringLiteral("trace.jsonl"));
        dm.connection.trace().setFile(tracePath);
        dm.connection.open(db.backend(), db.params());
        dm.setLoadRecordKeys(keys);
        dm.groups.setSql(QStringLiteral("SELECT * FROM grp WHERE id_group = 10"));
        dm.groups.open();
        dm.planFactStates.open();
        dm.hourTypes.open();
        openRecords(10);
    }

    // Closes first, so the new statement takes effect on the next open. The selection keeps
    // curriculum 501, so only the group changes from call to call.
    void openRecords(int group)
    {
        dm.loadRecords.close();
        dm.loadRecords.setSql(
            QStringLiteral("SELECT * FROM ZELK WHERE id_educ_sh = 501 AND id_group = %1")
                .arg(group));
        dm.loadRecords.open();
    }

    // Statements sent since the last call.
    QStringList sent() { return tracedStatements(tracePath, &seen); }

    // Reads one value straight through the connection rather than from the result set, so tests
    // check what reached the table, not just the record buffer.
    QVariant stored(const QString &sql) { return dm.connection.scalar(sql); }

    TestDir dir;
    TestDatabase db{};
    QString tracePath;
    // The mark that tracedStatements advances through the trace file. Each sent() therefore
    // returns only statements written since the previous call, and a bare sent() discards what
    // came before.
    qint64 seen = 0;
    // What the window would hand over: year 3, department 12, group 10, a login with a quote.
    LoadRecordKeys keys{3, 12, 10, QStringLiteral("o'neil")};
    DataModule dm;
};

TEST_P(LoadRecordTest, TotalAddsAllHourColumnsWithNullsAsZero)
{
    Field total = dm.loadRecords.field(QStringLiteral("vsegoChasov"));
    EXPECT_EQ(total.asFloat(), 0.0);
    dm.loadRecords.next();
    EXPECT_EQ(total.asFloat(), 6.0); // n_lk 4 and online 2
    dm.loadRecords.edit();
    dm.loadRecords.field(QStringLiteral("rec_ruk_kontrrab")).setValue(0.5);
    dm.loadRecords.field(QStringLiteral("gr_kons")).setValue(1);
    EXPECT_EQ(total.asFloat(), 7.5);
}

// Appending must send exactly one statement, the count of open filling periods for the year and
// department. Department 12 yields plan (0), 13 and 14 yield fact (1). The hour type always
// defaults to 1 with its name. Each case cancels so the next append starts from a browsing set.
TEST_P(LoadRecordTest, NewRecordIsPlanWhileAFillingPeriodIsOpenAndFactOnceAllEnded)
{
    struct Case
    {
        int department;
        int planFakt;
        const char *shown;
    };
    for (const Case c : {Case{12, 0, "План"}, Case{13, 1, "Факт"}, Case{14, 1, "Факт"}}) {
        SCOPED_TRACE(c.department);
        keys.department = c.department;
        dm.setLoadRecordKeys(keys);
        sent();
        dm.loadRecords.append();
        EXPECT_EQ(
            sent(),
            QStringList{
                QStringLiteral("SELECT COUNT(id_zelkPermiss) AS zelkPermiss FROM zelkPermiss WHERE "
                               "id_a_year = 3 AND id_kafedra = %1 AND endDate >= GETDATE()")
                    .arg(c.department)});
        EXPECT_EQ(dm.loadRecords.field(QStringLiteral("plan_fakt")).asInteger(), c.planFakt);
        EXPECT_EQ(dm.loadRecords.field(QStringLiteral("plan_fakt_st")).asString(),
                  QString::fromUtf8(c.shown));
        EXPECT_EQ(dm.loadRecords.field(QStringLiteral("id_type_chasov")).asInteger(), 1);
        EXPECT_EQ(dm.loadRecords.field(QStringLiteral("TypeChasov")).asString(),
                  QStringLiteral("Основные"));
        dm.loadRecords.cancel();
    }
}

// Post first looks up the group's scale, then writes. Group 10 gives 3, while a null scale (11)
// and a missing row (12) both fall back to 1. The lower time bound is one second early, which
// gives the stamped update time a second of slack.
TEST_P(LoadRecordTest, BeforePostTakesTheGradingScaleFromTheGroupOrOne)
{
    struct Case
    {
        int group;
        int scale;
    };
    // Group 10 has scale 3; group 11 a null scale; group 12 no row at all.
    for (const Case c : {Case{10, 3}, Case{11, 1}, Case{12, 1}}) {
        SCOPED_TRACE(c.group);
        keys.group = c.group;
        dm.setLoadRecordKeys(keys);
        dm.loadRecords.append();
        dm.loadRecords.field(QStringLiteral("id_teacher")).setValue(7);
        sent();
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        dm.loadRecords.post();
        const QStringList statements = sent();
        ASSERT_GE(statements.size(), 2);
        EXPECT_EQ(
            statements[0],
            QStringLiteral("SELECT id_ebe_var FROM dbo.g_s WHERE id_group = %1").arg(c.group));
        ResultSet &z = dm.loadRecords;
        EXPECT_EQ(z.field(QStringLiteral("id_ebe_var")).asInteger(), c.scale);
        EXPECT_EQ(z.field(QStringLiteral("id_group")).asInteger(), c.group);
        EXPECT_EQ(z.field(QStringLiteral("id_educ_sh")).asInteger(), 501);
        EXPECT_EQ(z.field(QStringLiteral("OLM_user")).asString(), QStringLiteral("o'neil"));
        EXPECT_GE(z.field(QStringLiteral("OLM_update")).asDateTime(), before);
        // The key is read back after post so the stored row can be checked directly.
        const int id = z.field(QStringLiteral("id_zelk")).asInteger();
        EXPECT_EQ(stored(QStringLiteral("SELECT id_ebe_var FROM ZELK WHERE id_zelk = %1").arg(id))
                      .toInt(),
                  c.scale);
        EXPECT_EQ(stored(QStringLiteral("SELECT OLM_user FROM ZELK WHERE id_zelk = %1").arg(id))
                      .toString(),
                  QStringLiteral("o'neil"));
    }
}

// With no group key the rule skips both the lookup and the stamping. The row still keeps its own
// group 10, and the edited n_lk of 8 is written to row 1.
TEST_P(LoadRecordTest, BeforePostWithoutAGroupChangesNothing)
{
    keys.group = QVariant();
    dm.setLoadRecordKeys(keys);
    ResultSet &z = dm.loadRecords;
    z.edit();
    z.field(QStringLiteral("n_lk")).setValue(8);
    sent();
    z.post();
    for (const QString &statement : sent())
        EXPECT_FALSE(statement.contains(QStringLiteral("g_s"))) << qPrintable(statement);
    EXPECT_TRUE(z.field(QStringLiteral("id_ebe_var")).isNull());
    EXPECT_TRUE(z.field(QStringLiteral("OLM_user")).isNull());
    EXPECT_TRUE(z.field(QStringLiteral("OLM_update")).isNull());
    EXPECT_EQ(z.field(QStringLiteral("id_group")).asInteger(), 10);
    EXPECT_EQ(stored(QStringLiteral("SELECT n_lk FROM ZELK WHERE id_zelk = 1")).toDouble(), 8.0);
}

// A scale already set, 5, is kept and no lookup is sent. The user and the update time are still
// stamped.
TEST_P(LoadRecordTest, BeforePostWithAScaleSkipsTheLookupButRefreshesTheRest)
{
    ResultSet &z = dm.loadRecords;
    z.edit();
    z.field(QStringLiteral("id_ebe_var")).setValue(5);
    sent();
    z.post();
    for (const QString &statement : sent())
        EXPECT_FALSE(statement.contains(QStringLiteral("g_s"))) << qPrintable(statement);
    EXPECT_EQ(z.field(QStringLiteral("id_ebe_var")).asInteger(), 5);
    EXPECT_EQ(z.field(QStringLiteral("OLM_user")).asString(), QStringLiteral("o'neil"));
    EXPECT_FALSE(z.field(QStringLiteral("OLM_update")).isNull());
}

// A missing year or department makes append throw a DbError naming that key. The set is left in
// Insert, so cancel is needed before the next case.
TEST_P(LoadRecordTest, AFailingRuleLeavesTheRecordInInsertAndNamesWhatIsMissing)
{
    struct Case
    {
        bool year;
        bool department;
        const char *message;
    };
    for (const Case c :
         {Case{false, true, "Не выбран учебный год."}, Case{true, false, "Не выбрана кафедра."}}) {
        SCOPED_TRACE(c.message);
        LoadRecordKeys missing = keys;
        if (!c.year)
            missing.year = QVariant();
        if (!c.department)
            missing.department = QVariant();
        dm.setLoadRecordKeys(missing);
        try {
            dm.loadRecords.append();
            ADD_FAILURE() << "the rule ran without its key";
        } catch (const DbError &error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(dm.loadRecords.state(), ResultSet::State::Insert);
        dm.loadRecords.cancel();
    }
}

// The elective module is built over the existing one, and ordering by key makes row 1 come first.
// Its total of 15 counts columns the elective view hides. Posting row 1 stores scale 3, while row
// 2 gets 1 and no user stamp.
TEST_P(LoadRecordTest, ElectiveRecordDefaultsItsScaleAndTotalsHiddenColumns)
{
    ElectiveDataModule dm2(dm);
    ResultSet &k = dm2.electiveLoadRecords;
    k.setSql(QStringLiteral("SELECT * FROM ZELKkrdt ORDER BY id_zelkKrdt"));
    k.open();
    EXPECT_EQ(k.field(QStringLiteral("vsegoChasov")).asFloat(), 15.0); // gr_kons 5 + n_lk 10
    k.edit();
    k.field(QStringLiteral("n_lb")).setValue(2);
    k.post();
    EXPECT_EQ(
        stored(QStringLiteral("SELECT id_ebe_var FROM ZELKkrdt WHERE id_zelkKrdt = 1")).toInt(), 3);
    k.next();
    k.edit();
    k.field(QStringLiteral("n_lb")).setValue(2);
    k.post();
    EXPECT_EQ(k.field(QStringLiteral("id_ebe_var")).asInteger(), 1);
    EXPECT_EQ(
        stored(QStringLiteral("SELECT id_ebe_var FROM ZELKkrdt WHERE id_zelkKrdt = 2")).toInt(), 1);
    EXPECT_TRUE(k.field(QStringLiteral("OLM_user")).isNull());
}

// The statements are compared character for character, including the doubled spaces and line
// breaks.
TEST_P(LoadRecordTest, FixedListsOpenWithTheirStatements)
{
    EXPECT_EQ(dm.planFactStates.recordCount(), 2);
    EXPECT_EQ(dm.halfYears.sql(), QStringLiteral("SELECT id_w_s, p42\nFROM w_s\nORDER BY ws_sort"));
    EXPECT_EQ(dm.years.sql(),
              QStringLiteral("SELECT  id_a_year, p32, sh_year, u_god\nFROM  a_year"));
    EXPECT_EQ(dm.paymentForms.sql(), QStringLiteral("SELECT   id_bk, name FROM   dbo.bk"));
}

// Every test runs once per backend, named by backendKindName.
INSTANTIATE_TEST_SUITE_P(Backends, LoadRecordTest,
                         ::testing::Values(BackendKind::Embedded, BackendKind::Tds),
                         [](const auto &info) { return backendKindName(info.param); });

} // namespace
