#pragma once

#include "base/fieldtype.h"

#include <QByteArray>
#include <QHash>

#include <list>

struct sqlite3;
struct sqlite3_stmt;

// A prepared SQLite statement and what is known about its result columns.
struct PreparedStatement
{
    QByteArray sql;
    sqlite3_stmt *stmt = nullptr;
    ColumnList columns;
    bool columnsKnown = false;
    bool busy = false;   // handed out to a running statement
    bool cached = true;  // false: a one-off, finalized on release
};

// The most recently used prepared statements of one connection, by SQLite text, so a repeated
// statement costs a reset instead of a parse. A statement is handed out to one user at a
// time; asking for one that is busy yields a private one-off copy.
class StatementCache
{
public:
    explicit StatementCache(sqlite3 *db, int capacity = 64) : mDb(db), mCapacity(capacity) {}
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

private:
    sqlite3 *mDb;
    int mCapacity;
    std::list<PreparedStatement> mEntries; // most recent first
    QHash<QByteArray, std::list<PreparedStatement>::iterator> mIndex;
};
