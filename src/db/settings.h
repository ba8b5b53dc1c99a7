#pragma once

#include <QString>

// Settings of the program, read from the ini file of the user's configuration folder
// (ZELK/zelk.ini) with environment variables taking precedence. Every one has a default that
// works without a file.
namespace Settings {

// ODBC driver name as registered with unixODBC (ZELK_ODBC_DRIVER; default "FreeTDS").
QString odbcDriver();
// TDS protocol version for FreeTDS (ZELK_TDS_VERSION; default "7.4").
QString tdsVersion();
// Seconds to wait for a server to accept a login (ZELK_LOGIN_TIMEOUT; default 5).
int loginTimeout();
// Trace file; empty when tracing is off (ZELK_SQL_TRACE; setting Trace/File).
QString traceFile();
// The embedded database file used for the server value "embedded" (ZELK_EMBEDDED_DB;
// default Data/OLM.db beside the program).
QString embeddedDatabase();

QString value(const char *env, const QString &key, const QString &fallback);

} // namespace Settings
