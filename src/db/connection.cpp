/*
 * Wraps the chosen back end with tracing, error tagging and a transaction count. open picks or
 * takes a back end, and run executes one statement, timing it and writing it to the trace.
 * execute, scalar and insertReturningKey are built on run. Transactions go through begin, commit
 * and rollback, which TransactionGuard calls for its owner.
 */
#include "connection.h"

#include "base/dberror.h"
#include "base/rowstore.h"
#include "settings.h"

#include <QElapsedTimer>

Connection::Connection(QObject *parent) : QObject(parent)
{
    mTrace.setFile(Settings::traceFile());
}

Connection::~Connection()
{
    close();
}

void Connection::open(const ConnectParams &params)
{
    open(makeBackendFor(params), params);
}

void Connection::open(std::unique_ptr<Backend> backend, const ConnectParams &params)
{
    // Closing first emits aboutToClose for any earlier connection and resets the transaction
    // count.
    close();
    mParams = params;
    // The password is handed to the trace before the first event is written.
    mTrace.addSecret(params.password);
    mBackend = std::move(backend);
    mTrace.writeEvent(mBackend->name(), QStringLiteral("connect"),
                      QStringLiteral("server=%1 database=%2 login=%3")
                          .arg(params.server, params.database, params.login));
    try {
        mBackend->open(params);
    } catch (const DbError &e) {
        mTrace.writeEvent(mBackend->name(), QStringLiteral("connect failed"), e.message());
        // A back end that failed to open is dropped, so isOpen is false afterwards, while mParams
        // keeps the new values.
        mBackend.reset();
        throw;
    }
}

void Connection::close()
{
    if (!mBackend)
        return;
    // Emitted while the back end still exists, so listeners can still run statements on it.
    emit aboutToClose();
    mTrace.writeEvent(mBackend->name(), QStringLiteral("disconnect"), {});
    mBackend->close();
    mBackend.reset();
    mTransactionDepth = 0;
}

bool Connection::isOpen() const
{
    return mBackend && mBackend->isOpen();
}

QString Connection::backendName() const
{
    return mBackend ? mBackend->name() : QString();
}

Backend &Connection::backend()
{
    if (!mBackend || !mBackend->isOpen())
        throw DbError(QStringLiteral("Нет соединения с базой данных."));
    return *mBackend;
}

qint64 Connection::run(const QString &sql, const QVariantList &params,
                       const std::function<void(Cursor &)> &consume)
{
    Backend &b = backend();
    QElapsedTimer timer;
    timer.start();
    qint64 rows = -1;
    try {
        std::unique_ptr<Cursor> cursor = b.exec(sql, params);
        if (consume)
            consume(*cursor);
        rows = cursor->rowsAffected();
    } catch (const DbError &e) {
        // Elapsed time is traced in milliseconds; a failure is traced with -1 rows and the
        // server's text.
        mTrace.write(b.name(), sql, params, double(timer.nsecsElapsed()) / 1e6, -1, e.message());
        // An error that does not yet name its statement is raised again carrying this one, so
        // callers see which text failed.
        if (e.statement().isEmpty())
            throw DbError(e.message(), sql);
        throw;
    }
    mTrace.write(b.name(), sql, params, double(timer.nsecsElapsed()) / 1e6, rows, {});
    return rows;
}

qint64 Connection::execute(const QString &sql, const QVariantList &params)
{
    return run(sql, params, [](Cursor &cursor) {
        // Drain any rows a procedure returned so that its effects are complete.
        if (!cursor.columns().isEmpty())
            while (cursor.next()) {
            }
    });
}

QVariant Connection::scalar(const QString &sql, const QVariantList &params)
{
    QVariant result;
    run(sql, params, [&result](Cursor &cursor) {
        // No columns or no rows leaves the result null.
        if (cursor.columns().isEmpty() || !cursor.next())
            return;
        // Only the first row is copied into a one-row store, and its first cell becomes the
        // result; the remaining rows are read and dropped.
        RowStore store(int(cursor.columns().size()));
        Cell *row = store.appendRow();
        RowWriter writer(store, row);
        cursor.read(writer);
        result = row[0].toVariant();
        while (cursor.next()) {
        }
    });
    return result;
}

QVariant Connection::insertReturningKey(const QString &table, const QStringList &columns,
                                        const QVariantList &values, const QString &keyColumn)
{
    const QVariant key = scalar(backend().insertReturningKeySql(table, columns, keyColumn), values);
    // A null key fails with an error naming the table.
    if (key.isNull())
        throw DbError(QStringLiteral("Сервер не вернул ключ новой записи таблицы %1.").arg(table));
    return key;
}

void Connection::begin()
{
    backend().begin();
    // The count rises only after the back end began, so a failed begin leaves it unchanged.
    ++mTransactionDepth;
    mTrace.writeEvent(mBackend->name(), QStringLiteral("begin transaction"), {});
}

void Connection::commit()
{
    backend().commit();
    // Clamped at zero, so a commit or rollback without a begin cannot make the count negative.
    mTransactionDepth = qMax(0, mTransactionDepth - 1);
    mTrace.writeEvent(mBackend->name(), QStringLiteral("commit"), {});
}

void Connection::rollback()
{
    backend().rollback();
    mTransactionDepth = qMax(0, mTransactionDepth - 1);
    mTrace.writeEvent(mBackend->name(), QStringLiteral("rollback"), {});
}

TransactionGuard::TransactionGuard(Connection &connection) : mConnection(connection)
{
    mConnection.begin();
}

TransactionGuard::~TransactionGuard()
{
    // There is nothing to undo after commit(), or once the connection has closed, which resets its
    // count.
    if (mDone || !mConnection.isOpen())
        return;
    try {
        mConnection.rollback();
    } catch (const DbError &) {
        // Nothing more can be done for a connection that failed while unwinding.
    }
}

void TransactionGuard::commit()
{
    mConnection.commit();
    mDone = true;
}
