/*
 * Wraps a PreparedStatement from a StatementCache for one result: the constructor fetches its
 * column list once, next steps the statement, read copies the current row into a RowWriter, and
 * the destructor returns the statement to the cache through release.
 */
#include "statementcursor.h"

#include "sqlitecalls.h"
#include "statementcache.h"

#include "base/dberror.h"
#include "base/rowstore.h"

#include <sqlite3.h>

StatementCursor::StatementCursor(StatementCache &cache, PreparedStatement *statement)
    : mCache(cache), mStatement(statement), mColumns(cache.columns(statement)),
      mCount(int(mColumns.size()))
{
}

StatementCursor::~StatementCursor()
{
    mCache.release(mStatement);
}

sqlite3_stmt *StatementCursor::statement() const
{
    return mStatement->stmt;
}

bool StatementCursor::next()
{
    // Any result other than a row or done is an error. The message is read before the reset, and
    // the reset leaves the statement ready to run again.
    const int rc = sqlite3_step(mStatement->stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString message = SqliteCalls::message(sqlite3_db_handle(mStatement->stmt));
    sqlite3_reset(mStatement->stmt);
    throw DbError(message);
}

// Each cell is read through its sqlite3_value: one call into the statement per cell rather
// than two (its type, then its value), each of which takes and leaves the connection's mutex.
void StatementCursor::read(RowWriter &writer)
{
    sqlite3_stmt *stmt = mStatement->stmt;
    // mCount is the size of the column list fetched at construction; cells are written by index
    // from 0 to mCount - 1.
    for (int c = 0; c < mCount; ++c) {
        sqlite3_value *value = sqlite3_column_value(stmt, c);
        switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            writer.setInt(c, sqlite3_value_int64(value));
            break;
        case SQLITE_FLOAT:
            writer.setReal(c, sqlite3_value_double(value));
            break;
        case SQLITE_TEXT: {
            const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
            // The byte count is read after the text pointer, so it measures the same text form.
            writer.setText(c, text, std::size_t(sqlite3_value_bytes(value)));
            break;
        }
        case SQLITE_BLOB: {
            const auto *data = static_cast<const char *>(sqlite3_value_blob(value));
            writer.setBytes(c, data, std::size_t(sqlite3_value_bytes(value)));
            break;
        }
        default:
            // SQLITE_NULL, and any other type, is written as NULL.
            writer.setNull(c);
        }
    }
}
