#include "olmengine.h"

#include "bufferedcursor.h"
#include "sqltokenizer.h"
#include "statementcursor.h"

#include "base/dberror.h"
#include "base/rowstore.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <sqlite3.h>

namespace {

constexpr int kPlanCacheSize = 256;

[[noreturn]] void sqliteFailure(sqlite3 *db, const QString &statement = {})
{
    throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), statement);
}

void bindValue(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0);
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        sqlite3_bind_int64(stmt, index, value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, value.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    default:
        break;
    }
    QString text;
    if (value.typeId() == QMetaType::QDateTime)
        text = dateTimeToStoreText(value.toDateTime());
    else if (value.typeId() == QMetaType::QDate)
        text = dateTimeToStoreText(QDateTime(value.toDate(), QTime(0, 0)));
    else
        text = value.toString();
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Whether a translated statement of a procedure is one whose count SQL Server reports.
bool changesRows(const QByteArray &sql)
{
    const QByteArray verb = sql.trimmed().left(6).toUpper();
    return verb == "INSERT" || verb == "UPDATE" || verb == "DELETE";
}

std::unique_ptr<Cursor> readAll(Cursor &cursor)
{
    auto rows = std::make_unique<RowStore>(int(cursor.columns().size()));
    while (cursor.next()) {
        RowWriter writer(*rows, rows->appendRow());
        cursor.read(writer);
    }
    return std::make_unique<BufferedCursor>(cursor.columns(), std::move(rows));
}

QString passwordHash(const QByteArray &salt, const QString &password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(salt + password.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString sourceOf(const QString &source, const SqlTokens &t, int begin, int end)
{
    if (begin >= end)
        return {};
    return source.mid(t[begin].position, t[end - 1].end - t[begin].position);
}

QVariant coerce(const QVariant &value, const QString &type)
{
    if (!value.isValid() || value.isNull())
        return value;
    const QString base = type.section(QLatin1Char('('), 0, 0);
    const bool integral = base == QLatin1String("int") || base == QLatin1String("bigint") || base == QLatin1String("smallint")
        || base == QLatin1String("tinyint") || base == QLatin1String("bit");
    const bool real = base == QLatin1String("float") || base == QLatin1String("real") || base == QLatin1String("decimal")
        || base == QLatin1String("numeric") || base == QLatin1String("money");
    if (value.typeId() == QMetaType::QString && (integral || real)) {
        bool ok = false;
        const QString text = value.toString().trimmed();
        if (integral) {
            const qint64 n = text.toLongLong(&ok);
            if (ok)
                return n;
        }
        const double d = text.toDouble(&ok);
        if (ok)
            return integral ? QVariant(qint64(d)) : QVariant(d);
        throw DbError(QStringLiteral("Error converting data type varchar to %1.").arg(base));
    }
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (integral && value.typeId() == QMetaType::Double)
        return qint64(value.toDouble());
    return value;
}

// The trigger names this engine gives its own, so that it finds them again and touches no others.
constexpr char kDateTriggerPrefix[] = "olm_storedate ";

// The T-SQL date/time types whose values SQL Server converts on assignment; dateOnly: 'date'.
bool isDateTimeType(const QString &declared, bool *dateOnly)
{
    const QString base = declared.section(QLatin1Char('('), 0, 0).trimmed().toLower();
    *dateOnly = base == QLatin1String("date");
    return *dateOnly || base == QLatin1String("datetime") || base == QLatin1String("datetime2")
        || base == QLatin1String("smalldatetime");
}

} // namespace

OlmEngine::OlmEngine(sqlite3 *db, QString path, QString database)
    : mDb(db), mPath(std::move(path)), mDatabase(std::move(database))
{
    mStatements = std::make_unique<StatementCache>(mDb);
    SqlFunctions::install(mDb, &mSession);
}

OlmEngine::~OlmEngine()
{
    mPlans.clear();
    mStatements.reset();
    sqlite3_close_v2(mDb);
}

sqlite3 *OlmEngine::connect(const QString &path, const QString &database, bool create)
{
    if (!create && !QFileInfo::exists(path))
        throw DbError(QStringLiteral("Cannot open database file '%1' of database '%2': the file does not exist.")
                          .arg(path, database));
    sqlite3 *db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close_v2(db);
        throw DbError(QStringLiteral("Cannot open database file '%1' of database '%2': %3").arg(path, database, message));
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_extended_result_codes(db, 0);
    char *error = nullptr;
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;", nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error);
        sqlite3_free(error);
        sqlite3_close_v2(db);
        throw DbError(QStringLiteral("Cannot open database file '%1' of database '%2': %3").arg(path, database, message));
    }
    return db;
}

std::unique_ptr<OlmEngine> OlmEngine::open(const QString &path, const QString &database)
{
    sqlite3 *db = connect(path, database, false);
    std::unique_ptr<OlmEngine> engine(new OlmEngine(db, path, database));
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE name IN ('_objects', '_logins')", -1, &stmt, nullptr);
    const bool ours = stmt && sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) == 2;
    sqlite3_finalize(stmt);
    if (!ours)
        throw DbError(QStringLiteral("Cannot open database file '%1' of database '%2': it is not an OLM database.")
                          .arg(path, database));
    engine->loadCatalog();
    return engine;
}

std::unique_ptr<OlmEngine> OlmEngine::create(const QString &path)
{
    sqlite3 *db = connect(path, QStringLiteral("OLM"), true);
    std::unique_ptr<OlmEngine> engine(new OlmEngine(db, path, QStringLiteral("OLM")));
    engine->execSql("CREATE TABLE IF NOT EXISTS _objects (name TEXT PRIMARY KEY COLLATE NOCASE, kind TEXT NOT NULL, "
                    "params TEXT NOT NULL DEFAULT '', body TEXT NOT NULL);"
                    "CREATE TABLE IF NOT EXISTS _logins (name TEXT PRIMARY KEY COLLATE NOCASE, salt BLOB NOT NULL, "
                    "hash TEXT NOT NULL);");
    engine->loadCatalog();
    return engine;
}

void OlmEngine::execSql(const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(mDb, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error);
        sqlite3_free(error);
        throw DbError(message, QString::fromUtf8(sql));
    }
}

void OlmEngine::login(const QString &login, const QString &password) const
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(mDb, "SELECT salt, hash FROM _logins WHERE name = ?1", -1, &stmt, nullptr);
    const QByteArray name = login.toUtf8();
    sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    bool ok = false;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        const QByteArray salt(static_cast<const char *>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
        const QString hash = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
        ok = passwordHash(salt, password) == hash;
    }
    sqlite3_finalize(stmt);
    if (!ok)
        throw DbError(QStringLiteral("Login failed for user '%1'.").arg(login));
}

void OlmEngine::loadCatalog()
{
    mCatalog.clear();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(mDb, "SELECT name, kind, params, body FROM _objects", -1, &stmt, nullptr) != SQLITE_OK)
        sqliteFailure(mDb);
    QList<std::tuple<QString, QString, QString, QString>> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        auto text = [stmt](int c) { return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c))); };
        rows.append({text(0), text(1), text(2), text(3)});
    }
    sqlite3_finalize(stmt);
    // Functions first: procedure bodies may use them.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto &[name, kind, params, body] : rows) {
            const bool function = kind == QLatin1String("FUNCTION");
            if (function != (pass == 0))
                continue;
            mCatalog.insert(parseRoutine(function ? Routine::Function : Routine::Procedure, name,
                                         SqlTokenizer::tokenize(params), SqlTokenizer::tokenize(body)));
        }
    }
    syncDateColumns();
    schemaChanged();
}

// SQLite stores whatever is written into a datetime column and compares texts, where SQL Server
// converts on assignment; so '2026-12-13T10:15:07' or a day-first '13.12.2026' would sort wrong.
// Each date/time column gets an AFTER INSERT and an AFTER UPDATE OF trigger that rewrites a
// value not in the stored form through olm_storedate, which reads it by this session's
// DATEFORMAT as CONVERT does. The triggers are TEMP, made anew on each connection from the
// declared column types: a file needs no added metadata (files made before them get them too),
// and a connection without olm_storedate (a plain sqlite3 one) never compiles a call to it.
// The WHEN clause keeps values already in the stored form (all that GETDATE() and bound
// QDateTimes give) byte for byte and costs a bulk insert one strftime per value.
void OlmEngine::syncDateColumns()
{
    struct Wanted
    {
        QString table;
        QString column;
        bool dateOnly;
        bool update;
    };
    QHash<QString, Wanted> wanted;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(mDb,
                           "SELECT m.name, c.name, c.type FROM sqlite_master AS m, pragma_table_info(m.name) AS c "
                           "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND m.name NOT IN ('_objects', '_logins')",
                           -1, &stmt, nullptr)
        != SQLITE_OK)
        sqliteFailure(mDb);
    auto text = [&stmt](int c) { return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c))); };
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        bool dateOnly = false;
        if (!mDateConversion || !isDateTimeType(text(2), &dateOnly))
            continue;
        const QString table = text(0);
        const QString column = text(1);
        for (const bool update : {false, true}) {
            // The kind of column is in the name, so a column of another type gets new triggers.
            const QString name = QLatin1String(kDateTriggerPrefix) + QLatin1String(update ? "update " : "insert ")
                + QLatin1String(dateOnly ? "date " : "datetime ") + table + QLatin1Char('.') + column;
            wanted.insert(name, {table, column, dateOnly, update});
        }
    }
    sqlite3_finalize(stmt);

    QStringList stale;
    sqlite3_prepare_v2(mDb, "SELECT name FROM sqlite_temp_master WHERE type = 'trigger' AND substr(name, 1, ?1) = ?2", -1,
                       &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, int(sizeof(kDateTriggerPrefix) - 1));
    sqlite3_bind_text(stmt, 2, kDateTriggerPrefix, -1, SQLITE_STATIC);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const QString name = text(0);
        if (!wanted.remove(name))
            stale.append(name);
    }
    sqlite3_finalize(stmt);

    auto run = [this](const QString &sql) {
        const QByteArray utf8 = sql.toUtf8();
        execSql(utf8.constData());
    };
    for (const QString &name : std::as_const(stale))
        run(QLatin1String("DROP TRIGGER IF EXISTS temp.") + TsqlTranslator::quoteName(name));
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        const Wanted &w = it.value();
        const QString table = TsqlTranslator::quoteName(w.table);
        const QString value = QLatin1String("NEW.") + TsqlTranslator::quoteName(w.column);
        const QLatin1String form(w.dateOnly ? "'%Y-%m-%d 00:00:00.000'" : "'%Y-%m-%d %H:%M:%f'");
        run(QLatin1String("CREATE TEMP TRIGGER ") + TsqlTranslator::quoteName(it.key())
            + (w.update ? QLatin1String(" AFTER UPDATE OF ") + TsqlTranslator::quoteName(w.column) : QStringLiteral(" AFTER INSERT"))
            + QLatin1String(" ON main.") + table + QLatin1String(" WHEN ") + value + QLatin1String(" IS NOT NULL AND ") + value
            + QLatin1String(" IS NOT strftime(") + form + QLatin1String(", ") + value + QLatin1String(") BEGIN UPDATE ") + table
            + QLatin1String(" SET ") + TsqlTranslator::quoteName(w.column) + QLatin1String(" = olm_storedate(") + value
            + QLatin1String(w.dateOnly ? ", 'date'" : ", 'datetime'") + QLatin1String(") WHERE rowid = NEW.rowid; END"));
    }
}

void OlmEngine::setDateConversion(bool on)
{
    mDateConversion = on;
    syncDateColumns();
    schemaChanged();
}

// SQLite refuses to drop a column that a trigger names.
void OlmEngine::dropDateTriggers(const QString &table)
{
    QStringList names;
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(mDb, "SELECT name FROM sqlite_temp_master WHERE type = 'trigger' AND tbl_name = ?1 COLLATE NOCASE "
                            "AND substr(name, 1, ?2) = ?3",
                       -1, &stmt, nullptr);
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 2, int(sizeof(kDateTriggerPrefix) - 1));
    sqlite3_bind_text(stmt, 3, kDateTriggerPrefix, -1, SQLITE_STATIC);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        names.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
    sqlite3_finalize(stmt);
    for (const QString &trigger : std::as_const(names))
        execSql((QLatin1String("DROP TRIGGER IF EXISTS temp.") + TsqlTranslator::quoteName(trigger)).toUtf8().constData());
}

void OlmEngine::schemaChanged()
{
    mPlans.clear();
    mStatements->clear();
}

void OlmEngine::begin()
{
    execSql("BEGIN IMMEDIATE");
}

void OlmEngine::commit()
{
    execSql("COMMIT");
}

void OlmEngine::rollback()
{
    execSql("ROLLBACK");
}

void OlmEngine::runScript(const QString &script)
{
    static const QRegularExpression go(QStringLiteral("^\\s*GO\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    for (const QString &batch : script.split(go)) {
        if (!batch.trimmed().isEmpty())
            exec(batch);
    }
}

// ---- translation ------------------------------------------------------------------------

std::shared_ptr<const Plan> OlmEngine::planFor(const QString &sql)
{
    const auto found = mPlans.constFind(sql);
    if (found != mPlans.constEnd())
        return *found;
    auto plan = std::make_shared<const Plan>(compile(sql));
    if (plan->cacheable) {
        if (mPlans.size() >= kPlanCacheSize)
            mPlans.clear();
        mPlans.insert(sql, plan);
    }
    return plan;
}

Plan OlmEngine::compile(const QString &sql) const
{
    const SqlTokens tokens = SqlTokenizer::tokenize(sql);
    QList<QPair<int, int>> statements;
    const int n = int(tokens.size());
    int start = 0;
    int depth = 0;
    for (int i = 0; i < n; ++i) {
        const SqlToken &t = tokens[i];
        if (i == start && (t.isWord(QLatin1String("CREATE")) || t.isWord(QLatin1String("ALTER")))) {
            int k = i + 1;
            if (k + 1 < n && tokens[k].isWord(QLatin1String("OR")) && tokens[k + 1].isWord(QLatin1String("ALTER")))
                k += 2;
            if (k < n && (tokens[k].isWord(QLatin1String("PROC")) || tokens[k].isWord(QLatin1String("PROCEDURE")))) {
                // A procedure runs to the END matching its BEGIN, or to the end of the batch.
                int as = k + 1;
                while (as < n && !(tokens[as].isWord(QLatin1String("AS")) && tokens[as - 1].kind != SqlToken::Variable))
                    ++as;
                int end = n;
                if (as + 1 < n && tokens[as + 1].isWord(QLatin1String("BEGIN"))) {
                    int level = 0;
                    for (int m = as + 1; m < n; ++m) {
                        if (tokens[m].isWord(QLatin1String("BEGIN")) || tokens[m].isWord(QLatin1String("CASE")))
                            ++level;
                        else if (tokens[m].isWord(QLatin1String("END")) && --level == 0) {
                            end = m + 1;
                            break;
                        }
                    }
                }
                statements.append({start, end});
                i = end;
                start = end + (end < n && tokens[end].isSymbol(QLatin1String(";")) ? 1 : 0);
                i = start - 1;
                continue;
            }
        }
        if (t.isSymbol(QLatin1String("(")))
            ++depth;
        else if (t.isSymbol(QLatin1String(")")))
            --depth;
        else if (depth == 0 && t.isSymbol(QLatin1String(";"))) {
            if (i > start)
                statements.append({start, i});
            start = i + 1;
        }
    }
    if (start < n)
        statements.append({start, n});

    Plan plan;
    int parameters = 0;
    for (const auto &[b, e] : statements) {
        const SqlTokens t = tokens.mid(b, e - b);
        const SqlToken &first = t[0];
        const QString word = first.kind == SqlToken::Word ? first.text.toUpper() : QString();
        PlanStep step;
        if (first.isSymbol(QLatin1String("(")) || word == QLatin1String("SELECT") || word == QLatin1String("WITH")
            || word == QLatin1String("INSERT") || word == QLatin1String("UPDATE") || word == QLatin1String("DELETE")) {
            const TsqlTranslator::Output out = mTranslator.translate(t);
            step.kind = PlanStep::Query;
            step.sql = out.sql;
            step.firstParam = parameters;
            step.paramCount = out.placeholders;
            parameters += out.placeholders;
        } else if (word == QLatin1String("EXEC") || word == QLatin1String("EXECUTE")) {
            step = callStep(t, 1, &parameters);
        } else if (word == QLatin1String("SET")) {
            const QString option = t.size() > 1 ? t[1].text.toUpper() : QString();
            const QString value = t.size() > 2 ? t[2].text.toUpper() : QString();
            static const QStringList ignored = {QStringLiteral("NOCOUNT"), QStringLiteral("ANSI_NULLS"),
                                                QStringLiteral("QUOTED_IDENTIFIER"), QStringLiteral("ANSI_WARNINGS"),
                                                QStringLiteral("ANSI_PADDING"), QStringLiteral("ARITHABORT"),
                                                QStringLiteral("XACT_ABORT"), QStringLiteral("CONCAT_NULL_YIELDS_NULL")};
            if (t.size() == 3 && option == QLatin1String("DATEFORMAT")
                && (value == QLatin1String("DMY") || value == QLatin1String("MDY") || value == QLatin1String("YMD"))) {
                step.kind = PlanStep::SetDateFormat;
                step.dateOrder = value == QLatin1String("DMY")   ? SqlFunctions::DateOrder::Dmy
                    : value == QLatin1String("MDY") ? SqlFunctions::DateOrder::Mdy
                                                    : SqlFunctions::DateOrder::Ymd;
            } else if (t.size() == 3 && ignored.contains(option)
                       && (value == QLatin1String("ON") || value == QLatin1String("OFF"))) {
                step.kind = PlanStep::Nothing;
                step.option = option;
                step.optionOn = value == QLatin1String("ON");
            } else {
                TsqlTranslator::refuse("statement", QLatin1String("SET ") + option, t, 0);
            }
        } else if (word == QLatin1String("USE") && t.size() == 2) {
            step.kind = PlanStep::Nothing;
        } else if (word == QLatin1String("CREATE") || word == QLatin1String("ALTER") || word == QLatin1String("DROP")) {
            step.kind = PlanStep::Definition;
            step.tokens = t;
            step.source = sql;
            plan.cacheable = false;
        } else if (first.isName() && mCatalog.procedure(TsqlTranslator::stripQualifiers(t)[0].text)) {
            step = callStep(t, 0, &parameters);
        } else {
            TsqlTranslator::refuse("statement", word.isEmpty() ? TsqlTranslator::spell(first) : word, t, 0);
        }
        plan.steps.append(step);
    }
    plan.parameters = parameters;
    return plan;
}

PlanStep OlmEngine::callStep(const SqlTokens &statement, int at, int *parameterCounter) const
{
    const SqlTokens t = TsqlTranslator::stripQualifiers(statement);
    if (at >= t.size() || (t[at].kind != SqlToken::Word && t[at].kind != SqlToken::Quoted))
        TsqlTranslator::refuse("statement", QStringLiteral("EXEC"), t, 0);
    PlanStep step;
    step.kind = PlanStep::Call;
    step.routine = t[at].text;
    int start = at + 1;
    bool named = false;
    auto argument = [&](int b, int e) {
        if (b >= e)
            TsqlTranslator::refuse("procedure argument", QString(), t, b);
        CallArgument arg;
        if (e - b >= 3 && t[b].kind == SqlToken::Variable && t[b + 1].isSymbol(QLatin1String("="))) {
            arg.name = t[b].text.mid(1).toLower();
            b += 2;
            named = true;
        } else if (named) {
            throw DbError(QStringLiteral("Must pass parameter number %1 and subsequent parameters as '@name = value'.")
                              .arg(step.arguments.size() + 1));
        }
        if (e - b > 1 && (t[e - 1].isWord(QLatin1String("OUTPUT")) || t[e - 1].isWord(QLatin1String("OUT"))))
            --e;
        double sign = 1;
        if (e - b == 2 && (t[b].isSymbol(QLatin1String("-")) || t[b].isSymbol(QLatin1String("+"))) && t[b + 1].kind == SqlToken::Number) {
            sign = t[b].isSymbol(QLatin1String("-")) ? -1 : 1;
            ++b;
        }
        if (e - b != 1)
            TsqlTranslator::refuse("procedure argument", TsqlTranslator::spell(t[b]), t, b);
        const SqlToken &v = t[b];
        switch (v.kind) {
        case SqlToken::Placeholder:
            arg.placeholder = (*parameterCounter)++;
            break;
        case SqlToken::String:
            arg.value = v.text;
            break;
        case SqlToken::Number:
            if (v.text.contains(QLatin1Char('.')) || v.text.contains(QLatin1Char('e'), Qt::CaseInsensitive))
                arg.value = sign * v.text.toDouble();
            else
                arg.value = qint64(sign) * v.text.toLongLong();
            break;
        case SqlToken::Word:
            if (v.isWord(QLatin1String("NULL")))
                arg.value = QVariant();
            else if (v.isWord(QLatin1String("DEFAULT")))
                arg.useDefault = true;
            else
                arg.value = v.text;
            break;
        default:
            TsqlTranslator::refuse("procedure argument", TsqlTranslator::spell(v), t, b);
        }
        step.arguments.append(arg);
    };
    for (int i = start; i < t.size(); ++i) {
        if (t[i].isSymbol(QLatin1String(","))) {
            argument(start, i);
            start = i + 1;
        }
    }
    if (start < t.size() || start > at + 1)
        argument(start, int(t.size()));
    return step;
}

Routine OlmEngine::parseRoutine(Routine::Kind kind, const QString &name, const SqlTokens &params, const SqlTokens &body) const
{
    Routine routine;
    routine.kind = kind;
    routine.name = name;
    QStringList names;
    int start = 0;
    int depth = 0;
    auto parameter = [&](int b, int e) {
        if (b >= e)
            return;
        if (params[b].kind != SqlToken::Variable)
            TsqlTranslator::refuse("parameter", TsqlTranslator::spell(params[b]), params, b);
        RoutineParameter p;
        p.name = params[b].text.mid(1).toLower();
        int k = b + 1;
        if (k < e && params[k].isWord(QLatin1String("AS")))
            ++k;
        while (k < e && !params[k].isSymbol(QLatin1String("=")) && !params[k].isWord(QLatin1String("OUTPUT"))
               && !params[k].isWord(QLatin1String("OUT")) && !params[k].isWord(QLatin1String("READONLY")))
            p.type += TsqlTranslator::spell(params[k++]);
        p.type = p.type.toLower().remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        if (k < e && params[k].isSymbol(QLatin1String("="))) {
            ++k;
            p.hasDefault = true;
            double sign = 1;
            if (k + 1 < e && params[k].isSymbol(QLatin1String("-"))) {
                sign = -1;
                ++k;
            }
            if (k >= e)
                TsqlTranslator::refuse("parameter default", p.name, params, b);
            const SqlToken &v = params[k];
            if (v.kind == SqlToken::Number)
                p.defaultValue = v.text.contains(QLatin1Char('.')) ? QVariant(sign * v.text.toDouble())
                                                                   : QVariant(qint64(sign) * v.text.toLongLong());
            else if (v.kind == SqlToken::String || (v.kind == SqlToken::Word && !v.isWord(QLatin1String("NULL"))))
                p.defaultValue = v.text;
        }
        names.append(p.name);
        routine.parameters.append(p);
    };
    for (int i = 0; i < params.size(); ++i) {
        if (params[i].isSymbol(QLatin1String("(")))
            ++depth;
        else if (params[i].isSymbol(QLatin1String(")")))
            --depth;
        else if (depth == 0 && params[i].isSymbol(QLatin1String(","))) {
            parameter(start, i);
            start = i + 1;
        }
    }
    parameter(start, int(params.size()));

    if (kind == Routine::Function) {
        routine.body = body;
        mTranslator.translate(body, names); // refuses what could never be inlined
        return routine;
    }
    start = 0;
    depth = 0;
    auto statement = [&](int b, int e) {
        if (b >= e)
            return;
        const SqlTokens t = body.mid(b, e - b);
        const QString word = t[0].kind == SqlToken::Word ? t[0].text.toUpper() : QString();
        if (t[0].isSymbol(QLatin1String("(")) || word == QLatin1String("SELECT") || word == QLatin1String("WITH")
            || word == QLatin1String("INSERT") || word == QLatin1String("UPDATE") || word == QLatin1String("DELETE")) {
            const auto out = mTranslator.translate(t, names);
            if (out.placeholders > 0)
                TsqlTranslator::refuse("construct", QStringLiteral("?"), t, 0);
            routine.statements.append(out.sql);
        } else if (word == QLatin1String("CREATE") && t.size() > 2 && t[1].isWord(QLatin1String("TABLE"))
                   && t[2].kind == SqlToken::TempName) {
            routine.statements.append(mTranslator.createTable(t));
            routine.tempTables.append(t[2].text);
        } else if (word == QLatin1String("DROP") && t.size() >= 3 && t[1].isWord(QLatin1String("TABLE"))
                   && t.last().kind == SqlToken::TempName) {
            routine.statements.append("DROP TABLE IF EXISTS temp." + TsqlTranslator::quoteName(t.last().text).toUtf8());
        } else if (word == QLatin1String("SET") && t.size() == 3 && t[1].isWord(QLatin1String("NOCOUNT"))) {
            // no row counts are sent anyway
        } else {
            TsqlTranslator::refuse("statement", word.isEmpty() ? TsqlTranslator::spell(t[0]) : word, t, 0);
        }
    };
    for (int i = 0; i < body.size(); ++i) {
        if (body[i].isSymbol(QLatin1String("(")))
            ++depth;
        else if (body[i].isSymbol(QLatin1String(")")))
            --depth;
        else if (depth == 0 && body[i].isSymbol(QLatin1String(";"))) {
            statement(start, i);
            start = i + 1;
        }
    }
    statement(start, int(body.size()));
    return routine;
}

// ---- execution --------------------------------------------------------------------------

std::unique_ptr<Cursor> OlmEngine::exec(const QString &sql, const QVariantList &params)
{
    const std::shared_ptr<const Plan> plan = planFor(sql);
    if (params.size() != plan->parameters)
        throw DbError(QStringLiteral("Embedded OLM server: the statement takes %1 parameters, %2 were given")
                          .arg(plan->parameters)
                          .arg(params.size()),
                      sql);
    if (plan->steps.size() == 1 && plan->steps[0].kind == PlanStep::Query)
        return runQuery(plan->steps[0], params);
    return runSteps(*plan, params);
}

void OlmEngine::execBatch(const QString &sql, const QVariantList &params, BatchSink &sink)
{
    const std::shared_ptr<const Plan> plan = planFor(sql);
    if (params.size() != plan->parameters)
        throw DbError(QStringLiteral("Embedded OLM server: the statement takes %1 parameters, %2 were given")
                          .arg(plan->parameters)
                          .arg(params.size()),
                      sql);
    // A lone query runs outside a batch transaction, so readers do not lock out writers.
    if (plan->steps.size() == 1 && plan->steps[0].kind == PlanStep::Query) {
        std::unique_ptr<Cursor> cursor = runQuery(plan->steps[0], params);
        if (cursor->columns().isEmpty())
            sink.rowCount(cursor->rowsAffected(), false);
        else
            sink.rows(*cursor, false);
        return;
    }
    runSteps(*plan, params, &sink);
}

std::unique_ptr<Cursor> OlmEngine::runQuery(const PlanStep &step, const QVariantList &params)
{
    auto cursor = std::make_unique<StatementCursor>(*mStatements, mStatements->acquire(step.sql));
    sqlite3_stmt *stmt = cursor->statement();
    const int bound = sqlite3_bind_parameter_count(stmt);
    for (int k = 1; k <= step.paramCount && k <= bound; ++k)
        bindValue(stmt, k, params[step.firstParam + k - 1]);
    if (cursor->columns().isEmpty()) {
        while (cursor->next()) {
        }
        return std::make_unique<BufferedCursor>(sqlite3_changes64(mDb));
    }
    if (!sqlite3_stmt_readonly(stmt))
        return readAll(*cursor); // INSERT ... RETURNING: the change happens now, not when read
    return cursor;
}

std::unique_ptr<Cursor> OlmEngine::runSteps(const Plan &plan, const QVariantList &params, BatchSink *sink)
{
    bool effects = false;
    bool definitions = false;
    for (const PlanStep &step : plan.steps) {
        effects = effects || step.kind == PlanStep::Query || step.kind == PlanStep::Call || step.kind == PlanStep::Definition;
        definitions = definitions || step.kind == PlanStep::Definition;
    }
    // A batch is atomic: it runs in its own transaction, or a savepoint of the caller's.
    const bool own = effects && sqlite3_get_autocommit(mDb);
    if (effects)
        execSql(own ? "BEGIN IMMEDIATE" : "SAVEPOINT olm_batch");
    std::unique_ptr<Cursor> result;
    qint64 changed = -1;
    try {
        for (const PlanStep &step : plan.steps) {
            switch (step.kind) {
            case PlanStep::Query: {
                std::unique_ptr<Cursor> cursor = runQuery(step, params);
                if (sink) {
                    if (cursor->columns().isEmpty())
                        sink->rowCount(cursor->rowsAffected(), false);
                    else
                        sink->rows(*cursor, false);
                } else if (!cursor->columns().isEmpty())
                    result = readAll(*cursor);
                else
                    changed = cursor->rowsAffected();
                break;
            }
            case PlanStep::Call:
                if (auto cursor = callProcedure(step, params, sink))
                    result = std::move(cursor);
                break;
            case PlanStep::SetDateFormat:
                mSession.dateOrder = step.dateOrder;
                break;
            case PlanStep::Definition:
                runDefinition(step);
                break;
            case PlanStep::Nothing:
                if (sink && !step.option.isEmpty())
                    sink->option(step.option, step.optionOn);
                break;
            }
        }
    } catch (...) {
        if (effects) {
            sqlite3_exec(mDb, own ? "ROLLBACK" : "ROLLBACK TO olm_batch; RELEASE olm_batch", nullptr, nullptr, nullptr);
            if (definitions)
                loadCatalog();
        }
        throw;
    }
    if (effects)
        execSql(own ? "COMMIT" : "RELEASE olm_batch");
    if (!result)
        result = std::make_unique<BufferedCursor>(changed);
    return result;
}

std::unique_ptr<Cursor> OlmEngine::callProcedure(const PlanStep &step, const QVariantList &params, BatchSink *sink)
{
    const Routine *routine = mCatalog.procedure(step.routine);
    if (!routine)
        throw DbError(QStringLiteral("Could not find stored procedure '%1'.").arg(step.routine));
    const int count = int(routine->parameters.size());
    QVariantList values(count);
    QList<bool> given(count, false);
    int position = 0;
    for (const CallArgument &arg : step.arguments) {
        int index = -1;
        if (arg.name.isEmpty()) {
            if (position >= count)
                throw DbError(QStringLiteral("Procedure or function %1 has too many arguments specified.").arg(routine->name));
            index = position++;
        } else {
            for (int p = 0; p < count && index < 0; ++p)
                if (routine->parameters[p].name == arg.name)
                    index = p;
            if (index < 0)
                throw DbError(QStringLiteral("Embedded OLM server: '@%1' is not a parameter for procedure '%2'.")
                                  .arg(arg.name, routine->name));
        }
        if (arg.useDefault)
            continue;
        values[index] = coerce(arg.placeholder >= 0 ? params[arg.placeholder] : arg.value, routine->parameters[index].type);
        given[index] = true;
    }
    for (int p = 0; p < count; ++p) {
        if (given[p])
            continue;
        if (!routine->parameters[p].hasDefault)
            throw DbError(QStringLiteral("Procedure or function '%1' expects parameter '@%2', which was not supplied.")
                              .arg(routine->name, routine->parameters[p].name));
        values[p] = routine->parameters[p].defaultValue;
    }
    QList<QByteArray> names;
    for (const RoutineParameter &p : routine->parameters)
        names.append('@' + p.name.toUtf8());

    std::unique_ptr<Cursor> result;
    auto dropTemporary = [&] {
        for (const QString &table : routine->tempTables) {
            const QByteArray drop = "DROP TABLE IF EXISTS temp." + TsqlTranslator::quoteName(table).toUtf8();
            sqlite3_exec(mDb, drop.constData(), nullptr, nullptr, nullptr);
        }
    };
    try {
        for (const QByteArray &sql : routine->statements) {
            StatementCursor cursor(*mStatements, mStatements->acquire(sql));
            for (int p = 0; p < count; ++p) {
                const int index = sqlite3_bind_parameter_index(cursor.statement(), names[p].constData());
                if (index > 0)
                    bindValue(cursor.statement(), index, values[p]);
            }
            if (cursor.columns().isEmpty()) {
                while (cursor.next()) {
                }
                if (sink && !sqlite3_stmt_readonly(cursor.statement()) && changesRows(sql))
                    sink->rowCount(sqlite3_changes64(mDb), true);
            } else if (sink) {
                sink->rows(cursor, true);
            } else {
                result = readAll(cursor);
            }
        }
    } catch (...) {
        dropTemporary();
        throw;
    }
    dropTemporary();
    if (sink)
        sink->procedureDone(routine->name);
    return result;
}

// ---- definitions ------------------------------------------------------------------------

namespace {

qint64 execBound(sqlite3 *db, const char *sql, const QVariantList &values)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        sqliteFailure(db);
    for (int i = 0; i < values.size(); ++i)
        bindValue(stmt, i + 1, values[i]);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        sqliteFailure(db);
    return sqlite3_changes64(db);
}

} // namespace

void OlmEngine::runDefinition(const PlanStep &step)
{
    const SqlTokens &raw = step.tokens;
    const SqlTokens s = TsqlTranslator::stripQualifiers(raw);
    const int n = int(s.size());
    auto word = [&](int i) { return i < n && s[i].kind == SqlToken::Word ? s[i].text.toUpper() : QString(); };
    const QString verb = word(0);
    auto rawKeyword = [&](int from) {
        for (int i = from; i < raw.size(); ++i)
            if (raw[i].isWord(QLatin1String("PROC")) || raw[i].isWord(QLatin1String("PROCEDURE"))
                || raw[i].isWord(QLatin1String("FUNCTION")))
                return i;
        return -1;
    };
    auto execText = [&](const QByteArray &sql) {
        if (sqlite3_exec(mDb, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            sqliteFailure(mDb, QString::fromUtf8(sql));
    };
    bool tables = false; // the date/time columns may have changed

    if (verb == QLatin1String("CREATE") || verb == QLatin1String("ALTER")) {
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
            if (word(3) == QLatin1String("ADD"))
                execText(mTranslator.alterTableAdd(s));
            else if (word(3) == QLatin1String("DROP") && word(4) == QLatin1String("COLUMN") && n == 6 && s[5].isName()) {
                dropDateTriggers(s[2].text);
                execText("ALTER TABLE " + TsqlTranslator::quoteName(s[2].text).toUtf8() + " DROP COLUMN "
                         + TsqlTranslator::quoteName(s[5].text).toUtf8());
            } else
                TsqlTranslator::refuse("statement", QStringLiteral("ALTER TABLE"), s, 0);
        } else if (verb == QLatin1String("CREATE") && (what == QLatin1String("INDEX") || what == QLatin1String("UNIQUE")
                                                       || what == QLatin1String("CLUSTERED") || what == QLatin1String("NONCLUSTERED"))) {
            execText(mTranslator.createIndex(s));
        } else if (what == QLatin1String("VIEW") && k + 1 < n && s[k + 1].isName()) {
            const QString name = s[k + 1].text;
            int as = k + 2;
            QString columns;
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
            if (out.placeholders > 0)
                TsqlTranslator::refuse("construct", QStringLiteral("?"), s, 0);
            if (replace)
                execText("DROP VIEW IF EXISTS " + TsqlTranslator::quoteName(name).toUtf8());
            execText("CREATE VIEW " + TsqlTranslator::quoteName(name).toUtf8() + columns.toUtf8() + " AS " + out.sql);
        } else if (what == QLatin1String("PROC") || what == QLatin1String("PROCEDURE")) {
            defineRoutine(raw, step.source, Routine::Procedure, rawKeyword(1), replace);
        } else if (what == QLatin1String("FUNCTION")) {
            defineRoutine(raw, step.source, Routine::Function, rawKeyword(1), replace);
        } else if (what == QLatin1String("LOGIN")) {
            defineLogin(s, verb == QLatin1String("ALTER"));
        } else {
            TsqlTranslator::refuse("statement", verb + QLatin1Char(' ') + what, s, 0);
        }
    } else if (verb == QLatin1String("DROP")) {
        const QString what = word(1);
        int k = 2;
        const bool ifExists = word(2) == QLatin1String("IF") && word(3) == QLatin1String("EXISTS");
        if (ifExists)
            k = 4;
        QStringList names;
        for (int i = k; i < n; ++i) {
            if (s[i].isName())
                names.append(s[i].text);
            else if (!s[i].isSymbol(QLatin1String(",")))
                break;
        }
        if (names.isEmpty())
            TsqlTranslator::refuse("statement", QLatin1String("DROP ") + what, s, 0);
        const QByteArray guard = ifExists ? "IF EXISTS " : "";
        for (const QString &name : std::as_const(names)) {
            const QByteArray quoted = TsqlTranslator::quoteName(name).toUtf8();
            if (what == QLatin1String("TABLE")) {
                execText("DROP TABLE " + guard + (name.startsWith(QLatin1Char('#')) ? "temp." : "") + quoted);
                tables = true;
            } else if (what == QLatin1String("VIEW"))
                execText("DROP VIEW " + guard + quoted);
            else if (what == QLatin1String("INDEX")) {
                execText("DROP INDEX " + guard + quoted);
                break; // "DROP INDEX name ON table": the table is not dropped
            } else if (what == QLatin1String("PROC") || what == QLatin1String("PROCEDURE") || what == QLatin1String("FUNCTION")) {
                const bool function = what == QLatin1String("FUNCTION");
                const bool exists = function ? mCatalog.function(name) != nullptr : mCatalog.procedure(name) != nullptr;
                if (!exists && !ifExists)
                    throw DbError(QStringLiteral("Cannot drop the %1 '%2', because it does not exist or you do not have permission.")
                                      .arg(function ? QStringLiteral("function") : QStringLiteral("procedure"), name));
                if (exists) {
                    execBound(mDb, "DELETE FROM _objects WHERE name = ?1", {name});
                    mCatalog.remove(name);
                }
            } else if (what == QLatin1String("LOGIN")) {
                if (execBound(mDb, "DELETE FROM _logins WHERE name = ?1", {name}) == 0 && !ifExists)
                    throw DbError(QStringLiteral("Cannot drop the login '%1', because it does not exist or you do not have permission.").arg(name));
            } else {
                TsqlTranslator::refuse("statement", QLatin1String("DROP ") + what, s, 0);
            }
        }
    } else {
        TsqlTranslator::refuse("statement", verb, s, 0);
    }
    if (tables)
        syncDateColumns();
    schemaChanged();
}

void OlmEngine::defineRoutine(const SqlTokens &t, const QString &source, Routine::Kind kind, int keyword, bool replace)
{
    const int n = int(t.size()) - (t.last().isSymbol(QLatin1String(";")) ? 1 : 0);
    int k = keyword + 1;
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
        int as = k + 1;
        while (as < n && !(t[as].isWord(QLatin1String("AS")) && t[as - 1].kind != SqlToken::Variable))
            ++as;
        if (as >= n)
            TsqlTranslator::refuse("statement", QStringLiteral("CREATE PROCEDURE"), t, 0);
        paramsEnd = as;
        if (paramsBegin < paramsEnd && t[paramsBegin].isSymbol(QLatin1String("("))
            && TsqlTranslator::matchingParen(t, paramsBegin) == paramsEnd - 1) {
            ++paramsBegin;
            --paramsEnd;
        }
        bodyBegin = as + 1;
        if (bodyBegin < n && t[bodyBegin].isWord(QLatin1String("BEGIN"))) {
            if (!t[bodyEnd - 1].isWord(QLatin1String("END")))
                TsqlTranslator::refuse("statement", QStringLiteral("BEGIN without END"), t, bodyBegin);
            ++bodyBegin;
            --bodyEnd;
        }
    } else {
        if (paramsBegin >= n || !t[paramsBegin].isSymbol(QLatin1String("(")))
            TsqlTranslator::refuse("statement", QStringLiteral("CREATE FUNCTION"), t, 0);
        const int close = TsqlTranslator::matchingParen(t, paramsBegin);
        paramsEnd = close;
        ++paramsBegin;
        int as = close + 1;
        if (!(as + 1 < n && t[as].isWord(QLatin1String("RETURNS")) && t[as + 1].isWord(QLatin1String("TABLE"))))
            TsqlTranslator::refuse("construct", QStringLiteral("function that does not return a table"), t, as);
        while (as < n && !t[as].isWord(QLatin1String("AS")))
            ++as;
        if (as + 1 >= n || !t[as + 1].isWord(QLatin1String("RETURN")))
            TsqlTranslator::refuse("statement", QStringLiteral("CREATE FUNCTION"), t, 0);
        bodyBegin = as + 2;
        if (bodyBegin < bodyEnd && t[bodyBegin].isSymbol(QLatin1String("("))
            && TsqlTranslator::matchingParen(t, bodyBegin) == bodyEnd - 1) {
            ++bodyBegin;
            --bodyEnd;
        }
    }
    const QString params = sourceOf(source, t, paramsBegin, paramsEnd);
    const QString body = sourceOf(source, t, bodyBegin, bodyEnd);
    Routine routine = parseRoutine(kind, name, SqlTokenizer::tokenize(params), SqlTokenizer::tokenize(body));
    if (!replace && (mCatalog.procedure(name) || mCatalog.function(name)))
        throw DbError(QStringLiteral("There is already an object named '%1' in the database.").arg(name));
    execBound(mDb, "INSERT OR REPLACE INTO _objects (name, kind, params, body) VALUES (?1, ?2, ?3, ?4)",
              {name, kind == Routine::Function ? QStringLiteral("FUNCTION") : QStringLiteral("PROCEDURE"), params, body});
    mCatalog.remove(name);
    mCatalog.insert(std::move(routine));
}

void OlmEngine::defineLogin(const SqlTokens &s, bool alter)
{
    if (s.size() < 7 || !s[2].isName() || !s[3].isWord(QLatin1String("WITH")) || !s[4].isWord(QLatin1String("PASSWORD"))
        || !s[5].isSymbol(QLatin1String("=")) || s[6].kind != SqlToken::String)
        TsqlTranslator::refuse("statement", alter ? QStringLiteral("ALTER LOGIN") : QStringLiteral("CREATE LOGIN"), s, 0);
    const QString name = s[2].text;
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), 4);
    const QString hash = passwordHash(salt, s[6].text);
    if (alter) {
        if (execBound(mDb, "UPDATE _logins SET salt = ?1, hash = ?2 WHERE name = ?3", {salt, hash, name}) == 0)
            throw DbError(QStringLiteral("Cannot alter the login '%1', because it does not exist or you do not have permission.").arg(name));
        return;
    }
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(mDb, "SELECT 1 FROM _logins WHERE name = ?1", -1, &stmt, nullptr);
    bindValue(stmt, 1, name);
    const bool exists = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    if (exists)
        throw DbError(QStringLiteral("The server principal '%1' already exists.").arg(name));
    execBound(mDb, "INSERT INTO _logins (name, salt, hash) VALUES (?1, ?2, ?3)", {name, salt, hash});
}
