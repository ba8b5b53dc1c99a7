// Every statement the windows send, with the statements of the procedures it calls, is planned
// as an index seek, or as a scan of a table that does not grow with the university: the plans
// are SQLite's on a small university that carries the statistics of one four times the size of
// a whole one (university4x_stat1.sql), so they are the plans it would choose there.

#include "seededrandom.h"
#include "universitygenerator.h"
#include "windowstatements.h"

#include "engine/olmengine.h"
#include "testdb.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

namespace {

using namespace WindowStatements;

// Tables that hold the university's reference lists, whose size does not depend on how many
// departments, teachers, groups or records it has.
const QSet<QString> kReferenceTables = {
    QStringLiteral("a_year"),
    QStringLiteral("w_s"),
    QStringLiteral("semester"),
    QStringLiteral("kassa"),
    QStringLiteral("f_educ"),
    QStringLiteral("ebe_var"),
    QStringLiteral("bk"),
    QStringLiteral("examination"),
    QStringLiteral("vid_zaniatiy"),
    QStringLiteral("zelk_doljnost"),
    QStringLiteral("olmprogversion"),
    QStringLiteral("prog_list"),
    QStringLiteral("vuzdefaults"),
    QStringLiteral("report_url"),
    QStringLiteral("typechasov"),
    QStringLiteral("zelk_elements"),
    QStringLiteral("zelk_naznachenie"),
};

// Scans of a growing table that are the statement's whole purpose, with the reason.
struct Allowed
{
    const char *statement;
    const char *table;
    const char *why;
};
const Allowed kAllowedScans[] = {
    {"SP_zelkPermiss_insert", "kafedra", "it writes a filling period for every department"},
    {"GET_USER", "OLMLogin",
     "logins compare by LOWER(), as the server's case-insensitive collation does for Cyrillic "
     "and SQLite's NOCASE does not; one scan of the logins per sign-in"},
};

QSet<QString> tableNames(sqlite3 *db)
{
    QSet<QString> names;
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &stmt,
                       nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        names.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)))
                         .toLower());
    sqlite3_finalize(stmt);
    return names;
}

// The table a plan line's name stands for: the name itself, or the table the statement gives
// that alias; empty for a subquery, a view's or a common table expression's name.
QString tableOf(const QString &name, const QByteArray &sql, const QSet<QString> &tables)
{
    if (tables.contains(name.toLower()))
        return name.toLower();
    const QRegularExpression alias(
        QStringLiteral("([\\w#]+)\"?\\]?\\s+(?:AS\\s+)?[\"\\[]?%1[\"\\]]?(?=[\\s,)]|$)")
            .arg(QRegularExpression::escape(name)),
        QRegularExpression::CaseInsensitiveOption);
    for (auto it = alias.globalMatch(QString::fromUtf8(sql)); it.hasNext();) {
        const QString table = it.next().captured(1).toLower();
        if (tables.contains(table))
            return table;
    }
    return {};
}

class QueryPlanTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sDir = new TestDir;
        sPath = sDir->path(QStringLiteral("university.db"));
        UniversityGenerator({sPath, 1, 0.02}).generate();
        sqlite3 *db = nullptr;
        sqlite3_open(sPath.toUtf8().constData(), &db);
        const QByteArray stats = (QStringLiteral("DELETE FROM sqlite_stat1;\n") +
                                  readFixture(QStringLiteral("server/university4x_stat1.sql")))
                                     .toUtf8();
        ASSERT_EQ(sqlite3_exec(db, stats.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    static void TearDownTestSuite()
    {
        delete sDir;
        sDir = nullptr;
    }

    static TestDir *sDir;
    static QString sPath;
};

TestDir *QueryPlanTest::sDir = nullptr;
QString QueryPlanTest::sPath;

// A statistics fixture made before an index was added would leave SQLite guessing its use.
TEST_F(QueryPlanTest, TheStatisticsCoverEveryIndex)
{
    auto engine = OlmEngine::open(sPath);
    sqlite3 *db = engine->handle();
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT i.name FROM sqlite_master AS i WHERE i.type = 'index' "
                       "AND EXISTS (SELECT 1 FROM sqlite_stat1 AS s WHERE s.tbl = i.tbl_name) "
                       "AND NOT EXISTS (SELECT 1 FROM sqlite_stat1 AS s WHERE s.idx = i.name)",
                       -1, &stmt, nullptr);
    QStringList missing;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        missing.append(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
    sqlite3_finalize(stmt);
    EXPECT_TRUE(missing.isEmpty()) << "make tests/server/university4x_stat1.sql again; it lacks "
                                   << missing.join(QLatin1String(", ")).toStdString();
}

TEST_F(QueryPlanTest, EveryWindowStatementSeeksOrScansAReferenceList)
{
    auto engine = OlmEngine::open(sPath);
    engine->login(QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26"));
    const QSet<QString> tables = tableNames(engine->handle());
    SeededRandom random(2026);
    const Case fixed = fixedCase(*engine, random);
    const Case elective = electiveCase(*engine, random);
    for (const Statement &statement : all()) {
        SCOPED_TRACE(statement.name);
        const Case &values = statement.kind == Kind::Fixed ? fixed : elective;
        QVariantList params;
        if (statement.params)
            for (const QString &name :
                 QString::fromLatin1(statement.params).split(QLatin1Char(',')))
                params.append(values.value(name).toDouble());
        const QList<StatementPlan> plans =
            engine->queryPlans(fill(QString::fromUtf8(statement.sql), values), params);
        EXPECT_FALSE(plans.isEmpty());
        for (const StatementPlan &plan : plans) {
            for (const QString &step : plan.steps) {
                const QString line = step.trimmed();
                EXPECT_FALSE(line.contains(QLatin1String("AUTOMATIC")))
                    << line.toStdString() << "\n"
                    << plan.sql.constData();
                if (!line.startsWith(QLatin1String("SCAN ")) ||
                    line.startsWith(QLatin1String("SCAN CONSTANT ROW")) ||
                    line.startsWith(QLatin1String("SCAN (")))
                    continue;
                const QString table =
                    tableOf(line.section(QLatin1Char(' '), 1, 1), plan.sql, tables);
                if (table.isEmpty() || kReferenceTables.contains(table))
                    continue;
                const bool allowed = std::any_of(
                    std::begin(kAllowedScans), std::end(kAllowedScans), [&](const Allowed &a) {
                        return qstrcmp(a.statement, statement.name) == 0 &&
                               table.compare(QLatin1String(a.table), Qt::CaseInsensitive) == 0;
                    });
                EXPECT_TRUE(allowed)
                    << "scans " << table.toStdString() << ": " << line.toStdString() << "\n"
                    << plan.sql.constData();
            }
        }
    }
}

} // namespace
