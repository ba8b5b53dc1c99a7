#include "testbackends.h"

#include "base/dberror.h"
#include "db/embeddedbackend.h"
#include "db/odbcbackend.h"
#include "engine/olmengine.h"

#include <sqlite3.h>

std::string backendKindName(BackendKind kind)
{
    return kind == BackendKind::Embedded ? "Embedded" : "OdbcSqlite";
}

ConnectParams TestDatabase::params() const
{
    if (kind == BackendKind::Embedded)
        return {QStringLiteral("embedded:") + path, QStringLiteral("OLM"), QStringLiteral("tester"),
                QStringLiteral("secret")};
    return {QString(), path, QString(), QString()};
}

std::unique_ptr<Backend> TestDatabase::backend() const
{
    if (kind == BackendKind::Embedded)
        return std::make_unique<EmbeddedBackend>(path);
    return std::make_unique<OdbcBackend>(OdbcBackend::Dialect::Sqlite);
}

TestDatabase createTestDatabase(BackendKind kind, const QString &path, const QString &script)
{
    if (kind == BackendKind::Embedded) {
        auto engine = OlmEngine::create(path);
        engine->runScript(script + QStringLiteral("\nGO\nCREATE LOGIN tester WITH PASSWORD = 'secret';\nALTER ROLE db_owner ADD MEMBER tester;\n"));
        return {kind, path};
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    char *error = nullptr;
    const int rc = sqlite3_exec(db, script.toUtf8().constData(), nullptr, nullptr, &error);
    const QString message = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw DbError(message);
    return {kind, path};
}
