#include "datetriggers.h"

#include "sqlitecalls.h"
#include "tsqltranslator.h"

#include "base/dberror.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStringList>

#include <sqlite3.h>

namespace {

// The trigger names this engine gives its own, so that it finds them again and touches no others.
constexpr char kDateTriggerPrefix[] = "olm_storedate ";

// The T-SQL date/time types whose values SQL Server converts on assignment; dateOnly: 'date'.
bool isDateTimeType(const QString &declared, bool *dateOnly)
{
    const QString base = declared.section(QLatin1Char('('), 0, 0).trimmed().toLower();
    *dateOnly = base == QLatin1String("date");
    return *dateOnly || base == QLatin1String("datetime") || base == QLatin1String("datetime2") ||
           base == QLatin1String("smalldatetime");
}

} // namespace

namespace DateTriggers {

namespace {

Wanted wantedFor(sqlite3 *db)
{
    Wanted wanted;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(
            db,
            "SELECT m.name, c.name, c.type FROM sqlite_master AS m, pragma_table_info(m.name) AS c "
            "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND m.name NOT IN "
            "('_objects', '_logins')",
            -1, &stmt, nullptr) != SQLITE_OK)
        SqliteCalls::fail(db);
    auto text = [&stmt](int c) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)));
    };
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        bool dateOnly = false;
        if (!isDateTimeType(text(2), &dateOnly))
            continue;
        const QString table = TsqlTranslator::quoteName(text(0));
        const QString column = TsqlTranslator::quoteName(text(1));
        const QString value = QLatin1String("NEW.") + column;
        for (const bool update : {false, true}) {
            // The kind of column is in the name, so a column of another type gets new triggers.
            const QString name = QLatin1String(kDateTriggerPrefix) +
                                 QLatin1String(update ? "update " : "insert ") +
                                 QLatin1String(dateOnly ? "date " : "datetime ") + text(0) +
                                 QLatin1Char('.') + text(1);
            Triggers &triggers = wanted[text(0).toLower()];
            triggers.names.append(name);
            triggers.creates.append(
                (QLatin1String("CREATE TEMP TRIGGER ") + TsqlTranslator::quoteName(name) +
                 (update ? QLatin1String(" AFTER UPDATE OF ") + column
                         : QStringLiteral(" AFTER INSERT")) +
                 QLatin1String(" ON main.") + table + QLatin1String(" WHEN ") + value +
                 QLatin1String(" IS NOT NULL AND NOT olm_isstored(") + value +
                 QLatin1String(dateOnly ? ", 1)" : ", 0)") + QLatin1String(" BEGIN UPDATE ") +
                 table + QLatin1String(" SET ") + column + QLatin1String(" = olm_storedate(") +
                 value + QLatin1String(dateOnly ? ", 'date'" : ", 'datetime'") +
                 QLatin1String(") WHERE rowid = NEW.rowid; END"))
                    .toUtf8());
        }
    }
    sqlite3_finalize(stmt);
    return wanted;
}

// The wanted triggers of the schemas this process has seen, by the text of their tables'
// definitions: every connection to a file needs the same ones, and reading each column's type
// of every table costs more than making the triggers.
std::shared_ptr<const Wanted> cachedWantedFor(sqlite3 *db)
{
    static QMutex mutex;
    static QHash<QByteArray, std::shared_ptr<const Wanted>> schemas;
    QByteArray key;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master WHERE type = 'table'", -1,
                           &stmt, nullptr) != SQLITE_OK)
        SqliteCalls::fail(db);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < 2; ++c) {
            const int size = sqlite3_column_bytes(stmt, c);
            key.append(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)), size);
            key.append(reinterpret_cast<const char *>(&size), sizeof size);
        }
    }
    sqlite3_finalize(stmt);
    {
        QMutexLocker lock(&mutex);
        const auto found = schemas.constFind(key);
        if (found != schemas.constEnd())
            return *found;
    }
    auto wanted = std::make_shared<const Wanted>(wantedFor(db));
    QMutexLocker lock(&mutex);
    if (schemas.size() >= 16)
        schemas.clear();
    schemas.insert(key, wanted);
    return wanted;
}

// Runs the drops and creates of a script in one transaction of the temporary database (a
// savepoint of the caller's transaction, if one is open), so that SQLite reloads the schema
// once rather than once per trigger.
void run(sqlite3 *db, const QByteArray &statements)
{
    if (statements.isEmpty())
        return;
    const QByteArray script =
        "SAVEPOINT olm_datetriggers;\n" + statements + "RELEASE olm_datetriggers";
    char *error = nullptr;
    if (sqlite3_exec(db, script.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error);
        sqlite3_free(error);
        sqlite3_exec(db, "ROLLBACK TO olm_datetriggers; RELEASE olm_datetriggers", nullptr, nullptr,
                     nullptr);
        throw DbError(message);
    }
}

} // namespace

// SQLite stores whatever is written into a datetime column and compares texts, where SQL Server
// converts on assignment; so '2026-12-13T10:15:07' or a day-first '13.12.2026' would sort wrong.
// Each date/time column gets an AFTER INSERT and an AFTER UPDATE OF trigger that rewrites a
// value not in the stored form through olm_storedate, which reads it by this session's
// DATEFORMAT as CONVERT does. The triggers are TEMP, made on each connection from the declared
// column types: a file needs no added metadata (files made before them get them too), and a
// connection without olm_storedate (a plain sqlite3 one) never compiles a call to it.
// The WHEN clause keeps values already in the stored form (all that GETDATE() and bound
// QDateTimes give) byte for byte; olm_isstored tells them by their shape and field ranges,
// which costs a row written far less than formatting its date with strftime to compare.
std::shared_ptr<const Wanted> sync(sqlite3 *db, bool enabled)
{
    auto wanted = enabled ? cachedWantedFor(db) : std::make_shared<const Wanted>();
    QSet<QString> names;
    for (const Triggers &triggers : *wanted)
        for (const QString &name : triggers.names)
            names.insert(name);
    QStringList stale;
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT name FROM sqlite_temp_master WHERE type = 'trigger' AND substr(name, 1, ?1) = ?2",
        -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, int(sizeof(kDateTriggerPrefix) - 1));
    sqlite3_bind_text(stmt, 2, kDateTriggerPrefix, -1, SQLITE_STATIC);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const QString name =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        if (!names.contains(name))
            stale.append(name);
    }
    sqlite3_finalize(stmt);
    QByteArray script;
    for (const QString &name : std::as_const(stale))
        script += "DROP TRIGGER IF EXISTS temp." + TsqlTranslator::quoteName(name).toUtf8() + ";\n";
    run(db, script);
    return wanted;
}

// Asks for the triggers a table has on each statement that writes it, rather than trusting
// that those it made are still there: a transaction that made them and was rolled back took
// them with it, and SQLite prepares the statements compiled with them again without them.
void ensure(sqlite3 *db, const Wanted &wanted, const QString &lowerTable, sqlite3_stmt **existing)
{
    const auto table = wanted.constFind(lowerTable);
    if (table == wanted.constEnd())
        return;
    if (!*existing &&
        sqlite3_prepare_v3(db,
                           "SELECT name FROM sqlite_temp_master WHERE type = 'trigger' AND "
                           "tbl_name = ?1 COLLATE NOCASE",
                           -1, SQLITE_PREPARE_PERSISTENT, existing, nullptr) != SQLITE_OK)
        SqliteCalls::fail(db);
    const QByteArray name = lowerTable.toUtf8();
    sqlite3_bind_text(*existing, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    QSet<QString> present;
    while (sqlite3_step(*existing) == SQLITE_ROW)
        present.insert(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(*existing, 0))));
    sqlite3_reset(*existing);
    sqlite3_clear_bindings(*existing);
    QByteArray script;
    for (qsizetype i = 0; i < table->names.size(); ++i)
        if (!present.contains(table->names[i]))
            script += table->creates[i] + ";\n";
    run(db, script);
}

// SQLite refuses to drop a column that a trigger names.
void dropFor(sqlite3 *db, const QString &table)
{
    QStringList names;
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT name FROM sqlite_temp_master WHERE type = 'trigger' AND tbl_name = "
                       "?1 COLLATE NOCASE "
                       "AND substr(name, 1, ?2) = ?3",
                       -1, &stmt, nullptr);
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 2, int(sizeof(kDateTriggerPrefix) - 1));
    sqlite3_bind_text(stmt, 3, kDateTriggerPrefix, -1, SQLITE_STATIC);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        names.append(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
    sqlite3_finalize(stmt);
    for (const QString &trigger : std::as_const(names))
        SqliteCalls::execText(
            db, (QLatin1String("DROP TRIGGER IF EXISTS temp.") + TsqlTranslator::quoteName(trigger))
                    .toUtf8());
}

} // namespace DateTriggers
