#pragma once

#include <QDateTime>
#include <QString>

struct sqlite3;

// The SQL functions the translated statements call (olm_convert, olm_getdate, raiserror, ...),
// registered on each connection. Date texts are read by the connection's DATEFORMAT.
namespace SqlFunctions {

enum class DateOrder { Dmy, Mdy, Ymd };

// The session state the functions consult; owned by the engine, outliving the connection.
struct Session
{
    DateOrder dateOrder = DateOrder::Dmy;
};

void install(sqlite3 *db, Session *session);

// Reads a date text: ISO (yyyy-mm-dd[ hh:mm[:ss[.fff]]], yyyymmdd) always, otherwise three
// numbers separated by '.', '/' or '-' in the given order, with an optional time.
QDateTime parseDate(const QString &text, DateOrder order, bool *ok);

} // namespace SqlFunctions
