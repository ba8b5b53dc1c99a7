/*
 * Adapts the in-process engine to the Backend interface. open chooses the file and database and
 * logs in. exec and begin turn a lock timeout into a Russian message for the user, and other
 * errors pass through unchanged.
 */
#include "embeddedbackend.h"

#include "base/dberror.h"
#include "settings.h"

#include "engine/olmengine.h"

namespace {

// The engine answers a write lock it waited for in vain as SQL Server does; the user is told in
// his language that nothing was written.
[[noreturn]] void rethrowForUser(const DbError &e, const QString &sql)
{
    // Only this exact engine text is translated, and the new error carries the failed statement.
    if (e.message() == QLatin1String("Lock request time out period exceeded."))
        throw DbError(
            QStringLiteral("База данных занята: другой пользователь сейчас записывает данные. "
                           "Изменения не записаны, повторите действие."),
            sql);
    throw e;
}

} // namespace

EmbeddedBackend::EmbeddedBackend(QString file) : mFile(std::move(file)) {}

EmbeddedBackend::~EmbeddedBackend() = default;

void EmbeddedBackend::open(const ConnectParams &params)
{
    close();
    // The file comes from the constructor, else from the part after "embedded:" in the server
    // value, else from Settings::embeddedDatabase().
    QString file = mFile;
    if (file.isEmpty()) {
        const QString server = params.server.trimmed();
        file = server.startsWith(QLatin1String("embedded:"), Qt::CaseInsensitive)
                   ? server.mid(9)
                   : Settings::embeddedDatabase();
    }
    // An empty database name means OLM.
    const QString database = params.database.isEmpty() ? QStringLiteral("OLM") : params.database;
    auto engine = OlmEngine::open(file, database);
    engine->login(params.login, params.password);
    // The engine is kept only after login succeeds, so a failed open or login leaves the back end
    // closed.
    mEngine = std::move(engine);
}

void EmbeddedBackend::close()
{
    mEngine.reset();
}

bool EmbeddedBackend::isOpen() const
{
    return mEngine != nullptr;
}

std::unique_ptr<Cursor> EmbeddedBackend::exec(const QString &sql, const QVariantList &params)
{
    if (!mEngine)
        throw DbError(QStringLiteral("Embedded OLM server: the connection is not open"), sql);
    try {
        return mEngine->exec(sql, params);
    } catch (const DbError &e) {
        rethrowForUser(e, sql);
    }
}

QString EmbeddedBackend::insertReturningKeySql(const QString &table, const QStringList &columns,
                                               const QString &keyColumn) const
{
    // For table T, columns a and b and key id this yields "INSERT INTO [T] ([a], [b]) OUTPUT
    // INSERTED.[id] VALUES (?, ?)".
    QStringList names;
    QStringList marks;
    for (const QString &c : columns) {
        names.append(QLatin1Char('[') + c + QLatin1Char(']'));
        marks.append(QStringLiteral("?"));
    }
    return QStringLiteral("INSERT INTO [%1] (%2) OUTPUT INSERTED.[%3] VALUES (%4)")
        .arg(table, names.join(QLatin1String(", ")), keyColumn, marks.join(QLatin1String(", ")));
}

void EmbeddedBackend::begin()
{
    if (!mEngine)
        throw DbError(QStringLiteral("Embedded OLM server: the connection is not open"));
    try {
        mEngine->begin();
    } catch (const DbError &e) {
        rethrowForUser(e, QStringLiteral("BEGIN TRANSACTION"));
    }
}

void EmbeddedBackend::commit()
{
    // Without an open engine, commit and rollback do nothing.
    if (mEngine)
        mEngine->commit();
}

void EmbeddedBackend::rollback()
{
    if (mEngine)
        mEngine->rollback();
}
