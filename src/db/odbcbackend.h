#pragma once

#include "backend.h"

#include <QHash>
#include <QSet>
#include <QString>

class OdbcCursor;
class QSqlDatabase;

// SQL Server through Qt's ODBC driver, unixODBC and FreeTDS. The SQL Server specifics (results
// that follow row counts, identity after insert) are kept here.
class OdbcBackend : public Backend
{
public:
    // SqlServer is production. Sqlite speaks to the SQLite ODBC driver, so that the plumbing of
    // this back end can be tested on a machine without a SQL Server.
    enum class Dialect
    {
        SqlServer,
        Sqlite
    };

    explicit OdbcBackend(Dialect dialect = Dialect::SqlServer);
    ~OdbcBackend() override;

    QString name() const override { return QStringLiteral("odbc"); }
    void open(const ConnectParams &params) override;
    void close() override;
    bool isOpen() const override;
    std::unique_ptr<Cursor> exec(const QString &sql, const QVariantList &params) override;
    QString insertReturningKeySql(const QString &table, const QStringList &columns,
                                  const QString &keyColumn) const override;
    void begin() override;
    void commit() override;
    void rollback() override;

    // The ODBC connection string for these values ("host", "host\instance" or "host,port").
    static QString connectionString(const ConnectParams &params, Dialect dialect,
                                    const QString &driver, const QString &tdsVersion);

private:
    friend class OdbcCursor;

    // The open connection; raises DbError when there is none. A connection found lost by the
    // last statement is opened again first, with the values it was opened with.
    QSqlDatabase database();
    // Raises the driver's error; when the link to the server is found broken the connection is
    // marked lost, so that the next statement connects again instead of failing for good.
    [[noreturn]] void fail(const class QSqlError &error);

    Dialect mDialect;
    QString mConnectionName;
    ConnectParams mParams;
    bool mLost = false;
    // Session options set on this connection, by option name, replayed after a reconnect.
    QHash<QString, QString> mSessionOptions;
    // Cursors whose statements are still alive; close() destroys them first.
    QSet<OdbcCursor *> mCursors;
};
