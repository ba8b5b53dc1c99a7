#include "statementcache.h"

#include "base/dberror.h"

#include <sqlite3.h>

namespace {

sqlite3_stmt *prepare(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, &tail) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        throw DbError(message, QString::fromUtf8(sql));
    }
    if (!stmt)
        throw DbError(QStringLiteral("Embedded OLM server: empty statement"), QString::fromUtf8(sql));
    return stmt;
}

} // namespace

StatementCache::~StatementCache()
{
    for (PreparedStatement &p : mEntries)
        sqlite3_finalize(p.stmt);
}

PreparedStatement *StatementCache::acquire(const QByteArray &sql)
{
    const auto found = mIndex.constFind(sql);
    if (found != mIndex.constEnd()) {
        auto it = *found;
        if (!it->busy) {
            if (it != mEntries.begin())
                mEntries.splice(mEntries.begin(), mEntries, it);
            it->busy = true;
            return &*it;
        }
        auto *copy = new PreparedStatement;
        copy->sql = sql;
        copy->stmt = prepare(mDb, sql);
        copy->cached = false;
        copy->busy = true;
        return copy;
    }
    sqlite3_stmt *stmt = prepare(mDb, sql);
    // Evicts the least recently used idle statements beyond the capacity.
    for (auto it = mEntries.end(); int(mEntries.size()) >= mCapacity && it != mEntries.begin();) {
        --it;
        if (it->busy)
            continue;
        sqlite3_finalize(it->stmt);
        mIndex.remove(it->sql);
        it = mEntries.erase(it);
    }
    mEntries.push_front(PreparedStatement{sql, stmt, {}, false, true, true});
    mIndex.insert(sql, mEntries.begin());
    return &mEntries.front();
}

void StatementCache::release(PreparedStatement *statement)
{
    sqlite3_reset(statement->stmt);
    if (!statement->cached) {
        sqlite3_finalize(statement->stmt);
        delete statement;
        return;
    }
    statement->busy = false;
}

const ColumnList &StatementCache::columns(PreparedStatement *statement)
{
    if (!statement->columnsKnown) {
        const int count = sqlite3_column_count(statement->stmt);
        statement->columns.clear();
        statement->columns.reserve(count);
        for (int i = 0; i < count; ++i) {
            ColumnInfo info;
            info.name = QString::fromUtf8(sqlite3_column_name(statement->stmt, i));
            const char *declared = sqlite3_column_decltype(statement->stmt, i);
            // Identity columns are declared INTEGER, the spelling SQLite needs for a row key.
            if (declared && qstrcmp(declared, "INTEGER") == 0)
                info.type = FieldType::AutoInc;
            else if (declared)
                info.type = fieldTypeFromDeclared(QString::fromUtf8(declared), &info.size);
            statement->columns.append(info);
        }
        statement->columnsKnown = true;
    }
    return statement->columns;
}

void StatementCache::clear()
{
    for (auto it = mEntries.begin(); it != mEntries.end();) {
        if (it->busy) {
            // Stays usable by its holder; forgotten by the index so it is not handed out again.
            it->columnsKnown = false;
            ++it;
            continue;
        }
        sqlite3_finalize(it->stmt);
        mIndex.remove(it->sql);
        it = mEntries.erase(it);
    }
}
