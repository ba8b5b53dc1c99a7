#pragma once

#include "base/fieldtype.h"

#include <QByteArray>
#include <QHash>

#include <list>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// A table a prepared statement reads or writes, as SQLite reported it while preparing; via: the
// view or trigger through which it does so, if any.
struct TableAccess
{
    QString permission; // SELECT, INSERT, UPDATE, DELETE
    QString table;
    QString via;
    bool operator==(const TableAccess &o) const
    {
        return permission == o.permission && table == o.table && via == o.via;
    }
};

// A prepared SQLite statement and what is known about its result columns.
struct PreparedStatement
{
    QByteArray sql;
    sqlite3_stmt *stmt = nullptr;
    QList<TableAccess> access;
    ColumnList columns;
    bool columnsKnown = false;
    bool busy = false;  // handed out to a running statement
    bool cached = true; // false: a one-off, finalized on release
};

// The most recently used prepared statements of one connection, by SQLite text, so a repeated
// statement costs a reset instead of a parse. A statement is handed out to one user at a
// time; asking for one that is busy yields a private one-off copy.
class StatementCache
{
public:
    // Installs the connection's authorizer, which notes what each statement prepared here
    // touches and refuses SQLite's own commands (ATTACH, PRAGMA, load_extension) and every
    // use of the engine's own tables and SQLite's (sqlite_master ...), failing the statement
    // with "Invalid object name '<table>'.".
    explicit StatementCache(sqlite3 *db, int capacity = 64);
    ~StatementCache();
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // Prepares (or reuses) sql; fails with DbError carrying SQLite's message.
    PreparedStatement *acquire(const QByteArray &sql);
    // Resets the statement and returns it to the cache.
    void release(PreparedStatement *statement);
    // The statement's result columns, typed from their declared types.
    const ColumnList &columns(PreparedStatement *statement);
    // Forgets every idle statement (after the schema changed).
    void clear();
    // While on, the definitions SQLite is given (the engine's own statements aside) may not
    // create, alter or drop the engine's own tables, nor make an index or trigger on one; the
    // refusal is noted for throwIfRefused().
    void guardDefinitions(bool on);
    // Fails with "Invalid object name '<table>'." when the authorizer refused an engine table
    // since the last statement was prepared or the guard turned on.
    void throwIfRefused();

private:
    static int authorize(void *cache, int action, const char *first, const char *second,
                         const char *database, const char *via);
    sqlite3_stmt *prepare(const QByteArray &sql, QList<TableAccess> *access);

    sqlite3 *mDb;
    QList<TableAccess> *mCollecting = nullptr;
    bool mGuardingDefinitions = false;
    bool mDefiningTemporary = false; // preparing a procedure's CREATE or DROP of a #table
    QString mRefused;                // an engine table the authorizer refused
    int mCapacity;
    std::list<PreparedStatement> mEntries; // most recent first
    QHash<QByteArray, std::list<PreparedStatement>::iterator> mIndex;
    struct DeclaredType
    {
        FieldType field = FieldType::Unknown;
        int size = 0;
        QString lower; // the declaration in lower case ("int" for an identity's INTEGER)
    };
    // What is known of columns, read once: types by their declaration, and whether a column
    // (by "database.table.column") holds no NULL, unknown when SQLite could not say.
    QHash<QByteArray, DeclaredType> mDeclared;
    QHash<QByteArray, std::optional<bool>> mRequired;
};
