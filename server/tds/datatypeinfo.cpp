/*
 * Builds the result set of sp_datatype_info from a fixed table of type rows. dataTypeInfo keeps
 * the rows whose ODBC 3 or ODBC 2 code matches the request, turns each into twenty values in the
 * order of its column list, and writes them into a RowStore that a BufferedCursor then serves.
 */
#include "datatypeinfo.h"

#include "engine/bufferedcursor.h"

#include "base/rowstore.h"

#include <QVariant>

namespace {

// One type's catalogue values; the fields marked -1 become null in the result.
struct TypeRow
{
    const char *name;
    int odbc3;
    int odbc2;
    int precision;
    const char *quote; // literal prefix and suffix
    const char *createParams;
    int caseSensitive;
    int isUnsigned; // -1: not a number
    int minScale;   // -1: none
    int maxScale;
    int sqlDataType;
    int datetimeSub; // -1: none
    int radix;       // -1: none
};

// Each initializer lists its values in TypeRow's member order; odbc3 and odbc2 are equal where
// both ODBC versions use one code.
const TypeRow kTypes[] = {
    {"bit", -7, -7, 1, nullptr, nullptr, 0, -1, 0, 0, -7, -1, -1},
    {"tinyint", -6, -6, 3, nullptr, nullptr, 0, 1, 0, 0, -6, -1, 10},
    {"varbinary", -3, -3, 8000, "0x", "max length", 0, -1, -1, -1, -3, -1, -1},
    {"nvarchar", -9, -9, 4000, "N'", "max length", 0, -1, -1, -1, -9, -1, -1},
    {"numeric", 2, 2, 38, nullptr, "precision,scale", 0, 0, 0, 38, 2, -1, 10},
    {"int", 4, 4, 10, nullptr, nullptr, 0, 0, 0, 0, 4, -1, 10},
    {"smallint", 5, 5, 5, nullptr, nullptr, 0, 0, 0, 0, 5, -1, 10},
    {"float", 6, 6, 53, nullptr, nullptr, 0, 0, -1, -1, 6, -1, 2},
    {"date", 91, 9, 10, "'", nullptr, 0, -1, -1, -1, 9, 1, -1},
    {"datetime", 93, 11, 23, "'", nullptr, 0, -1, 3, 3, 9, 3, -1},
    {"varchar", 12, 12, 8000, "'", "max length", 0, -1, -1, -1, 12, -1, -1},
};

} // namespace

std::unique_ptr<Cursor> dataTypeInfo(int odbcType)
{
    // size stays 0 for the fixed-size columns.
    auto column = [](const char *name, FieldType type, int size = 0) {
        return ColumnInfo{QString::fromLatin1(name), type, size};
    };
    // The order here must match the values list below, because each value is written to the column
    // of its index.
    const ColumnList columns = {
        column("TYPE_NAME", FieldType::WideString, 128),
        column("DATA_TYPE", FieldType::SmallInt),
        column("PRECISION", FieldType::Integer),
        column("LITERAL_PREFIX", FieldType::String, 32),
        column("LITERAL_SUFFIX", FieldType::String, 32),
        column("CREATE_PARAMS", FieldType::String, 32),
        column("NULLABLE", FieldType::SmallInt),
        column("CASE_SENSITIVE", FieldType::SmallInt),
        column("SEARCHABLE", FieldType::SmallInt),
        column("UNSIGNED_ATTRIBUTE", FieldType::SmallInt),
        column("MONEY", FieldType::SmallInt),
        column("AUTO_INCREMENT", FieldType::SmallInt),
        column("LOCAL_TYPE_NAME", FieldType::WideString, 128),
        column("MINIMUM_SCALE", FieldType::SmallInt),
        column("MAXIMUM_SCALE", FieldType::SmallInt),
        column("SQL_DATA_TYPE", FieldType::SmallInt),
        column("SQL_DATETIME_SUB", FieldType::SmallInt),
        column("NUM_PREC_RADIX", FieldType::Integer),
        column("INTERVAL_PRECISION", FieldType::SmallInt),
        column("USERTYPE", FieldType::SmallInt),
    };
    auto rows = std::make_unique<RowStore>(int(columns.size()));
    for (const TypeRow &t : kTypes) {
        // Code 0 keeps every row; any other keeps a row matching either code, so 11 selects only
        // datetime and 9 only date.
        if (odbcType != 0 && odbcType != t.odbc3 && odbcType != t.odbc2)
            continue;
        // The ODBC 2 code is reported only when the match was on it and it differs: 11 yields
        // datetime with DATA_TYPE 11, while 4 matches int on both codes and yields 4.
        const bool odbc2 = odbcType != 0 && odbcType == t.odbc2 && t.odbc2 != t.odbc3;
        const auto orNull = [](int v) { return v < 0 ? QVariant() : QVariant(v); };
        const auto text = [](const char *s) {
            return s ? QVariant(QString::fromLatin1(s)) : QVariant();
        };
        // A prefix starting with 'N', as in N', takes only the quote as its suffix; any other
        // prefix is its own suffix, so ' gives '.
        const QString suffix = t.quote && t.quote[0] == 'N'
                                   ? QStringLiteral("'")
                                   : QString::fromLatin1(t.quote ? t.quote : "");
        // NULLABLE, SEARCHABLE and USERTYPE are the same for every type and INTERVAL_PRECISION is
        // always null; MONEY and AUTO_INCREMENT are 0 for rows with an unsigned attribute and null
        // for the rest; a 0x prefix gets no suffix.
        const QVariantList values = {
            QString::fromLatin1(t.name),
            odbc2 ? t.odbc2 : t.odbc3,
            t.precision,
            text(t.quote),
            t.quote && QLatin1String(t.quote) != QLatin1String("0x") ? QVariant(suffix)
                                                                     : QVariant(),
            text(t.createParams),
            1,
            t.caseSensitive,
            3,
            orNull(t.isUnsigned),
            t.isUnsigned < 0 ? QVariant() : QVariant(0),
            t.isUnsigned < 0 ? QVariant() : QVariant(0),
            QString::fromLatin1(t.name),
            orNull(t.minScale),
            orNull(t.maxScale),
            t.sqlDataType,
            orNull(t.datetimeSub),
            orNull(t.radix),
            QVariant(),
            0,
        };
        // Each row is appended empty and then filled one cell per column index.
        RowWriter writer(*rows, rows->appendRow());
        for (int c = 0; c < values.size(); ++c)
            writer.setVariant(c, values[c]);
    }
    return std::make_unique<BufferedCursor>(columns, std::move(rows));
}
