/*
 * Keeps a connection's prepared SQLite statements in a most-recently-used list with a hash index
 * by SQL text. The constructor installs SQLite's authorizer callback, which records the tables a
 * client statement touches and refuses the engine's own tables. The authorizer runs inside
 * sqlite3_prepare_v3 and reads flags that prepare sets beforehand; prepare clears the collecting
 * pointer again on every path. acquire hands out an idle cached entry marked busy, or a one-off
 * copy when that entry is busy; release resets it and either marks it idle or finalizes the copy.
 * columns types the result columns once per statement, sharing declared-type and NOT NULL lookups
 * across statements.
 */
#include "statementcache.h"

#include "sqlitecalls.h"
#include "tsqltranslator.h"

#include "base/dberror.h"

// The origin of a result column (its table and column) names its declared NOT NULL.
#define SQLITE_ENABLE_COLUMN_METADATA
#include <sqlite3.h>

#include <utility>

namespace {

// Prepares with SQLITE_PREPARE_PERSISTENT because the statement is kept for reuse. Each failure
// finalizes the statement before throwing.
sqlite3_stmt *prepareText(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           &tail) != SQLITE_OK) {
        const QString message = SqliteCalls::message(db);
        sqlite3_finalize(stmt);
        throw DbError(message, QString::fromUtf8(sql));
    }
    // checkedTail refuses anything but white space after the first statement, and the statement
    // already built is finalized before the exception leaves.
    try {
        SqliteCalls::checkedTail(tail, sql.constData() + sql.size(), sql);
    } catch (...) {
        sqlite3_finalize(stmt);
        throw;
    }
    // Text holding only white space or comments prepares to a null statement without an error,
    // which is turned into a failure here.
    if (!stmt)
        throw DbError(QStringLiteral("Embedded OLM server: empty statement"),
                      QString::fromUtf8(sql));
    return stmt;
}

} // namespace

StatementCache::StatementCache(sqlite3 *db, int capacity) : mDb(db), mCapacity(capacity)
{
    // The authorizer reaches the cache's flags through the this pointer passed as its context.
    sqlite3_set_authorizer(mDb, &StatementCache::authorize, this);
}

int StatementCache::authorize(void *cache, int action, const char *first, const char *second,
                              const char *database, const char *via)
{
    auto *self = static_cast<StatementCache *>(cache);
    // The engine's own tables are out of reach of every text a client sends, however it names
    // them and through whatever view: a statement that would touch one is never prepared.
    auto refuse = [self](const char *table) {
        self->mRefused = QString::fromUtf8(table);
        return SQLITE_DENY;
    };
    // With the guard on and no client statement being prepared, only definitions naming an engine
    // table are refused. SQLite passes the table or view name as first, but for indexes, triggers
    // and ALTER TABLE the table comes as second.
    if (self->mGuardingDefinitions && !self->mCollecting) {
        switch (action) {
        case SQLITE_CREATE_TABLE:
        case SQLITE_CREATE_TEMP_TABLE:
        case SQLITE_CREATE_VIEW:
        case SQLITE_CREATE_TEMP_VIEW:
        case SQLITE_DROP_TABLE:
        case SQLITE_DROP_TEMP_TABLE:
        case SQLITE_DROP_VIEW:
        case SQLITE_DROP_TEMP_VIEW:
            if (first && TsqlTranslator::isEngineTable(QString::fromUtf8(first)))
                return refuse(first);
            break;
        case SQLITE_CREATE_INDEX:
        case SQLITE_CREATE_TEMP_INDEX:
        case SQLITE_CREATE_TRIGGER:
        case SQLITE_CREATE_TEMP_TRIGGER:
        case SQLITE_DROP_INDEX:
        case SQLITE_DROP_TEMP_INDEX:
        case SQLITE_DROP_TRIGGER:
        case SQLITE_DROP_TEMP_TRIGGER:
        case SQLITE_ALTER_TABLE:
            if (second && TsqlTranslator::isEngineTable(QString::fromUtf8(second)))
                return refuse(second);
            break;
        default:
            break;
        }
        return SQLITE_OK;
    }
    // With no collection list the statement is the engine's own, so every action is allowed.
    if (!self->mCollecting)
        return SQLITE_OK; // the engine's own statements
    const char *permission = nullptr;
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_PRAGMA:
        return SQLITE_DENY;
    case SQLITE_FUNCTION:
        return second && qstricmp(second, "load_extension") == 0 ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_READ:
        permission = "SELECT";
        break;
    case SQLITE_INSERT:
        permission = "INSERT";
        break;
    case SQLITE_UPDATE:
        permission = "UPDATE";
        break;
    case SQLITE_DELETE:
        permission = "DELETE";
        break;
    default:
        return SQLITE_OK;
    }
    // A procedure's temporary table is made and dropped through sqlite_temp_master: SQLite's
    // own use of its schema, in a statement that can do nothing else.
    const bool schemaUse =
        self->mDefiningTemporary && first &&
        (qstrcmp(first, "sqlite_master") == 0 || qstrcmp(first, "sqlite_temp_master") == 0);
    // A name the translator counts as the engine's is refused, unless it is the schema use above.
    if (first && !schemaUse && TsqlTranslator::isEngineName(QString::fromUtf8(first)))
        return refuse(first);
    // Only tables of the main database are recorded, so a read of a temporary table passes without
    // an entry.
    if (!first || !database || qstrcmp(database, "main") != 0)
        return SQLITE_OK; // temporary tables belong to the connection
    // Duplicates are skipped, so a table read twice the same way appears once.
    const TableAccess access{QLatin1String(permission), QString::fromUtf8(first),
                             via ? QString::fromUtf8(via) : QString()};
    if (!self->mCollecting->contains(access))
        self->mCollecting->append(access);
    return SQLITE_OK;
}

sqlite3_stmt *StatementCache::prepare(const QByteArray &sql, QList<TableAccess> *access)
{
    // The list is cleared and the refusal reset so both describe this statement alone.
    access->clear();
    mCollecting = access;
    mRefused.clear();
    // These exact prefixes are the only spellings that get the schema exemption for a temporary
    // table.
    mDefiningTemporary =
        sql.startsWith("CREATE TEMP TABLE ") || sql.startsWith("DROP TABLE IF EXISTS temp.");
    try {
        sqlite3_stmt *stmt = prepareText(mDb, sql);
        mCollecting = nullptr;
        return stmt;
    } catch (const DbError &) {
        mCollecting = nullptr;
        throwIfRefused();
        throw;
    } catch (...) {
        mCollecting = nullptr;
        throw;
    }
}

void StatementCache::throwIfRefused()
{
    if (mRefused.isEmpty())
        return;
    // Taking the table also clears it, so one refusal is reported once.
    const QString table = std::exchange(mRefused, QString());
    throw DbError(QStringLiteral("Invalid object name '%1'.").arg(table));
}

void StatementCache::guardDefinitions(bool on)
{
    mGuardingDefinitions = on;
    mRefused.clear();
}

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
        // splice moves an idle hit to the front without invalidating the iterator held in the
        // index.
        if (!it->busy) {
            if (it != mEntries.begin())
                mEntries.splice(mEntries.begin(), mEntries, it);
            it->busy = true;
            return &*it;
        }
        // A busy hit is never shared: a fresh statement is prepared and marked uncached, so
        // release finalizes and deletes it, and the cached entry stays untouched.
        QList<TableAccess> access;
        sqlite3_stmt *stmt = prepare(sql, &access);
        auto *copy = new PreparedStatement;
        copy->sql = sql;
        copy->stmt = stmt;
        copy->access = std::move(access);
        copy->cached = false;
        copy->busy = true;
        return copy;
    }
    QList<TableAccess> access;
    // Preparing before evicting means a text that fails to prepare evicts nothing.
    sqlite3_stmt *stmt = prepare(sql, &access);
    // Evicts the least recently used idle statements beyond the capacity.
    for (auto it = mEntries.end(); int(mEntries.size()) >= mCapacity && it != mEntries.begin();) {
        // Walks from the back (least recent), skipping busy entries, until the size drops below
        // capacity. With capacity 64 and 64 entries, one idle entry goes to make room; if every
        // entry is busy, the list grows past capacity.
        --it;
        if (it->busy)
            continue;
        sqlite3_finalize(it->stmt);
        mIndex.remove(it->sql);
        it = mEntries.erase(it);
    }
    // In order: sql, stmt, access, columns, columnsKnown false, busy true, cached true. The index
    // keeps this front iterator, which list insertions and erasures elsewhere leave valid.
    mEntries.push_front(PreparedStatement{sql, stmt, std::move(access), {}, false, true, true});
    mIndex.insert(sql, mEntries.begin());
    return &mEntries.front();
}

void StatementCache::release(PreparedStatement *statement)
{
    // The reset runs on both paths, so a cached statement can step again from the start when it is
    // next acquired.
    sqlite3_reset(statement->stmt);
    if (!statement->cached) {
        sqlite3_finalize(statement->stmt);
        delete statement;
        return;
    }
    statement->busy = false;
}

namespace {

// Whether a statement reads one table without a join, so a column's NOT NULL holds in it.
bool singleTable(const QByteArray &sql)
{
    // A text check on the upper-cased SQL: exactly one " FROM ", no " JOIN " or " UNION ", and no
    // comma from FROM onward. "SELECT a, b FROM t WHERE x = 1" passes, since its comma comes
    // before FROM, while "SELECT a FROM t, u" does not.
    const QByteArray upper = sql.toUpper();
    const qsizetype from = upper.indexOf(" FROM ");
    if (from < 0 || upper.contains(" JOIN ") || upper.contains(" UNION ") ||
        upper.indexOf(" FROM ", from + 1) >= 0)
        return false;
    return !upper.mid(from).contains(',');
}

} // namespace

const ColumnList &StatementCache::columns(PreparedStatement *statement)
{
    // Computed once per statement and kept until clear() marks a busy statement for recomputation.
    if (!statement->columnsKnown) {
        const int count = sqlite3_column_count(statement->stmt);
        statement->columns.clear();
        statement->columns.reserve(count);
        for (int i = 0; i < count; ++i) {
            ColumnInfo info;
            info.name = QString::fromUtf8(sqlite3_column_name(statement->stmt, i));
            const char *declared = sqlite3_column_decltype(statement->stmt, i);
            if (declared) {
                // A handful of spellings recur in every statement over the same tables.
                auto known = mDeclared.constFind(
                    QByteArray::fromRawData(declared, qsizetype(qstrlen(declared))));
                if (known == mDeclared.constEnd()) {
                    DeclaredType type;
                    type.field = fieldTypeFromDeclared(QString::fromUtf8(declared), &type.size);
                    // The lower-cased spelling is the one reported, except that INTEGER is
                    // reported as int.
                    type.lower = qstrcmp(declared, "INTEGER") == 0
                                     ? QStringLiteral("int")
                                     : QString::fromUtf8(declared).toLower();
                    known = mDeclared.insert(QByteArray(declared), type);
                }
                // Identity columns are declared INTEGER, the spelling SQLite needs for a row key.
                if (qstrcmp(declared, "INTEGER") == 0) {
                    info.type = FieldType::AutoInc;
                } else {
                    info.type = known->field;
                    info.size = known->size;
                }
                info.declared = known->lower;
            }
            const char *table = sqlite3_column_table_name(statement->stmt, i);
            const char *origin = sqlite3_column_origin_name(statement->stmt, i);
            // Only a column taken straight from a table has a table and origin; expressions leave
            // nullable at its default.
            if (table && origin) {
                const char *database = sqlite3_column_database_name(statement->stmt, i);
                // The key names the column fully, for example main.orders.id, so the same name in
                // another table or database is looked up separately.
                const QByteArray key = QByteArray(database) + '.' + table + '.' + origin;
                auto required = mRequired.constFind(key);
                if (required == mRequired.constEnd()) {
                    int notNull = 0;
                    int primaryKey = 0;
                    // A primary-key column counts as holding no NULL, like a NOT NULL one. A
                    // failed lookup is stored as an empty optional, so it is not repeated.
                    const bool known = sqlite3_table_column_metadata(
                                           mDb, database, table, origin, nullptr, nullptr, &notNull,
                                           &primaryKey, nullptr) == SQLITE_OK;
                    required =
                        mRequired.insert(key, known ? std::optional<bool>(notNull || primaryKey)
                                                    : std::optional<bool>());
                }
                // A column reached through an outer join may be NULL all the same; SQLite does not
                // say, so only a query of one table is trusted.
                if (required->has_value())
                    info.nullable = !**required || !singleTable(statement->sql);
            }
            statement->columns.append(info);
        }
        statement->columnsKnown = true;
    }
    return statement->columns;
}

void StatementCache::clear()
{
    // mRequired is dropped because a schema change can alter NOT NULL; mDeclared stays, since it
    // depends only on the spelling.
    mRequired.clear();
    for (auto it = mEntries.begin(); it != mEntries.end();) {
        if (it->busy) {
            // Stays usable by its holder; forgotten by the index so it is not handed out again.
            it->columnsKnown = false;
            ++it;
            continue;
        }
        // Idle statements are finalized and removed from both the list and the index.
        sqlite3_finalize(it->stmt);
        mIndex.remove(it->sql);
        it = mEntries.erase(it);
    }
}
