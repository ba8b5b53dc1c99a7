/*
 * Wraps an engine opened on a database path so that each SQL statement with bound parameters comes
 * back as a ReportTable held wholly in memory. The table carries column names and rows of
 * QVariants, and lookups by column name then pick single values out of it.
 */
#include "reportdatabase.h"

#include "engine/olmengine.h"

#include "base/cursor.h"
#include "base/rowstore.h"

int ReportTable::column(const QString &name) const
{
    // Case-insensitive linear search; when two columns share a name, the first one wins.
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QVariant ReportTable::value(int row, const QString &name) const
{
    const int c = column(name);
    // An unknown column or an out-of-range row gives a null QVariant rather than failing.
    if (c < 0 || row < 0 || row >= rows.size())
        return {};
    return rows[row][c];
}

ReportDatabase::ReportDatabase(const QString &path) : mEngine(OlmEngine::open(path)) {}

ReportDatabase::~ReportDatabase() = default;

ReportTable ReportDatabase::query(const QString &sql, const QVariantList &params)
{
    ReportTable table;
    std::unique_ptr<Cursor> cursor = mEngine->exec(sql, params);
    const ColumnList &columns = cursor->columns();
    for (const ColumnInfo &column : columns)
        table.columns << column.name;
    RowStore store(int(columns.size()));
    // Each cursor row is read into a store row, then copied out cell by cell as QVariants.
    while (cursor->next()) {
        Cell *row = store.appendRow();
        RowWriter writer(store, row);
        cursor->read(writer);
        QVariantList values;
        values.reserve(columns.size());
        for (qsizetype c = 0; c < columns.size(); ++c)
            values << row[c].toVariant();
        table.rows << values;
    }
    return table;
}

QVariant ReportDatabase::value(const QString &sql, const QVariantList &params,
                               const QString &column)
{
    // The whole result is read, and then only row 0 is used.
    return query(sql, params).value(0, column);
}
