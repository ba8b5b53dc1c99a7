#pragma once

#include "base/cursor.h"
#include "base/rowstore.h"

// Rows already read into memory: the result of a procedure or batch (whose statements all
// ran before it returns), or of a command (no columns, only the count of changed rows).
class BufferedCursor : public Cursor
{
public:
    explicit BufferedCursor(qint64 rowsAffected = -1) : mAffected(rowsAffected) {}
    BufferedCursor(ColumnList columns, std::unique_ptr<RowStore> rows);

    const ColumnList &columns() const override { return mColumns; }
    bool next() override;
    void read(RowWriter &writer) override;
    qint64 rowsAffected() const override { return mAffected; }

private:
    ColumnList mColumns;
    std::unique_ptr<RowStore> mRows;
    qsizetype mRow = -1;
    qint64 mAffected = -1;
};
