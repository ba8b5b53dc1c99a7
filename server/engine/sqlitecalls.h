#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

// The few direct SQLite calls the engine's parts share: binding a value the way the client
// means it, and running one fixed statement of the engine's own.
namespace SqliteCalls {

// SQLite's last error of db in SQL Server's words where SQL Server has them (a lock wait that
// timed out, an unknown column or table), else SQLite's own text.
QString message(sqlite3 *db);
QString message(int code, const QString &text);

// Refuses anything but white space in [tail, end): SQLite prepares only the first statement of
// a text, and what follows must not be silently dropped (a NUL would end it early).
const char *checkedTail(const char *tail, const char *end, const QByteArray &sql);

// Fails with SQLite's last message for db.
[[noreturn]] void fail(sqlite3 *db, const QString &statement = {});

// Binds a client value: dates in the stored text form, booleans as 0/1, NULL for invalid.
void bind(sqlite3_stmt *stmt, int index, const QVariant &value);

// Runs one statement with ?1..?n bound to values; returns the rows it changed.
qint64 execBound(sqlite3 *db, const char *sql, const QVariantList &values = {});

// Runs one statement of the engine's own making (no result rows expected); text after it is
// refused.
void execText(sqlite3 *db, const QByteArray &sql);

} // namespace SqliteCalls
