// Opening a database file: nothing is written to a file before it is known to be an OLM
// database; and a write that waits in vain for another's lock tells the user so, in Russian,
// with nothing written.

#include "demoserver.h"

#include "base/dberror.h"
#include "db/embeddedbackend.h"
#include "engine/olmengine.h"

#include <QCryptographicHash>
#include <QFile>

#include <sqlite3.h>
#include <unistd.h>

namespace {

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

class OpeningTest : public DemoServerTest
{
};

TEST_F(OpeningTest, FileThatIsNoOlmDatabaseIsRefusedUntouched)
{
    const QString empty = databasePath() + QStringLiteral(".empty");
    const QString text = databasePath() + QStringLiteral(".txt");
    const QString foreign = databasePath() + QStringLiteral(".foreign");
    QFile(empty).open(QIODevice::WriteOnly);
    {
        QFile file(text);
        file.open(QIODevice::WriteOnly);
        file.write("SQLite format 2 but not really\n");
    }
    sqlite3 *db = nullptr;
    sqlite3_open(foreign.toUtf8().constData(), &db);
    sqlite3_exec(db, "CREATE TABLE notes (line TEXT); INSERT INTO notes VALUES ('x');", nullptr,
                 nullptr, nullptr);
    sqlite3_close(db);

    for (const QString &path : {empty, text, foreign}) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray before = digestOf(path);
        const qint64 size = QFileInfo(path).size();
        try {
            OlmEngine::open(path);
            ADD_FAILURE() << "opened";
        } catch (const DbError &e) {
            EXPECT_EQ(
                e.message(),
                QStringLiteral(
                    "Cannot open database file '%1' of database 'OLM': it is not an OLM database.")
                    .arg(path));
        }
        EXPECT_EQ(QFileInfo(path).size(), size);
        EXPECT_EQ(digestOf(path), before);
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
    }
}

// A database the user may only read, in rollback-journal mode (as a copy on a read-only share):
// it opens read-only and answers queries; a write is refused.
TEST_F(OpeningTest, ReadOnlyFileOpensForReading)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser may write any file";
    const QString path = databasePath() + QStringLiteral(".readonly");
    {
        auto engine = OlmEngine::open(databasePath());
        sqlite3_exec(engine->handle(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr,
                     nullptr);
    }
    ASSERT_TRUE(QFile::copy(databasePath(), path));
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QByteArray before = digestOf(path);

    auto engine = OlmEngine::open(path);
    EXPECT_TRUE(engine->isReadOnly());
    engine->login(QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26"));
    EXPECT_GT(engine->exec(QStringLiteral("SELECT id_kafedra FROM kafedra"))->next(), false);
    EXPECT_THROW(engine->exec(QStringLiteral("UPDATE kafedra SET f1 = 'x'")), DbError);
    engine.reset();
    EXPECT_EQ(digestOf(path), before);
}

TEST_F(OpeningTest, WriterThatWaitsInVainIsToldNothingWasWritten)
{
    EmbeddedBackend holder(databasePath());
    holder.open(params(QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26")));
    EmbeddedBackend waiter(databasePath());
    waiter.open(params(QStringLiteral("zelk_petrova"), QStringLiteral("Kaf1Pass26")));
    waiter.engine()->setLockTimeout(50);
    const int before = rowCount(QStringLiteral("SELECT * FROM ZELK WHERE n_lk = 999"));

    // A transaction holds the write lock from its first write on.
    holder.begin();
    holder.exec(QStringLiteral("UPDATE kafedra SET f1 = f1 WHERE id_kafedra = 1"), {});
    QString error;
    try {
        waiter.exec(QStringLiteral("UPDATE ZELK SET n_lk = 999"), {});
    } catch (const DbError &e) {
        error = e.message();
    }
    holder.rollback();
    EXPECT_EQ(error,
              QStringLiteral("База данных занята: другой пользователь сейчас записывает данные. "
                             "Изменения не записаны, повторите действие."));
    EXPECT_EQ(rowCount(QStringLiteral("SELECT * FROM ZELK WHERE n_lk = 999")), before);
    // Once the lock is free the same statement goes through.
    EXPECT_NO_THROW(
        waiter.exec(QStringLiteral("UPDATE ZELK SET n_lk = n_lk WHERE id_zelk = -1"), {}));
}

} // namespace
