/*
 * Carries out the definition statements a batch hands over. Tables, indexes and views become
 * SQLite DDL, mostly through the translator. Procedures and functions are parsed by the planner,
 * then stored as text in _objects and as routines in the connection's catalog. Logins, roles,
 * members and permissions become rows of _logins, _roles, _members and _grants. run() picks the
 * handler from the leading words and tells its caller whether tables changed, and checkLogin
 * compares a password against a stored salted hash.
 */
#include "objectdefiner.h"

#include "batchplanner.h"
#include "datetriggers.h"
#include "objectcatalog.h"
#include "sqlitecalls.h"
#include "sqltokenizer.h"
#include "tsqltranslator.h"

#include "base/dberror.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <sqlite3.h>

namespace {

// Lower-case hex of SHA-256 over the salt bytes followed by the password's UTF-8. checkLogin
// compares this text with the stored hash, so both sides must build it the same way.
QString passwordHash(const QByteArray &salt, const QString &password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(salt + password.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The original text from the first token's position to the end of the last one, keeping the
// spacing and comments between them; an empty range gives an empty string.
QString sourceOf(const QString &source, const SqlTokens &t, int begin, int end)
{
    if (begin >= end)
        return {};
    return source.mid(t[begin].position, t[end - 1].end - t[begin].position);
}

} // namespace

void ObjectDefiner::checkLogin(sqlite3 *db, const QString &login, const QString &password)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT salt, hash FROM _logins WHERE name = ?1", -1, &stmt, nullptr);
    const QByteArray name = login.toUtf8();
    sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    // An unknown login and a wrong password end in the same message, since ok stays false in both
    // cases.
    bool ok = false;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        const QByteArray salt(static_cast<const char *>(sqlite3_column_blob(stmt, 0)),
                              sqlite3_column_bytes(stmt, 0));
        const QString hash =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
        ok = passwordHash(salt, password) == hash;
    }
    sqlite3_finalize(stmt);
    if (!ok)
        throw DbError(QStringLiteral("Login failed for user '%1'.").arg(login));
}

bool ObjectDefiner::run(const PlanStep &step)
{
    // Keywords and names are read from s; raw is kept because defineRoutine slices step.source by
    // raw's token positions.
    const SqlTokens &raw = step.tokens;
    const SqlTokens s = TsqlTranslator::stripQualifiers(raw);
    const int n = int(s.size());
    // The engine's own tables are kept by the engine alone, even from the owner.
    for (const SqlToken &token : s)
        if (token.isName() && TsqlTranslator::isEngineName(token.text))
            throw DbError(QStringLiteral("Invalid object name '%1'.").arg(token.text));
    // The upper-cased text of a Word token at i, or empty past the end or for any other kind of
    // token, so the checks below need no bounds tests of their own.
    auto word = [&](int i) {
        return i < n && s[i].kind == SqlToken::Word ? s[i].text.toUpper() : QString();
    };
    const QString verb = word(0);
    // Index in raw of the first PROC, PROCEDURE or FUNCTION word from a given index, or -1.
    // defineRoutine needs it in raw's numbering, which s need not share.
    auto rawKeyword = [&](int from) {
        for (int i = from; i < raw.size(); ++i)
            if (raw[i].isWord(QLatin1String("PROC")) || raw[i].isWord(QLatin1String("PROCEDURE")) ||
                raw[i].isWord(QLatin1String("FUNCTION")))
                return i;
        return -1;
    };
    auto execText = [&](const QByteArray &sql) { SqliteCalls::execText(mDb, sql); };
    bool tables = false; // the date/time columns may have changed

    if (verb == QLatin1String("CREATE") || verb == QLatin1String("ALTER")) {
        // k is the index of the object kind: 1 after CREATE or ALTER, 3 after CREATE OR ALTER,
        // which also replaces like ALTER.
        int k = 1;
        bool replace = verb == QLatin1String("ALTER");
        if (word(1) == QLatin1String("OR") && word(2) == QLatin1String("ALTER")) {
            k = 3;
            replace = true;
        }
        const QString what = word(k);
        if (what == QLatin1String("TABLE") && verb == QLatin1String("CREATE")) {
            execText(mTranslator.createTable(s));
            tables = true;
        } else if (what == QLatin1String("TABLE")) {
            tables = true;
            // word(3) relies on the shape ALTER TABLE name ..., with the table at s[2].
            if (word(3) == QLatin1String("ADD"))
                execText(mTranslator.alterTableAdd(s));
            else if (word(3) == QLatin1String("DROP") && word(4) == QLatin1String("COLUMN") &&
                     n == 6 && s[5].isName()) {
                // Only the exact six tokens ALTER TABLE t DROP COLUMN c reach here. The table's
                // date triggers go first so that the DROP COLUMN below is not refused over a
                // trigger that names the column.
                DateTriggers::dropFor(mDb, s[2].text);
                execText("ALTER TABLE " + TsqlTranslator::quoteName(s[2].text).toUtf8() +
                         " DROP COLUMN " + TsqlTranslator::quoteName(s[5].text).toUtf8());
            } else
                TsqlTranslator::refuse("statement", QStringLiteral("ALTER TABLE"), s, 0);
        } else if (verb == QLatin1String("CREATE") &&
                   (what == QLatin1String("INDEX") || what == QLatin1String("UNIQUE") ||
                    what == QLatin1String("CLUSTERED") || what == QLatin1String("NONCLUSTERED"))) {
            execText(mTranslator.createIndex(s));
        } else if (what == QLatin1String("VIEW") && k + 1 < n && s[k + 1].isName()) {
            const QString name = s[k + 1].text;
            int as = k + 2;
            QString columns;
            // An optional column list, as in CREATE VIEW v (a, b) AS ..., becomes a list of quoted
            // names, and as moves past its closing parenthesis.
            if (as < n && s[as].isSymbol(QLatin1String("("))) {
                const int close = TsqlTranslator::matchingParen(s, as);
                QStringList names;
                for (int i = as + 1; i < close; ++i)
                    if (s[i].isName())
                        names.append(TsqlTranslator::quoteName(s[i].text));
                columns = QLatin1String(" (") + names.join(QLatin1String(", ")) + QLatin1Char(')');
                as = close + 1;
            }
            if (word(as) != QLatin1String("AS"))
                TsqlTranslator::refuse("statement", verb + QLatin1String(" VIEW"), s, 0);
            const auto out = mTranslator.translate(s.mid(as + 1));
            // A view has no way to receive bound values, so a translation that needs placeholders
            // is refused.
            if (out.placeholders > 0)
                TsqlTranslator::refuse("construct", QStringLiteral("?"), s, 0);
            // ALTER and CREATE OR ALTER drop the old view first; a plain CREATE leaves an existing
            // name for SQLite to refuse.
            if (replace)
                execText("DROP VIEW IF EXISTS " + TsqlTranslator::quoteName(name).toUtf8());
            execText("CREATE VIEW " + TsqlTranslator::quoteName(name).toUtf8() + columns.toUtf8() +
                     " AS " + out.sql);
        } else if (what == QLatin1String("PROC") || what == QLatin1String("PROCEDURE")) {
            // The statement's source text goes along so that the routine is stored as it was
            // written.
            defineRoutine(raw, step.source, Routine::Procedure, rawKeyword(1), replace);
        } else if (what == QLatin1String("FUNCTION")) {
            defineRoutine(raw, step.source, Routine::Function, rawKeyword(1), replace);
        } else if (what == QLatin1String("LOGIN")) {
            // ALTER LOGIN sets a new password for an existing login; CREATE LOGIN adds one.
            defineLogin(s, verb == QLatin1String("ALTER"));
        } else if (what == QLatin1String("ROLE")) {
            defineRole(s, verb == QLatin1String("ALTER"));
        } else {
            TsqlTranslator::refuse("statement", verb + QLatin1Char(' ') + what, s, 0);
        }
    } else if (verb == QLatin1String("GRANT") || verb == QLatin1String("DENY") ||
               verb == QLatin1String("REVOKE")) {
        definePermission(s);
    } else if (verb == QLatin1String("DROP") && word(1) == QLatin1String("ROLE")) {
        // DROP ROLE takes exactly one name. The role's memberships and grants are deleted only
        // once the role row itself was found and removed.
        if (n != 3 || !s[2].isName())
            TsqlTranslator::refuse("statement", QStringLiteral("DROP ROLE"), s, 0);
        if (SqliteCalls::execBound(mDb, "DELETE FROM _roles WHERE name = ?1", {s[2].text}) == 0)
            throw DbError(QStringLiteral("Cannot drop the role '%1', because it does not exist or "
                                         "you do not have permission.")
                              .arg(s[2].text));
        SqliteCalls::execBound(mDb, "DELETE FROM _members WHERE role = ?1", {s[2].text});
        SqliteCalls::execBound(mDb, "DELETE FROM _grants WHERE principal = ?1", {s[2].text});
    } else if (verb == QLatin1String("DROP")) {
        const QString what = word(1);
        int k = 2;
        const bool ifExists = word(2) == QLatin1String("IF") && word(3) == QLatin1String("EXISTS");
        if (ifExists)
            k = 4;
        QStringList names;
        // Names are gathered across commas and stop at the first other token, so DROP TABLE a, b
        // drops a and then b.
        for (int i = k; i < n; ++i) {
            if (s[i].isName())
                names.append(s[i].text);
            else if (!s[i].isSymbol(QLatin1String(",")))
                break;
        }
        if (names.isEmpty())
            TsqlTranslator::refuse("statement", QLatin1String("DROP ") + what, s, 0);
        // IF EXISTS is handed on to SQLite for tables, views and indexes; routines and logins test
        // for existence here instead.
        const QByteArray guard = ifExists ? "IF EXISTS " : "";
        for (const QString &name : std::as_const(names)) {
            const QByteArray quoted = TsqlTranslator::quoteName(name).toUtf8();
            if (what == QLatin1String("TABLE")) {
                // A name that starts with # is a temporary table, which lives in SQLite's temp
                // schema.
                execText("DROP TABLE " + guard +
                         (name.startsWith(QLatin1Char('#')) ? "temp." : "") + quoted);
                tables = true;
            } else if (what == QLatin1String("VIEW"))
                execText("DROP VIEW " + guard + quoted);
            else if (what == QLatin1String("INDEX")) {
                execText("DROP INDEX " + guard + quoted);
                break; // "DROP INDEX name ON table": the table is not dropped
            } else if (what == QLatin1String("PROC") || what == QLatin1String("PROCEDURE") ||
                       what == QLatin1String("FUNCTION")) {
                const bool function = what == QLatin1String("FUNCTION");
                // Existence goes by the catalog, which already reflects this connection's own
                // definitions and drops, and by kind, so DROP FUNCTION on a procedure's name fails
                // as missing.
                const bool exists = function ? mCatalog.function(name) != nullptr
                                             : mCatalog.procedure(name) != nullptr;
                if (!exists && !ifExists)
                    throw DbError(QStringLiteral("Cannot drop the %1 '%2', because it does not "
                                                 "exist or you do not have permission.")
                                      .arg(function ? QStringLiteral("function")
                                                    : QStringLiteral("procedure"),
                                           name));
                if (exists) {
                    // The row leaves _objects and the catalog marks the name as dropped, so later
                    // lookups on this connection no longer fall back to the shared source.
                    SqliteCalls::execBound(mDb, "DELETE FROM _objects WHERE name = ?1", {name});
                    mCatalog.remove(name);
                }
            } else if (what == QLatin1String("LOGIN")) {
                // A result of zero from execBound is taken to mean no such login; with IF EXISTS
                // that is not an error.
                if (SqliteCalls::execBound(mDb, "DELETE FROM _logins WHERE name = ?1", {name}) ==
                        0 &&
                    !ifExists)
                    throw DbError(QStringLiteral("Cannot drop the login '%1', because it does not "
                                                 "exist or you do not have permission.")
                                      .arg(name));
            } else {
                TsqlTranslator::refuse("statement", QLatin1String("DROP ") + what, s, 0);
            }
        }
    } else {
        TsqlTranslator::refuse("statement", verb, s, 0);
    }
    // True after any CREATE, ALTER or DROP TABLE, even a DROP TABLE IF EXISTS that found nothing
    // to drop.
    return tables;
}

void ObjectDefiner::defineRoutine(const SqlTokens &t, const QString &source, Routine::Kind kind,
                                  int keyword, bool replace)
{
    // n leaves out one trailing semicolon, so the body ends before it.
    const int n = int(t.size()) - (t.last().isSymbol(QLatin1String(";")) ? 1 : 0);
    int k = keyword + 1;
    // Skips schema qualifiers: for PROCEDURE dbo . p, k moves from dbo on to p.
    while (k + 2 < n && t[k + 1].isSymbol(QLatin1String(".")))
        k += 2;
    if (k >= n || !t[k].isName())
        TsqlTranslator::refuse("statement", t[keyword].text.toUpper(), t, 0);
    const QString name = t[k].text;
    int paramsBegin = k + 1;
    int paramsEnd;
    int bodyBegin;
    int bodyEnd = n;
    if (kind == Routine::Procedure) {
        // The body starts at the first AS that does not follow a variable, since a parameter may
        // be written @id AS int.
        int as = k + 1;
        while (as < n &&
               !(t[as].isWord(QLatin1String("AS")) && t[as - 1].kind != SqlToken::Variable))
            ++as;
        if (as >= n)
            TsqlTranslator::refuse("statement", QStringLiteral("CREATE PROCEDURE"), t, 0);
        paramsEnd = as;
        // Parentheses around the whole parameter list are dropped, so for p (@a int) AS the range
        // shrinks to @a int.
        if (paramsBegin < paramsEnd && t[paramsBegin].isSymbol(QLatin1String("(")) &&
            TsqlTranslator::matchingParen(t, paramsBegin) == paramsEnd - 1) {
            ++paramsBegin;
            --paramsEnd;
        }
        bodyBegin = as + 1;
        // A BEGIN ... END around the whole body is removed; a body that starts with BEGIN but does
        // not end with END is refused.
        if (bodyBegin < n && t[bodyBegin].isWord(QLatin1String("BEGIN"))) {
            if (!t[bodyEnd - 1].isWord(QLatin1String("END")))
                TsqlTranslator::refuse("statement", QStringLiteral("BEGIN without END"), t,
                                       bodyBegin);
            ++bodyBegin;
            --bodyEnd;
        }
    } else {
        // A function needs a parenthesized parameter list, then RETURNS TABLE, then AS RETURN and
        // the query.
        if (paramsBegin >= n || !t[paramsBegin].isSymbol(QLatin1String("(")))
            TsqlTranslator::refuse("statement", QStringLiteral("CREATE FUNCTION"), t, 0);
        const int close = TsqlTranslator::matchingParen(t, paramsBegin);
        paramsEnd = close;
        ++paramsBegin;
        int as = close + 1;
        if (!(as + 1 < n && t[as].isWord(QLatin1String("RETURNS")) &&
              t[as + 1].isWord(QLatin1String("TABLE"))))
            TsqlTranslator::refuse("construct",
                                   QStringLiteral("function that does not return a table"), t, as);
        while (as < n && !t[as].isWord(QLatin1String("AS")))
            ++as;
        if (as + 1 >= n || !t[as + 1].isWord(QLatin1String("RETURN")))
            TsqlTranslator::refuse("statement", QStringLiteral("CREATE FUNCTION"), t, 0);
        bodyBegin = as + 2;
        // Parentheses that wrap the returned query right to its end are removed, as in RETURN
        // (SELECT ...).
        if (bodyBegin < bodyEnd && t[bodyBegin].isSymbol(QLatin1String("(")) &&
            TsqlTranslator::matchingParen(t, bodyBegin) == bodyEnd - 1) {
            ++bodyBegin;
            --bodyEnd;
        }
    }
    // Params and body are cut from the source text and tokenized again, so parseRoutine sees them
    // as the object table will keep them.
    const QString params = sourceOf(source, t, paramsBegin, paramsEnd);
    const QString body = sourceOf(source, t, bodyBegin, bodyEnd);
    // Parsing comes before the name check and any write, so a refused body leaves _objects and the
    // catalog as they were.
    Routine routine = mPlanner.parseRoutine(kind, name, SqlTokenizer::tokenize(params),
                                            SqlTokenizer::tokenize(body));
    // A name held by any procedure or function blocks CREATE, whichever kind is being made.
    if (!replace && (mCatalog.procedure(name) || mCatalog.function(name)))
        throw DbError(
            QStringLiteral("There is already an object named '%1' in the database.").arg(name));
    SqliteCalls::execBound(
        mDb, "INSERT OR REPLACE INTO _objects (name, kind, params, body) VALUES (?1, ?2, ?3, ?4)",
        {name, kind == Routine::Function ? QStringLiteral("FUNCTION") : QStringLiteral("PROCEDURE"),
         params, body});
    // The catalog entry for the name now holds the new routine, hiding the object table's version
    // that other connections share.
    mCatalog.remove(name);
    mCatalog.insert(std::move(routine));
}

void ObjectDefiner::defineLogin(const SqlTokens &s, bool alter)
{
    const int n = int(s.size()) - (s.last().isSymbol(QLatin1String(";")) ? 1 : 0);
    // Only CREATE or ALTER LOGIN name WITH PASSWORD = 'text' is taken: seven tokens after the
    // semicolon is set aside, the last a string.
    if (n != 7 || !s[2].isName() || !s[3].isWord(QLatin1String("WITH")) ||
        !s[4].isWord(QLatin1String("PASSWORD")) || !s[5].isSymbol(QLatin1String("=")) ||
        s[6].kind != SqlToken::String)
        TsqlTranslator::refuse(
            "statement", alter ? QStringLiteral("ALTER LOGIN") : QStringLiteral("CREATE LOGIN"), s,
            0);
    const QString name = s[2].text;
    // A fresh 16-byte salt, filled as four 32-bit words from the system generator, on ALTER too,
    // so the same password gets a different hash each time.
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), 4);
    const QString hash = passwordHash(salt, s[6].text);
    // ALTER reports a missing login when the UPDATE changed no row.
    if (alter) {
        if (SqliteCalls::execBound(mDb, "UPDATE _logins SET salt = ?1, hash = ?2 WHERE name = ?3",
                                   {salt, hash, name}) == 0)
            throw DbError(QStringLiteral("Cannot alter the login '%1', because it does not exist "
                                         "or you do not have permission.")
                              .arg(name));
        return;
    }
    // CREATE checks for the name first so that an existing login gets SQL Server's message for an
    // existing principal.
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(mDb, "SELECT 1 FROM _logins WHERE name = ?1", -1, &stmt, nullptr);
    SqliteCalls::bind(stmt, 1, name);
    const bool exists = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    if (exists)
        throw DbError(QStringLiteral("The server principal '%1' already exists.").arg(name));
    SqliteCalls::execBound(mDb, "INSERT INTO _logins (name, salt, hash) VALUES (?1, ?2, ?3)",
                           {name, salt, hash});
}

// Names a definition statement by its first two significant words, upper-cased: OR and an ALTER
// after the first word are skipped, and PROC becomes PROCEDURE. CREATE OR ALTER PROC p gives
// CREATE PROCEDURE and ALTER TABLE t gives ALTER TABLE; the scan stops at the first token that is
// not a word.
QString ObjectDefiner::action(const SqlTokens &t)
{
    QStringList words;
    for (int i = 0; i < t.size() && words.size() < 2; ++i) {
        if (t[i].kind != SqlToken::Word)
            break;
        const QString upper = t[i].text.toUpper();
        if (upper == QLatin1String("OR") || (upper == QLatin1String("ALTER") && !words.isEmpty()))
            continue;
        words.append(upper == QLatin1String("PROC") ? QStringLiteral("PROCEDURE") : upper);
    }
    return words.join(QLatin1Char(' '));
}

bool ObjectDefiner::principalExists(const QString &name) const
{
    // public and db_owner always count as existing; any other name must be a login or a role.
    if (name.compare(QLatin1String("public"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("db_owner"), Qt::CaseInsensitive) == 0)
        return true;
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(
        mDb, "SELECT 1 FROM _logins WHERE name = ?1 UNION ALL SELECT 1 FROM _roles WHERE name = ?1",
        -1, &stmt, nullptr);
    SqliteCalls::bind(stmt, 1, name);
    const bool exists = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    return exists;
}

// GRANT|DENY|REVOKE permission[, ...] ON [OBJECT::]name | SCHEMA::dbo TO|FROM principal[, ...]
void ObjectDefiner::definePermission(const SqlTokens &s)
{
    const int n = int(s.size()) - (s.last().isSymbol(QLatin1String(";")) ? 1 : 0);
    const QString verb = s[0].text.toUpper();
    static const QStringList known = {QStringLiteral("SELECT"), QStringLiteral("INSERT"),
                                      QStringLiteral("UPDATE"), QStringLiteral("DELETE"),
                                      QStringLiteral("EXECUTE")};
    QStringList permissions;
    int k = 1;
    // Permissions run up to ON: commas are skipped, ALL adds all five known ones, and EXEC is
    // spelled EXECUTE.
    for (; k < n && !s[k].isWord(QLatin1String("ON")); ++k) {
        if (s[k].isSymbol(QLatin1String(",")))
            continue;
        const QString upper = s[k].kind == SqlToken::Word ? s[k].text.toUpper() : QString();
        if (upper == QLatin1String("ALL"))
            permissions << known;
        else if (upper == QLatin1String("EXEC"))
            permissions << QStringLiteral("EXECUTE");
        else if (known.contains(upper))
            permissions << upper;
        else
            TsqlTranslator::refuse("permission", TsqlTranslator::spell(s[k]), s, k);
    }
    // At least one permission is required, and at least one more token after ON.
    if (permissions.isEmpty() || k + 1 >= n)
        TsqlTranslator::refuse("statement", verb, s, 0);
    ++k;
    QString object;
    // SCHEMA::dbo covers the whole database and is stored as the object *; any other schema is
    // reported missing.
    if (k + 2 < n && s[k + 1].isSymbol(QLatin1String("::")) &&
        s[k].isWord(QLatin1String("SCHEMA"))) {
        if (!s[k + 2].isName() ||
            s[k + 2].text.compare(QLatin1String("dbo"), Qt::CaseInsensitive) != 0)
            throw DbError(QStringLiteral("Cannot find the schema '%1', because it does not exist "
                                         "or you do not have permission.")
                              .arg(s[k + 2].text));
        object = QStringLiteral("*");
        k += 3;
    } else {
        // An OBJECT:: before the name is optional and is skipped.
        if (k + 2 < n && s[k + 1].isSymbol(QLatin1String("::")) &&
            s[k].isWord(QLatin1String("OBJECT")))
            k += 2;
        if (k >= n || !s[k].isName())
            TsqlTranslator::refuse("statement", verb, s, 0);
        object = s[k].text;
        sqlite3_stmt *stmt = nullptr;
        // The object may be a table or view, matched without case and outside SQLite's names and
        // the engine's underscore names, or a routine of _objects. The spelling found is what gets
        // stored, so GRANT SELECT ON ORDERS records orders when that is the table's name.
        sqlite3_prepare_v2(
            mDb,
            "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?1 COLLATE "
            "NOCASE "
            "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND name NOT LIKE '\\_%' ESCAPE '\\' "
            "UNION ALL SELECT name FROM _objects WHERE name = ?1",
            -1, &stmt, nullptr);
        SqliteCalls::bind(stmt, 1, object);
        const bool exists = sqlite3_step(stmt) == SQLITE_ROW;
        if (exists)
            object =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        if (!exists)
            throw DbError(QStringLiteral("Cannot find the object '%1', because it does not exist "
                                         "or you do not have permission.")
                              .arg(s[k].text));
        ++k;
    }
    // TO is required, or FROM for REVOKE only; GRANT ... FROM is refused.
    if (k >= n || !(s[k].isWord(QLatin1String("TO")) ||
                    (verb == QLatin1String("REVOKE") && s[k].isWord(QLatin1String("FROM")))))
        TsqlTranslator::refuse("statement", verb, s, k < n ? k : 0);
    QStringList principals;
    for (++k; k < n; ++k) {
        if (s[k].isSymbol(QLatin1String(",")))
            continue;
        // WITH GRANT OPTION and CASCADE end the list and are otherwise ignored.
        if (s[k].isWord(QLatin1String("WITH")) || s[k].isWord(QLatin1String("CASCADE")))
            break;
        if (!s[k].isName())
            TsqlTranslator::refuse("statement", verb, s, k);
        // Every principal is checked before any grant is written, so one unknown name leaves
        // _grants untouched.
        if (!principalExists(s[k].text))
            throw DbError(QStringLiteral("Cannot find the user '%1', because it does not exist or "
                                         "you do not have permission.")
                              .arg(s[k].text));
        principals << s[k].text;
    }
    if (principals.isEmpty())
        TsqlTranslator::refuse("statement", verb, s, 0);
    // One row per principal and permission, so GRANT SELECT, INSERT ON t TO a, b writes four.
    // GRANT and DENY store the verb as state through INSERT OR REPLACE; REVOKE deletes the
    // matching row.
    for (const QString &principal : std::as_const(principals)) {
        for (const QString &permission : std::as_const(permissions)) {
            if (verb == QLatin1String("REVOKE"))
                SqliteCalls::execBound(
                    mDb,
                    "DELETE FROM _grants WHERE principal = ?1 AND permission = ?2 AND object = ?3",
                    {principal, permission, object});
            else
                SqliteCalls::execBound(
                    mDb,
                    "INSERT OR REPLACE INTO _grants (principal, permission, object, state) "
                    "VALUES (?1, ?2, ?3, ?4)",
                    {principal, permission, object, verb});
        }
    }
}

// CREATE ROLE name | ALTER ROLE name ADD|DROP MEMBER principal
void ObjectDefiner::defineRole(const SqlTokens &s, bool alter)
{
    const int n = int(s.size()) - (s.last().isSymbol(QLatin1String(";")) ? 1 : 0);
    if (n < 3 || !s[2].isName())
        TsqlTranslator::refuse("statement",
                               alter ? QStringLiteral("ALTER ROLE") : QStringLiteral("CREATE ROLE"),
                               s, 0);
    const QString role = s[2].text;
    if (!alter) {
        // CREATE ROLE takes the name alone, or AUTHORIZATION and an owner whose name is not
        // stored.
        if (n != 3 && !(n == 5 && s[3].isWord(QLatin1String("AUTHORIZATION"))))
            TsqlTranslator::refuse("statement", QStringLiteral("CREATE ROLE"), s, 3);
        // A new role may not share its name with a login, another role, public or db_owner.
        if (principalExists(role))
            throw DbError(
                QStringLiteral("User, group, or role '%1' already exists in the current database.")
                    .arg(role));
        SqliteCalls::execBound(mDb, "INSERT INTO _roles (name) VALUES (?1)", {role});
        return;
    }
    // ALTER ROLE takes exactly ADD MEMBER or DROP MEMBER followed by one name.
    if (n != 6 || !(s[3].isWord(QLatin1String("ADD")) || s[3].isWord(QLatin1String("DROP"))) ||
        !s[4].isWord(QLatin1String("MEMBER")) || !s[5].isName())
        TsqlTranslator::refuse("statement", QStringLiteral("ALTER ROLE"), s, 0);
    // db_owner is a role without a row in _roles; any other role must have one.
    bool isRole = role.compare(QLatin1String("db_owner"), Qt::CaseInsensitive) == 0;
    if (!isRole) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(mDb, "SELECT 1 FROM _roles WHERE name = ?1", -1, &stmt, nullptr);
        SqliteCalls::bind(stmt, 1, role);
        isRole = sqlite3_step(stmt) == SQLITE_ROW;
        sqlite3_finalize(stmt);
    }
    if (!isRole)
        throw DbError(QStringLiteral("Cannot alter the role '%1', because it does not exist or you "
                                     "do not have permission.")
                          .arg(role));
    const QString member = s[5].text;
    if (s[3].isWord(QLatin1String("ADD"))) {
        if (!principalExists(member))
            throw DbError(QStringLiteral("Cannot add the principal '%1', because it does not exist "
                                         "or you do not have permission.")
                              .arg(member));
        // db_owner is stored in that spelling whatever case it was written in.
        SqliteCalls::execBound(mDb, "INSERT OR IGNORE INTO _members (role, member) VALUES (?1, ?2)",
                               {role.compare(QLatin1String("db_owner"), Qt::CaseInsensitive) == 0
                                    ? QStringLiteral("db_owner")
                                    : role,
                                member});
    } else {
        // Dropping a member who is not in the role deletes nothing and raises no error.
        SqliteCalls::execBound(mDb, "DELETE FROM _members WHERE role = ?1 AND member = ?2",
                               {role, member});
    }
}
