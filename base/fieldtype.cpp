/*
 * Classifies field types, names them and maps a server's declared column type onto a field type
 * and size. fieldTypeFromDeclared trims and lowercases the declaration, reads the first number
 * after an opening parenthesis as the size, then compares the part before the parenthesis with
 * fixed lists of type names.
 */
#include "fieldtype.h"

#include <QRegularExpression>

// Word and AutoInc count as integers along with the signed kinds; Float and Boolean do not.
bool isIntegerType(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::SmallInt:
    case FieldType::LargeInt:
    case FieldType::AutoInc:
        return true;
    default:
        return false;
    }
}

// Only the two text kinds; Blob is not text.
bool isTextType(FieldType type)
{
    return type == FieldType::String || type == FieldType::WideString;
}

const char *fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::Unknown:
        return "unknown";
    case FieldType::Integer:
        return "integer";
    case FieldType::Word:
        return "word";
    case FieldType::SmallInt:
        return "smallint";
    case FieldType::LargeInt:
        return "largeint";
    case FieldType::AutoInc:
        return "autoinc";
    case FieldType::Float:
        return "float";
    case FieldType::Boolean:
        return "boolean";
    case FieldType::String:
        return "string";
    case FieldType::WideString:
        return "widestring";
    case FieldType::DateTime:
        return "datetime";
    case FieldType::Blob:
        return "blob";
    }
    // Reached only by a value that matches no enumerator, which the switch leaves unhandled.
    return "unknown";
}

FieldType fieldTypeFromDeclared(const QString &declared, int *size)
{
    // Takes the first run of digits after an opening parenthesis: "decimal(10,2)" gives size 10
    // and drops the 2; with no parenthesis the size is 0.
    static const QRegularExpression sizePattern(QStringLiteral("\\(\\s*(\\d+)"));
    const QString d = declared.trimmed().toLower();
    if (size) {
        const auto m = sizePattern.match(d);
        *size = m.hasMatch() ? m.captured(1).toInt() : 0;
    }
    // Everything before the first parenthesis, so "nvarchar(50)" compares as "nvarchar".
    const QString base = d.section(QLatin1Char('('), 0, 0).trimmed();
    // Checked first and as a substring, since the lists below compare the whole name: "int
    // identity" would match none of them.
    if (base.contains(QLatin1String("identity")))
        return FieldType::AutoInc;
    if (base == QLatin1String("int") || base == QLatin1String("integer"))
        return FieldType::Integer;
    if (base == QLatin1String("bigint"))
        return FieldType::LargeInt;
    if (base == QLatin1String("smallint") || base == QLatin1String("tinyint"))
        return FieldType::SmallInt;
    if (base == QLatin1String("float") || base == QLatin1String("real") ||
        base == QLatin1String("double") || base == QLatin1String("decimal") ||
        base == QLatin1String("numeric") || base == QLatin1String("money"))
        return FieldType::Float;
    if (base == QLatin1String("bit") || base == QLatin1String("boolean"))
        return FieldType::Boolean;
    if (base == QLatin1String("nvarchar") || base == QLatin1String("nchar") ||
        base == QLatin1String("ntext"))
        return FieldType::WideString;
    if (base == QLatin1String("varchar") || base == QLatin1String("char") ||
        base == QLatin1String("text"))
        return FieldType::String;
    if (base == QLatin1String("datetime") || base == QLatin1String("date") ||
        base == QLatin1String("smalldatetime") || base == QLatin1String("datetime2"))
        return FieldType::DateTime;
    if (base == QLatin1String("varbinary") || base == QLatin1String("image") ||
        base == QLatin1String("blob") || base == QLatin1String("binary"))
        return FieldType::Blob;
    // Names outside the lists, such as "uniqueidentifier", give Unknown.
    return FieldType::Unknown;
}
