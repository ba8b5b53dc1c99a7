#pragma once

#include "batchplanner.h"
#include "batchsink.h"
#include "datetriggers.h"
#include "objectcatalog.h"
#include "objectdefiner.h"
#include "permissions.h"
#include "plan.h"
#include "sqlfunctions.h"
#include "statementcache.h"
#include "statementshape.h"
#include "tsqltranslator.h"
#include "writequeue.h"

#include "base/cursor.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// The query plan SQLite chose for one statement: its text and the lines of EXPLAIN QUERY PLAN,
// each indented by two spaces per level.
struct StatementPlan
{
    QByteArray sql;
    QStringList steps;
};

// The embedded stand-in of the OLM SQL Server: one SQLite connection that takes the T-SQL the
// client sends. It plans a batch (BatchPlanner), runs its queries and procedure calls, and
// leaves definitions to ObjectDefiner. One engine serves one thread.
class OlmEngine
{
public:
    ~OlmEngine();
    OlmEngine(const OlmEngine &) = delete;
    OlmEngine &operator=(const OlmEngine &) = delete;

    // Opens an existing database file; database names it in messages only.
    static std::unique_ptr<OlmEngine> open(const QString &path,
                                           const QString &database = QStringLiteral("OLM"));
    // Opens or makes a database file with the system tables, for building databases.
    static std::unique_ptr<OlmEngine> create(const QString &path);

    // Signs a server login in; fails with "Login failed for user '<login>'." From then on the
    // statements run with that login's permissions; before, with the owner's.
    void login(const QString &login, const QString &password);
    // Whether the signed-in login owns the database (db_owner), as the owner's local
    // connection without sign-in does.
    bool ownsDatabase() const { return mPermissions.isOwner(); }
    // The granted and denied permissions and the role memberships of the database.
    QList<PermissionEntry> permissions() const;

    // Runs a batch (statements separated by ';') with positional '?' parameters and returns
    // the last result that has columns, or a cursor with none carrying the rows changed.
    std::unique_ptr<Cursor> exec(const QString &sql, const QVariantList &params = {});
    // Runs a batch as exec() does, handing every result to sink as it is produced.
    void execBatch(const QString &sql, const QVariantList &params, BatchSink &sink);
    // Runs a batch inside a savepoint that is then rolled back, noting the plan of every SQLite
    // statement it runs, the statements of the procedures it calls included; each is explained
    // just before it runs, so a statement over a temporary table of its procedure has one too.
    QList<StatementPlan> queryPlans(const QString &sql, const QVariantList &params = {});
    // Runs a script whose batches are separated by GO lines, discarding results.
    void runScript(const QString &script);

    // A transaction reads from a snapshot of the file and takes the write lock only when it first
    // writes, so it keeps no other connection waiting before then, and a reader never waits for a
    // writer. A transaction that has read and then wants to write while another transaction
    // holds the lock, or after another has written since it read, could only wait to fail: it
    // is rolled back at once with SQL Server's deadlock answer (error 1205).
    void begin();
    void commit();
    // Rolls back the open transaction; nothing when it has been rolled back already (a deadlock
    // victim's).
    void rollback();
    // The number SQL Server's messages give this connection ("Process ID"), unique in the process.
    int processId() const { return mProcessId; }

    // Texts assigned to date/time columns are converted to the stored form by triggers of this
    // connection. A bulk loader that writes only stored forms through handle() may turn them
    // off: they cost it a trigger call and a strftime() per row and date column.
    void setDateConversion(bool on);

    // Asked now and then while a statement runs (every few thousand of SQLite's steps); when it
    // answers true the statement stops and fails with "The statement was cancelled." A server
    // stops the statement of a client that cancelled it or has gone. An empty check removes it.
    void setInterruptCheck(std::function<bool()> check);
    // The values of this connection's session (@@OPTIONS, @@TRANCOUNT, DATEFORMAT).
    SqlFunctions::Session &session() { return mSession; }
    // Gives the connection to its next user as if new: drops the temporary tables and restores
    // the session's options; rolls back an open transaction unless told to keep it.
    void resetSession(bool keepTransaction = false);

    // How long a statement waits for another connection's write lock before it fails with
    // "Lock request time out period exceeded." (milliseconds).
    int lockTimeout() const { return mLockTimeout; }
    void setLockTimeout(int milliseconds) { mLockTimeout = milliseconds; }
    // True when the file could only be opened for reading.
    bool isReadOnly() const { return mReadOnly; }

    const QString &path() const { return mPath; }
    sqlite3 *handle() const { return mDb; }

private:
    OlmEngine(sqlite3 *db, QString path, QString database);

    static sqlite3 *connect(const QString &path, const QString &database, bool create,
                            bool *readOnly);
    void execSql(const char *sql);
    void loadCatalog();
    void schemaChanged();
    void syncDateColumns();

    // The plan of sql and, in *bound, the parameters to run it with: those given, and the values
    // of the literals the plan takes as parameters when it is shared (StatementShape).
    std::shared_ptr<const Plan> planFor(const QString &sql, const QVariantList &params,
                                        QVariantList *bound);

    std::unique_ptr<Cursor> runQuery(const PlanStep &step, const QVariantList &params);
    std::unique_ptr<Cursor> runSteps(const Plan &plan, const QVariantList &params,
                                     BatchSink *sink = nullptr);
    std::unique_ptr<Cursor> callProcedure(const PlanStep &step, const QVariantList &params,
                                          BatchSink *sink = nullptr);
    void runDefinition(const PlanStep &step);
    void checkAccess(const PlanStep &step, const PreparedStatement &prepared) const;
    void notePlan(const QByteArray &sql);
    // Takes this connection's place in the file's write queue before it writes (see begin());
    // releaseWriteLock() lets go once no transaction is open.
    void acquireWriteLock();
    // Makes the date triggers of the tables the statement writes that this connection lacks.
    void ensureDateTriggers(const PreparedStatement &prepared);
    void releaseWriteLock();
    [[noreturn]] void deadlockVictim();
    bool planWrites(const Plan &plan) const;

    sqlite3 *mDb;
    QString mPath;
    QString mDatabase;
    SqlFunctions::Session mSession;
    bool mDateConversion = true;
    bool mReadOnly = false;
    int mLockTimeout = 30000;
    ObjectCatalog mCatalog;
    Permissions mPermissions;
    QHash<QString, QString> mViews;  // by lower-case name
    QHash<QString, QString> mTables; // by lower-case name
    TsqlTranslator mTranslator{mCatalog};
    BatchPlanner mPlanner{mCatalog, mTranslator};
    ObjectDefiner mDefiner{mDb, mCatalog, mTranslator, mPlanner};
    std::unique_ptr<StatementCache> mStatements;
    QHash<QString, std::shared_ptr<const Plan>> mPlans;
    QHash<QString, StatementShape> mShapes;      // by the batch's text
    QList<StatementPlan> *mExplaining = nullptr; // set while queryPlans() runs its batch
    std::shared_ptr<const DateTriggers::Wanted> mDateTriggers;
    sqlite3_stmt *mTriggerQuery = nullptr; // which date triggers a table has
    bool mDateTriggersMade = false;        // those of every table, outside a transaction
    std::shared_ptr<WriteQueue> mWriteQueue;
    bool mWriting = false; // holds the file's write lock
    int mProcessId;
    std::function<bool()> mInterruptCheck;
};
