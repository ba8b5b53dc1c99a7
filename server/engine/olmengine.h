#pragma once

#include "batchplanner.h"
#include "batchsink.h"
#include "objectcatalog.h"
#include "objectdefiner.h"
#include "permissions.h"
#include "plan.h"
#include "sqlfunctions.h"
#include "statementcache.h"
#include "tsqltranslator.h"

#include "base/cursor.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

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
    static std::unique_ptr<OlmEngine> open(const QString &path, const QString &database = QStringLiteral("OLM"));
    // Opens or makes a database file with the system tables, for building databases.
    static std::unique_ptr<OlmEngine> create(const QString &path);

    // Signs a server login in; fails with "Login failed for user '<login>'." From then on the
    // statements run with that login's permissions; before, with the owner's.
    void login(const QString &login, const QString &password);
    // The granted and denied permissions and the role memberships of the database.
    QList<PermissionEntry> permissions() const;

    // Runs a batch (statements separated by ';') with positional '?' parameters and returns
    // the last result that has columns, or a cursor with none carrying the rows changed.
    std::unique_ptr<Cursor> exec(const QString &sql, const QVariantList &params = {});
    // Runs a batch as exec() does, handing every result to sink as it is produced.
    void execBatch(const QString &sql, const QVariantList &params, BatchSink &sink);
    // Runs a script whose batches are separated by GO lines, discarding results.
    void runScript(const QString &script);

    void begin();
    void commit();
    void rollback();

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

    static sqlite3 *connect(const QString &path, const QString &database, bool create, bool *readOnly);
    void execSql(const char *sql);
    void loadCatalog();
    void schemaChanged();
    void syncDateColumns();

    std::shared_ptr<const Plan> planFor(const QString &sql);

    std::unique_ptr<Cursor> runQuery(const PlanStep &step, const QVariantList &params);
    std::unique_ptr<Cursor> runSteps(const Plan &plan, const QVariantList &params, BatchSink *sink = nullptr);
    std::unique_ptr<Cursor> callProcedure(const PlanStep &step, const QVariantList &params, BatchSink *sink = nullptr);
    void runDefinition(const PlanStep &step);
    void checkAccess(const PlanStep &step, const PreparedStatement &prepared) const;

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
    std::function<bool()> mInterruptCheck;
};
