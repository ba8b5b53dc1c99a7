#pragma once

#include "base/fieldtype.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

struct Cell;
class TdsReader;
class TdsWriter;

// The TDS data types this server sends and reads, with their TYPE_INFO and value encodings.
//
// TYPE_INFO is the type byte followed by what the type needs: a one-byte maximum length for the
// nullable fixed types (INTN, BITN, FLTN, DATETIMN, MONEYN, GUID, DECIMALN/NUMERICN, which add
// precision and scale), a two-byte maximum length for the variable types (0xFFFF: a "max" type
// whose values are sent in chunks, PLP), a five-byte collation after the length of character
// types, and a scale for the time types. A value of a nullable fixed type is a length byte (0 is
// NULL) and the little-endian bytes; of a variable type a two-byte length (0xFFFF is NULL); of a
// PLP type an eight-byte total length (all ones is NULL), chunks of a four-byte length and the
// bytes, and a zero-length chunk.
namespace TdsType {

enum Code : quint8
{
    Null = 0x1F,
    Image = 0x22,
    Text = 0x23,
    Guid = 0x24,
    IntN = 0x26,
    DateN = 0x28,
    TimeN = 0x29,
    DateTime2N = 0x2A,
    DateTimeOffsetN = 0x2B,
    Int1 = 0x30,
    Bit = 0x32,
    Int2 = 0x34,
    Int4 = 0x38,
    DateTime4 = 0x3A,
    Float4 = 0x3B,
    Money = 0x3C,
    DateTime = 0x3D,
    Float8 = 0x3E,
    NText = 0x63,
    BitN = 0x68,
    DecimalN = 0x6A,
    NumericN = 0x6C,
    FloatN = 0x6D,
    MoneyN = 0x6E,
    DateTimeN = 0x6F,
    Money4 = 0x7A,
    Int8 = 0x7F,
    BigVarBinary = 0xA5,
    BigVarChar = 0xA7,
    BigBinary = 0xAD,
    BigChar = 0xAF,
    NVarChar = 0xE7,
    NChar = 0xEF,
};

// The server's collation: Cyrillic_General_CI_AS, code page 1251 for varchar.
QByteArray collation();

// How one result column travels.
struct Column
{
    QString name;
    FieldType field = FieldType::Unknown;
    quint8 code = NVarChar;
    quint16 maxLength = 0xFFFF; // bytes; 0xFFFF for a PLP type
    quint8 precision = 0;       // decimal and numeric
    quint8 scale = 0;           // decimal, numeric, time, datetime2
    bool nullable = true;
    bool identity = false;
    // The type was chosen from the first rows (an expression the engine could not type): each
    // later row is checked to fit it before it is sent.
    bool guessed = false;
};

// What the first rows of a result hold in a column whose type is not declared.
struct Seen
{
    bool integer = false;
    bool wideInteger = false; // beyond 32 bits
    bool real = false;
    bool text = false;
    bool dateText = true; // every text seen is a datetime in the store's form
    bool bytes = false;
    void add(const Cell &cell);
};

// The column for a result column of the engine: a table's column travels in the type it
// declares; an expression in a type wide enough for what its first rows hold.
Column columnFor(const ColumnInfo &info, const Seen &seen);
void writeTypeInfo(TdsWriter &out, const Column &column);
void writeValue(TdsWriter &out, const Column &column, const Cell &cell);
// Throws DbError when the cell of a later row cannot be sent in a guessed column's type
// without changing its value (instead of sending a changed value).
void checkFits(const Column &column, const Cell &cell);

// A parameter's type and value as the client sent them.
struct Value
{
    quint8 code = Null;
    QVariant value;
};
Value readTypedValue(TdsReader &in);

// A datetime's two integers: days since 1900-01-01 and 1/300 seconds since midnight.
void toDateTimeParts(const QDateTime &dt, qint32 *days, quint32 *ticks);
QDateTime fromDateTimeParts(qint32 days, quint32 ticks);
// Rounds to the 1/300 second that a SQL Server datetime keeps.
QDateTime roundToDateTimePrecision(const QDateTime &dt);

} // namespace TdsType
