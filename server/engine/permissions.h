#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

struct sqlite3;

// One row of the database's permissions: a GRANT or DENY of one permission on one object (or
// on the whole schema, object "*") to a login or role.
struct PermissionEntry
{
    QString principal;
    QString permission; // SELECT, INSERT, UPDATE, DELETE, EXECUTE
    QString object;     // name as written, or "*" for SCHEMA::dbo
    QString state;      // GRANT or DENY
};

// What the signed-in login may do, as SQL Server decides it: members of db_owner may do
// everything; anyone else needs a GRANT of the permission on the object or on the schema, to
// the login, to one of its roles or to public, and no DENY of it to any of these. Kept in the
// database in _grants, _roles and _members; read once per sign-in and after every definition.
class Permissions
{
public:
    // The tables the model lives in, made when missing.
    static void createTables(sqlite3 *db);

    // Loads the rights of login; an empty login is the file's owner (a local connection
    // without sign-in, as the builder and the tools use).
    void load(sqlite3 *db, const QString &login, const QString &database);
    void reload(sqlite3 *db) { load(db, mLogin, mDatabase); }

    bool isOwner() const { return mOwner; }
    bool allows(const QString &permission, const QString &object) const;
    // Fails with "The <permission> permission was denied on the object '<object>', database
    // '<database>', schema 'dbo'." unless allowed.
    void require(const QString &permission, const QString &object) const;
    // Fails with SQL Server's refusal of a definition by anyone but an owner.
    void requireOwner(const QString &action) const;

    static QList<PermissionEntry> entries(sqlite3 *db);

private:
    QString mLogin;
    QString mDatabase = QStringLiteral("OLM");
    bool mOwner = true;
    // object (lower case, "*" for the schema) -> permission -> denied
    QHash<QString, QHash<QString, bool>> mStates;
};
