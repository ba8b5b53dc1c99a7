#pragma once

#include "base/cursor.h"

#include <QString>

// Receives every result of a batch in the order SQL Server produces them, where exec() keeps
// only the last: the rows of each statement that returns columns, the count of each statement
// that changes rows (also inside procedures, before the procedure's rows), the end of each
// procedure call, and the session options a batch sets. A served connection needs all of them.
class BatchSink
{
public:
    virtual ~BatchSink() = default;

    // A result with columns; the cursor is valid during the call only.
    virtual void rows(Cursor &cursor, bool inProcedure) = 0;
    // A statement that changed count rows.
    virtual void rowCount(qint64 count, bool inProcedure) = 0;
    // A procedure call has ended.
    virtual void procedureDone(const QString &procedure) = 0;
    // "SET <option> ON|OFF" of an option the engine itself ignores (NOCOUNT, ...).
    virtual void option(const QString &name, bool on) = 0;
};
