// zelk-server killed outright (SIGKILL) while several clients commit over TDS, again and again,
// and started again on the same file each time: every transaction a client was told had
// committed is there, whole, and the file is intact. Prints its figures.

#include "tds/tdsclient.h"
#include "tds/tokenstream.h"
#include "testbackends.h"
#include "testdb.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <random>
#include <set>
#include <thread>

namespace {

// zelk-server on the file, on a free port; the port once it listens (0 when it did not start).
quint16 startServer(QProcess &server, const QString &path)
{
    server.setProgram(QStringLiteral(ZELK_SERVER_PROGRAM));
    server.setArguments({QStringLiteral("--port"), QStringLiteral("0"), path});
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start();
    static const QRegularExpression listening(QStringLiteral("on 127\\.0\\.0\\.1,(\\d+)"));
    QByteArray said;
    while (server.waitForReadyRead(10000)) {
        said += server.readAll();
        if (const auto m = listening.match(QString::fromUtf8(said)); m.hasMatch())
            return quint16(m.captured(1).toUInt());
    }
    return 0;
}

// Whether a request's answer came whole and without an error.
bool succeeded(const QByteArray &answer)
{
    const int status = TdsClient::finalStatus(answer);
    return status >= 0 && !(status & TokenStream::DoneError);
}

struct Committed
{
    std::mutex lock;
    std::set<std::pair<int, int>> acknowledged; // (client, transaction)
};

// One client: transactions of two rows each, BEGIN, two INSERTs and COMMIT, each a batch of
// its own; a transaction is acknowledged when its COMMIT is answered without error. When the
// server goes, the client connects again as soon as it is back.
void commitUntilStopped(int client, const std::atomic<quint16> &port, const std::atomic<bool> &stop,
                        Committed &committed)
{
    int next = 0;
    while (!stop) {
        TdsClient c(port, 3000);
        if (!c.login(QStringLiteral("tester"), QStringLiteral("secret"))) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        while (!stop) {
            const int n = ++next;
            bool ok = true;
            for (const QString &sql :
                 {QStringLiteral("BEGIN TRANSACTION"),
                  QStringLiteral("INSERT INTO ack (client, n, part) VALUES (%1, %2, 1)")
                      .arg(client)
                      .arg(n),
                  QStringLiteral("INSERT INTO ack (client, n, part) VALUES (%1, %2, 2)")
                      .arg(client)
                      .arg(n),
                  QStringLiteral("COMMIT TRANSACTION")}) {
                c.batch(sql);
                if (!succeeded(c.answer())) {
                    ok = false;
                    break;
                }
            }
            if (!ok)
                break; // the server went (or refused): a new connection
            std::lock_guard guard(committed.lock);
            committed.acknowledged.insert({client, n});
        }
    }
}

TEST(TdsDurability, EveryAcknowledgedTransactionSurvivesKills)
{
    TestDir dir;
    const QString path = dir.path(QStringLiteral("kill.db"));
    createTestDatabase(
        BackendKind::Embedded, path,
        QStringLiteral(
            "CREATE TABLE ack (client int NOT NULL, n int NOT NULL, part int NOT NULL)"));

    constexpr int kClients = 4;
    constexpr int kKills = 10;
    QProcess server;
    std::atomic<quint16> port = startServer(server, path);
    ASSERT_NE(port, 0) << "zelk-server did not start";
    std::atomic<bool> stop = false;
    Committed committed;
    std::vector<std::thread> clients;
    for (int i = 1; i <= kClients; ++i)
        clients.emplace_back(commitUntilStopped, i, std::cref(port), std::cref(stop),
                             std::ref(committed));

    std::random_device device;
    const unsigned seed = device();
    std::mt19937 random(seed);
    for (int kill = 0; kill < kKills; ++kill) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250 + random() % 750));
        server.kill(); // SIGKILL: no chance to finish anything
        server.waitForFinished(5000);
        port = startServer(server, path);
        ASSERT_NE(port, 0) << "zelk-server did not start again after kill " << kill + 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
    for (std::thread &t : clients)
        t.join();
    server.kill();
    server.waitForFinished(5000);

    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    std::map<std::pair<int, int>, int> parts;
    sqlite3_stmt *rows = nullptr;
    sqlite3_prepare_v2(db, "SELECT client, n FROM ack", -1, &rows, nullptr);
    while (sqlite3_step(rows) == SQLITE_ROW)
        ++parts[{sqlite3_column_int(rows, 0), sqlite3_column_int(rows, 1)}];
    sqlite3_finalize(rows);
    QString integrity;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &rows, nullptr);
    while (sqlite3_step(rows) == SQLITE_ROW)
        integrity +=
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows, 0)));
    sqlite3_finalize(rows);
    sqlite3_close(db);

    int lost = 0;
    for (const auto &key : committed.acknowledged)
        if (parts[key] != 2)
            ++lost;
    int halves = 0;
    for (const auto &[key, count] : parts)
        if (count != 2)
            ++halves;
    std::printf("kills %d, clients %d, acknowledged transactions %zu (rows %zu), present %zu, "
                "lost %d, half-written %d, integrity %s (seed %u)\n",
                kKills, kClients, committed.acknowledged.size(), 2 * committed.acknowledged.size(),
                parts.size(), lost, halves, qPrintable(integrity), seed);
    EXPECT_GT(committed.acknowledged.size(), 0u);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(halves, 0) << "a transaction is there in part";
    EXPECT_EQ(integrity, QStringLiteral("ok"));
}

} // namespace
