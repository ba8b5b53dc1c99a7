/*
 * Keeps a database's permission model in three SQLite tables (grants, roles, role members) and
 * answers access questions for one login. load() reads the login's own grants, those of 'public'
 * and those of its roles into mStates, keyed by lower-case object and then permission, and notes
 * whether the login is in db_owner. allows(), require() and requireOwner() consult only that
 * loaded state, so their answers reflect the tables as of the last load(). entries() lists every
 * grant and membership straight from the file.
 */
#include "permissions.h"

#include "sqlitecalls.h"

#include "base/dberror.h"

#include <sqlite3.h>

void Permissions::createTables(sqlite3 *db)
{
    SqliteCalls::execText(
        db, "CREATE TABLE IF NOT EXISTS _grants (principal TEXT NOT NULL COLLATE NOCASE, "
            "permission TEXT NOT NULL, object TEXT NOT NULL COLLATE NOCASE, state TEXT NOT NULL, "
            "PRIMARY KEY (principal, permission, object))");
    SqliteCalls::execText(
        db, "CREATE TABLE IF NOT EXISTS _roles (name TEXT PRIMARY KEY COLLATE NOCASE)");
    SqliteCalls::execText(db,
                          "CREATE TABLE IF NOT EXISTS _members (role TEXT NOT NULL COLLATE NOCASE, "
                          "member TEXT NOT NULL COLLATE NOCASE, PRIMARY KEY (role, member))");
}

void Permissions::load(sqlite3 *db, const QString &login, const QString &database)
{
    mLogin = login;
    mDatabase = database;
    mStates.clear();
    // An empty login stands for the owner's local connection, which owns the database without
    // reading any table.
    mOwner = login.isEmpty();
    if (mOwner)
        return;
    const QByteArray name = login.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    // Files made before the model have no tables: nobody but the owner has any right there.
    if (sqlite3_prepare_v2(
            db,
            "SELECT g.object, g.permission, g.state, "
            "EXISTS (SELECT 1 FROM _members WHERE role = 'db_owner' AND member = ?1) "
            "FROM _grants AS g WHERE g.principal = ?1 OR g.principal = 'public' "
            "OR g.principal IN (SELECT role FROM _members WHERE member = ?1) "
            "UNION ALL SELECT NULL, NULL, NULL, EXISTS (SELECT 1 FROM _members WHERE role = "
            "'db_owner' AND member = ?1)",
            -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    auto text = [&stmt](int c) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)));
    };
    // The extra UNION ALL row has a NULL object and carries only the db_owner test, so a login
    // with no grants still learns that it is an owner; that row adds nothing to mStates.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        mOwner = mOwner || sqlite3_column_int(stmt, 3) != 0;
        if (sqlite3_column_type(stmt, 0) == SQLITE_NULL)
            continue;
        // A DENY from any source wins: once the flag is true it stays true. For example, a GRANT
        // of SELECT to public and a DENY of SELECT to one of the login's roles leave true.
        bool &denied = mStates[text(0).toLower()][text(1)];
        denied = denied || text(2) == QLatin1String("DENY");
    }
    sqlite3_finalize(stmt);
}

bool Permissions::allows(const QString &permission, const QString &object) const
{
    if (mOwner)
        return true;
    const auto onObject = mStates.constFind(object.toLower());
    // The '*' entry stands for the whole schema and is checked after the object's own entry.
    const auto onSchema = mStates.constFind(QStringLiteral("*"));
    bool granted = false;
    for (const auto &states : {onObject, onSchema}) {
        if (states == mStates.constEnd())
            continue;
        const auto state = states->constFind(permission);
        if (state == states->constEnd())
            continue;
        // A denial on either the object or the schema refuses at once. A grant on either suffices
        // otherwise: GRANT SELECT on '*' with DENY SELECT on 'orders' gives false for orders and
        // true for other objects.
        if (*state)
            return false;
        granted = true;
    }
    return granted;
}

void Permissions::require(const QString &permission, const QString &object) const
{
    if (!allows(permission, object))
        throw DbError(
            QStringLiteral(
                "The %1 permission was denied on the object '%2', database '%3', schema 'dbo'.")
                .arg(permission, object, mDatabase));
}

void Permissions::requireOwner(const QString &action) const
{
    if (mOwner)
        return;
    // CREATE actions other than logins and roles get the database-scoped message, so "CREATE
    // TABLE" gives "CREATE TABLE permission denied in database 'OLM'."; every other action gets
    // the generic one.
    if (action.startsWith(QLatin1String("CREATE ")) && !action.endsWith(QLatin1String(" LOGIN")) &&
        !action.endsWith(QLatin1String(" ROLE")))
        throw DbError(
            QStringLiteral("%1 permission denied in database '%2'.").arg(action, mDatabase));
    throw DbError(QStringLiteral("User does not have permission to perform this action."));
}

QList<PermissionEntry> Permissions::entries(sqlite3 *db)
{
    QList<PermissionEntry> list;
    sqlite3_stmt *stmt = nullptr;
    // Memberships come back as rows whose permission is 'MEMBER' and whose state is 'ROLE', sorted
    // by principal, then object, then permission. If the tables are missing, the prepare fails and
    // the list is empty.
    if (sqlite3_prepare_v2(db,
                           "SELECT principal, permission, object, state FROM _grants "
                           "UNION ALL SELECT member, 'MEMBER', role, 'ROLE' FROM _members "
                           "ORDER BY 1, 3, 2",
                           -1, &stmt, nullptr) == SQLITE_OK) {
        auto text = [&stmt](int c) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)));
        };
        while (sqlite3_step(stmt) == SQLITE_ROW)
            list.append({text(0), text(1), text(2), text(3)});
    }
    sqlite3_finalize(stmt);
    return list;
}
