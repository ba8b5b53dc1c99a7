// The session's load: the values the windows read, as each back end delivers them, and the
// form-of-study setting read as shown or not. The statements and their order are checked by
// the main window's tests.

#include "data/session.h"
#include "db/connection.h"
#include "testbackends.h"
#include "testdb.h"

#include <gtest/gtest.h>

namespace {

// On the embedded stand-in and over the wire: FreeTDS's ODBC driver to zelk-server.
class SessionTest : public ::testing::TestWithParam<BackendKind>
{
protected:
    void SetUp() override
    {
        db = createTestDatabase(GetParam(), dir.path(QStringLiteral("olm.db")),
                                readFixture(QStringLiteral("data/session.sql")));
        connection.open(db.backend(), db.params());
    }

    TestDir dir;
    TestDatabase db{};
    Connection connection;
};

TEST_P(SessionTest, LoadReadsTheUsersValuesAndForgetsTheReportAddresses)
{
    Session session;
    session.userId = 42;
    session.login = QStringLiteral("petrova");
    session.individualPlanAddress = QStringLiteral("http://old/1");
    session.departmentReportsAddress = QStringLiteral("http://old/2");
    session.actualLoadAddress = QStringLiteral("http://old/3");
    session.curriculumLoadAddress = QStringLiteral("http://old/4");

    session.load(connection);

    EXPECT_EQ(session.userId, 42);
    EXPECT_EQ(session.login, QStringLiteral("petrova"));
    EXPECT_EQ(session.userName, QStringLiteral("Петрова Анна Сергеевна"));
    EXPECT_EQ(session.scheduleRights, 5);
    EXPECT_EQ(session.defaultReportUrl, QStringLiteral("http://reports.example/ReportServer?"));
    EXPECT_TRUE(session.showsFormOfStudy);
    EXPECT_EQ(session.currentYear, 7);
    EXPECT_EQ(session.currentHalfYear, 2);
    for (const QString *address :
         {&session.individualPlanAddress, &session.departmentReportsAddress,
          &session.actualLoadAddress, &session.curriculumLoadAddress})
        EXPECT_TRUE(address->isEmpty()) << qPrintable(*address);
}

TEST_P(SessionTest, FormOfStudyIsShownForAnySettingButZeroOrNone)
{
    struct Case
    {
        const char *setting; // id_field of row 60; nullptr: no row 60 at all
        bool shown;
    };
    for (const Case c : {Case{"1", true}, Case{"7", true}, Case{"0", false}, Case{"NULL", false},
                         Case{nullptr, false}}) {
        SCOPED_TRACE(c.setting ? c.setting : "no row");
        connection.execute(QStringLiteral("DELETE FROM VuzDefaults WHERE id_vuz_defaults = 60"));
        if (c.setting)
            connection.execute(QStringLiteral("INSERT INTO VuzDefaults VALUES (60, NULL, %1)")
                                   .arg(QLatin1String(c.setting)));
        Session session;
        session.userId = 42;
        session.showsFormOfStudy = !c.shown;
        session.load(connection);
        EXPECT_EQ(session.showsFormOfStudy, c.shown);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SessionTest,
                         ::testing::Values(BackendKind::Embedded, BackendKind::Tds),
                         [](const auto &info) { return backendKindName(info.param); });

} // namespace
