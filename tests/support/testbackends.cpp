/*
 * Builds the databases the back-end tests run on. createTestDatabase writes the file for a
 * BackendKind, and TestDatabase turns that kind into the matching back end and its connection
 * parameters. For Tds, a server thread is kept running by the shared pointer.
 */
#include "testbackends.h"

#include "base/dberror.h"
#include "db/embeddedbackend.h"
#include "db/odbcbackend.h"
#include "engine/olmengine.h"
#include "tds/tdsserverthread.h"

#include <sqlite3.h>

std::string backendKindName(BackendKind kind)
{
    switch (kind) {
    case BackendKind::Embedded:
        return "Embedded";
    case BackendKind::OdbcSqlite:
        return "OdbcSqlite";
    case BackendKind::Tds:
        return "Tds";
    }
    // Reached only for a value outside the enumerators.
    return "Unknown";
}

std::shared_ptr<TdsServerThread> serveOverTds(const QString &path, quint16 port)
{
    TdsServerOptions options;
    options.databaseFile = path;
    options.port = port;
    return std::make_shared<TdsServerThread>(options);
}

ConnectParams TestDatabase::params() const
{
    if (kind == BackendKind::Embedded)
        return {QStringLiteral("embedded:") + path, QStringLiteral("OLM"), QStringLiteral("tester"),
                QStringLiteral("secret")};
    if (kind == BackendKind::Tds)
        return {server->serverName(), QStringLiteral("OLM"), QStringLiteral("tester"),
                QStringLiteral("secret")};
    // For OdbcSqlite the path goes in the second field, and the others stay empty.
    return {QString(), path, QString(), QString()};
}

std::unique_ptr<Backend> TestDatabase::backend() const
{
    if (kind == BackendKind::Embedded)
        return std::make_unique<EmbeddedBackend>(path);
    if (kind == BackendKind::Tds)
        return std::make_unique<OdbcBackend>(OdbcBackend::Dialect::SqlServer);
    return std::make_unique<OdbcBackend>(OdbcBackend::Dialect::Sqlite);
}

TestDatabase createTestDatabase(BackendKind kind, const QString &path, const QString &script)
{
    if (kind == BackendKind::Embedded || kind == BackendKind::Tds) {
        {
            auto engine = OlmEngine::create(path);
            // The login and its db_owner membership follow a GO, so the script's own batches run
            // first.
            engine->runScript(
                script + QStringLiteral("\nGO\nCREATE LOGIN tester WITH PASSWORD = "
                                        "'secret';\nALTER ROLE db_owner ADD MEMBER tester;\n"));
        }
        return {kind, path, kind == BackendKind::Tds ? serveOverTds(path) : nullptr};
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    char *error = nullptr;
    const int rc = sqlite3_exec(db, script.toUtf8().constData(), nullptr, nullptr, &error);
    // The error text is copied before sqlite3_free releases it, and the handle is closed before
    // any throw.
    const QString message = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw DbError(message);
    return {kind, path, nullptr};
}
