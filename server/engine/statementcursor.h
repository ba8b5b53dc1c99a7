#pragma once

#include "base/cursor.h"

class StatementCache;
struct PreparedStatement;
struct sqlite3_stmt;

// Streams the rows of a running prepared statement straight into the caller's row writer,
// one call per cell. Returns the statement to its cache when destroyed.
class StatementCursor : public Cursor
{
public:
    StatementCursor(StatementCache &cache, PreparedStatement *statement);
    ~StatementCursor() override;

    const ColumnList &columns() const override { return mColumns; }
    bool next() override;
    void read(RowWriter &writer) override;

    sqlite3_stmt *statement() const;
    const PreparedStatement &prepared() const { return *mStatement; }

private:
    StatementCache &mCache;
    PreparedStatement *mStatement;
    const ColumnList &mColumns;
    int mCount;
};
