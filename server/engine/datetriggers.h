#pragma once

#include <QString>

struct sqlite3;

// The TEMP triggers that turn a text assigned to a date/time column into the stored form, as
// SQL Server converts on assignment (see sync()).
namespace DateTriggers {

// Makes the connection's triggers match the declared date/time columns of its tables (none
// when enabled is false), dropping stale ones.
void sync(sqlite3 *db, bool enabled);

// Drops the triggers of one table (before one of its columns is dropped).
void dropFor(sqlite3 *db, const QString &table);

} // namespace DateTriggers
