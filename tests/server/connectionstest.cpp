// Several engine connections to one file, as the client's two connections and zelk-server's
// sessions are: what one defines, a connection opened afterwards sees; connections opened at
// once all open.

#include "demoserver.h"

#include "base/dberror.h"
#include "engine/olmengine.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

class ConnectionsTest : public DemoServerTest
{
protected:
    std::unique_ptr<OlmEngine> signedIn()
    {
        auto engine = OlmEngine::open(databasePath());
        engine->login(QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26"));
        return engine;
    }

    static QVariant first(OlmEngine &engine, const QString &sql)
    {
        const std::unique_ptr<Cursor> cursor = engine.exec(sql);
        if (!cursor->next())
            return {};
        RowStore store(int(cursor->columns().size()));
        Cell *cells = store.appendRow();
        RowWriter writer(store, cells);
        cursor->read(writer);
        return cells[0].toVariant();
    }
};

// The catalog a connection parsed is shared with the connections opened after it only while
// the object table is the same: a procedure defined, altered or dropped on one connection is
// what the next connection opened calls, and one that was open already keeps its own.
TEST_F(ConnectionsTest, AConnectionOpenedAfterADefinitionSeesIt)
{
    auto before = signedIn();
    auto definer = signedIn();
    definer->exec(QStringLiteral("CREATE PROCEDURE SP_answer AS BEGIN SELECT 41 AS answer; END"));
    EXPECT_EQ(first(*signedIn(), QStringLiteral("EXEC SP_answer")).toInt(), 41);
    EXPECT_THROW(before->exec(QStringLiteral("EXEC SP_answer")), DbError);

    definer->exec(QStringLiteral("ALTER PROCEDURE SP_answer AS BEGIN SELECT 42 AS answer; END"));
    EXPECT_EQ(first(*signedIn(), QStringLiteral("EXEC SP_answer")).toInt(), 42);
    EXPECT_EQ(first(*definer, QStringLiteral("EXEC SP_answer")).toInt(), 42);

    definer->exec(QStringLiteral("DROP PROCEDURE SP_answer"));
    EXPECT_THROW(signedIn()->exec(QStringLiteral("EXEC SP_answer")), DbError);
    // The other connections' catalogs are untouched by the drop.
    EXPECT_THROW(definer->exec(QStringLiteral("EXEC SP_answer")), DbError);
    EXPECT_EQ(first(*signedIn(), QStringLiteral("SELECT COUNT(*) FROM kafedra")).toInt(),
              first(*before, QStringLiteral("SELECT COUNT(*) FROM kafedra")).toInt());
}

// Logins arriving together (zelk-server's sessions at the start of a working day) each get a
// connection, while the others open, write and close theirs.
TEST_F(ConnectionsTest, ConnectionsOpenedAtOnceAllOpen)
{
    constexpr int kConnections = 8;
    std::atomic<int> opened{0};
    std::vector<QString> errors(kConnections);
    std::vector<std::thread> threads;
    for (int i = 0; i < kConnections; ++i)
        threads.emplace_back([&, i] {
            try {
                // Closed and opened again, so that some open while others close the file (the
                // last to close it checkpoints the log).
                for (int round = 0; round < 2; ++round) {
                    auto engine = OlmEngine::open(databasePath());
                    engine->login(QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26"));
                    engine->exec(QStringLiteral("UPDATE kafedra SET f1 = f1 WHERE id_kafedra = %1")
                                     .arg(i + 1));
                }
                ++opened;
            } catch (const DbError &e) {
                errors[std::size_t(i)] = e.message();
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(opened.load(), kConnections);
    for (const QString &error : errors)
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

} // namespace
