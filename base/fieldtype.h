#pragma once

#include <QList>
#include <QString>

// Field types of result sets, as the windows declare their persistent fields.
enum class FieldType
{
    Unknown,
    Integer,  // 32-bit signed
    Word,     // 16-bit unsigned
    SmallInt, // 16-bit signed
    LargeInt, // 64-bit signed
    AutoInc,  // integer key assigned by the server
    Float,
    Boolean,
    String,     // text of the ANSI code page on the server (varchar)
    WideString, // Unicode text (nvarchar)
    DateTime,
    Blob,
};

bool isIntegerType(FieldType type);
bool isTextType(FieldType type);
const char *fieldTypeName(FieldType type);

// Maps a server column type name ("int", "nvarchar(50)", "float", "bit", "datetime", ...)
// to a field type and size.
FieldType fieldTypeFromDeclared(const QString &declared, int *size = nullptr);

// A column of a result as a back end describes it.
struct ColumnInfo
{
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;
    // The server's own type, as a table declares it ("decimal(10,2)", "nvarchar(50)"; lower
    // case), when the column is a table's; empty for an expression.
    QString declared;
    bool nullable = true;
};

using ColumnList = QList<ColumnInfo>;
