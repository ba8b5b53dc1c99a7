// The staff windows' statements run on the embedded server as they are composed: each returns
// what its window reads, and the row creation may run any number of times.

#include "demoserver.h"

#include "staff/additionalloadstatements.h"
#include "staff/staffstatements.h"

namespace {

// One statement to check: a name for the trace, the composed SQL text, and the column names
// expected back.
struct ColumnsCase
{
    const char *name;
    QString sql;
    const char *columns; // in order, comma-separated
};

} // namespace

// Adds nothing to DemoServerTest. It exists so that the tests below get the demo server and its
// open(), value() and connection() helpers.
class StaffStatementsRunTest : public DemoServerTest
{
};

// Each composed statement is run as composed. Its column names are compared in order as one
// comma-joined string, and it must return at least one row from the demo data.
TEST_F(StaffStatementsRunTest, EveryListStatementReturnsTheColumnsItsWindowReads)
{
    using namespace StaffStatements;
    using namespace AdditionalLoadStatements;
    // assignmentList() yields several statements. They are joined with newlines into one text and
    // run as a single batch.
    const ColumnsCase cases[] = {
        {"teachers", teacherList(Demo::kCurrentYear, Demo::kInformatics), "id_teacher,t_fio"},
        {"forms of study", formsOfStudy(Demo::kCurrentYear, Demo::kInformatics), "id_f_educ,p108"},
        {"positions", positionList(), "id_zelk_doljnost,id_a_year,n_doljnost,chasy"},
        {"staff", staffList(Demo::kCurrentYear, Demo::kInformatics),
         "id_zelk_pps,id_a_year,id_kafedra,id_teacher,id_zelk_doljnost,id_f_educ,skor_stavka,id_"
         "kassa"},
        {"units", structuralUnits(), "id_kassa,name"},
        {"assignments", assignmentList().join(QLatin1Char('\n')),
         "id_ZELK_naznachenie,ZELK_naznachenie"},
        {"additional load",
         additionalLoad(Demo::kCurrentYear, Demo::kFirstHalf, 1, Demo::kInformatics),
         "id_zelk_dop,id_a_year,id_ws,id_kafedra,id_bk,id_teacher,id_type_chasov,hour,forWhat,plan_"
         "fakt,id_kassa,id_ZELK_naznachenie"},
        {"right", assignmentRight(Demo::kAdmin), "securitys"},
        {"open window", openWindowCount(Demo::kCurrentYear, Demo::kInformatics), "zelkPermiss"},
    };
    for (const ColumnsCase &c : cases) {
        // The trace names the failing case, since the statement text itself is not printed.
        SCOPED_TRACE(c.name);
        const auto set = open(c.sql);
        QStringList names;
        // The names come from the result's field definitions, so both their order and their
        // spelling, including case, are checked.
        for (int i = 0; i < set->fieldCount(); ++i)
            names << set->fieldDef(i).name;
        EXPECT_EQ(names.join(QLatin1Char(',')), QString::fromUtf8(c.columns));
        // A statement that returned its columns but no rows would pass the name check, so an empty
        // result fails the case here.
        EXPECT_GT(set->recordCount(), 0);
    }
}

// createMissingRows may run any number of times: once the missing staff rows exist, running it
// again adds none.
TEST_F(StaffStatementsRunTest, RowCreationTwiceAddsNothingTheSecondTime)
{
    const QString count = QStringLiteral(
        "SELECT COUNT(*) AS n FROM ZELK_pps WHERE id_a_year = 27 AND id_kafedra = 1");
    // A precondition: year 27 has no staff rows for the department, so the first run is the one
    // that creates them.
    ASSERT_EQ(value(count, QStringLiteral("n")).toInt(), 0);
    connection().execute(StaffStatements::createMissingRows(Demo::kNextYear, Demo::kInformatics));
    const int first = value(count, QStringLiteral("n")).toInt();
    connection().execute(StaffStatements::createMissingRows(Demo::kNextYear, Demo::kInformatics));
    // The count after the second run must equal the count after the first.
    EXPECT_EQ(value(count, QStringLiteral("n")).toInt(), first);
}
