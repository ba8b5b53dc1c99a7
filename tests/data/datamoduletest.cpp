// The data modules' load records: the total, plan or fact on insert, and the fields the
// before-post rules fill.

#include "data/datamodule.h"
#include "data/electivedatamodule.h"
#include "data/fixedselection.h"
#include "db/dberror.h"
#include "testbackends.h"
#include "testdb.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

struct FakeWindow : FixedSelection, SessionInfo
{
    QVariant year = 3;
    QVariant department = 12;
    QVariant group = 10;
    QString login = QStringLiteral("o'neil");

    QVariant yearKey() const override { return year; }
    QVariant departmentKey() const override { return department; }
    QVariant groupKey() const override { return group; }
    QString olmUser() const override { return login; }
};

class LoadRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = createTestDatabase(BackendKind::Embedded, dir.path(QStringLiteral("olm.db")),
                                readFixture(QStringLiteral("data/loadrecords.sql")));
        tracePath = dir.path(QStringLiteral("trace.jsonl"));
        dm.ADOCon.trace().setFile(tracePath);
        dm.ADOCon.open(db.backend(), db.params());
        dm.setFixedSelection(&window);
        dm.setSession(&window);
        dm.ADOQ_group.setSql(QStringLiteral("SELECT * FROM grp WHERE id_group = 10"));
        dm.ADOQ_group.open();
        dm.ADOQ_plan_fakt.open();
        dm.ADOQ_TypeChasov.open();
        openRecords(10);
    }

    void openRecords(int group)
    {
        dm.ADOQ_ZELK.close();
        dm.ADOQ_ZELK.setSql(
            QStringLiteral("SELECT * FROM ZELK WHERE id_educ_sh = 501 AND id_group = %1").arg(group));
        dm.ADOQ_ZELK.open();
    }

    // Statements sent since the last call.
    QStringList sent() { return tracedStatements(tracePath, &seen); }

    QVariant stored(const QString &sql) { return dm.ADOCon.scalar(sql); }

    TestDir dir;
    TestDatabase db{};
    QString tracePath;
    qint64 seen = 0;
    FakeWindow window;
    TDM dm;
};

TEST_F(LoadRecordTest, TotalAddsAllHourColumnsWithNullsAsZero)
{
    Field total = dm.ADOQ_ZELK.field(QStringLiteral("vsegoChasov"));
    EXPECT_EQ(total.asFloat(), 0.0);
    dm.ADOQ_ZELK.next();
    EXPECT_EQ(total.asFloat(), 6.0); // n_lk 4 and online 2
    dm.ADOQ_ZELK.edit();
    dm.ADOQ_ZELK.field(QStringLiteral("rec_ruk_kontrrab")).setValue(0.5);
    dm.ADOQ_ZELK.field(QStringLiteral("gr_kons")).setValue(1);
    EXPECT_EQ(total.asFloat(), 7.5);
}

TEST_F(LoadRecordTest, NewRecordIsPlanWhileAFillingPeriodIsOpenAndFactOnceAllEnded)
{
    struct Case
    {
        int department;
        int planFakt;
        const char *shown;
    };
    for (const Case c : {Case{12, 0, "План"}, Case{13, 1, "Факт"}, Case{14, 1, "Факт"}}) {
        SCOPED_TRACE(c.department);
        window.department = c.department;
        sent();
        dm.ADOQ_ZELK.append();
        EXPECT_EQ(sent(), QStringList{QStringLiteral(
                              "SELECT COUNT(id_zelkPermiss) AS zelkPermiss FROM zelkPermiss WHERE "
                              "id_a_year = 3 AND id_kafedra = %1 AND endDate >= GETDATE()")
                                          .arg(c.department)});
        EXPECT_EQ(dm.ADOQ_ZELK.field(QStringLiteral("plan_fakt")).asInteger(), c.planFakt);
        EXPECT_EQ(dm.ADOQ_ZELK.field(QStringLiteral("plan_fakt_st")).asString(),
                  QString::fromUtf8(c.shown));
        EXPECT_EQ(dm.ADOQ_ZELK.field(QStringLiteral("id_type_chasov")).asInteger(), 1);
        EXPECT_EQ(dm.ADOQ_ZELK.field(QStringLiteral("TypeChasov")).asString(), QStringLiteral("Основные"));
        dm.ADOQ_ZELK.cancel();
    }
}

TEST_F(LoadRecordTest, BeforePostTakesTheGradingScaleFromTheGroupOrOne)
{
    struct Case
    {
        int group;
        int scale;
    };
    // Group 10 has scale 3; group 11 a null scale; group 12 no row at all.
    for (const Case c : {Case{10, 3}, Case{11, 1}, Case{12, 1}}) {
        SCOPED_TRACE(c.group);
        window.group = c.group;
        dm.ADOQ_ZELK.append();
        dm.ADOQ_ZELK.field(QStringLiteral("id_teacher")).setValue(7);
        sent();
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        dm.ADOQ_ZELK.post();
        const QStringList statements = sent();
        ASSERT_GE(statements.size(), 2);
        EXPECT_EQ(statements[0],
                  QStringLiteral("SELECT id_ebe_var FROM dbo.g_s WHERE id_group = %1").arg(c.group));
        ResultSet &z = dm.ADOQ_ZELK;
        EXPECT_EQ(z.field(QStringLiteral("id_ebe_var")).asInteger(), c.scale);
        EXPECT_EQ(z.field(QStringLiteral("id_group")).asInteger(), c.group);
        EXPECT_EQ(z.field(QStringLiteral("id_educ_sh")).asInteger(), 501);
        EXPECT_EQ(z.field(QStringLiteral("OLM_user")).asString(), QStringLiteral("o'neil"));
        EXPECT_GE(z.field(QStringLiteral("OLM_update")).asDateTime(), before);
        const int id = z.field(QStringLiteral("id_zelk")).asInteger();
        EXPECT_EQ(stored(QStringLiteral("SELECT id_ebe_var FROM ZELK WHERE id_zelk = %1").arg(id)).toInt(),
                  c.scale);
        EXPECT_EQ(stored(QStringLiteral("SELECT OLM_user FROM ZELK WHERE id_zelk = %1").arg(id)).toString(),
                  QStringLiteral("o'neil"));
    }
}

TEST_F(LoadRecordTest, BeforePostWithoutAGroupChangesNothing)
{
    window.group = QVariant();
    ResultSet &z = dm.ADOQ_ZELK;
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

TEST_F(LoadRecordTest, BeforePostWithAScaleSkipsTheLookupButRefreshesTheRest)
{
    ResultSet &z = dm.ADOQ_ZELK;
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

TEST_F(LoadRecordTest, AFailingRuleLeavesTheRecordInInsert)
{
    window.year = QVariant();
    EXPECT_THROW(dm.ADOQ_ZELK.append(), DbError);
    EXPECT_EQ(dm.ADOQ_ZELK.state(), ResultSet::State::Insert);
    dm.ADOQ_ZELK.cancel();
}

TEST_F(LoadRecordTest, ElectiveRecordDefaultsItsScaleAndTotalsHiddenColumns)
{
    TDM2 dm2(dm);
    ResultSet &k = dm2.ADOQ_ZELKkrdt;
    k.setSql(QStringLiteral("SELECT * FROM ZELKkrdt ORDER BY id_zelkKrdt"));
    k.open();
    EXPECT_EQ(k.field(QStringLiteral("vsegoChasov")).asFloat(), 15.0); // gr_kons 5 + n_lk 10
    k.edit();
    k.field(QStringLiteral("n_lb")).setValue(2);
    k.post();
    EXPECT_EQ(stored(QStringLiteral("SELECT id_ebe_var FROM ZELKkrdt WHERE id_zelkKrdt = 1")).toInt(), 3);
    k.next();
    k.edit();
    k.field(QStringLiteral("n_lb")).setValue(2);
    k.post();
    EXPECT_EQ(k.field(QStringLiteral("id_ebe_var")).asInteger(), 1);
    EXPECT_EQ(stored(QStringLiteral("SELECT id_ebe_var FROM ZELKkrdt WHERE id_zelkKrdt = 2")).toInt(), 1);
    EXPECT_TRUE(k.field(QStringLiteral("OLM_user")).isNull());
}

TEST_F(LoadRecordTest, FixedListsOpenWithTheirStatements)
{
    EXPECT_EQ(dm.ADOQ_plan_fakt.recordCount(), 2);
    EXPECT_EQ(dm.ADOQ_WS.sql(), QStringLiteral("SELECT id_w_s, p42\nFROM w_s\nORDER BY ws_sort"));
    EXPECT_EQ(dm.ADOQ_year.sql(), QStringLiteral("SELECT  id_a_year, p32, sh_year, u_god\nFROM  a_year"));
    EXPECT_EQ(dm.ADOQ_bk.sql(), QStringLiteral("SELECT   id_bk, name FROM   dbo.bk"));
}

} // namespace
