// Speed and memory of our result sets against a bare SQLite loop and Qt's QSqlQueryModel, on a
// load table (ZELK) of 100,000 records. Not a test: it measures and prints, it never judges.
//
//   bench_resultset [--db FILE] [--rows N] [--runs N] [--reps N] MODE...
//
// MODE is one of
//   prepare                  build the database (once; kept between runs)
//   open-resultset           SELECT * FROM ZELK into ResultSet via Connection + EmbeddedBackend
//   open-floor               the same rows read by a bare sqlite3 loop into flat 16-byte cells
//   open-qsqlquerymodel      the same rows in a QSqlQueryModel (QSQLITE), every row fetched
//   sum-resultset            totals of the 29 hour columns through ResultSet::storedSums, as a
//   footer sum-resultset-value      ... through ResultSet::value(position, field)
//   sum-resultset-field      ... through Field::asFloat while walking first()/next()
//   sum-floor                ... over the floor's flat cells
//   sum-qsqlquerymodel       ... through QSqlQueryModel::data()
//   point-resultset-text     --reps point queries, the ids written into the text each time
//   point-resultset-same     --reps reopenings of one and the same text
//   point-resultset-params   --reps openings of one text with "?" parameters
//   point-floor              --reps executions of one prepared sqlite3 statement, re-bound
//   all                      every mode above, each in a forked child so memory starts fresh
//
// Under callgrind every mode runs once and only the measured region is collected, so
//   valgrind --tool=callgrind --collect-atstart=no bench_resultset MODE
// counts exactly the work of the mode (see run_callgrind.sh).
//
// Memory kept is what is still held once the result is open: the growth of the resident set
// (/proc/self/statm) and of the bytes the allocator hands out (mallinfo2: arena + mmapped).

#include "base/dberror.h"
#include "base/rowstore.h"
#include "db/connection.h"
#include "db/embeddedbackend.h"
#include "db/resultset.h"
#include "engine/olmengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
// Without the valgrind header the collect toggle expands to nothing and the valgrind check is
// constant zero, so run counts follow --runs and the mode's defaults.
#define RUNNING_ON_VALGRIND 0
#endif

namespace {

constexpr int kHourColumns = 29;
// The order is the column order used by ddl() and by the INSERT, so in SELECT * the hour columns
// sit at positions 4 to 32; the floor and QSqlQueryModel sums rely on that.
const char *const kHourNames[kHourColumns] = {"n_lk",
                                              "n_lb",
                                              "n_pr",
                                              "n_sem",
                                              "manual_kp",
                                              "gr_kons",
                                              "ind_zan",
                                              "ind_kons",
                                              "prov_reyt",
                                              "recenth_reyt",
                                              "recenth_kr",
                                              "rukov_uch_pr",
                                              "rukov_pr_pr",
                                              "rukov_pd_pr",
                                              "rukov_d_proj",
                                              "konsul_dl",
                                              "recenth_dp",
                                              "uchastie_v_gak",
                                              "irs",
                                              "prochie",
                                              "recenth",
                                              "rucov",
                                              "indivKonsult",
                                              "groupKonsult",
                                              "srsPriemKontrol",
                                              "interactive",
                                              "online",
                                              "offline",
                                              "rec_ruk_kontrrab"};
// Pairs (id_educ_sh, id_group): record k belongs to pair k % kPairs, so a pair has rows/kPairs
// records spread over the whole table, as load records of one plan line are.
constexpr int kGroupsPerEduc = 5;
// With the default 100,000 records each pair holds 100000 / 5000 = 20 records, and the pairs span
// 1000 id_educ_sh values by 5 id_group values.
constexpr int kPairs = 5000;

// Command-line settings, shared read-only by every measuring function after main has parsed them.
struct Options
{
    // Empty until main fills in a default path in the temp directory, named by the row count.
    QString db;
    int rows = 100000;
    // Any value of 0 or less lets runsOr pick the mode's own default.
    int runs = 0; // 0: the mode's default
    // Point queries per run; each run's time covers all of them.
    int reps = 1000;
};

// ---- measuring --------------------------------------------------------------------------

struct Memory
{
    qint64 rss = 0;  // bytes resident
    qint64 heap = 0; // bytes handed out by malloc
};

// RSS comes from the second field of /proc/self/statm, counted in pages and scaled by the page
// size: 2500 pages of 4096 bytes give 10,240,000 bytes. Heap is mallinfo2's bytes in use in the
// arena plus mmapped blocks. If statm can't be read, rss stays 0.
Memory memoryNow()
{
    Memory m;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        long size = 0;
        long resident = 0;
        if (std::fscanf(f, "%ld %ld", &size, &resident) == 2)
            m.rss = qint64(resident) * sysconf(_SC_PAGESIZE);
        std::fclose(f);
    }
    const struct mallinfo2 mi = mallinfo2();
    m.heap = qint64(mi.uordblks + mi.hblkhd);
    return m;
}

// What a child sends back to the parent of "all".
struct Result
{
    // A fixed char array keeps Result a plain struct, so the forked child can send it through the
    // pipe as raw bytes.
    char mode[32] = {};
    double medianMs = 0;
    double minMs = 0;
    int runs = 0;
    // The growth of RSS and heap across the first run's measured region; read only when memory is
    // true.
    qint64 rssKept = 0;
    qint64 heapKept = 0;
    qint64 rows = 0;
    int ops = 1;      // operations per run (point queries)
    double check = 0; // a checksum, so that the variants can be seen to agree
    // Set only by the open modes, which are the only ones whose kept memory is meaningful;
    // printResults prints "-" otherwise.
    bool memory = false;
};

// One measured region: time, and under callgrind the only part collected.
class Region
{
public:
    // Memory is sampled before collection is switched on and the timer starts, so neither the
    // /proc read nor mallinfo2 is counted in the time or by callgrind.
    void begin()
    {
        mBefore = memoryNow();
        CALLGRIND_TOGGLE_COLLECT;
        mTimer.start();
    }
    // The exact mirror of begin: the elapsed time is read first, then collection is switched off,
    // then memory is sampled. This keeps the after-sample outside both the time and the collected
    // region. The result is in milliseconds.
    double end()
    {
        const qint64 ns = mTimer.nsecsElapsed();
        CALLGRIND_TOGGLE_COLLECT;
        mAfter = memoryNow();
        return double(ns) / 1e6;
    }
    qint64 rssDelta() const { return mAfter.rss - mBefore.rss; }
    qint64 heapDelta() const { return mAfter.heap - mBefore.heap; }

private:
    QElapsedTimer mTimer;
    Memory mBefore;
    Memory mAfter;
};

// Sorts its own copy of the times. The median is the element at size/2: of 5 runs it is the third,
// of 4 runs the upper middle one. runsOr returns at least one, so the vector holds at least one
// time.
void finish(Result &r, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    r.runs = int(times.size());
    r.minMs = times.front();
    r.medianMs = times[times.size() / 2];
}

bool underValgrind()
{
    return RUNNING_ON_VALGRIND != 0;
}

// Under valgrind only one run is made, so a callgrind profile counts the work of exactly one pass.
int runsOr(const Options &o, int fallback)
{
    if (underValgrind())
        return 1;
    return o.runs > 0 ? o.runs : fallback;
}

// ---- the floor: a bare loop into flat tagged cells ---------------------------------------

// The same idea as Cell: a 16-byte tagged value; text lives in an arena.
struct FlatCell
{
    // Only the member named by tag is meaningful: i for integers, d for reals, p for text and
    // blobs.
    union {
        qint64 i;
        double d;
        const char *p;
    };
    // Byte length of the text or blob that p points to.
    std::uint32_t length;
    std::uint8_t tag; // 0 null, 1 int, 2 real, 3 text, 4 blob
};
// Eight bytes of value, four of length and one of tag, padded to 16, so a 100,000 by 42 table
// takes about 67 MB of cells.
static_assert(sizeof(FlatCell) == 16);

class FlatArena
{
public:
    // Bump allocator. When the current block can't hold size bytes, a new block of at least 64 KiB
    // is started, and the rest of the old block is left unused. A single 100 KB value gets a block
    // of exactly 100 KB. Blocks are never moved, so returned pointers stay valid until clear().
    const char *store(const char *data, std::size_t size)
    {
        // Also taken on the very first call, since mLeft starts at 0 and only a zero-length value
        // fits then.
        if (size > mLeft) {
            const std::size_t block = std::max<std::size_t>(kBlock, size);
            mBlocks.push_back(std::make_unique_for_overwrite<char[]>(block));
            mCursor = mBlocks.back().get();
            mLeft = block;
        }
        char *p = mCursor;
        std::memcpy(p, data, size);
        mCursor += size;
        mLeft -= size;
        return p;
    }
    // Frees every block, so every pointer from an earlier store dangles; readFlat calls this
    // before reusing a table.
    void clear()
    {
        mBlocks.clear();
        mCursor = nullptr;
        mLeft = 0;
    }

private:
    static constexpr std::size_t kBlock = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> mBlocks;
    char *mCursor = nullptr;
    std::size_t mLeft = 0;
};

// Cells are row-major: row p, column c is cells[p * columns + c].
struct FlatTable
{
    int columns = 0;
    qsizetype rows = 0;
    std::vector<FlatCell> cells;
    FlatArena arena;
};

// Reads every row of a stepped statement; the table is sized for expectedRows up front, so the
// floor pays no growth copies at all.
void readFlat(sqlite3_stmt *stmt, FlatTable &table, qsizetype expectedRows)
{
    // The column count is read from the prepared statement, so it is known before the first step.
    const int n = sqlite3_column_count(stmt);
    table.columns = n;
    table.rows = 0;
    table.cells.clear();
    table.arena.clear();
    // For 100,000 rows of 42 columns this reserves 4.2 million cells at once. If more rows come,
    // the vector still grows, just with copies.
    table.cells.reserve(std::size_t(expectedRows) * std::size_t(n));
    // Stops on SQLITE_DONE or on any error; an error just ends the table early without being
    // reported.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            FlatCell cell;
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                cell.i = sqlite3_column_int64(stmt, c);
                cell.tag = 1;
                break;
            case SQLITE_FLOAT:
                cell.d = sqlite3_column_double(stmt, c);
                cell.tag = 2;
                break;
            case SQLITE_TEXT: {
                // The text pointer is taken before its byte count, so the length describes the
                // buffer just returned, which SQLite keeps only until the next step; hence the
                // copy into the arena.
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                cell.length = std::uint32_t(sqlite3_column_bytes(stmt, c));
                cell.p = table.arena.store(text, cell.length);
                cell.tag = 3;
                break;
            }
            case SQLITE_BLOB: {
                const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, c));
                cell.length = std::uint32_t(sqlite3_column_bytes(stmt, c));
                cell.p = table.arena.store(data, cell.length);
                cell.tag = 4;
                break;
            }
            // SQLITE_NULL and any unknown type become a null cell with a zero value.
            default:
                cell.i = 0;
                cell.tag = 0;
            }
            table.cells.push_back(cell);
        }
        ++table.rows;
    }
}

// qFatal ends the process on failure, so callers always receive an open handle.
sqlite3 *openRaw(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(path));
    return db;
}

// Same contract: a failed prepare ends the process instead of returning null.
sqlite3_stmt *prepareRaw(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        qFatal("prepare: %s", sqlite3_errmsg(db));
    return stmt;
}

// ---- the database -----------------------------------------------------------------------

QString ddl()
{
    // One "float NULL" line per hour name, spliced into the CREATE TABLE after id_group.
    QString hours;
    for (const char *h : kHourNames)
        hours += QStringLiteral("    %1 float NULL,\n").arg(QLatin1String(h));
    // The DDL is written in T-SQL style (IDENTITY, bit, nvarchar) and handed to the engine's
    // runScript, not to sqlite3 directly.
    return QStringLiteral("CREATE TABLE ZELK (\n"
                          "    id_zelk int IDENTITY(1,1) PRIMARY KEY,\n"
                          "    id_educ_sh int NULL,\n"
                          "    id_teacher int NULL,\n"
                          "    id_group int NULL,\n"
                          "%1"
                          "    isKPV bit NULL,\n"
                          "    id_type_chasov int NULL,\n"
                          "    plan_fakt smallint NULL,\n"
                          "    id_ebe_var int NULL,\n"
                          "    beg_nedel int NULL,\n"
                          "    end_nedel int NULL,\n"
                          "    Vedomost bit NULL,\n"
                          "    OLM_user nvarchar(20) NULL,\n"
                          "    OLM_update datetime NULL\n"
                          ")\n")
        .arg(hours);
}

// Ready means the file exists, opens read-only and holds exactly rows records. A table of another
// size, a missing table or a half-built file all count as not ready, which makes prepare rebuild
// it.
bool databaseReady(const QString &path, int rows)
{
    if (!QFileInfo::exists(path))
        return false;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is closed in
        // that case as well.
        sqlite3_close(db);
        return false;
    }
    sqlite3_stmt *stmt = nullptr;
    // Short-circuiting skips step and column reads once prepare fails; sqlite3_finalize accepts
    // the null statement that is left.
    bool ok =
        sqlite3_prepare_v2(db, "SELECT count(*) FROM ZELK", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) == rows;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return ok;
}

// Builds the table under "<db>.building" and only renames it to the real path once it is complete.
// A build that dies midway therefore never leaves a file at the real path. A database that
// databaseReady accepts is left untouched.
void prepareDatabase(const Options &o)
{
    if (databaseReady(o.db, o.rows)) {
        std::printf("database %s: ready (%d records)\n", qPrintable(o.db), o.rows);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    // Leftovers of an earlier interrupted build, including its WAL and shared-memory files, are
    // removed before the engine creates the file again.
    const QString building = o.db + QStringLiteral(".building");
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(building + suffix);
    {
        // The engine lives only inside this block, so its handle is released before the files are
        // cleaned up and renamed below.
        auto engine = OlmEngine::create(building);
        engine->runScript(ddl());
        sqlite3 *db = engine->handle();
        QByteArray columns = "id_educ_sh, id_teacher, id_group";
        QByteArray marks = "?, ?, ?";
        for (const char *h : kHourNames) {
            columns += ", ";
            columns += h;
            marks += ", ?";
        }
        columns += ", isKPV, id_type_chasov, plan_fakt, id_ebe_var, beg_nedel, end_nedel, "
                   "Vedomost, OLM_user, OLM_update";
        marks += ", ?, ?, ?, ?, ?, ?, ?, ?, ?";
        // 3 leading ids, 29 hours and 9 trailing columns give 41 placeholders; id_zelk is left out
        // so that its value is assigned by the table.
        const QByteArray insert = "INSERT INTO ZELK (" + columns + ") VALUES (" + marks + ")";
        // One transaction around all inserts, so the records are committed together instead of one
        // by one.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *stmt = prepareRaw(db, insert.constData());
        // A fixed seed gives the same content on every build, so checksums from separate builds
        // can be compared.
        quint64 seed = 88172645463325252ull;
        // Xorshift step: the state is advanced by three shift-xor operations and then returned.
        const auto random = [&seed] {
            seed ^= seed << 13;
            seed ^= seed >> 7;
            seed ^= seed << 17;
            return seed;
        };
        for (int k = 0; k < o.rows; ++k) {
            // Record k goes to pair k % 5000. Record 5007, for example, is pair 7, which binds
            // id_educ_sh 7 / 5 + 1 = 2 and id_group 7 % 5 + 1 = 3.
            const int pair = k % kPairs;
            int p = 1;
            sqlite3_bind_int(stmt, p++, pair / kGroupsPerEduc + 1);
            sqlite3_bind_int(stmt, p++, int(random() % 400) + 1);
            sqlite3_bind_int(stmt, p++, pair % kGroupsPerEduc + 1);
            for (int h = 0; h < kHourColumns; ++h) {
                // About three hours in ten are NULL. The others are multiples of 0.25 from 0 to
                // 199.75. The NULL branch draws one random number and the value branch draws two.
                if (random() % 10 < 3)
                    sqlite3_bind_null(stmt, p++);
                else
                    sqlite3_bind_double(stmt, p++, double(random() % 800) / 4.0);
            }
            sqlite3_bind_int(stmt, p++, int(random() % 2));
            sqlite3_bind_int(stmt, p++, int(random() % 6) + 1);
            sqlite3_bind_int(stmt, p++, int(random() % 2));
            sqlite3_bind_int(stmt, p++, int(random() % 3) + 1);
            sqlite3_bind_int(stmt, p++, 1);
            sqlite3_bind_int(stmt, p++, 18);
            sqlite3_bind_int(stmt, p++, int(random() % 2));
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since user and stamp go out of scope
            // before the next step.
            const QByteArray user = "user" + QByteArray::number(int(random() % 50));
            sqlite3_bind_text(stmt, p++, user.constData(), int(user.size()), SQLITE_TRANSIENT);
            char stamp[32];
            // The timestamp fields are drawn in argument order from the shared generator. Each
            // value is kept in range by a modulus, for example 28 days, so every produced date is
            // valid.
            std::snprintf(stamp, sizeof stamp, "2024-%02d-%02d %02d:%02d:%02d.%03d",
                          int(random() % 12) + 1, int(random() % 28) + 1, int(random() % 24),
                          int(random() % 60), int(random() % 60), int(random() % 1000));
            sqlite3_bind_text(stmt, p++, stamp, -1, SQLITE_TRANSIENT);
            // The statement is reset after each insert so it can be stepped again with new
            // bindings.
            if (sqlite3_step(stmt) != SQLITE_DONE)
                qFatal("insert: %s", sqlite3_errmsg(db));
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // Adds the index behind the point queries, plus the bench login and its grants, which
        // OurSide then connects with; GO lines separate the batches.
        engine->runScript(
            QStringLiteral("CREATE INDEX IX_ZELK_educ_group ON ZELK (id_educ_sh, id_group)\nGO\n"
                           "CREATE LOGIN bench WITH PASSWORD = 'bench'\nGO\n"
                           "GRANT SELECT, INSERT, UPDATE, DELETE ON ZELK TO bench\n"));
        // Folds the WAL back into the main file and truncates it, so the single renamed file holds
        // every record.
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    }
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(building + suffix);
    // Any older database at the target path (of another size, or half-built) is replaced.
    QFile::remove(o.db);
    if (!QFile::rename(building, o.db))
        qFatal("cannot move the database to %s", qPrintable(o.db));
    std::printf("database %s: built with %d records in %.0f ms\n", qPrintable(o.db), o.rows,
                double(timer.elapsed()));
}

// ---- the three readers --------------------------------------------------------------------

const QString kSelectAll = QStringLiteral("SELECT * FROM ZELK");

// The program's own stack: a Connection over an EmbeddedBackend on the benchmark file, logged in
// as the bench user.
struct OurSide
{
    Connection connection;
    explicit OurSide(const QString &db)
    {
        // The connection description is "embedded:" plus the file path, followed by "OLM" and the
        // bench login and password created in prepareDatabase.
        connection.open(std::make_unique<EmbeddedBackend>(db),
                        {QStringLiteral("embedded:") + db, QStringLiteral("OLM"),
                         QStringLiteral("bench"), QStringLiteral("bench")});
    }
};

// One field index per hour column, in kHourNames order; the sum modes resolve these once before
// timing.
std::vector<int> hourFields(const ResultSet &set)
{
    std::vector<int> fields;
    for (const char *h : kHourNames)
        fields.push_back(set.fieldIndex(QLatin1String(h)));
    return fields;
}

// Opens the file through Qt's QSQLITE driver under the connection name "bench".
QSqlDatabase qtDatabase(const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    db.setDatabaseName(path);
    if (!db.open())
        qFatal("QSQLITE: %s", qPrintable(db.lastError().text()));
    return db;
}

// QSqlQueryModel fetches rows lazily in batches, so fetchMore is repeated until nothing is left;
// only then does the model hold the whole table, as the other readers do.
void fetchAll(QSqlQueryModel &model, const QSqlDatabase &db)
{
    model.setQuery(kSelectAll, db);
    while (model.canFetchMore())
        model.fetchMore();
}

// ---- open --------------------------------------------------------------------------------

void measureOpen(const QString &mode, const Options &o, Result &r)
{
    // Five runs by default. Each run builds a fresh holder outside the region, so only the reading
    // is timed.
    const int runs = runsOr(o, 5);
    std::vector<double> times;
    if (mode == QLatin1String("open-resultset")) {
        OurSide side(o.db);
        for (int i = 0; i < runs; ++i) {
            // The holder is created and given its SQL before the region starts. It is destroyed at
            // the end of each iteration, after its record count has been read.
            auto set = std::make_unique<ResultSet>(side.connection, QStringLiteral("qZelk"));
            set->setSql(kSelectAll);
            Region region;
            region.begin();
            set->open();
            times.push_back(region.end());
            // Kept memory is recorded for the first run only, the one that starts from a heap with
            // no freed memory of earlier runs to reuse.
            if (i == 0) {
                r.rssKept = region.rssDelta();
                r.heapKept = region.heapDelta();
                r.memory = true;
            }
            // Overwritten by every run; all runs read the same table, so the last value stands for
            // all.
            r.rows = set->recordCount();
        }
    } else if (mode == QLatin1String("open-floor")) {
        sqlite3 *db = openRaw(o.db);
        for (int i = 0; i < runs; ++i) {
            auto table = std::make_unique<FlatTable>();
            Region region;
            region.begin();
            // Unlike ResultSet::open, the floor's region covers its own prepare and finalize, so
            // both sides pay for parsing the statement.
            sqlite3_stmt *stmt = prepareRaw(db, "SELECT * FROM ZELK");
            // The expected row count comes from --rows, which databaseReady has confirmed matches
            // the table.
            readFlat(stmt, *table, o.rows);
            sqlite3_finalize(stmt);
            times.push_back(region.end());
            if (i == 0) {
                r.rssKept = region.rssDelta();
                r.heapKept = region.heapDelta();
                r.memory = true;
            }
            r.rows = table->rows;
        }
        sqlite3_close(db);
    } else {
        // One Qt connection is shared by all runs, while each run gets a fresh model.
        QSqlDatabase db = qtDatabase(o.db);
        for (int i = 0; i < runs; ++i) {
            auto model = std::make_unique<QSqlQueryModel>();
            Region region;
            region.begin();
            fetchAll(*model, db);
            times.push_back(region.end());
            if (i == 0) {
                r.rssKept = region.rssDelta();
                r.heapKept = region.heapDelta();
                r.memory = true;
            }
            r.rows = model->rowCount();
        }
    }
    finish(r, times);
}

// ---- footer sums --------------------------------------------------------------------------

template <typename Sum> void timeSums(const Options &o, Result &r, Sum sum)
{
    // Nine runs by default. Each run recomputes the same total, so r.check ends up as the checksum
    // that shows the variants agree.
    const int runs = runsOr(o, 9);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        Region region;
        region.begin();
        r.check = sum();
        times.push_back(region.end());
    }
    finish(r, times);
}

void measureSum(const QString &mode, const Options &o, Result &r)
{
    // The three ResultSet variants open the same set outside any region, so only the summing is
    // timed.
    if (mode.startsWith(QLatin1String("sum-resultset"))) {
        OurSide side(o.db);
        ResultSet set(side.connection, QStringLiteral("qZelk"));
        set.setSql(kSelectAll);
        set.open();
        r.rows = set.recordCount();
        const std::vector<int> fields = hourFields(set);
        if (mode == QLatin1String("sum-resultset")) {
            timeSums(o, r, [&] {
                // storedSums returns one total per requested field; they are added up here so the
                // checksum is comparable with the other modes.
                double total = 0;
                for (const double sum : set.storedSums(fields))
                    total += sum;
                return total;
            });
        } else if (mode == QLatin1String("sum-resultset-value")) {
            timeSums(o, r, [&] {
                double total = 0;
                const qsizetype n = set.recordCount();
                for (qsizetype p = 0; p < n; ++p)
                    for (const int f : fields)
                        total += set.value(p, f).toDouble();
                return total;
            });
        } else {
            // Field handles are taken once, before timing. Inside the timed loop, first/eof/next
            // walk the set while the same handles are read with asFloat for each record.
            std::vector<Field> handles;
            for (const int f : fields)
                handles.push_back(set.field(f));
            timeSums(o, r, [&] {
                double total = 0;
                for (set.first(); !set.eof(); set.next())
                    for (const Field &f : handles)
                        total += f.asFloat();
                return total;
            });
        }
    } else if (mode == QLatin1String("sum-floor")) {
        sqlite3 *db = openRaw(o.db);
        FlatTable table;
        sqlite3_stmt *stmt = prepareRaw(db, "SELECT * FROM ZELK");
        readFlat(stmt, table, o.rows);
        sqlite3_finalize(stmt);
        r.rows = table.rows;
        // the hour columns follow id_zelk, id_educ_sh, id_teacher, id_group
        // A footer needs one total per column, so the floor keeps one per column as well.
        timeSums(o, r, [&] {
            // NULL cells have tag 0 and add nothing, as in the other variants.
            std::vector<double> totals(kHourColumns, 0.0);
            // The row pointer moves one row (table.columns cells, 42 here) per record.
            const FlatCell *row = table.cells.data();
            for (qsizetype p = 0; p < table.rows; ++p, row += table.columns)
                for (int h = 0; h < kHourColumns; ++h) {
                    // The four leading columns are id_zelk, id_educ_sh, id_teacher and id_group,
                    // so hour h sits at column 4 + h.
                    const FlatCell &c = row[4 + h];
                    // Real cells are summed as doubles; integer cells are converted, in case a
                    // column holds a whole number stored as an integer.
                    if (c.tag == 2)
                        totals[std::size_t(h)] += c.d;
                    else if (c.tag == 1)
                        totals[std::size_t(h)] += double(c.i);
                }
            double total = 0;
            for (const double t : totals)
                total += t;
            return total;
        });
        sqlite3_close(db);
    } else {
        // The model is fully fetched before timing, so data() reads rows already held rather than
        // fetching more.
        QSqlDatabase db = qtDatabase(o.db);
        QSqlQueryModel model;
        fetchAll(model, db);
        r.rows = model.rowCount();
        timeSums(o, r, [&] {
            double total = 0;
            const int n = model.rowCount();
            for (int p = 0; p < n; ++p)
                for (int h = 4; h < 4 + kHourColumns; ++h)
                    total += model.data(model.index(p, h)).toDouble();
            return total;
        });
    }
}

// ---- repeated point query -----------------------------------------------------------------

// The pair asked for by repetition k of run `run`; successive runs ask for other pairs, so that
// no run finds the texts of an earlier one in a cache.
std::pair<int, int> pairFor(int run, int k)
{
    // Mixes run and repetition into a pair number from 0 to 4999. The same pair is split as
    // prepareDatabase splits it, so each query matches about 20 records. pairFor(0, 0) gives pair
    // 0, which is id_educ_sh 1 and id_group 1.
    const quint32 pair = quint32((run * 1000003 + k) * 2654435761u) % kPairs;
    return {int(pair / kGroupsPerEduc) + 1, int(pair % kGroupsPerEduc) + 1};
}

void measurePoint(const QString &mode, const Options &o, Result &r)
{
    // The default is five runs of --reps queries each. r.ops lets printResults report the time per
    // query.
    const int runs = runsOr(o, 5);
    std::vector<double> times;
    r.ops = o.reps;
    if (mode.startsWith(QLatin1String("point-resultset"))) {
        OurSide side(o.db);
        ResultSet set(side.connection, QStringLiteral("qZelkLine"));
        const QString text =
            QStringLiteral("SELECT * FROM ZELK WHERE id_educ_sh = %1 AND id_group = %2");
        // The "same" mode queries pair (1, 1) on every repetition of every run, so it measures
        // reopening one unchanged text.
        const auto [educ0, group0] = pairFor(0, 0);
        // The text and params variants set their SQL here only where it stays fixed. The text
        // variant writes a new text on each repetition inside the loop.
        if (mode == QLatin1String("point-resultset-same"))
            set.setSql(text.arg(educ0).arg(group0));
        else if (mode == QLatin1String("point-resultset-params"))
            set.setSql(QStringLiteral("SELECT * FROM ZELK WHERE id_educ_sh = ? AND id_group = ?"));
        // rows adds up the matches of all repetitions and acts as the checksum of work done; it
        // should agree between the ResultSet and floor variants.
        for (int run = 0; run < runs; ++run) {
            qint64 rows = 0;
            Region region;
            region.begin();
            for (int k = 0; k < o.reps; ++k) {
                const auto [educ, group] = pairFor(run, k);
                if (mode == QLatin1String("point-resultset-text"))
                    set.setSql(text.arg(educ).arg(group));
                else if (mode == QLatin1String("point-resultset-params"))
                    set.setParams({educ, group});
                // Closing and reopening on every repetition makes each repetition a full query,
                // whether or not the SQL changed.
                set.close();
                set.open();
                rows += set.recordCount();
            }
            times.push_back(region.end());
            r.rows = rows;
        }
    } else {
        sqlite3 *db = openRaw(o.db);
        FlatTable table;
        for (int run = 0; run < runs; ++run) {
            qint64 rows = 0;
            Region region;
            region.begin();
            // The floor prepares once per run, inside the region, and then only rebinds and resets
            // for each repetition.
            sqlite3_stmt *stmt =
                prepareRaw(db, "SELECT * FROM ZELK WHERE id_educ_sh = ?1 AND id_group = ?2");
            for (int k = 0; k < o.reps; ++k) {
                const auto [educ, group] = pairFor(run, k);
                sqlite3_bind_int64(stmt, 1, educ);
                sqlite3_bind_int64(stmt, 2, group);
                // Room for 32 rows is reserved, above the 20 that a pair holds at the default
                // size. The cells vector keeps its capacity between repetitions, while the arena
                // is freed and rebuilt each time.
                readFlat(stmt, table, 32);
                // The reset lets the statement run again; bindings stay until replaced by the next
                // repetition.
                sqlite3_reset(stmt);
                rows += table.rows;
            }
            sqlite3_finalize(stmt);
            times.push_back(region.end());
            r.rows = rows;
        }
        sqlite3_close(db);
    }
    finish(r, times);
}

// ---- driver -------------------------------------------------------------------------------

const QStringList &allModes()
{
    // Order matters: printResults starts a new table whenever the prefix before the first '-'
    // changes, so each group stays contiguous.
    static const QStringList modes = {QStringLiteral("open-resultset"),
                                      QStringLiteral("open-floor"),
                                      QStringLiteral("open-qsqlquerymodel"),
                                      QStringLiteral("sum-resultset"),
                                      QStringLiteral("sum-resultset-value"),
                                      QStringLiteral("sum-resultset-field"),
                                      QStringLiteral("sum-floor"),
                                      QStringLiteral("sum-qsqlquerymodel"),
                                      QStringLiteral("point-resultset-text"),
                                      QStringLiteral("point-resultset-same"),
                                      QStringLiteral("point-resultset-params"),
                                      QStringLiteral("point-floor")};
    return modes;
}

Result measure(const QString &mode, const Options &o)
{
    Result r;
    // Only sizeof - 1 bytes are copied into the zero-initialized array, so the mode name stays
    // NUL-terminated even when truncated.
    std::strncpy(r.mode, qPrintable(mode), sizeof r.mode - 1);
    // Dispatches on the prefix; anything that is neither "open-" nor "sum-" is taken as a point
    // mode, since main only lets listed modes through.
    if (mode.startsWith(QLatin1String("open-")))
        measureOpen(mode, o, r);
    else if (mode.startsWith(QLatin1String("sum-")))
        measureSum(mode, o, r);
    else
        measurePoint(mode, o, r);
    return r;
}

// Runs a mode in a child process, so that its memory figures start from a fresh heap.
bool measureForked(const QString &mode, const Options &o, Result *out)
{
    // A one-way pipe carries one Result from child to parent.
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    // Flushing first keeps text that is still buffered from being written twice, once by each
    // process.
    std::fflush(stdout);
    const pid_t pid = fork();
    // Child branch. It reports through the pipe and the exit status and leaves with _exit, which
    // skips the destructors and stdio flushing of the state inherited from the parent.
    if (pid == 0) {
        close(fds[0]);
        Result r;
        try {
            // Default-constructed and then overwritten, so a DbError reaches the parent only as
            // exit status 1, with the message already on stderr.
            r = measure(mode, o);
        } catch (const DbError &e) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(mode), qPrintable(e.message()));
            _exit(1);
        }
        // The raw bytes are valid on the other end because parent and child run the same binary.
        const bool sent = write(fds[1], &r, sizeof r) == ssize_t(sizeof r);
        _exit(sent ? 0 : 1);
    }
    // The parent closes its write end, so a child that dies without writing makes read return 0
    // instead of blocking.
    close(fds[1]);
    // The read happens before waitpid, so the child is never blocked writing to a pipe that nobody
    // reads.
    const bool ok = read(fds[0], out, sizeof *out) == ssize_t(sizeof *out);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Success needs both a complete Result and a normal exit with status 0.
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QString floorOf(const QString &mode)
{
    // Maps a mode to the floor of its group: "sum-resultset-value" gives "sum-floor".
    return mode.section(QLatin1Char('-'), 0, 0) + QStringLiteral("-floor");
}

void printResults(const std::vector<Result> &results)
{
    // Indexes results by mode name so each row can find its group's floor, if that floor was
    // measured.
    std::map<QString, const Result *> byMode;
    for (const Result &r : results)
        byMode[QString::fromLatin1(r.mode)] = &r;
    QString group;
    for (const Result &r : results) {
        const QString mode = QString::fromLatin1(r.mode);
        const QString g = mode.section(QLatin1Char('-'), 0, 0);
        // A header is printed whenever the group prefix changes, so "open", "sum" and "point" get
        // separate tables.
        if (g != group) {
            group = g;
            std::printf("\n%-24s %10s %10s %9s %11s %10s %8s %7s %7s %14s\n", "mode", "median ms",
                        "min ms", "per op us", "rows", "RSS kept", "heap kept", "time x", "heap x",
                        "checksum");
        }
        // The floor's own row compares against itself and shows 1.00.
        const auto floor = byMode.find(floorOf(mode));
        const Result *f = floor == byMode.end() ? nullptr : floor->second;
        char timeRatio[16] = "-";
        char heapRatio[16] = "-";
        // The time ratio is the median against the floor's median: 120 ms against 40 ms prints
        // 3.00.
        if (f && f->medianMs > 0)
            std::snprintf(timeRatio, sizeof timeRatio, "%.2f", r.medianMs / f->medianMs);
        // The heap ratio is shown only for rows that recorded memory, and only if the floor kept a
        // positive amount.
        if (f && r.memory && f->heapKept > 0)
            std::snprintf(heapRatio, sizeof heapRatio, "%.2f",
                          double(r.heapKept) / double(f->heapKept));
        char rss[24] = "-";
        char heap[24] = "-";
        if (r.memory) {
            std::snprintf(rss, sizeof rss, "%.1f MB", double(r.rssKept) / 1048576.0);
            std::snprintf(heap, sizeof heap, "%.1f MB", double(r.heapKept) / 1048576.0);
        }
        // The per-op column is the median in microseconds per operation: 250 ms over 1000
        // repetitions prints 250.0. Modes with one operation per run show their median in
        // microseconds.
        std::printf("%-24s %10.2f %10.2f %9.1f %11lld %10s %8s %7s %7s %14.2f\n", r.mode,
                    r.medianMs, r.minMs, r.medianMs * 1000.0 / r.ops,
                    static_cast<long long>(r.rows), rss, heap, timeRatio, heapRatio, r.check);
    }
    // The run count in the footer is taken from the first result only.
    std::printf("\nmedian of %s runs; time x and heap x are against the floor of the same group.\n",
                results.empty() ? "?" : std::to_string(results.front().runs).c_str());
}

int usage()
{
    std::fprintf(stderr,
                 "usage: bench_resultset [--db FILE] [--rows N] [--runs N] [--reps N] MODE...\n"
                 "modes: prepare all %s\n",
                 qPrintable(allModes().join(QLatin1Char(' '))));
    // Exit status 2 separates usage errors from failed measurements, which return 1.
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    QStringList modes;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        // An option given as the last argument has no value, so it falls through to the mode check
        // and ends in usage.
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--db") && hasValue)
            o.db = args[++i];
        else if (a == QLatin1String("--rows") && hasValue)
            o.rows = args[++i].toInt();
        else if (a == QLatin1String("--runs") && hasValue)
            o.runs = args[++i].toInt();
        else if (a == QLatin1String("--reps") && hasValue)
            o.reps = args[++i].toInt();
        else if (a == QLatin1String("all") || a == QLatin1String("prepare") ||
                 allModes().contains(a))
            modes << a;
        else
            return usage();
    }
    // --rows and --reps must be positive, while --runs of 0 or less just selects the defaults.
    if (modes.isEmpty() || o.rows <= 0 || o.reps <= 0)
        return usage();
    // Each row count gets its own default file, for example zelk-bench-100000.olm in the temp
    // directory.
    if (o.db.isEmpty())
        o.db = QDir::tempPath() + QStringLiteral("/zelk-bench-%1.olm").arg(o.rows);

    try {
        // "all" and "prepare" build the database if needed. Every other mode requires an existing
        // database with exactly --rows records.
        if (modes.contains(QLatin1String("all")) || modes.contains(QLatin1String("prepare")))
            prepareDatabase(o);
        else if (!databaseReady(o.db, o.rows)) {
            std::fprintf(stderr, "no database at %s: run 'bench_resultset prepare' first\n",
                         qPrintable(o.db));
            return 1;
        }
        std::vector<Result> results;
        // Under "all" each listed mode runs in its own child, and any other modes named on the
        // command line are ignored. The first failing child stops the whole run.
        if (modes.contains(QLatin1String("all"))) {
            for (const QString &mode : allModes()) {
                Result r;
                if (!measureForked(mode, o, &r)) {
                    std::fprintf(stderr, "%s failed\n", qPrintable(mode));
                    return 1;
                }
                results.push_back(r);
            }
        } else {
            // Without "all", modes run in this process in command-line order, so later modes
            // inherit the heap left by earlier ones.
            for (const QString &mode : std::as_const(modes))
                if (mode != QLatin1String("prepare"))
                    results.push_back(measure(mode, o));
        }
        if (!results.empty())
            printResults(results);
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
