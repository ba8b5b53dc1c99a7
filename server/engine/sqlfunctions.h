#pragma once

#include <QDateTime>
#include <QString>

struct sqlite3;

// The SQL functions the translated statements call (olm_convert, olm_getdate, raiserror, ...),
// registered on each connection. Date texts are read by the connection's DATEFORMAT.
// olm_storedate(value, type) is what a value becomes when assigned to a column of the T-SQL date
// type 'date' or 'datetime' (datetime2 and smalldatetime read as datetime): the stored form
// "yyyy-MM-dd HH:mm:ss.zzz", midnight for 'date'; NULL stays NULL, a text that is no date fails.
namespace SqlFunctions {

enum class DateOrder
{
    Dmy,
    Mdy,
    Ymd
};

// The session state the functions consult; owned by the engine, outliving the connection.
struct Session
{
    DateOrder dateOrder = DateOrder::Dmy;
    // What the session's SET options add up to, as @@OPTIONS reports them.
    quint32 options = 0;
    // Open transactions of the session that serves this connection (@@TRANCOUNT); the engine
    // itself knows only whether one is open.
    int tranCount = 0;
    // Who the session is, as DB_NAME(), USER_NAME(), SUSER_SNAME() and @@SPID answer; the
    // engine keeps these when it resets the session for its next user.
    QString database = QStringLiteral("OLM");
    QString login;     // empty: a local connection without sign-in, the file's owner
    bool owner = true; // a member of db_owner, whose database user is dbo
    int processId = 0;
};

// The bit a SET option that takes ON or OFF holds in @@OPTIONS; 0 for the options drivers set
// that @@OPTIONS does not report. isSessionOption: whether the option is one of either kind.
quint32 sessionOptionBit(const QString &upperName);
bool isSessionOption(const QString &upperName);

// The database's collation, registered by install() under SQL Server's name: text columns are
// declared with it, and text literals compared with anything but a column carry it.
inline constexpr char kCollation[] = "Cyrillic_General_CI_AS";

void install(sqlite3 *db, Session *session);

// Reads a date text: ISO (yyyy-mm-dd[ hh:mm[:ss[.fff]]], yyyymmdd) always, otherwise three
// numbers separated by '.', '/' or '-' in the given order, with an optional time.
QDateTime parseDate(const QString &text, DateOrder order, bool *ok);

} // namespace SqlFunctions
