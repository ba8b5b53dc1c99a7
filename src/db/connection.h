#pragma once

#include "backend.h"
#include "statementtrace.h"

#include <QObject>

#include <functional>
#include <memory>

// The program's one connection to the OLM database (connection). Every statement of every window
// goes through it, and so through the statement trace. It runs in the server's autocommit
// mode; TransactionGuard opens a transaction where a step must be atomic.
class Connection : public QObject
{
    Q_OBJECT
public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    // Closes any open connection and opens a new one with these values, on the back end
    // makeBackendFor chooses (makeBackend; tests put a fault-injecting one in its place).
    void open(const ConnectParams &params);
    std::function<std::unique_ptr<Backend>(const ConnectParams &)> makeBackendFor = makeBackend;
    // Uses a ready back end (tests choose one explicitly).
    void open(std::unique_ptr<Backend> backend, const ConnectParams &params);
    void close();
    bool isOpen() const;
    QString backendName() const;
    const ConnectParams &params() const { return mParams; }

    // Runs a statement and hands its cursor to consume, which reads what it needs; the cursor
    // is gone when run returns. Returns the rows changed or read.
    qint64 run(const QString &sql, const QVariantList &params,
               const std::function<void(Cursor &)> &consume);
    // Runs a statement for its effect; returns the rows changed (-1 when unknown).
    qint64 execute(const QString &sql, const QVariantList &params = {});
    // Runs a query and returns the first column of its first row (null when there is none).
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    QVariant insertReturningKey(const QString &table, const QStringList &columns,
                                const QVariantList &values, const QString &keyColumn);

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return mTransactionDepth > 0; }

    StatementTrace &trace() { return mTrace; }

signals:
    void aboutToClose();

private:
    Backend &backend();

    std::unique_ptr<Backend> mBackend;
    ConnectParams mParams;
    StatementTrace mTrace;
    int mTransactionDepth = 0;
};

// Opens a transaction and rolls it back when dropped without commit().
class TransactionGuard
{
public:
    explicit TransactionGuard(Connection &connection);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;

    void commit();

private:
    Connection &mConnection;
    bool mDone = false;
};
