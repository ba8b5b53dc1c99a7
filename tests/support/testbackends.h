#pragma once

#include "db/backend.h"

#include <QString>

#include <memory>
#include <string>

class TdsServerThread;

// The back ends a behaviour is checked on: the embedded stand-in always; the ODBC back end
// through the SQLite ODBC driver where the behaviour belongs to the layer above both; and the
// production path, the ODBC back end through FreeTDS's driver to zelk-server serving an
// embedded database on a free loopback port.
enum class BackendKind
{
    Embedded,
    OdbcSqlite,
    Tds
};

std::string backendKindName(BackendKind kind);

// A database file made for one test: created at path with the script run on it (the script in
// the embedded server's T-SQL for Embedded and Tds, in SQLite's dialect for OdbcSqlite). The
// login "tester" with password "secret" may connect to the embedded one. For Tds the database
// holds the server that serves it, which stops with the last copy.
struct TestDatabase
{
    BackendKind kind;
    QString path;
    std::shared_ptr<TdsServerThread> server;

    ConnectParams params() const;
    std::unique_ptr<Backend> backend() const;
};

TestDatabase createTestDatabase(BackendKind kind, const QString &path, const QString &script);

// Serves an existing embedded database file over TDS on a loopback port (0: a free one).
std::shared_ptr<TdsServerThread> serveOverTds(const QString &path, quint16 port = 0);
