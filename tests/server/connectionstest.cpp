// Several engine connections to one file, as the client's two connections and zelk-server's
// sessions are: what one defines, a connection opened afterwards sees; connections opened at
// once all open; a reader never waits for a writer; a transaction holds the write lock from its
// first write, and of two that both want to write after reading, one is told it was chosen as
// the deadlock victim instead of waiting to the end.

#include "demoserver.h"

#include "base/dberror.h"
#include "engine/olmengine.h"
#include "engine/sqlservererrors.h"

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

const QString kRead = QStringLiteral("SELECT f1 FROM kafedra WHERE id_kafedra = 1");
const QString kReadProcedure =
    QStringLiteral("exec SP_zelk_semester  @id_a_year = 26, @id_w_s = 1, @id_kafedra = 1");
const QString kWrite = QStringLiteral("UPDATE kafedra SET f1 = f1 + '.' WHERE id_kafedra = 1");

QString failure(OlmEngine &engine, const QString &sql)
{
    try {
        engine.exec(sql);
    } catch (const DbError &e) {
        return e.message();
    }
    return {};
}

// A connection that would wait for a lock fails within 50 ms instead, so a wait shows as an error.
std::unique_ptr<OlmEngine> impatient(std::unique_ptr<OlmEngine> engine)
{
    engine->setLockTimeout(50);
    return engine;
}

TEST_F(ConnectionsTest, ReadersNeverWaitForAWriter)
{
    auto writer = signedIn();
    auto reader = impatient(signedIn());
    const QString before = first(*reader, kRead).toString();
    writer->begin();
    writer->exec(QStringLiteral("UPDATE kafedra SET f1 = 'пишется' WHERE id_kafedra = 1"));
    // Lone reads, a read-only procedure's batch and a transaction that only reads all answer
    // from the last committed state while the writer's transaction is open.
    EXPECT_EQ(first(*reader, kRead).toString(), before);
    EXPECT_EQ(failure(*reader, kReadProcedure), QString());
    EXPECT_EQ(failure(*reader, kRead + QStringLiteral("; ") + kReadProcedure), QString());
    reader->begin();
    EXPECT_EQ(first(*reader, kRead).toString(), before);
    EXPECT_EQ(failure(*reader, kReadProcedure), QString());
    reader->commit();
    writer->rollback();
}

TEST_F(ConnectionsTest, ATransactionTakesTheWriteLockAtItsFirstWrite)
{
    auto transaction = impatient(signedIn());
    auto other = impatient(signedIn());
    transaction->begin();
    EXPECT_EQ(failure(*other, kWrite), QString()); // BEGIN alone holds no lock
    transaction->exec(kWrite);
    EXPECT_EQ(failure(*other, kWrite), QStringLiteral("Lock request time out period exceeded."));
    transaction->commit();
    EXPECT_EQ(failure(*other, kWrite), QString());
}

// SQL Server's answer, error 1205, to the second of two transactions that read and then write:
// waiting would be in vain, since the first one's write makes what the second read stale.
TEST_F(ConnectionsTest, TheSecondOfTwoWritingTransactionsIsTheDeadlockVictim)
{
    const struct
    {
        const char *name;
        bool firstCommitsBeforeSecondWrites;
    } cases[] = {{"the first still holds the lock", false},
                 {"the first has committed since the second read", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto first = signedIn();
        auto second = signedIn();
        first->begin();
        second->begin();
        ConnectionsTest::first(*first, kRead);
        ConnectionsTest::first(*second, kRead);
        first->exec(kWrite);
        if (c.firstCommitsBeforeSecondWrites)
            first->commit();
        const QString message = failure(*second, kWrite);
        EXPECT_EQ(message,
                  QStringLiteral(
                      "Transaction (Process ID %1) was deadlocked on lock resources with another "
                      "process and has been chosen as the deadlock victim. Rerun the transaction.")
                      .arg(second->processId()));
        EXPECT_EQ(sqlServerErrorNumber(message), 1205);
        // The victim's transaction is rolled back; rolling back again is harmless, and once the
        // first one has finished the victim's rerun goes through.
        EXPECT_NO_THROW(second->rollback());
        if (!c.firstCommitsBeforeSecondWrites)
            first->commit();
        second->begin();
        ConnectionsTest::first(*second, kRead);
        EXPECT_EQ(failure(*second, kWrite), QString());
        second->commit();
    }
}

} // namespace
