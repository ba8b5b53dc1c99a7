/*
 * Wraps SQLite calls for the engine: it binds Qt values to statement parameters, runs single
 * statements and turns SQLite failures into DbError exceptions worded like SQL Server's messages.
 * execBound prepares a NUL-terminated statement, binds values to parameters from 1 and steps once.
 * execText prepares one statement from a byte array, rejects any non-whitespace text after it and
 * steps until done. Both finalize the statement on each failure they detect after preparing.
 */
#include "sqlitecalls.h"

#include "base/dberror.h"
#include "base/rowstore.h"

#include <QDateTime>

#include <sqlite3.h>

namespace SqliteCalls {

QString message(sqlite3 *db)
{
    return message(sqlite3_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

QString message(int code, const QString &text)
{
    // Extended result codes keep the primary code in the low byte, so the mask makes every busy or
    // locked variant read as a lock timeout.
    if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
        return QStringLiteral("Lock request time out period exceeded.");
    if ((code & 0xff) == SQLITE_INTERRUPT)
        return QStringLiteral("The statement was cancelled.");
    static const QLatin1String column("no such column: ");
    static const QLatin1String table("no such table: ");
    // section(-1) keeps only the last dot-separated part, so "no such column: t.Name" becomes
    // "Invalid column name 'Name'."
    if (text.startsWith(column))
        return QStringLiteral("Invalid column name '%1'.")
            .arg(text.mid(column.size()).section(QLatin1Char('.'), -1));
    if (text.startsWith(table))
        return QStringLiteral("Invalid object name '%1'.")
            .arg(text.mid(table.size()).section(QLatin1Char('.'), -1));
    if (text.startsWith(QLatin1String("integer overflow")))
        return QStringLiteral("Arithmetic overflow error converting expression to data type int.");
    return text;
}

void fail(sqlite3 *db, const QString &statement)
{
    throw DbError(message(db), statement);
}

const char *checkedTail(const char *tail, const char *end, const QByteArray &sql)
{
    // A null tail skips the loop. Only whitespace may follow the first statement, so a second
    // statement fails instead of being silently dropped.
    for (const char *c = tail; c && c < end; ++c) {
        if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r')
            throw DbError(
                QStringLiteral("Embedded OLM server: the statement does not end where it should."),
                QString::fromUtf8(sql));
    }
    return tail;
}

void bind(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    // An invalid QVariant and a null one of any type both bind as SQL NULL.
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
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which the local array frees on return.
        sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                            SQLITE_TRANSIENT);
        return;
    }
    default:
        break;
    }
    QString text;
    // Dates are bound as text in the stored form, and a QDate is bound as midnight of that day.
    if (value.typeId() == QMetaType::QDateTime)
        text = dateTimeToStoreText(value.toDateTime());
    else if (value.typeId() == QMetaType::QDate)
        text = dateTimeToStoreText(QDateTime(value.toDate(), QTime(0, 0)));
    else
        text = value.toString();
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                        SQLITE_TRANSIENT, SQLITE_UTF8);
}

qint64 execBound(sqlite3 *db, const char *sql, const QVariantList &values)
{
    sqlite3_stmt *stmt = nullptr;
    // Length -1 reads up to the terminating NUL, and any text after the first statement is ignored
    // here, unlike in execText.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        fail(db);
    for (int i = 0; i < values.size(); ++i)
        bind(stmt, i + 1, values[i]);
    // A statement that returns rows counts as done after its first row.
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        const QString text = message(db);
        sqlite3_finalize(stmt);
        throw DbError(text);
    }
    sqlite3_finalize(stmt);
    return sqlite3_changes64(db);
}

void execText(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, &tail) != SQLITE_OK)
        fail(db, QString::fromUtf8(sql));
    try {
        checkedTail(tail, sql.constData() + sql.size(), sql);
    } catch (...) {
        sqlite3_finalize(stmt);
        throw;
    }
    // Text holding only whitespace or comments prepares no statement, so nothing runs.
    if (!stmt)
        return;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        // The message is read before finalizing, so it describes the failed step.
        const QString text = message(db);
        sqlite3_finalize(stmt);
        throw DbError(text, QString::fromUtf8(sql));
    }
    sqlite3_finalize(stmt);
}

} // namespace SqliteCalls
