#pragma once

#include "batchsink.h"
#include "objectcatalog.h"
#include "plan.h"
#include "sqlfunctions.h"
#include "statementcache.h"
#include "tsqltranslator.h"

#include "base/cursor.h"

#include <QHash>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// The embedded stand-in of the OLM SQL Server: one SQLite connection that takes the T-SQL the
// client sends. Server objects (tables, views, procedures, table-valued functions, logins)
// are created by T-SQL DDL and kept in the database file: procedures and functions in the
// table _objects(name, kind, params, body) as their T-SQL text, logins in _logins with a
// salted SHA-256 hash. One engine serves one thread.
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

    // Checks a server login; fails with "Login failed for user '<login>'."
    void login(const QString &login, const QString &password) const;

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

    const QString &path() const { return mPath; }
    sqlite3 *handle() const { return mDb; }

private:
    OlmEngine(sqlite3 *db, QString path, QString database);

    static sqlite3 *connect(const QString &path, const QString &database, bool create);
    void execSql(const char *sql);
    void loadCatalog();
    void schemaChanged();
    void syncDateColumns();
    void dropDateTriggers(const QString &table);

    std::shared_ptr<const Plan> planFor(const QString &sql);
    Plan compile(const QString &sql) const;
    PlanStep callStep(const SqlTokens &statement, int at, int *parameterCounter) const;
    Routine parseRoutine(Routine::Kind kind, const QString &name, const SqlTokens &params, const SqlTokens &body) const;

    std::unique_ptr<Cursor> runQuery(const PlanStep &step, const QVariantList &params);
    std::unique_ptr<Cursor> runSteps(const Plan &plan, const QVariantList &params, BatchSink *sink = nullptr);
    std::unique_ptr<Cursor> callProcedure(const PlanStep &step, const QVariantList &params, BatchSink *sink = nullptr);
    void runDefinition(const PlanStep &step);
    void defineRoutine(const SqlTokens &t, const QString &source, Routine::Kind kind, int keyword, bool replace);
    void defineLogin(const SqlTokens &t, bool alter);

    sqlite3 *mDb;
    QString mPath;
    QString mDatabase;
    SqlFunctions::Session mSession;
    bool mDateConversion = true;
    ObjectCatalog mCatalog;
    TsqlTranslator mTranslator{mCatalog};
    std::unique_ptr<StatementCache> mStatements;
    QHash<QString, std::shared_ptr<const Plan>> mPlans;
};
