#pragma once

#include "base/cursor.h"
#include "base/fieldtype.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// The four values that sign-in supplies.
struct ConnectParams
{
    QString server; // "host", "host\instance", "host,port"; or "embedded[:file]"
    QString database;
    QString login;
    QString password;
};

// A database engine the connection talks to: the university's SQL Server over ODBC, or the
// embedded stand-in. Every failure is raised as DbError carrying the engine's text.
class Backend
{
public:
    virtual ~Backend() = default;

    virtual QString name() const = 0;
    virtual void open(const ConnectParams &params) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Runs one statement with positional "?" parameters and returns its first result that
    // has columns (or an empty cursor for a command).
    virtual std::unique_ptr<Cursor> exec(const QString &sql, const QVariantList &params) = 0;

    // A statement that inserts one row (one "?" per column) and returns, as a one-row result,
    // the key the server assigned to keyColumn. Each engine reads the key in its own way, in
    // the same batch as the insert.
    virtual QString insertReturningKeySql(const QString &table, const QStringList &columns,
                                          const QString &keyColumn) const = 0;

    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
};

// Chooses the back end for a server value: "embedded" or "embedded:<file>" is the stand-in,
// anything else SQL Server over ODBC.
std::unique_ptr<Backend> makeBackend(const ConnectParams &params);
