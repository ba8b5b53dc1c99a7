#pragma once

#include "fieldtype.h"

#include <QtGlobal>

class RowWriter;

// The rows of one statement, read forward once. A cursor lives only inside the call that
// produced it (see Connection::run), so no statement outlives its connection.
class Cursor
{
public:
    virtual ~Cursor() = default;

    // Columns of the result; empty for a statement that returned no rows.
    virtual const ColumnList &columns() const = 0;
    // Steps to the next row; false past the last.
    virtual bool next() = 0;
    // Writes every cell of the current row.
    virtual void read(RowWriter &writer) = 0;
    // Rows changed by a command (-1 when unknown).
    virtual qint64 rowsAffected() const { return -1; }
};
