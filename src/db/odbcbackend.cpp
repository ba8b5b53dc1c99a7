#include "odbcbackend.h"

#include "base/dberror.h"
#include "base/rowstore.h"
#include "settings.h"

#include <QAtomicInteger>
#include <QDate>
#include <QDateTime>
#include <QLibrary>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <iterator>

namespace {

// The two calls of the driver manager that the reader makes itself, found at run time in the
// library QODBC has loaded already. Linking the driver manager into the program instead would
// put its SQL functions in the process's global scope, where FreeTDS's calls to its own
// functions of the same names would reach them (Qt then lost the milliseconds of date-time
// parameters).
struct DriverManagerCalls
{
    using GetData = SQLRETURN(SQL_API *)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN,
                                         SQLLEN *);
    using GetDiagRec = SQLRETURN(SQL_API *)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLWCHAR *,
                                            SQLINTEGER *, SQLWCHAR *, SQLSMALLINT, SQLSMALLINT *);
    GetData getData = nullptr;
    GetDiagRec getDiagRec = nullptr;

    static const DriverManagerCalls &get()
    {
        static const DriverManagerCalls calls = [] {
#ifdef Q_OS_WIN
            QLibrary library(QStringLiteral("odbc32"));
#else
            QLibrary library(QStringLiteral("odbc"), 2);
#endif
            DriverManagerCalls c;
            c.getData = reinterpret_cast<GetData>(library.resolve("SQLGetData"));
            c.getDiagRec = reinterpret_cast<GetDiagRec>(library.resolve("SQLGetDiagRecW"));
            return c;
        }();
        if (!calls.getData || !calls.getDiagRec)
            throw DbError(QStringLiteral("Не найден диспетчер драйверов ODBC."));
        return calls;
    }
};

QString errorText(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

// A statement that sets an option of the server's session ("SET DATEFORMAT dmy"): it is sent
// again when a lost connection is opened anew, so the new session reads dates the same way.
QString sessionOption(const QString &sql)
{
    static const QRegularExpression set(QStringLiteral("^\\s*SET\\s+(\\w+)\\s+\\w+\\s*;?\\s*$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto m = set.match(sql);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

// How a driver reads a value in braces. The ODBC rule (Microsoft's drivers) ends the value at
// a single "}" and reads "}}" as one "}". FreeTDS 1.3 ends it at the first "};" and takes
// everything before literally, "}}" included; unixODBC passes the string through untouched.
// The SQLite ODBC driver knows no braces at all.
enum class Quoting
{
    Odbc,
    FreeTds,
    None
};

bool needsBraces(const QString &value)
{
    static const QString special = QStringLiteral("[]{}(),;?*=!@");
    if (value.isEmpty() || value.trimmed() != value)
        return true;
    for (const QChar c : value)
        if (special.contains(c))
            return true;
    return false;
}

// One "key=value" of a connection string, quoted so that no value (a password above all) can
// end its attribute early and add keys of its own. A value the driver cannot take safely is
// refused (the message names the key, never the value).
void addAttribute(QString &out, const char *key, const QString &value, Quoting quoting)
{
    QString text = value;
    switch (quoting) {
    case Quoting::None:
        if (value.contains(QLatin1Char(';')))
            throw DbError(QStringLiteral("Значение %1 содержит «;», а драйвер не допускает этого "
                                         "в строке подключения.")
                              .arg(QLatin1String(key)));
        break;
    case Quoting::FreeTds:
        if (value.contains(QLatin1String("};")))
            throw DbError(QStringLiteral("Значение %1 содержит «};», а драйвер FreeTDS не может "
                                         "принять его в строке подключения.")
                              .arg(QLatin1String(key)));
        if (needsBraces(value))
            text = QLatin1Char('{') + value + QLatin1Char('}');
        break;
    case Quoting::Odbc:
        if (needsBraces(value)) {
            text.replace(QLatin1String("}"), QLatin1String("}}"));
            text = QLatin1Char('{') + text + QLatin1Char('}');
        }
        break;
    }
    if (!out.isEmpty())
        out += QLatin1Char(';');
    out += QLatin1String(key) + QLatin1Char('=') + text;
}

// The driver name is read by unixODBC, which takes it in braces the ODBC way; names such as
// "ODBC Driver 18 for SQL Server" have spaces, so it is always braced.
void addDriver(QString &out, const QString &driver)
{
    QString name = driver;
    name.replace(QLatin1String("}"), QLatin1String("}}"));
    out += QStringLiteral("DRIVER={") + name + QLatin1Char('}');
}

QString quoted(const QString &name, OdbcBackend::Dialect dialect)
{
    if (dialect == OdbcBackend::Dialect::SqlServer) {
        QString n = name;
        return QLatin1Char('[') + n.replace(QLatin1String("]"), QLatin1String("]]")) +
               QLatin1Char(']');
    }
    QString n = name;
    return QLatin1Char('"') + n.replace(QLatin1String("\""), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

// QODBC's meta type keeps only the value type (bit, smallint and int are all Int, varchar
// and nvarchar both QString), so the ODBC SQL type refines it where the windows care.
ColumnInfo columnInfo(const QSqlField &field)
{
    ColumnInfo info;
    info.name = field.name();
    info.size = field.length() > 0 ? field.length() : 0;
    const int sqlType = field.typeID();
    switch (sqlType) {
    case SQL_BIT:
        info.type = FieldType::Boolean;
        info.size = 0;
        return info;
    case SQL_SMALLINT:
    case SQL_TINYINT:
        info.type = FieldType::SmallInt;
        info.size = 0;
        return info;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
        info.type = FieldType::WideString;
        return info;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
        info.type = FieldType::String;
        return info;
    default:
        break;
    }
    switch (field.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
        info.type = field.isAutoValue() ? FieldType::AutoInc : FieldType::Integer;
        info.size = 0;
        break;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        info.type = FieldType::LargeInt;
        info.size = 0;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        info.type = FieldType::Float;
        info.size = 0;
        break;
    case QMetaType::Bool:
        info.type = FieldType::Boolean;
        info.size = 0;
        break;
    case QMetaType::QString:
        info.type = FieldType::WideString;
        break;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        info.type = FieldType::DateTime;
        info.size = 0;
        break;
    case QMetaType::QByteArray:
        info.type = FieldType::Blob;
        break;
    default:
        info.type = FieldType::Unknown;
        break;
    }
    return info;
}

QAtomicInteger<quint32> gConnectionCounter;

} // namespace

// A forward-only result of QODBC. It registers with its back end so that close() can destroy
// the statement before the connection goes, even if a cursor were kept too long.
class OdbcCursor : public Cursor
{
public:
    OdbcCursor(OdbcBackend *backend, std::unique_ptr<QSqlQuery> query, ColumnList columns,
               qint64 rowsAffected)
        : mBackend(backend), mQuery(std::move(query)), mColumns(std::move(columns)),
          mRowsAffected(rowsAffected)
    {
        mBackend->mCursors.insert(this);
    }

    ~OdbcCursor() override
    {
        if (mBackend)
            mBackend->mCursors.remove(this);
    }

    // Called by the back end when the connection closes under this cursor.
    void release()
    {
        mQuery.reset();
        mBackend = nullptr;
    }

    const ColumnList &columns() const override { return mColumns; }

    bool next() override
    {
        if (mColumns.isEmpty())
            return false;
        if (!mQuery)
            throw DbError(QStringLiteral("Соединение с базой данных закрыто."));
        if (mQuery->next()) {
            if (mRowsAffected < 0)
                mRowsAffected = 0;
            ++mRowsAffected;
            return true;
        }
        // A server error raised after the first rows (e.g. by a procedure) ends the fetch.
        if (mQuery->lastError().isValid()) {
            if (mBackend)
                mBackend->fail(mQuery->lastError());
            throw DbError(errorText(mQuery->lastError()));
        }
        return false;
    }

    void read(RowWriter &writer) override
    {
        if (!mQuery)
            throw DbError(QStringLiteral("Соединение с базой данных закрыто."));
        // The row's values are read from the driver here rather than through QSqlQuery::value():
        // QODBC reads FreeTDS's text as UTF-8 in pieces of the column's declared size and
        // decodes each piece alone, so a Cyrillic letter cut between two pieces became two
        // replacement characters ("1 семест\uFFFD\uFFFD" for "1 семестр" in an nvarchar(15)).
        // Text is read here as UTF-16, whole. Columns are read left to right, as ODBC requires
        // of unbound columns; QODBC fetched the row and reads nothing of it itself.
        const SQLHSTMT statement = statementHandle();
        for (int c = 0; c < mColumns.size(); ++c) {
            const auto column = SQLUSMALLINT(c + 1);
            switch (mColumns[c].type) {
            case FieldType::Integer:
            case FieldType::Word:
            case FieldType::SmallInt:
            case FieldType::LargeInt:
            case FieldType::AutoInc:
            case FieldType::Boolean: {
                SQLBIGINT value = 0;
                if (getFixed(statement, column, SQL_C_SBIGINT, &value, sizeof value))
                    writer.setInt(c, qint64(value));
                else
                    writer.setNull(c);
                break;
            }
            case FieldType::Float: {
                double value = 0;
                if (getFixed(statement, column, SQL_C_DOUBLE, &value, sizeof value))
                    writer.setReal(c, value);
                else
                    writer.setNull(c);
                break;
            }
            case FieldType::DateTime: {
                SQL_TIMESTAMP_STRUCT t{};
                if (!getFixed(statement, column, SQL_C_TYPE_TIMESTAMP, &t, sizeof t)) {
                    writer.setNull(c);
                    break;
                }
                const QDateTime dt(QDate(t.year, t.month, t.day),
                                   QTime(t.hour, t.minute, t.second, int(t.fraction / 1000000)));
                const QByteArray utf8 = dateTimeToStoreText(dt).toUtf8();
                writer.setText(c, utf8.constData(), std::size_t(utf8.size()));
                break;
            }
            case FieldType::Blob: {
                QByteArray bytes;
                if (getBytes(statement, column, &bytes))
                    writer.setBytes(c, bytes.constData(), std::size_t(bytes.size()));
                else
                    writer.setNull(c);
                break;
            }
            case FieldType::String:
            case FieldType::WideString:
            case FieldType::Unknown: {
                QString text;
                if (!getText(statement, column, &text)) {
                    writer.setNull(c);
                    break;
                }
                const QByteArray utf8 = text.toUtf8();
                writer.setText(c, utf8.constData(), std::size_t(utf8.size()));
                break;
            }
            }
        }
    }

    qint64 rowsAffected() const override { return mRowsAffected; }

private:
    SQLHSTMT statementHandle() const
    {
        // QODBC hands its statement handle out as an SQLHANDLE, which Qt may name by the type
        // it stands for.
        const QVariant handle = mQuery->result()->handle();
        const char *type = handle.typeName();
        if (handle.isValid() && (qstrcmp(type, "SQLHANDLE") == 0 || qstrcmp(type, "void*") == 0)) {
            if (const SQLHSTMT statement = *static_cast<const SQLHSTMT *>(handle.constData()))
                return statement;
        }
        throw DbError(QStringLiteral("Драйвер ODBC не дал описателя запроса."));
    }

    // Fails with the driver's text of the statement's last diagnostic.
    [[noreturn]] void failOn(SQLHSTMT statement) const
    {
        SQLWCHAR state[6] = {};
        SQLWCHAR message[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        QString text;
        if (SQL_SUCCEEDED(DriverManagerCalls::get().getDiagRec(
                SQL_HANDLE_STMT, statement, 1, state, &native, message,
                SQLSMALLINT(std::size(message)), &length)))
            text = QString::fromUtf16(reinterpret_cast<const char16_t *>(message),
                                      qMin<qsizetype>(length, qsizetype(std::size(message)) - 1));
        throw DbError(text.isEmpty() ? QStringLiteral("Не удалось прочитать значение столбца.")
                                     : text.trimmed());
    }

    // A value of fixed size; false for NULL.
    bool getFixed(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT type, void *value,
                  SQLLEN size) const
    {
        SQLLEN indicator = 0;
        const SQLRETURN r =
            DriverManagerCalls::get().getData(statement, column, type, value, size, &indicator);
        if (!SQL_SUCCEEDED(r))
            failOn(statement);
        return indicator != SQL_NULL_DATA;
    }

    // Text as UTF-16, whole; false for NULL.
    bool getText(SQLHSTMT statement, SQLUSMALLINT column, QString *text) const
    {
        return getPieces(statement, column, SQL_C_WCHAR, sizeof(SQLWCHAR),
                         [text](const char *piece, qsizetype size) {
                             text->append(QStringView(reinterpret_cast<const char16_t *>(piece),
                                                      size / qsizetype(sizeof(SQLWCHAR))));
                         });
    }

    // Bytes, whole; false for NULL.
    bool getBytes(SQLHSTMT statement, SQLUSMALLINT column, QByteArray *bytes) const
    {
        return getPieces(
            statement, column, SQL_C_BINARY, 0,
            [bytes](const char *piece, qsizetype size) { bytes->append(piece, size); });
    }

    // A value of variable length, read in as many pieces as it takes, each handed to take();
    // false for NULL. Text pieces end in a terminating zero of the given size.
    template <typename Take>
    bool getPieces(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT type, qsizetype terminator,
                   Take take) const
    {
        alignas(SQLWCHAR) char piece[8192];
        const qsizetype room = qsizetype(sizeof piece) - terminator;
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN r = DriverManagerCalls::get().getData(statement, column, type, piece,
                                                                  sizeof piece, &indicator);
            if (r == SQL_NO_DATA)
                return true;
            if (!SQL_SUCCEEDED(r))
                failOn(statement);
            if (indicator == SQL_NULL_DATA)
                return false;
            // A piece that did not hold the rest is full but for its terminating zero.
            const bool more =
                r == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator > room);
            const qsizetype size = more ? room : qMin<qsizetype>(indicator, room);
            take(piece, size);
            if (size < room)
                return true;
        }
    }

    OdbcBackend *mBackend;
    std::unique_ptr<QSqlQuery> mQuery;
    ColumnList mColumns;
    qint64 mRowsAffected;
};

OdbcBackend::OdbcBackend(Dialect dialect) : mDialect(dialect) {}

OdbcBackend::~OdbcBackend()
{
    close();
}

QString OdbcBackend::connectionString(const ConnectParams &params, Dialect dialect,
                                      const QString &driver, const QString &tdsVersion)
{
    QString out;
    if (dialect == Dialect::Sqlite) {
        addDriver(out, driver.isEmpty() ? QStringLiteral("SQLite3") : driver);
        addAttribute(out, "Database", params.database, Quoting::None);
        return out;
    }

    // The driver is a setting; FreeTDS (by name or by library path) has its own brace rule.
    const Quoting quoting = driver.contains(QLatin1String("tds"), Qt::CaseInsensitive)
                                ? Quoting::FreeTds
                                : Quoting::Odbc;
    // "host,port" names a port; "host\instance" is resolved by FreeTDS through the SQL Server
    // Browser, so the instance stays in SERVER and no PORT is given.
    QString host = params.server.trimmed();
    QString port;
    const qsizetype comma = host.lastIndexOf(QLatin1Char(','));
    if (comma >= 0 && !host.contains(QLatin1Char('\\'))) {
        port = host.mid(comma + 1).trimmed();
        host = host.left(comma).trimmed();
    }
    addDriver(out, driver);
    addAttribute(out, "SERVER", host, quoting);
    if (!port.isEmpty())
        addAttribute(out, "PORT", port, quoting);
    addAttribute(out, "DATABASE", params.database, quoting);
    addAttribute(out, "UID", params.login, quoting);
    addAttribute(out, "PWD", params.password, quoting);
    addAttribute(out, "TDS_Version", tdsVersion, quoting);
    addAttribute(out, "ClientCharset", QStringLiteral("UTF-8"), quoting);
    return out;
}

void OdbcBackend::open(const ConnectParams &params)
{
    close();
    const QString name =
        QStringLiteral("zelk-odbc-%1").arg(gConnectionCounter.fetchAndAddRelaxed(1) + 1);
    QString connection =
        mDialect == Dialect::Sqlite
            ? connectionString(params, mDialect, QStringLiteral("SQLite3"), {})
            : connectionString(params, mDialect, Settings::odbcDriver(), Settings::tdsVersion());
    // QODBC reads any string containing ".dsn" as a file DSN and prefixes "FILEDSN=". A leading
    // ";" turns that prefix into an empty attribute, which unixODBC ignores, so a password or
    // path with ".dsn" in it still connects as given.
    if (connection.contains(QLatin1String(".dsn"), Qt::CaseInsensitive))
        connection.prepend(QLatin1Char(';'));

    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        if (!db.isValid()) {
            failure = QStringLiteral("Драйвер Qt ODBC (QODBC) не установлен.");
        } else {
            const int timeout = Settings::loginTimeout();
            // Without a login timeout FreeTDS waits minutes on a server that accepts the
            // connection and never answers.
            db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;"
                                                "SQL_ATTR_CONNECTION_TIMEOUT=%1")
                                     .arg(timeout));
            db.setDatabaseName(connection);
            if (!db.open())
                failure = errorText(db.lastError());
            if (failure.isEmpty() && !db.isOpen())
                failure = QStringLiteral("Не удалось подключиться к серверу.");
        }
    }
    if (!failure.isEmpty()) {
        QSqlDatabase::removeDatabase(name);
        // The driver's text never carries the connection string, but a password must not
        // reach an error box even if some driver echoed it.
        if (!params.password.isEmpty())
            failure.replace(params.password, QStringLiteral("***"));
        throw DbError(failure);
    }
    mConnectionName = name;
    mParams = params;
    mSessionOptions.clear();
}

void OdbcBackend::close()
{
    mLost = false;
    if (mConnectionName.isEmpty())
        return;
    // Statements first: QODBC frees a statement handle with its query, and that must happen
    // while the connection handle is still alive.
    const auto cursors = mCursors;
    for (OdbcCursor *cursor : cursors)
        cursor->release();
    mCursors.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(mConnectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(mConnectionName);
    mConnectionName.clear();
}

bool OdbcBackend::isOpen() const
{
    // A lost connection still counts as open: the program never closes its connection, and the
    // next statement opens it again.
    return mLost ||
           (!mConnectionName.isEmpty() && QSqlDatabase::database(mConnectionName, false).isOpen());
}

void OdbcBackend::fail(const QSqlError &error)
{
    // Drivers name a broken link in their own ways (FreeTDS says "Unknown error" for a write to
    // a closed socket and "Communication link failure" after it) and QODBC hides the SQLSTATE;
    // so a failure is followed by a trivial statement, and when that fails too the connection
    // counts as lost and the next statement opens it again. The user sees the first error.
    if (!mLost && !mConnectionName.isEmpty()) {
        QSqlQuery probe(QSqlDatabase::database(mConnectionName, false));
        if (!probe.exec(QStringLiteral("SELECT 1")))
            mLost = true;
    }
    throw DbError(errorText(error));
}

QSqlDatabase OdbcBackend::database()
{
    if (mLost) {
        // Fails with the driver's text, within the login timeout, while the server is away;
        // the connection then stays lost and the next statement tries again.
        const ConnectParams params = mParams;
        const QHash<QString, QString> options = mSessionOptions;
        close();
        try {
            open(params);
        } catch (const DbError &) {
            mParams = params;
            mSessionOptions = options;
            mLost = true;
            throw;
        }
        mSessionOptions = options;
        for (const QString &sql : options)
            QSqlQuery(QSqlDatabase::database(mConnectionName, false)).exec(sql);
    }
    QSqlDatabase db = QSqlDatabase::database(mConnectionName, false);
    if (mConnectionName.isEmpty() || !db.isOpen())
        throw DbError(QStringLiteral("Нет соединения с базой данных."));
    return db;
}

std::unique_ptr<Cursor> OdbcBackend::exec(const QString &sql, const QVariantList &params)
{
    auto query = std::make_unique<QSqlQuery>(database());
    // SQL Server hands back procedure results only on a forward-only cursor.
    query->setForwardOnly(true);
    bool ok;
    if (params.isEmpty()) {
        ok = query->exec(sql);
    } else {
        ok = query->prepare(sql);
        if (ok) {
            for (int i = 0; i < params.size(); ++i)
                query->bindValue(i, params.at(i));
            ok = query->exec();
        }
    }
    if (!ok)
        fail(query->lastError());
    if (params.isEmpty()) {
        if (const QString option = sessionOption(sql); !option.isEmpty())
            mSessionOptions.insert(option, sql);
    }

    // FreeTDS delivers the row counts of a batch or procedure as results of their own, before
    // the rows; step past them to the first result that has columns.
    qint64 affected = query->numRowsAffected();
    while (!query->isSelect()) {
        if (!query->nextResult()) {
            if (query->lastError().isValid())
                fail(query->lastError());
            break;
        }
        if (!query->isSelect() && query->numRowsAffected() >= 0)
            affected = query->numRowsAffected();
    }

    if (!query->isSelect())
        return std::make_unique<OdbcCursor>(this, nullptr, ColumnList{}, affected);

    ColumnList columns;
    const QSqlRecord record = query->record();
    columns.reserve(record.count());
    for (int i = 0; i < record.count(); ++i)
        columns.append(columnInfo(record.field(i)));
    return std::make_unique<OdbcCursor>(this, std::move(query), std::move(columns), -1);
}

QString OdbcBackend::insertReturningKeySql(const QString &table, const QStringList &columns,
                                           const QString &keyColumn) const
{
    QStringList names;
    QStringList marks;
    for (const QString &c : columns) {
        names << quoted(c, mDialect);
        marks << QStringLiteral("?");
    }
    const QString target = quoted(table, mDialect);
    const QString key = quoted(keyColumn, mDialect);
    if (mDialect == Dialect::Sqlite) {
        // The SQLite ODBC driver returns rows only for statements that begin like a query
        // (SELECT, WITH, ...); a bare INSERT ... RETURNING runs but its rows are dropped.
        if (columns.isEmpty())
            return QStringLiteral("WITH \"zelk_new\" AS (SELECT 1) INSERT INTO %1 DEFAULT VALUES "
                                  "RETURNING %2")
                .arg(target, key);
        return QStringLiteral("WITH \"zelk_new\" AS (SELECT %1) INSERT INTO %2 (%3) "
                              "SELECT * FROM \"zelk_new\" RETURNING %4")
            .arg(marks.join(QLatin1String(", ")), target, names.join(QLatin1String(", ")), key);
    }
    // SCOPE_IDENTITY rather than OUTPUT INSERTED: OUTPUT without INTO fails on tables that
    // have triggers, and several OLM tables do.
    const QString insert =
        columns.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(target)
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(target, names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
    return QStringLiteral("SET NOCOUNT ON; %1; SELECT CAST(SCOPE_IDENTITY() AS int) AS %2")
        .arg(insert, key);
}

void OdbcBackend::begin()
{
    QSqlDatabase db = database();
    if (!db.transaction())
        throw DbError(errorText(db.lastError()));
}

void OdbcBackend::commit()
{
    QSqlDatabase db = database();
    if (!db.commit())
        throw DbError(errorText(db.lastError()));
}

void OdbcBackend::rollback()
{
    QSqlDatabase db = database();
    if (!db.rollback())
        throw DbError(errorText(db.lastError()));
}
