#include "olmengine.h"

#include "bufferedcursor.h"
#include "catalogcache.h"
#include "datetriggers.h"
#include "sqlitecalls.h"
#include "sqltokenizer.h"
#include "statementcursor.h"
#include "statementshape.h"

#include "base/dberror.h"
#include "base/rowstore.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <array>
#include <atomic>

#include <sqlite3.h>

namespace {

constexpr int kPlanCacheSize = 256;

void configure(sqlite3 *db)
{
    sqlite3_extended_result_codes(db, 0);
    // SQL Server's reading of the text: a double-quoted name is a name, never a string; and no
    // statement may touch the file's own structure.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
}

[[noreturn]] void cannotOpen(const QString &path, const QString &database, const QString &why)
{
    throw DbError(QStringLiteral("Cannot open database file '%1' of database '%2': %3")
                      .arg(path, database, why));
}

// Waits for another connection's write lock with growing, jittered pauses, so that a steady
// writer releasing and retaking its lock cannot keep a waiting one out; gives up once the
// engine's lock timeout has passed on the clock (reported as SQL Server's lock time-out). The
// pauses are jittered between half and all of their nominal length, so adding up the nominal
// lengths gave up after about three quarters of the timeout.
int waitForLock(void *engine, int attempt)
{
    thread_local QElapsedTimer waiting; // one engine serves one thread, one wait at a time
    if (attempt == 0)
        waiting.start();
    const qint64 left = static_cast<const OlmEngine *>(engine)->lockTimeout() - waiting.elapsed();
    if (left <= 0)
        return 0;
    const int pause = qMin(1 << qMin(attempt, 6), 50);
    const int jittered = pause / 2 + int(QRandomGenerator::global()->bounded(pause / 2 + 1));
    sqlite3_sleep(int(qMin<qint64>(left, qMax(jittered, 1))));
    return 1;
}

// Whether a prepared statement writes a table of the database file (the authorizer noted it
// while preparing); temporary tables belong to the connection and need no write lock.
bool writesDatabase(const PreparedStatement &prepared)
{
    return std::any_of(prepared.access.cbegin(), prepared.access.cend(), [](const TableAccess &a) {
        return a.permission != QLatin1String("SELECT");
    });
}

// Whether a translated statement of a procedure is one whose count SQL Server reports.
bool changesRows(const QByteArray &sql)
{
    const QByteArray verb = sql.trimmed().left(6).toUpper();
    return verb == "INSERT" || verb == "UPDATE" || verb == "DELETE";
}

std::unique_ptr<Cursor> readAll(Cursor &cursor)
{
    auto rows = std::make_unique<RowStore>(int(cursor.columns().size()));
    while (cursor.next()) {
        RowWriter writer(*rows, rows->appendRow());
        cursor.read(writer);
    }
    return std::make_unique<BufferedCursor>(cursor.columns(), std::move(rows));
}

QVariant coerce(const QVariant &value, const QString &type)
{
    if (!value.isValid() || value.isNull())
        return value;
    const QString base = type.section(QLatin1Char('('), 0, 0);
    const bool integral = base == QLatin1String("int") || base == QLatin1String("bigint") ||
                          base == QLatin1String("smallint") || base == QLatin1String("tinyint") ||
                          base == QLatin1String("bit");
    const bool real = base == QLatin1String("float") || base == QLatin1String("real") ||
                      base == QLatin1String("decimal") || base == QLatin1String("numeric") ||
                      base == QLatin1String("money");
    if (value.typeId() == QMetaType::QString && (integral || real)) {
        bool ok = false;
        const QString text = value.toString().trimmed();
        if (integral) {
            const qint64 n = text.toLongLong(&ok);
            if (ok)
                return n;
        }
        const double d = text.toDouble(&ok);
        if (ok)
            return integral ? QVariant(qint64(d)) : QVariant(d);
        throw DbError(QStringLiteral("Error converting data type varchar to %1.").arg(base));
    }
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (integral && value.typeId() == QMetaType::Double)
        return qint64(value.toDouble());
    return value;
}

} // namespace

OlmEngine::OlmEngine(sqlite3 *db, QString path, QString database)
    : mDb(db), mPath(std::move(path)), mDatabase(std::move(database))
{
    static std::atomic<int> processIds{51}; // as SQL Server numbers the sessions of users
    mProcessId = processIds++;
    mSession.database = mDatabase;
    mSession.processId = mProcessId;
    mStatements = std::make_unique<StatementCache>(mDb);
    SqlFunctions::install(mDb, &mSession);
    sqlite3_busy_handler(mDb, waitForLock, this);
    mWriteQueue = WriteQueue::forFile(mPath);
}

OlmEngine::~OlmEngine()
{
    if (mWriting)
        mWriteQueue->release(this); // SQLite rolls back what is open when the connection closes
    sqlite3_finalize(mTriggerQuery);
    mPlans.clear();
    mStatements.reset();
    sqlite3_close_v2(mDb);
}

sqlite3 *OlmEngine::connect(const QString &path, const QString &database, bool create,
                            bool *readOnly)
{
    *readOnly = false;
    if (!create) {
        // Nothing is written to a file before it is known to be an OLM database: SQLite would
        // make a database of an empty file, and WAL mode would rewrite a foreign one's header.
        QFile file(path);
        if (!file.exists())
            cannotOpen(path, database, QStringLiteral("the file does not exist."));
        if (!file.open(QIODevice::ReadOnly))
            cannotOpen(path, database, file.errorString());
        if (file.read(16) != QByteArray("SQLite format 3", 16))
            cannotOpen(path, database, QStringLiteral("it is not an OLM database."));
        *readOnly = !QFileInfo(path).isWritable();
    }
    sqlite3 *db = nullptr;
    const int flags = (*readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        const QString message =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close_v2(db);
        cannotOpen(path, database, message);
    }
    configure(db);
    // Until the engine's own handler is installed: a connection opened while another one
    // recovers the write-ahead log or makes the permission tables waits for it, rather than
    // taking the busy file for one that is no OLM database.
    sqlite3_busy_timeout(db, 30000);
    try {
        if (!create) {
            sqlite3_stmt *stmt = nullptr;
            sqlite3_prepare_v2(
                db, "SELECT count(*) FROM sqlite_master WHERE name IN ('_objects', '_logins')", -1,
                &stmt, nullptr);
            const bool ours =
                stmt && sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) == 2;
            sqlite3_finalize(stmt);
            if (!ours)
                cannotOpen(path, database, QStringLiteral("it is not an OLM database."));
        }
        if (!*readOnly) {
            try {
                SqliteCalls::execText(db, "PRAGMA journal_mode=WAL");
            } catch (const DbError &) {
                // A file this process may not write (read-only media, another owner) is read as
                // it is, in its own journal mode.
                if ((sqlite3_errcode(db) & 0xff) != SQLITE_READONLY)
                    throw;
                sqlite3_close_v2(db);
                db = nullptr;
                if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                    SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                                    nullptr) != SQLITE_OK)
                    throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
                *readOnly = true;
                configure(db);
            }
        }
        SqliteCalls::execText(db, "PRAGMA foreign_keys=ON");
    } catch (const DbError &e) {
        sqlite3_close_v2(db);
        if (e.message().startsWith(QLatin1String("Cannot open")))
            throw;
        cannotOpen(path, database, e.message());
    }
    return db;
}

std::unique_ptr<OlmEngine> OlmEngine::open(const QString &path, const QString &database)
{
    bool readOnly = false;
    sqlite3 *db = connect(path, database, false, &readOnly);
    std::unique_ptr<OlmEngine> engine(new OlmEngine(db, path, database));
    engine->mReadOnly = readOnly;
    if (!readOnly)
        Permissions::createTables(db);
    engine->loadCatalog();
    return engine;
}

std::unique_ptr<OlmEngine> OlmEngine::create(const QString &path)
{
    bool readOnly = false;
    sqlite3 *db = connect(path, QStringLiteral("OLM"), true, &readOnly);
    std::unique_ptr<OlmEngine> engine(new OlmEngine(db, path, QStringLiteral("OLM")));
    engine->execSql("CREATE TABLE IF NOT EXISTS _objects (name TEXT PRIMARY KEY COLLATE NOCASE, "
                    "kind TEXT NOT NULL, "
                    "params TEXT NOT NULL DEFAULT '', body TEXT NOT NULL)");
    engine->execSql("CREATE TABLE IF NOT EXISTS _logins (name TEXT PRIMARY KEY COLLATE NOCASE, "
                    "salt BLOB NOT NULL, "
                    "hash TEXT NOT NULL)");
    Permissions::createTables(db);
    engine->loadCatalog();
    return engine;
}

void OlmEngine::execSql(const char *sql)
{
    SqliteCalls::execText(mDb, sql);
}

void OlmEngine::login(const QString &login, const QString &password)
{
    ObjectDefiner::checkLogin(mDb, login, password);
    mPermissions.load(mDb, login, mDatabase);
    mSession.login = login;
    mSession.owner = mPermissions.isOwner();
    // Plans and prepared statements carry no rights (each run checks them), but they were made
    // before the sign-in; the objects themselves have not changed.
    mPlans.clear();
    mStatements->clear();
}

void OlmEngine::loadCatalog()
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(mDb, "SELECT name, kind, params, body FROM _objects", -1, &stmt,
                           nullptr) != SQLITE_OK)
        SqliteCalls::fail(mDb);
    // The rows as they are stored, each field followed by its length: the key under which
    // another connection may have read them already.
    QByteArray rows;
    QList<std::array<std::pair<qsizetype, int>, 4>> fields; // where each field is in rows
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::array<std::pair<qsizetype, int>, 4> row;
        for (int c = 0; c < 4; ++c) {
            const int size = sqlite3_column_bytes(stmt, c);
            row[c] = {rows.size(), size};
            rows.append(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)), size);
            rows.append(reinterpret_cast<const char *>(&size), sizeof size);
        }
        fields.append(row);
    }
    sqlite3_finalize(stmt);
    mCatalog.setSource(CatalogCache::source(rows, [&rows, &fields] {
        auto text = [&rows](std::pair<qsizetype, int> at) {
            return QString::fromUtf8(rows.constData() + at.first, at.second);
        };
        QList<ObjectCatalog::Text> texts;
        for (const auto &row : fields)
            texts.append(
                {text(row[1]) == QLatin1String("FUNCTION") ? Routine::Function : Routine::Procedure,
                 text(row[0]), text(row[2]), text(row[3])});
        return std::make_shared<ObjectCatalog::Source>(
            std::move(texts), [](const ObjectCatalog::Text &t, const ObjectCatalog &catalog) {
                TsqlTranslator translator(catalog);
                BatchPlanner planner(catalog, translator);
                return planner.parseRoutine(t.kind, t.name, SqlTokenizer::tokenize(t.params),
                                            SqlTokenizer::tokenize(t.body));
            });
    }));
    syncDateColumns();
    schemaChanged();
}

void OlmEngine::syncDateColumns()
{
    mDateTriggers = DateTriggers::sync(mDb, mDateConversion);
    mDateTriggersMade = false;
}

void OlmEngine::setDateConversion(bool on)
{
    mDateConversion = on;
    syncDateColumns();
    schemaChanged();
}

void OlmEngine::schemaChanged()
{
    mPlans.clear();
    mStatements->clear();
    mPermissions.reload(mDb);
    mSession.owner = mPermissions.isOwner();
    mViews.clear();
    mTables.clear();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(mDb,
                           "SELECT name, type FROM sqlite_master WHERE type IN ('view', 'table')",
                           -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const QString name =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            (qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)), "view") == 0
                 ? mViews
                 : mTables)
                .insert(name.toLower(), name);
        }
    sqlite3_finalize(stmt);
}

// SQL Server checks the objects a statement names, not those they use in turn (all belong to
// dbo: ownership chaining). So: SELECT on each view and table-valued function named, and on
// each table the statement itself reads or writes, the permission of that use; what a view or
// function reads is not checked again. Which tables the statement reads and writes is what
// SQLite found in the text it prepared, not what the names of the text suggest: a table that
// only the body of a table-valued function it calls reads needs no right of its own, every
// other is checked (a table a foreign key's cascade writes too).
void OlmEngine::checkAccess(const PlanStep &step, const PreparedStatement &prepared) const
{
    if (mPermissions.isOwner())
        return;
    for (const QString &function : step.functions)
        mPermissions.require(QStringLiteral("SELECT"), function);
    // A write is reported before the reads it makes, as SQL Server does.
    for (const bool writes : {true, false}) {
        for (const TableAccess &access : prepared.access) {
            const bool read = access.permission == QLatin1String("SELECT");
            if (!access.via.isEmpty() || writes == read)
                continue;
            const QString name = access.table.toLower();
            if (read && !step.names.contains(name) && step.reached.contains(name))
                continue;
            mPermissions.require(access.permission, access.table);
        }
    }
    for (const QString &name : step.names) {
        const auto view = mViews.constFind(name);
        if (view != mViews.constEnd())
            mPermissions.require(QStringLiteral("SELECT"), *view);
        // A table named but never read column by column (count(*) FROM t) is still read.
        const auto table = mTables.constFind(name);
        if (table != mTables.constEnd() &&
            std::none_of(
                prepared.access.cbegin(), prepared.access.cend(),
                [&](const TableAccess &a) { return a.via.isEmpty() && a.table.toLower() == name; }))
            mPermissions.require(QStringLiteral("SELECT"), *table);
    }
}

void OlmEngine::setInterruptCheck(std::function<bool()> check)
{
    mInterruptCheck = std::move(check);
    if (!mInterruptCheck) {
        sqlite3_progress_handler(mDb, 0, nullptr, nullptr);
        return;
    }
    sqlite3_progress_handler(
        mDb, 4000,
        [](void *engine) { return static_cast<OlmEngine *>(engine)->mInterruptCheck() ? 1 : 0; },
        this);
}

void OlmEngine::resetSession(bool keepTransaction)
{
    if (!keepTransaction && !sqlite3_get_autocommit(mDb))
        sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
    QList<QByteArray> tables;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(mDb, "SELECT name FROM sqlite_temp_master WHERE type = 'table'", -1,
                           &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            tables.append(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    for (const QByteArray &table : std::as_const(tables))
        execSql(("DROP TABLE IF EXISTS temp." +
                 TsqlTranslator::quoteName(QString::fromUtf8(table)).toUtf8())
                    .constData());
    SqlFunctions::Session fresh;
    fresh.database = mSession.database;
    fresh.login = mSession.login;
    fresh.owner = mSession.owner;
    fresh.processId = mSession.processId;
    mSession = fresh;
    if (!tables.isEmpty())
        schemaChanged();
}

void OlmEngine::begin()
{
    // A transaction that makes date triggers and is rolled back takes them with it: those of
    // every table are made before the connection's first transaction, outside it, once.
    if (!mDateTriggersMade && mDateTriggers && sqlite3_get_autocommit(mDb)) {
        for (auto it = mDateTriggers->cbegin(); it != mDateTriggers->cend(); ++it)
            DateTriggers::ensure(mDb, *mDateTriggers, it.key(), &mTriggerQuery);
        mDateTriggersMade = true;
    }
    execSql("BEGIN");
}

void OlmEngine::commit()
{
    try {
        execSql("COMMIT");
    } catch (...) {
        releaseWriteLock();
        throw;
    }
    releaseWriteLock();
}

void OlmEngine::rollback()
{
    if (!sqlite3_get_autocommit(mDb))
        execSql("ROLLBACK");
    releaseWriteLock();
}

void OlmEngine::acquireWriteLock()
{
    if (mWriting || mReadOnly)
        return;
    // A transaction that has read holds a snapshot: if another connection writes before it
    // does, SQLite cannot let it write any more, so it may not wait behind one that writes.
    const bool snapshot =
        !sqlite3_get_autocommit(mDb) && sqlite3_txn_state(mDb, "main") == SQLITE_TXN_READ;
    if (snapshot ? !mWriteQueue->tryAcquire(this) : !mWriteQueue->acquire(this, mLockTimeout)) {
        if (snapshot)
            deadlockVictim();
        throw DbError(QStringLiteral("Lock request time out period exceeded."));
    }
    mWriting = true;
    // Takes SQLite's write lock now (a statement that writes nothing takes it all the same),
    // which fails at once when another connection has written since the snapshot was taken.
    if (snapshot &&
        sqlite3_exec(mDb, "DELETE FROM _logins WHERE 0", nullptr, nullptr, nullptr) != SQLITE_OK)
        deadlockVictim();
}

void OlmEngine::ensureDateTriggers(const PreparedStatement &prepared)
{
    if (!mDateTriggers || mDateTriggers->isEmpty())
        return;
    for (const TableAccess &access : prepared.access) {
        if (access.permission == QLatin1String("INSERT") ||
            access.permission == QLatin1String("UPDATE"))
            DateTriggers::ensure(mDb, *mDateTriggers, access.table.toLower(), &mTriggerQuery);
    }
}

void OlmEngine::releaseWriteLock()
{
    if (mWriting && sqlite3_get_autocommit(mDb)) {
        mWriting = false;
        mWriteQueue->release(this);
    }
}

void OlmEngine::deadlockVictim()
{
    sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
    releaseWriteLock();
    throw DbError(
        QStringLiteral(
            "Transaction (Process ID %1) was deadlocked on lock resources with another process "
            "and has been chosen as the deadlock victim. Rerun the transaction.")
            .arg(mProcessId));
}

bool OlmEngine::planWrites(const Plan &plan) const
{
    for (const PlanStep &step : plan.steps) {
        if (step.kind == PlanStep::Definition || (step.kind == PlanStep::Query && step.writes))
            return true;
        if (step.kind == PlanStep::Call) {
            const Routine *routine = mCatalog.procedure(step.routine);
            if (!routine || routine->writes)
                return true;
        }
    }
    return false;
}

void OlmEngine::runScript(const QString &script)
{
    static const QRegularExpression go(QStringLiteral("^\\s*GO\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::MultilineOption);
    for (const QString &batch : script.split(go)) {
        if (!batch.trimmed().isEmpty())
            exec(batch);
    }
}

QList<PermissionEntry> OlmEngine::permissions() const
{
    mPermissions.requireOwner(QStringLiteral("VIEW DEFINITION"));
    return Permissions::entries(mDb);
}

std::shared_ptr<const Plan> OlmEngine::planFor(const QString &sql, const QVariantList &params,
                                               QVariantList *bound)
{
    *bound = params;
    const auto found = mPlans.constFind(sql);
    if (found != mPlans.constEnd())
        return *found;
    auto keep = [this](const QString &key, const std::shared_ptr<const Plan> &plan) {
        if (mPlans.size() >= kPlanCacheSize)
            mPlans.clear();
        mPlans.insert(key, plan);
    };
    // The same batch with other values in its comparisons shares a plan (StatementShape). A
    // count of parameters that does not fit is refused by the batch's own plan, in its words.
    auto shape = mShapes.constFind(sql);
    if (shape == mShapes.constEnd()) {
        if (mShapes.size() >= kPlanCacheSize)
            mShapes.clear();
        shape = mShapes.insert(sql, StatementShape::of(sql));
    }
    if (!shape->text.isEmpty() && shape->placeholders == params.size()) {
        const auto same = mPlans.constFind(shape->text);
        if (same != mPlans.constEnd()) {
            *bound = shape->bind(params);
            return *same;
        }
        std::shared_ptr<const Plan> plan;
        try {
            plan = std::make_shared<const Plan>(mPlanner.compile(shape->text));
        } catch (const DbError &) {
            // Refused: the batch's own text is refused in its own words below.
        }
        if (plan && plan->cacheable && plan->parameters == shape->values.size()) {
            keep(shape->text, plan);
            *bound = shape->bind(params);
            return plan;
        }
    }
    auto plan = std::make_shared<const Plan>(mPlanner.compile(sql));
    if (plan->cacheable)
        keep(sql, plan);
    return plan;
}

QList<StatementPlan> OlmEngine::queryPlans(const QString &sql, const QVariantList &params)
{
    QList<StatementPlan> plans;
    execSql("SAVEPOINT olm_explain");
    mExplaining = &plans;
    auto undo = [this] {
        mExplaining = nullptr;
        sqlite3_exec(mDb, "ROLLBACK TO olm_explain", nullptr, nullptr, nullptr);
        sqlite3_exec(mDb, "RELEASE olm_explain", nullptr, nullptr, nullptr);
        releaseWriteLock();
    };
    try {
        const std::unique_ptr<Cursor> cursor = exec(sql, params);
        while (cursor->next()) {
        }
    } catch (...) {
        undo();
        throw;
    }
    undo();
    return plans;
}

void OlmEngine::notePlan(const QByteArray &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray explain = "EXPLAIN QUERY PLAN " + sql;
    if (sqlite3_prepare_v2(mDb, explain.constData(), int(explain.size()), &stmt, nullptr) !=
        SQLITE_OK)
        SqliteCalls::fail(mDb);
    StatementPlan plan{sql, {}};
    QHash<int, int> depth; // by the id of a plan line
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const int level = depth.value(sqlite3_column_int(stmt, 1), -1) + 1;
        depth.insert(sqlite3_column_int(stmt, 0), level);
        plan.steps.append(
            QString(level * 2, QLatin1Char(' ')) +
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3))));
    }
    sqlite3_finalize(stmt);
    mExplaining->append(plan);
}

// ---- execution --------------------------------------------------------------------------

std::unique_ptr<Cursor> OlmEngine::exec(const QString &sql, const QVariantList &given)
{
    QVariantList params;
    const std::shared_ptr<const Plan> plan = planFor(sql, given, &params);
    if (params.size() != plan->parameters)
        throw DbError(
            QStringLiteral("Embedded OLM server: the statement takes %1 parameters, %2 were given")
                .arg(plan->parameters)
                .arg(params.size()),
            sql);
    if (plan->steps.size() == 1 && plan->steps[0].kind == PlanStep::Query)
        return runQuery(plan->steps[0], params);
    return runSteps(*plan, params);
}

void OlmEngine::execBatch(const QString &sql, const QVariantList &given, BatchSink &sink)
{
    QVariantList params;
    const std::shared_ptr<const Plan> plan = planFor(sql, given, &params);
    if (params.size() != plan->parameters)
        throw DbError(
            QStringLiteral("Embedded OLM server: the statement takes %1 parameters, %2 were given")
                .arg(plan->parameters)
                .arg(params.size()),
            sql);
    // A lone query runs outside a batch transaction, so readers do not lock out writers.
    if (plan->steps.size() == 1 && plan->steps[0].kind == PlanStep::Query) {
        std::unique_ptr<Cursor> cursor = runQuery(plan->steps[0], params);
        if (cursor->columns().isEmpty())
            sink.rowCount(cursor->rowsAffected(), false);
        else
            sink.rows(*cursor, false);
        return;
    }
    runSteps(*plan, params, &sink);
}

std::unique_ptr<Cursor> OlmEngine::runQuery(const PlanStep &step, const QVariantList &params)
{
    auto cursor = std::make_unique<StatementCursor>(*mStatements, mStatements->acquire(step.sql));
    checkAccess(step, cursor->prepared());
    sqlite3_stmt *stmt = cursor->statement();
    const int bound = sqlite3_bind_parameter_count(stmt);
    for (int k = 1; k <= step.paramCount && k <= bound; ++k)
        SqliteCalls::bind(stmt, k, params[step.firstParam + k - 1]);
    if (mExplaining)
        notePlan(step.sql);
    const bool writes = writesDatabase(cursor->prepared());
    if (writes) {
        acquireWriteLock();
        ensureDateTriggers(cursor->prepared());
    }
    // A lone statement's write is done when this returns, and the lock goes with it.
    struct Release
    {
        OlmEngine *engine;
        bool writes;
        ~Release()
        {
            if (writes)
                engine->releaseWriteLock();
        }
    } release{this, writes};
    if (cursor->columns().isEmpty()) {
        while (cursor->next()) {
        }
        return std::make_unique<BufferedCursor>(sqlite3_changes64(mDb));
    }
    if (!sqlite3_stmt_readonly(stmt))
        return readAll(*cursor); // INSERT ... RETURNING: the change happens now, not when read
    return cursor;
}

std::unique_ptr<Cursor> OlmEngine::runSteps(const Plan &plan, const QVariantList &params,
                                            BatchSink *sink)
{
    bool effects = false;
    bool definitions = false;
    for (const PlanStep &step : plan.steps) {
        effects = effects || step.kind == PlanStep::Query || step.kind == PlanStep::Call ||
                  step.kind == PlanStep::Definition;
        definitions = definitions || step.kind == PlanStep::Definition;
    }
    // A batch is atomic: it runs in its own transaction, or a savepoint of the caller's. One
    // that may write waits for the file's write lock before it reads anything (its reads then
    // see what it writes on); one that only reads takes a snapshot and waits for no one.
    const bool own = effects && sqlite3_get_autocommit(mDb);
    const bool writes = own && planWrites(plan);
    if (writes)
        acquireWriteLock();
    if (effects) {
        try {
            execSql(own ? (writes ? "BEGIN IMMEDIATE" : "BEGIN") : "SAVEPOINT olm_batch");
        } catch (...) {
            releaseWriteLock();
            throw;
        }
    }
    std::unique_ptr<Cursor> result;
    qint64 changed = -1;
    try {
        for (const PlanStep &step : plan.steps) {
            switch (step.kind) {
            case PlanStep::Query: {
                std::unique_ptr<Cursor> cursor = runQuery(step, params);
                if (sink) {
                    if (cursor->columns().isEmpty())
                        sink->rowCount(cursor->rowsAffected(), false);
                    else
                        sink->rows(*cursor, false);
                } else if (!cursor->columns().isEmpty())
                    result = readAll(*cursor);
                else
                    changed = cursor->rowsAffected();
                break;
            }
            case PlanStep::Call:
                if (auto cursor = callProcedure(step, params, sink))
                    result = std::move(cursor);
                break;
            case PlanStep::SetDateFormat:
                mSession.dateOrder = step.dateOrder;
                break;
            case PlanStep::Definition:
                runDefinition(step);
                break;
            case PlanStep::Nothing:
                if (!step.database.isEmpty() &&
                    step.database.compare(mDatabase, Qt::CaseInsensitive) != 0)
                    throw DbError(QStringLiteral("Database '%1' does not exist. Make sure that the "
                                                 "name is entered correctly.")
                                      .arg(step.database));
                if (!step.option.isEmpty()) {
                    const quint32 bit = SqlFunctions::sessionOptionBit(step.option);
                    mSession.options =
                        step.optionOn ? mSession.options | bit : mSession.options & ~bit;
                    if (sink)
                        sink->option(step.option, step.optionOn);
                }
                break;
            }
        }
    } catch (...) {
        if (effects) {
            if (own) {
                sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
                releaseWriteLock();
            } else {
                sqlite3_exec(mDb, "ROLLBACK TO olm_batch", nullptr, nullptr, nullptr);
                sqlite3_exec(mDb, "RELEASE olm_batch", nullptr, nullptr, nullptr);
            }
            if (definitions)
                loadCatalog();
        }
        throw;
    }
    if (effects) {
        try {
            execSql(own ? "COMMIT" : "RELEASE olm_batch");
        } catch (...) {
            releaseWriteLock();
            throw;
        }
        releaseWriteLock();
    }
    if (!result)
        result = std::make_unique<BufferedCursor>(changed);
    return result;
}

std::unique_ptr<Cursor> OlmEngine::callProcedure(const PlanStep &step, const QVariantList &params,
                                                 BatchSink *sink)
{
    const Routine *routine = mCatalog.procedure(step.routine);
    if (!routine)
        throw DbError(QStringLiteral("Could not find stored procedure '%1'.").arg(step.routine));
    mPermissions.require(QStringLiteral("EXECUTE"), routine->name);
    const int count = int(routine->parameters.size());
    QVariantList values(count);
    QList<bool> given(count, false);
    int position = 0;
    for (const CallArgument &arg : step.arguments) {
        int index = -1;
        if (arg.name.isEmpty()) {
            if (position >= count)
                throw DbError(
                    QStringLiteral("Procedure or function %1 has too many arguments specified.")
                        .arg(routine->name));
            index = position++;
        } else {
            for (int p = 0; p < count && index < 0; ++p)
                if (routine->parameters[p].name == arg.name)
                    index = p;
            if (index < 0)
                throw DbError(
                    QStringLiteral(
                        "Embedded OLM server: '@%1' is not a parameter for procedure '%2'.")
                        .arg(arg.name, routine->name));
        }
        if (arg.useDefault)
            continue;
        values[index] = coerce(arg.placeholder >= 0 ? params[arg.placeholder] : arg.value,
                               routine->parameters[index].type);
        given[index] = true;
    }
    for (int p = 0; p < count; ++p) {
        if (given[p])
            continue;
        if (!routine->parameters[p].hasDefault)
            throw DbError(
                QStringLiteral(
                    "Procedure or function '%1' expects parameter '@%2', which was not supplied.")
                    .arg(routine->name, routine->parameters[p].name));
        values[p] = routine->parameters[p].defaultValue;
    }
    QList<QByteArray> names;
    for (const RoutineParameter &p : routine->parameters)
        names.append('@' + p.name.toUtf8());

    std::unique_ptr<Cursor> result;
    auto dropTemporary = [&] {
        for (const QString &table : routine->tempTables) {
            const QByteArray drop =
                "DROP TABLE IF EXISTS temp." + TsqlTranslator::quoteName(table).toUtf8();
            sqlite3_exec(mDb, drop.constData(), nullptr, nullptr, nullptr);
        }
    };
    try {
        for (const QByteArray &sql : routine->statements) {
            StatementCursor cursor(*mStatements, mStatements->acquire(sql));
            for (int p = 0; p < count; ++p) {
                const int index =
                    sqlite3_bind_parameter_index(cursor.statement(), names[p].constData());
                if (index > 0)
                    SqliteCalls::bind(cursor.statement(), index, values[p]);
            }
            if (mExplaining)
                notePlan(sql);
            if (writesDatabase(cursor.prepared())) {
                acquireWriteLock();
                ensureDateTriggers(cursor.prepared());
            }
            if (cursor.columns().isEmpty()) {
                while (cursor.next()) {
                }
                if (sink && !sqlite3_stmt_readonly(cursor.statement()) && changesRows(sql))
                    sink->rowCount(sqlite3_changes64(mDb), true);
            } else if (sink) {
                sink->rows(cursor, true);
            } else {
                result = readAll(cursor);
            }
        }
    } catch (...) {
        dropTemporary();
        throw;
    }
    dropTemporary();
    if (sink)
        sink->procedureDone(routine->name);
    return result;
}

void OlmEngine::runDefinition(const PlanStep &step)
{
    mPermissions.requireOwner(ObjectDefiner::action(step.tokens));
    if (mReadOnly)
        throw DbError(
            QStringLiteral("Failed to update database \"%1\" because the database is read-only.")
                .arg(mDatabase));
    acquireWriteLock();
    // The definer refuses the engine's own tables by name; SQLite's authorizer refuses them
    // however the definition it is given came to name them.
    struct Guard
    {
        StatementCache &statements;
        explicit Guard(StatementCache &s) : statements(s) { statements.guardDefinitions(true); }
        ~Guard() { statements.guardDefinitions(false); }
    } guard(*mStatements);
    bool tables = false;
    try {
        tables = mDefiner.run(step);
    } catch (const DbError &) {
        mStatements->throwIfRefused();
        throw;
    }
    if (tables)
        syncDateColumns();
    schemaChanged();
}
