#pragma once

#include "db/backend.h"

#include <QString>

#include <memory>
#include <string>

// The back ends a behaviour is checked on: the embedded stand-in always, and the ODBC back end
// through the SQLite ODBC driver where the behaviour belongs to the layer above both.
enum class BackendKind { Embedded, OdbcSqlite };

std::string backendKindName(BackendKind kind);

// A database file made for one test: created at path with the script run on it (the script in
// the embedded server's T-SQL for Embedded, in SQLite's dialect for OdbcSqlite). The login
// "tester" with password "secret" may connect to the embedded one.
struct TestDatabase
{
    BackendKind kind;
    QString path;

    ConnectParams params() const;
    std::unique_ptr<Backend> backend() const;
};

TestDatabase createTestDatabase(BackendKind kind, const QString &path, const QString &script);
