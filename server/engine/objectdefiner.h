#pragma once

#include "plan.h"
#include "routine.h"

class BatchPlanner;
class ObjectCatalog;
class TsqlTranslator;
struct sqlite3;

// Runs the definitions of a batch: CREATE/ALTER/DROP of tables, indexes, views, procedures,
// functions and logins. Procedures and functions are kept in _objects as their T-SQL text and
// in the catalog as parsed routines; logins in _logins with a salted SHA-256 hash.
class ObjectDefiner
{
public:
    ObjectDefiner(sqlite3 *db, ObjectCatalog &catalog, const TsqlTranslator &translator,
                  const BatchPlanner &planner)
        : mDb(db), mCatalog(catalog), mTranslator(translator), mPlanner(planner)
    {
    }

    // Runs one definition; true when it changed the tables (their date/time columns may differ).
    bool run(const PlanStep &step);

    // What a definition does, for messages and the owner check: "CREATE TABLE", "GRANT" ...
    static QString action(const SqlTokens &statement);

    // Checks a server login; fails with "Login failed for user '<login>'."
    static void checkLogin(sqlite3 *db, const QString &login, const QString &password);

private:
    void defineRoutine(const SqlTokens &t, const QString &source, Routine::Kind kind, int keyword,
                       bool replace);
    void defineLogin(const SqlTokens &t, bool alter);
    void defineRole(const SqlTokens &t, bool alter);
    void definePermission(const SqlTokens &t);
    bool principalExists(const QString &name) const;

    sqlite3 *mDb;
    ObjectCatalog &mCatalog;
    const TsqlTranslator &mTranslator;
    const BatchPlanner &mPlanner;
};
