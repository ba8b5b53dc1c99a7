#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class OlmEngine;

// The rows of one query, read whole.
struct ReportTable
{
    QStringList columns;
    QList<QVariantList> rows;

    // The column's position; -1 when the result has none.
    int column(const QString &name) const;
    QVariant value(int row, const QString &name) const;
};

// The database file of the embedded server, read by the report server. It talks to the engine
// directly: the report server is a program of its own and shares nothing with the client's
// windows. Errors are raised as DbError with the engine's text.
class ReportDatabase
{
public:
    explicit ReportDatabase(const QString &path);
    ~ReportDatabase();

    ReportTable query(const QString &sql, const QVariantList &params = {});
    // The first row's column; null when there is no row.
    QVariant value(const QString &sql, const QVariantList &params, const QString &column);

private:
    std::unique_ptr<OlmEngine> mEngine;
};
