#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// The TEMP triggers that turn a text assigned to a date/time column into the stored form, as
// SQL Server converts on assignment (see sync()). A connection makes a table's triggers when it
// first writes the table, not when it opens: most connections write few tables, and each
// trigger costs SQLite three parses to make.
namespace DateTriggers {

// The triggers of one table: their names and the statements that make them.
struct Triggers
{
    QStringList names;
    QList<QByteArray> creates;
};
// The triggers a schema wants, by table (lower case).
using Wanted = QHash<QString, Triggers>;

// Drops the connection's triggers that no date/time column wants any more (all of them when
// enabled is false) and returns what each table wants.
std::shared_ptr<const Wanted> sync(sqlite3 *db, bool enabled);

// Makes the triggers of a table that are missing on this connection; called before a statement
// that writes the table runs. existing: a statement kept for the question, prepared on first use
// and finalized by the caller.
void ensure(sqlite3 *db, const Wanted &wanted, const QString &lowerTable, sqlite3_stmt **existing);

// Drops the triggers of one table (before one of its columns is dropped).
void dropFor(sqlite3 *db, const QString &table);

} // namespace DateTriggers
