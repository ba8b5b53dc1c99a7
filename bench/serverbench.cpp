// The stand-in server's own costs, on a university-sized database: opening an engine connection
// and signing in, a TDS login, streaming a large result over TDS beside SQLite's own loop over
// the same rows, and many writers (and a reader among them) on one file through zelk-server.
// Not a test: it measures and prints, it never judges.
//
//   bench_server [--db FILE] [--reps N] [--seconds S] [--threads 1,4,16] MODE...
//
// MODE is one of
//   engine-open     --reps (default 20) engine connections opened and signed in, as each
//                   connection of the client and each TDS login does (CPU per connection)
//   login           --reps TDS logins to zelk-server on loopback (server CPU per login: the
//                   process's CPU less the client thread's)
//   stream-floor    100,000 load records stepped by a bare sqlite3 loop: SQLite's own cost
//   stream-floor-read  the same loop reading every cell as well
//   stream          the same rows as a batch to zelk-server, read by a raw TDS client that only
//                   waits for the end of the answer (instructions per cell under callgrind)
//   writers         --threads writers for --seconds each; every writer alternates a lone
//                   UPDATE and a call of a procedure that writes; statements per second (and
//                   that to one writer's), latency percentiles
//   readers         one reader of a read-only procedure alone, then beside 4 writers; its
//                   latency percentiles
//   all             every mode above
//
// Without --db the university is generated first (seed 1, scale 1). Under callgrind the modes
// that run on this thread (engine-open, the floors) collect only their measured region, so
//   valgrind --tool=callgrind --collect-atstart=no bench_server MODE
// counts exactly their work. The server's modes (login, stream) run on the server's threads,
// which that does not reach: count them with --toggle-collect='TdsSession::login*' (one more
// login than --reps: the first warms the server up) or --toggle-collect='TdsSession::sqlBatch*'
// (see run_callgrind.sh).

#include "seededrandom.h"
#include "universitygenerator.h"

#include "base/dberror.h"
#include "engine/olmengine.h"
#include "tds/tdsbuffer.h"
#include "tds/tdsclient.h"
#include "tds/tdspacket.h"
#include "tds/tdsserverthread.h"
#include "tds/tokenstream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

#include <sys/resource.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

namespace {

const QString kLogin = QStringLiteral("zelk_admin");
const QString kPassword = QStringLiteral("AdmPass26");
constexpr int kStreamRows = 100000;
const char kStreamSql[] = "SELECT TOP (100000) * FROM ZELK ORDER BY id_zelk";
const char kStreamFloorSql[] = "SELECT * FROM ZELK ORDER BY id_zelk LIMIT 100000";

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double loadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

// A client of the server's own codec: pre-login, login, then batches whose answers it only
// waits for to end, so that what is measured is the server's work.
class RawClient
{
public:
    RawClient(quint16 port, const QString &user, const QString &password)
    {
        mSocket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!mSocket.waitForConnected(5000))
            return;
        request(TdsPacket::PreLogin, QByteArray("\xFF", 1));
        answer();
        request(TdsPacket::Login7,
                TdsClient::login7(user, password, QStringLiteral("OLM"), TdsPacket::kMaximumSize));
        const QByteArray reply = answer();
        mLoggedIn = reply.contains(char(TokenStream::LoginAck));
        if (!mLoggedIn && qEnvironmentVariableIsSet("BENCH_DEBUG"))
            std::fprintf(stderr, "%s\n", reply.toHex().constData());
    }

    bool loggedIn() const { return mLoggedIn; }

    // Sends a batch and waits for the whole answer; true unless it carries an error token.
    bool batch(const QString &sql, qint64 *bytes = nullptr)
    {
        TdsWriter body;
        body.u32(22);
        body.u32(18);
        body.u16(2);
        body.u64(0);
        body.u32(1);
        body.ucs2(sql);
        request(TdsPacket::SqlBatch, body.data());
        return skipAnswer(bytes);
    }

private:
    void request(quint8 type, const QByteArray &body)
    {
        mSocket.write(TdsPacket::frame(type, body, 4096, 0));
        mSocket.flush();
    }

    QByteArray answer()
    {
        TdsPacket::Message message;
        while (!mAssembler.take(message)) {
            if (!mSocket.waitForReadyRead(30000))
                return {};
            mAssembler.append(mSocket.readAll());
        }
        return message.data;
    }

    // Reads packets until the one that ends the message, keeping none of them; an error token
    // (0xAA) at the start of a packet's data is the only one looked for.
    bool skipAnswer(qint64 *bytes)
    {
        bool ok = true;
        qint64 total = 0;
        for (;;) {
            while (mPending.size() < TdsPacket::kHeaderSize || mPending.size() < packetLength()) {
                if (!mSocket.waitForReadyRead(60000))
                    return false;
                mPending.append(mSocket.readAll());
            }
            const int length = packetLength();
            const bool last = quint8(mPending[1]) & TdsPacket::EndOfMessage;
            if (length > TdsPacket::kHeaderSize && quint8(mPending[TdsPacket::kHeaderSize]) == 0xAA)
                ok = false;
            total += length;
            mPending.remove(0, length);
            if (last)
                break;
        }
        if (bytes)
            *bytes = total;
        return ok;
    }

    int packetLength() const { return (quint8(mPending[2]) << 8) | quint8(mPending[3]); }

    QTcpSocket mSocket;
    TdsPacket::Assembler mAssembler;
    QByteArray mPending;
    bool mLoggedIn = false;
};

struct Options
{
    QString db;
    int reps = 20;
    double seconds = 3;
    QList<int> threads{1, 4, 16};
};

std::unique_ptr<TdsServerThread> startServer(const QString &db)
{
    TdsServerOptions options;
    options.databaseFile = db;
    options.port = 0;
    return std::make_unique<TdsServerThread>(options);
}

void engineOpen(const Options &o)
{
    const double cpu0 = threadCpuMs();
    QElapsedTimer timer;
    timer.start();
    CALLGRIND_TOGGLE_COLLECT;
    for (int i = 0; i < o.reps; ++i) {
        auto engine = OlmEngine::open(o.db);
        engine->login(kLogin, kPassword);
    }
    CALLGRIND_TOGGLE_COLLECT;
    std::printf("%-14s %10.3f ms CPU per connection (%.3f ms wall), %d connections\n",
                "engine-open", (threadCpuMs() - cpu0) / o.reps,
                double(timer.nsecsElapsed()) / 1e6 / o.reps, o.reps);
}

void login(const Options &o)
{
    auto server = startServer(o.db);
    {
        RawClient warm(server->port(), kLogin, kPassword); // the server's first thread and socket
        if (!warm.loggedIn())
            throw DbError(QStringLiteral("bench_server: the login was refused"));
    }
    const double process0 = processCpuMs();
    const double client0 = threadCpuMs();
    for (int i = 0; i < o.reps; ++i) {
        RawClient client(server->port(), kLogin, kPassword);
        if (!client.loggedIn())
            throw DbError(QStringLiteral("bench_server: the login was refused"));
    }
    const double client = threadCpuMs() - client0;
    const double all = processCpuMs() - process0;
    std::printf("%-14s %10.3f ms server CPU per login (client %.3f ms), %d logins\n", "login",
                (all - client) / o.reps, client / o.reps, o.reps);
}

void streamFloor(const Options &o, bool read)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(o.db).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, kStreamFloorSql, -1, &stmt, nullptr);
    const int columns = sqlite3_column_count(stmt);
    qint64 rows = 0;
    qint64 check = 0;
    const double cpu0 = threadCpuMs();
    CALLGRIND_TOGGLE_COLLECT;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; read && c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                check += sqlite3_column_int64(stmt, c);
                break;
            case SQLITE_FLOAT:
                check += qint64(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_TEXT:
                check += sqlite3_column_bytes(stmt, c) + (sqlite3_column_text(stmt, c) ? 0 : 1);
                break;
            default:
                break;
            }
        }
        ++rows;
    }
    CALLGRIND_TOGGLE_COLLECT;
    const double cpu = threadCpuMs() - cpu0;
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    std::printf("%-14s %10.1f ms CPU, %lld rows x %d columns (check %lld)\n",
                read ? "stream-floor-read" : "stream-floor", cpu, static_cast<long long>(rows),
                columns, static_cast<long long>(check));
    std::printf("cells %lld\n", static_cast<long long>(rows * columns));
}

void stream(const Options &o)
{
    auto server = startServer(o.db);
    RawClient client(server->port(), kLogin, kPassword);
    if (!client.loggedIn())
        throw DbError(QStringLiteral("bench_server: the login was refused"));
    client.batch(QStringLiteral("SELECT TOP (1) * FROM ZELK")); // prepares the session's caches
    qint64 bytes = 0;
    const double process0 = processCpuMs();
    const double client0 = threadCpuMs();
    QElapsedTimer timer;
    timer.start();
    const bool ok = client.batch(QString::fromLatin1(kStreamSql), &bytes);
    const double wall = double(timer.nsecsElapsed()) / 1e6;
    const double clientCpu = threadCpuMs() - client0;
    const double all = processCpuMs() - process0;
    if (!ok)
        throw DbError(QStringLiteral("bench_server: the streamed batch failed"));
    std::printf("%-14s %10.1f ms server CPU (client %.1f ms, wall %.1f ms), %d rows, %lld bytes\n",
                "stream", all - clientCpu, clientCpu, wall, kStreamRows,
                static_cast<long long>(bytes));
}

// Ids of load records to write, read once from the file.
struct WriteTarget
{
    qint64 zelk;
    qint64 educSh;
    qint64 teacher;
    qint64 group;
};

std::vector<WriteTarget> writeTargets(const QString &path, int count)
{
    std::vector<WriteTarget> targets;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT id_zelk, id_educ_sh, id_teacher, id_group FROM ZELK WHERE id_zelk % "
                       "97 = 0 LIMIT ?1",
                       -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, count);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        targets.push_back({sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1),
                           sqlite3_column_int64(stmt, 2), sqlite3_column_int64(stmt, 3)});
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return targets;
}

QString writeStatement(const WriteTarget &t, int k)
{
    if (k % 2 == 0)
        return QStringLiteral("UPDATE [ZELK] SET [n_pr] = %1 WHERE [id_zelk] = %2")
            .arg(k % 50)
            .arg(t.zelk);
    return QStringLiteral(
               "EXEC [UpdateGroupsZELK_n_lk]  @id_educ_sh =%1 ,@id_teacher =%2 ,@id_group =%3 "
               ",@OLM_user='bench' ,@n_lk=%4")
        .arg(t.educSh)
        .arg(t.teacher)
        .arg(t.group)
        .arg(k % 40);
}

struct Run
{
    qint64 statements = 0;
    qint64 failures = 0;
    std::vector<double> latencies; // ms
};

// Runs `writers` writer threads, and a reader when `reader` is set, for the given time.
std::pair<Run, Run> runClients(quint16 port, const std::vector<WriteTarget> &targets, int writers,
                               bool reader, double seconds)
{
    std::vector<Run> runs(std::size_t(writers + (reader ? 1 : 0)));
    std::atomic<bool> stop{false};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < int(runs.size()); ++w) {
        threads.emplace_back([&, w] {
            // A login refused while others open the file (as older servers did) is tried again:
            // what is measured is writing, not signing in.
            std::unique_ptr<RawClient> client;
            for (int attempt = 0; attempt < 20 && !(client && client->loggedIn()); ++attempt) {
                if (attempt > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                client = std::make_unique<RawClient>(port, kLogin, kPassword);
            }
            ++ready;
            if (!client->loggedIn())
                return;
            while (ready.load() < int(runs.size()))
                std::this_thread::yield();
            Run &run = runs[std::size_t(w)];
            const bool reads = w == writers;
            for (int k = 0; !stop.load(); ++k) {
                const WriteTarget &t = targets[std::size_t(w * 7919 + k) % targets.size()];
                const QString sql = reads ? QStringLiteral("exec SP_zelk_semester  @id_a_year = "
                                                           "26, @id_w_s = 1, @id_kafedra = %1")
                                                .arg(1 + k % 150)
                                          : writeStatement(t, k);
                QElapsedTimer timer;
                timer.start();
                if (!client->batch(sql))
                    ++run.failures;
                run.latencies.push_back(double(timer.nsecsElapsed()) / 1e6);
                ++run.statements;
            }
        });
    }
    while (ready.load() < int(runs.size()))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(int(seconds * 1000)));
    stop = true;
    for (std::thread &t : threads)
        t.join();
    Run all;
    for (int w = 0; w < writers; ++w) {
        all.statements += runs[std::size_t(w)].statements;
        all.failures += runs[std::size_t(w)].failures;
        all.latencies.insert(all.latencies.end(), runs[std::size_t(w)].latencies.begin(),
                             runs[std::size_t(w)].latencies.end());
    }
    return {all, reader ? runs.back() : Run{}};
}

void writers(const Options &o)
{
    auto server = startServer(o.db);
    const std::vector<WriteTarget> targets = writeTargets(o.db, 2000);
    std::printf("%-14s %8s %12s %9s %9s %9s %9s %9s\n", "writers", "threads", "statements/s",
                "x one", "p50 ms", "p99 ms", "max ms", "failed");
    double one = 0;
    for (const int n : o.threads) {
        const Run run = runClients(server->port(), targets, n, false, o.seconds).first;
        const double rate = double(run.statements) / o.seconds;
        if (one == 0)
            one = rate;
        std::printf("%-14s %8d %12.0f %9.2f %9.2f %9.2f %9.2f %9lld\n", "writers", n, rate,
                    rate / one, percentile(run.latencies, 0.5), percentile(run.latencies, 0.99),
                    percentile(run.latencies, 1.0), static_cast<long long>(run.failures));
    }
}

void readers(const Options &o)
{
    auto server = startServer(o.db);
    const std::vector<WriteTarget> targets = writeTargets(o.db, 2000);
    std::printf("%-14s %-22s %12s %9s %9s %9s\n", "readers", "beside", "reads/s", "p50 ms",
                "p99 ms", "max ms");
    for (const int n : {0, 4}) {
        const Run run = runClients(server->port(), targets, n, true, o.seconds).second;
        std::printf("%-14s %-22s %12.0f %9.2f %9.2f %9.2f\n", "readers",
                    qPrintable(QStringLiteral("%1 writers").arg(n)),
                    double(run.statements) / o.seconds, percentile(run.latencies, 0.5),
                    percentile(run.latencies, 0.99), percentile(run.latencies, 1.0));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    QStringList modes;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const bool value = i + 1 < args.size();
        if (args[i] == QLatin1String("--db") && value)
            o.db = args[++i];
        else if (args[i] == QLatin1String("--reps") && value)
            o.reps = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--seconds") && value)
            o.seconds = std::max(0.1, args[++i].toDouble());
        else if (args[i] == QLatin1String("--threads") && value) {
            o.threads.clear();
            for (const QString &n : args[++i].split(QLatin1Char(',')))
                o.threads.append(std::max(1, n.toInt()));
        } else
            modes.append(args[i]);
    }
    if (modes.isEmpty() || modes.contains(QLatin1String("all")))
        modes = {QStringLiteral("engine-open"),  QStringLiteral("login"),
                 QStringLiteral("stream-floor"), QStringLiteral("stream-floor-read"),
                 QStringLiteral("stream"),       QStringLiteral("writers"),
                 QStringLiteral("readers")};
    QTemporaryDir scratch;
    try {
        if (o.db.isEmpty()) {
            o.db = scratch.filePath(QStringLiteral("university.db"));
            std::printf("Generating the university into %s\n", qPrintable(o.db));
            UniversityGenerator({o.db, 1, 1.0}).generate();
        } else if (!QFileInfo::exists(o.db)) {
            std::fprintf(stderr, "bench_server: no file %s\n", qPrintable(o.db));
            return 2;
        }
        std::printf("load average %.2f\n", loadAverage());
        for (const QString &mode : std::as_const(modes)) {
            if (mode == QLatin1String("engine-open"))
                engineOpen(o);
            else if (mode == QLatin1String("login"))
                login(o);
            else if (mode == QLatin1String("stream-floor"))
                streamFloor(o, false);
            else if (mode == QLatin1String("stream-floor-read"))
                streamFloor(o, true);
            else if (mode == QLatin1String("stream"))
                stream(o);
            else if (mode == QLatin1String("writers"))
                writers(o);
            else if (mode == QLatin1String("readers"))
                readers(o);
            else {
                std::fprintf(stderr, "bench_server: no mode %s\n", qPrintable(mode));
                return 2;
            }
            std::fflush(stdout);
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "bench_server: %s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_server: %s\n", e.what());
        return 1;
    }
    return 0;
}
