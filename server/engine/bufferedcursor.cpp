/*
 * Serves rows already held in a RowStore: next() steps a row index and read() copies that row's
 * cells, by their tag, into a RowWriter.
 */
#include "bufferedcursor.h"

BufferedCursor::BufferedCursor(ColumnList columns, std::unique_ptr<RowStore> rows)
    : mColumns(std::move(columns)), mRows(std::move(rows))
{
}

bool BufferedCursor::next()
{
    // mRow starts at -1, so the first call lands on row 0; with no store, or on the last row, it
    // returns false and leaves mRow as it is.
    if (!mRows || mRow + 1 >= mRows->rowCount())
        return false;
    ++mRow;
    return true;
}

void BufferedCursor::read(RowWriter &writer)
{
    const Cell *row = mRows->row(mRow);
    for (int c = 0; c < mRows->columnCount(); ++c) {
        const Cell &cell = row[c];
        switch (cell.tag) {
        case Cell::Int:
            writer.setInt(c, cell.i);
            break;
        case Cell::Real:
            writer.setReal(c, cell.d);
            break;
        case Cell::Text:
            writer.setText(c, cell.p, cell.length);
            break;
        case Cell::Bytes:
            writer.setBytes(c, cell.p, cell.length);
            break;
        case Cell::Null:
            writer.setNull(c);
            break;
        }
    }
}
