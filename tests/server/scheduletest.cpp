// The filling schedule as the load windows and the schedule window read it.

#include "demoserver.h"

#include <QDate>

#include <algorithm>

namespace {

using ScheduleTest = DemoServerTest;

TEST_F(ScheduleTest, OpenWindowCountIsPositiveOnlyWhileAWindowHasNotEnded)
{
    const struct
    {
        int department;
        bool open;
    } cases[] = {
        {Demo::kInformatics, true}, {Demo::kMathematics, false}, {Demo::kEconomics, true},
        {Demo::kBuilding, false},   {Demo::kLanguages, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.department);
        const int count =
            value(
                QStringLiteral("SELECT COUNT(id_zelkPermiss) AS zelkPermiss FROM zelkPermiss WHERE "
                               "id_a_year = %1 AND id_kafedra = %2 AND endDate >= GETDATE()")
                    .arg(Demo::kCurrentYear)
                    .arg(c.department),
                QStringLiteral("zelkPermiss"))
                .toInt();
        // Only whether the count is positive is checked: the query has no half-year filter, so one
        // department may count more than one window.
        EXPECT_EQ(count > 0, c.open) << count;
    }
    // Year 25 must count no open window for department 1.
    EXPECT_EQ(
        value(
            QStringLiteral(
                "SELECT COUNT(id_zelkPermiss) AS zelkPermiss FROM zelkPermiss WHERE id_a_year = 25 "
                "AND id_kafedra = 1 AND endDate >= GETDATE()"),
            QStringLiteral("zelkPermiss"))
            .toInt(),
        0);
}

// SP_zelkPermiss_date returns one row for a year, half-year and department, and its active flag is
// checked against the row's own dates, compared by day, not against fixed dates.
TEST_F(ScheduleTest, PlanningWindowIsActiveWhileTodayLiesInIt)
{
    const struct
    {
        int department;
        int halfYear;
        int active;
    } cases[] = {
        {Demo::kInformatics, Demo::kFirstHalf, 1}, {Demo::kInformatics, Demo::kSecondHalf, 1},
        {Demo::kMathematics, Demo::kFirstHalf, 0}, {Demo::kEconomics, Demo::kFirstHalf, 0},
        {Demo::kEconomics, Demo::kSecondHalf, 1},  {Demo::kBuilding, Demo::kSecondHalf, 0},
    };
    for (const auto &c : cases) {
        // The trace key joins department and half-year; for example, department 1 in half-year 2
        // traces as 12, which reads unambiguously only while the half-year stays below 10.
        SCOPED_TRACE(c.department * 10 + c.halfYear);
        const auto window = open(
            QStringLiteral("exec SP_zelkPermiss_date  @id_year = %1, @id_ws = %2, @id_kafedra = %3")
                .arg(Demo::kCurrentYear)
                .arg(c.halfYear)
                .arg(c.department));
        ASSERT_EQ(window->recordCount(), 1);
        EXPECT_EQ(window->field(QStringLiteral("active")).asInteger(), c.active);
        const QDate begin = window->field(QStringLiteral("begDate")).asDateTime().date();
        const QDate end = window->field(QStringLiteral("endDate")).asDateTime().date();
        // A window counts as open on both its first and its last day, since the bounds are
        // compared inclusively on dates.
        EXPECT_EQ(begin <= QDate::currentDate() && QDate::currentDate() <= end, c.active == 1);
    }
    // For year 27 the procedure returns no row at all, not an inactive one.
    EXPECT_EQ(rowCount(QStringLiteral(
                  "exec SP_zelkPermiss_date  @id_year = 27, @id_ws = 1, @id_kafedra = 1")),
              0);
}

TEST_F(ScheduleTest, ListingShowsEveryDepartmentToTheAdministratorAndOwnOnesToOthers)
{
    const QString listing =
        QStringLiteral("SP_zelk_permiss_select @id_a_year=26,@id_w_s=1,@user=%1");
    const auto all = open(listing.arg(Demo::kAdmin));
    // The administrator's listing has one row per department, six in the demo, and colors equal to
    // 1 marks the highlighted ones.
    EXPECT_EQ(all->recordCount(), 6);
    QList<int> highlighted;
    for (all->first(); !all->eof(); all->next())
        if (all->field(QStringLiteral("colors")).asInteger() == 1)
            highlighted.append(all->field(QStringLiteral("id_kafedra")).asInteger());
    // The highlighted ids are sorted before comparing, so the order in which the listing returns
    // its rows does not matter.
    std::sort(highlighted.begin(), highlighted.end());
    EXPECT_EQ(highlighted, (QList<int>{Demo::kInformatics, 4, Demo::kLanguages}));

    // Other users see only their own departments: one for Petrova, two for Sidorov.
    EXPECT_EQ(keys(listing.arg(Demo::kPetrova), QStringLiteral("id_kafedra")),
              QList<int>{Demo::kInformatics});
    EXPECT_EQ(keys(listing.arg(Demo::kSidorov), QStringLiteral("id_kafedra")),
              (QList<int>{4, Demo::kEconomics}));
}

TEST_F(ScheduleTest, DatesSetForAllCloseAndReopenTheWindows)
{
    // The update has no department filter, so it moves the window of every department for year 26,
    // half-year 1, at once.
    const QString setDates =
        QStringLiteral("UPDATE zelkPermiss  SET [begDate] = CONVERT(DATE, '%1'), [endDate] = "
                       "CONVERT(DATE, '%2') WHERE id_a_year =26 and id_ws =1");
    const QString format = QStringLiteral("dd.MM.yyyy");
    const QDate today = QDate::currentDate();
    // A window that ended yesterday leaves department 1 inactive.
    connection().execute(
        setDates.arg(today.addDays(-30).toString(format), today.addDays(-1).toString(format)));
    EXPECT_EQ(value(QStringLiteral(
                        "exec SP_zelkPermiss_date  @id_year = 26, @id_ws = 1, @id_kafedra = 1"),
                    QStringLiteral("active"))
                  .toInt(),
              0);
    // The window ending today ends at midnight: it is no longer open today.
    connection().execute(setDates.arg(today.addDays(-30).toString(format), today.toString(format)));
    EXPECT_EQ(value(QStringLiteral("SP_zelk_permiss_select @id_a_year=26,@id_w_s=1,@user=3"),
                    QStringLiteral("colors"))
                  .toInt(),
              0);

    // The date text is read day first, so '05.09.2026' is 5 September; the later assertion on
    // begDate checks that reading.
    connection().execute(
        setDates.arg(QStringLiteral("05.09.2026"), today.addDays(30).toString(format)));
    const auto window = open(
        QStringLiteral("exec SP_zelkPermiss_date  @id_year = 26, @id_ws = 1, @id_kafedra = 2"));
    EXPECT_EQ(window->field(QStringLiteral("active")).asInteger(), 1);
    EXPECT_EQ(window->field(QStringLiteral("begDate")).asDateTime().date(), QDate(2026, 9, 5));
}

TEST_F(ScheduleTest, CurrentPeriodFollowsTheCalendar)
{
    const QDate today = QDate::currentDate();
    // September through January belong to the first half-year and February through August to the
    // second; for example, January 2026 gives half-year 1.
    const int halfYear = today.month() >= 9 || today.month() == 1 ? 1 : 2;
    EXPECT_EQ(
        value(QStringLiteral("SELECT id_ws FROM V_GetCurrentAcademicIdWS"), QStringLiteral("id_ws"))
            .toInt(),
        halfYear);
    // The academic year is numbered by the calendar year it starts in, less 2000: January 2026
    // falls in the year that starts in September 2025, so its id is 25.
    const int firstYear = today.month() >= 9 ? today.year() : today.year() - 1;
    // The demo only has years 25 to 27, so a later or earlier calendar would find no current year.
    if (firstYear < 2025 || firstYear > 2027)
        GTEST_SKIP() << "today lies outside the demo's academic years";
    EXPECT_EQ(value(QStringLiteral("SELECT id_a_year FROM V_GetCurrentAcademicIdYear"),
                    QStringLiteral("id_a_year"))
                  .toInt(),
              firstYear - 2000);
}

// A date CONVERT of a constant is read once per statement, by the date order in force when the
// statement runs: every row gets the same date, a cached statement run again after SET DATEFORMAT
// reads the text anew, and a statement that meets no row fails on no text.
TEST_F(ScheduleTest, ConvertedDatesFollowTheDateOrderOfEachRun)
{
    const QString update = QStringLiteral(
        "UPDATE zelkPermiss SET [begDate] = CONVERT(DATE, '01.06.2026'), [endDate] = "
        "CONVERT(DATE, '31.08.2027') WHERE id_a_year = %1 and id_ws = %2");
    const QString dates =
        QStringLiteral("SELECT DISTINCT CONVERT(varchar(10), begDate, 120) AS d FROM zelkPermiss "
                       "WHERE id_a_year = %1 AND id_ws = %2");
    // Under the default day-first order, '01.06.2026' becomes 1 June, and DISTINCT returning a
    // single value shows that every matched row got the same date.
    connection().execute(update.arg(Demo::kCurrentYear).arg(Demo::kFirstHalf));
    EXPECT_EQ(column(dates.arg(Demo::kCurrentYear).arg(Demo::kFirstHalf), QStringLiteral("d")),
              QVariantList{QStringLiteral("2026-06-01")});

    connection().execute(QStringLiteral("SET DATEFORMAT mdy"));
    const QString monthFirst =
        QStringLiteral("UPDATE zelkPermiss SET [begDate] = CONVERT(DATE, '01.06.2026') WHERE "
                       "id_a_year = %1 and id_ws = %2");
    // The same text, run after SET DATEFORMAT mdy, is read month first and gives 6 January.
    connection().execute(monthFirst.arg(Demo::kCurrentYear).arg(Demo::kFirstHalf));
    EXPECT_EQ(column(dates.arg(Demo::kCurrentYear).arg(Demo::kFirstHalf), QStringLiteral("d")),
              QVariantList{QStringLiteral("2026-01-06")});
    // Day-first order is restored for the statements that follow on this connection.
    connection().execute(QStringLiteral("SET DATEFORMAT dmy"));

    // With id_a_year = -1 no row matches, so the invalid text '45.45.2026' is never converted and
    // nothing throws.
    EXPECT_NO_THROW(connection().execute(QStringLiteral(
        "UPDATE zelkPermiss SET [begDate] = CONVERT(DATE, '45.45.2026') WHERE id_a_year = -1")));
    // The same invalid text, on a statement that does match rows, makes the update throw.
    EXPECT_ANY_THROW(connection().execute(
        QStringLiteral(
            "UPDATE zelkPermiss SET [begDate] = CONVERT(DATE, '45.45.2026') WHERE id_a_year = %1")
            .arg(Demo::kCurrentYear)));
}

} // namespace
