// The date triggers keep a value written to a date/time column byte for byte when it is already
// in the stored form and convert it otherwise. Whether it is, olm_isstored decides without
// formatting a date; its answer is strftime's, the test the triggers made before, for every kind
// of text.

#include "engine/olmengine.h"
#include "testdb.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

TEST(StoredDates, OlmIsStoredAnswersAsStrftimeDoes)
{
    TestDir dir;
    auto engine = OlmEngine::create(dir.path(QStringLiteral("dates.db")));
    const char *const values[] = {
        "2026-12-13 10:15:07.123",
        "2026-12-13 00:00:00.000",
        "2024-02-29 00:00:00.000",
        "2023-02-29 00:00:00.000",
        "1900-02-29 00:00:00.000",
        "2000-02-29 23:59:59.999",
        "2026-04-31 00:00:00.000",
        "2026-13-01 00:00:00.000",
        "2026-00-10 00:00:00.000",
        "2026-12-00 00:00:00.000",
        "2026-12-13 24:00:00.000",
        "2026-12-13 23:60:00.000",
        "2026-12-13 23:59:60.000",
        "2026-12-13 24:59:00.000",
        "2026-12-13 25:00:00.000",
        "2026-12-32 00:00:00.000",
        "2026-12-13T10:15:07.123",
        "2026-12-13 10:15:07",
        "2026-12-13 10:15:07.1234",
        "13.12.2026",
        "2026-12-13",
        "0000-01-01 00:00:00.000",
        "9999-12-31 23:59:59.999",
        " 2026-12-13 10:15:07.12",
        "2026-1a-13 10:15:07.123",
        "",
    };
    sqlite3_stmt *stmt = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(engine->handle(),
                           "SELECT olm_isstored(?1, 0), ?1 IS strftime('%Y-%m-%d %H:%M:%f', ?1), "
                           "olm_isstored(?1, 1), ?1 IS strftime('%Y-%m-%d 00:00:00.000', ?1)",
                           -1, &stmt, nullptr),
        SQLITE_OK);
    for (const char *value : values) {
        SCOPED_TRACE(value);
        sqlite3_bind_text(stmt, 1, value, -1, SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(stmt, 0), sqlite3_column_int(stmt, 1)) << "datetime";
        EXPECT_EQ(sqlite3_column_int(stmt, 2), sqlite3_column_int(stmt, 3)) << "date";
        sqlite3_reset(stmt);
    }
    // Numbers are never the stored form (NULL is left alone before the question is asked).
    for (const char *value : {"20261213", "2026.5"}) {
        SCOPED_TRACE(value);
        sqlite3_stmt *other = nullptr;
        const QByteArray sql = QByteArray("SELECT olm_isstored(") + value + ", 0), " + value +
                               " IS strftime('%Y-%m-%d %H:%M:%f', " + value + ")";
        ASSERT_EQ(sqlite3_prepare_v2(engine->handle(), sql.constData(), -1, &other, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(other), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(other, 0), sqlite3_column_int(other, 1));
        sqlite3_finalize(other);
    }
    sqlite3_finalize(stmt);
}

} // namespace
