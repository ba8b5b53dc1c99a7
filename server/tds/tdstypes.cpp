/*
 * Converts values between the engine's stored cells and their TDS wire form, in both directions.
 * For results, columnFor picks a TDS type code and length for each column from its declared type,
 * from its engine field type, or, for an expression, from what Seen gathered of its first rows.
 * checkFits then holds later rows of a guessed column to that type, writeTypeInfo sends the column
 * metadata, and writeValue sends each cell in the form that metadata announced. For RPC
 * parameters, readTypedValue reads a type and its value into a QVariant and throws
 * TdsProtocolError on any length or metadata the type cannot have. datetime travels as days since
 * 1900-01-01 and 1/300 s ticks; date, time and datetime2 travel as days since 0001-01-01 and 100
 * ns units; 8-bit text is windows-1251 and wide text UTF-16LE.
 */
#include "tdstypes.h"

#include "tdsbuffer.h"

#include "base/rowstore.h"

#include "base/dberror.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QSysInfo>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace TdsType {

namespace {

// The total length that marks a NULL max-type (PLP) value: all 64 bits set.
constexpr quint64 kPlpNull = ~quint64(0);
// Day 0 of datetime and smalldatetime values; earlier days are negative.
const QDate kDateTimeEpoch(1900, 1, 1);
// Day 0 of date and datetime2 values.
const QDate kDateEpoch(1, 1, 1);
// 300 × 86,400 = 25,920,000 ticks in a day; a datetime's time part runs from 0 to one less than
// this.
constexpr qint64 kTicksPerDay = 300LL * 86400;
// The last day a datetime holds, 9999-12-31, in days since 1900-01-01 and since 0001-01-01.
constexpr qint64 kLastDateTimeDay = 2958463;
constexpr qint64 kLastDateDay = 3652058;
// A day in the 100 ns units of time and datetime2.
constexpr quint64 kUnitsPerDay = 864000000000ULL;

// Carries ticks rounded up to midnight into the next day; on the last day a datetime holds
// they stay at its last tick (23:59:59.997), as there is no next day to carry into.
void carryIntoNextDay(qint64 *days, qint64 *ticks)
{
    // Callers round milliseconds to ticks, which can reach exactly a full day: 23:59:59.999 is
    // 86,399,999 ms, × 0.3 = 25,919,999.7, rounded to 25,920,000.
    if (*ticks < kTicksPerDay)
        return;
    // Clamping rather than carrying keeps the day count within what checkDateTime and the datetime
    // type accept.
    if (*days >= kLastDateTimeDay) {
        *ticks = kTicksPerDay - 1;
        return;
    }
    *ticks -= kTicksPerDay;
    ++*days;
}

// A parameter whose length or metadata its type cannot have: the request is not read on.
[[noreturn]] void badParameter(const char *what)
{
    throw TdsProtocolError(what);
}

// Made once per thread: a converter of ICU costs file look-ups to make, and every varchar
// value of a result passes here.
QByteArray encode1251(const QString &text)
{
    thread_local QStringEncoder encoder("windows-1251");
    // Each call encodes a whole value, so no partial state from an earlier value may carry into
    // this one.
    encoder.resetState();
    return encoder.encode(text);
}

QString decode1251(const QByteArray &bytes)
{
    thread_local QStringDecoder decoder("windows-1251");
    // Same as the encoder: each call starts from a clean state, as each value is complete in
    // itself.
    decoder.resetState();
    return decoder.decode(bytes);
}

QByteArray utf16(const QString &text)
{
    TdsWriter w;
    w.ucs2(text);
    return w.data();
}

QString fromUtf16(const QByteArray &bytes)
{
    TdsReader r(bytes);
    // Reads size/2 UTF-16 units; an odd trailing byte is not read, which is why readTypedValue
    // rejects odd wide lengths first.
    return r.ucs2(bytes.size() / 2);
}

// A value of a variable-length column, data null for NULL.
void writeVariable(TdsWriter &out, const Column &column, const char *data, qsizetype size)
{
    // Two wire forms: a column of maxLength 0xFFFF is a max type and goes as PLP; any other has a
    // 2-byte length prefix where 0xFFFF means NULL.
    if (column.maxLength != 0xFFFF) {
        if (!data) {
            out.u16(0xFFFF);
            return;
        }
        // A value longer than the column's declared length is cut to it, so the prefix never
        // exceeds what the metadata announced.
        size = qMin<qsizetype>(size, column.maxLength);
        out.u16(quint16(size));
        out.bytes(data, size);
        return;
    }
    if (!data) {
        out.u64(kPlpNull);
        return;
    }
    // PLP form: the total length, then chunks with 4-byte lengths, then a zero-length chunk as
    // terminator. The whole value goes as one chunk: 5 bytes become u64 5, u32 5, the 5 bytes, u32
    // 0.
    out.u64(quint64(size));
    // An empty value sends no chunk, since a chunk length of 0 would be read as the terminator; it
    // is total 0 followed by the terminator.
    if (size > 0) {
        out.u32(quint32(size));
        out.bytes(data, size);
    }
    out.u32(0);
}

void writeVariable(TdsWriter &out, const Column &column, const QByteArray *bytes)
{
    // A null pointer stands for NULL and takes the NULL form of the column's length prefix.
    if (bytes)
        writeVariable(out, column, bytes->constData(), bytes->size());
    else
        writeVariable(out, column, nullptr, 0);
}

// A text cell of plain ASCII as UTF-16LE, each byte widened straight into the stream (the
// common case of codes, numbers and Latin names); false, writing nothing, for any other.
bool writeAsciiText(TdsWriter &out, const Column &column, const Cell &cell)
{
    // Only text cells are scanned, and only columns whose maxLength is even, that is, holds whole
    // UTF-16 units.
    if (cell.tag != Cell::Text || column.maxLength % 2 != 0)
        return false;
    const auto *text = reinterpret_cast<const unsigned char *>(cell.p);
    qsizetype length = cell.length;
    // Any byte of 0x80 or above is not ASCII, so the cell is left to the general path through
    // QString.
    for (qsizetype i = 0; i < length; ++i)
        if (text[i] >= 0x80)
            return false;
    if (column.maxLength != 0xFFFF) {
        // The limit counts characters: maxLength 20 holds 10 UTF-16 units, so 15 ASCII bytes are
        // cut to 10 and the prefix says 20.
        length = qMin<qsizetype>(length, column.maxLength / 2);
        out.u16(quint16(length * 2));
    } else {
        out.u64(quint64(length * 2));
        if (length > 0)
            out.u32(quint32(length * 2));
    }
    // Each byte is written in place as its low byte followed by a zero byte, which is its UTF-16LE
    // form, without building a QString.
    char *to = out.grow(length * 2);
    for (qsizetype i = 0; i < length; ++i) {
        to[2 * i] = char(text[i]);
        to[2 * i + 1] = 0;
    }
    if (column.maxLength == 0xFFFF)
        out.u32(0);
    return true;
}

// The bytes of a text or binary cell as they are stored, without a copy.
QByteArray storedBytes(const Cell &cell)
{
    // fromRawData does not copy, so the returned array points into the cell's storage and is
    // usable only while that storage lives; other tags are converted through cell.bytes().
    return cell.tag == Cell::Text || cell.tag == Cell::Bytes
               ? QByteArray::fromRawData(cell.p, cell.length)
               : cell.bytes();
}

// The reading counterpart of writeVariable: PLP chunks until a zero chunk when maxLength is
// 0xFFFF, otherwise a 16-bit length where 0xFFFF is NULL. isNull tells NULL apart from an empty
// value, as both return an empty array.
QByteArray readVariable(TdsReader &in, quint32 maxLength, bool *isNull)
{
    *isNull = false;
    if (maxLength == 0xFFFF) {
        // The announced total is checked only for the NULL marker; the chunks alone build the
        // value.
        const quint64 total = in.u64();
        if (total == kPlpNull) {
            *isNull = true;
            return {};
        }
        QByteArray out;
        for (;;) {
            const quint32 chunk = in.u32();
            if (chunk == 0)
                break;
            out.append(in.bytes(chunk));
        }
        return out;
    }
    const quint16 length = in.u16();
    if (length == 0xFFFF) {
        *isNull = true;
        return {};
    }
    return in.bytes(length);
}

qint64 littleEndianInt(const QByteArray &b)
{
    quint64 v = 0;
    // The last byte is shifted in first, so the first byte ends up lowest: {0x34, 0x12} gives
    // 0x1234.
    for (qsizetype i = b.size() - 1; i >= 0; --i)
        v = (v << 8) | quint8(b[i]);
    // A value shorter than 8 bytes with its top bit set is sign-extended: {0xFF, 0xFF} gives
    // 0xFFFF, then the upper 48 bits are set, giving -1. Callers that want an unsigned field cast
    // back to quint16 or quint32, which drops the extension.
    if (b.size() < 8 && !b.isEmpty() && (quint8(b.back()) & 0x80))
        v |= ~quint64(0) << (8 * b.size()); // sign-extend
    return qint64(v);
}

double readFloat(const QByteArray &b)
{
    // Four bytes are a real; any other size is taken as the 8 bytes of a double. memcpy
    // reinterprets the bits without an aliasing cast.
    if (b.size() == 4) {
        quint32 bits = quint32(littleEndianInt(b));
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    const quint64 bits = quint64(littleEndianInt(b));
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// b holds exactly the bytes of the value: the fixed size of a non-nullable type, or the length
// sent with a nullable one.
QVariant fixedValue(quint8 code, const QByteArray &b)
{
    switch (code) {
    case Int1:
        // tinyint is unsigned, 0 to 255, so it is not sign-extended.
        return qint64(quint8(b[0]));
    case Bit:
    case BitN:
        return b[0] != 0;
    case Int2:
    case Int4:
    case Int8:
    case IntN:
        // A 1-byte IntN is a tinyint and stays unsigned; 2, 4 and 8 bytes are signed.
        if (b.size() == 1)
            return qint64(quint8(b[0]));
        return littleEndianInt(b);
    case Float4:
    case Float8:
    case FloatN:
        return readFloat(b);
    case Money4:
        // Money values are integers scaled by 10,000: a smallmoney of 12345 is 1.2345.
        return double(qint32(littleEndianInt(b))) / 10000.0;
    case Money:
    case MoneyN: {
        if (b.size() == 4)
            return double(qint32(littleEndianInt(b))) / 10000.0;
        // 8-byte money is two 32-bit halves, the high one first, each little-endian; high 0 and
        // low 50,000 give 5.0.
        const quint64 high = quint32(littleEndianInt(b.left(4)));
        const quint64 low = quint32(littleEndianInt(b.mid(4, 4)));
        return double(qint64((high << 32) | low)) / 10000.0;
    }
    case DateTime4:
    case DateTime:
    case DateTimeN:
        // smalldatetime: a 2-byte day count since 1900-01-01, then 2-byte minutes since midnight.
        if (b.size() == 4)
            return QDateTime(kDateTimeEpoch.addDays(quint16(littleEndianInt(b.left(2)))),
                             QTime(0, 0).addSecs(60 * quint16(littleEndianInt(b.mid(2, 2)))));
        return fromDateTimeParts(qint32(littleEndianInt(b.left(4))),
                                 quint32(littleEndianInt(b.mid(4, 4))));
    case Guid: {
        // A GUID travels as its three first fields little-endian, then eight bytes as they are;
        // the engine keeps its text, as SQL Server shows it.
        if (b.size() != 16)
            throw TdsProtocolError("uniqueidentifier of impossible length");
        const QUuid id(quint32(littleEndianInt(b.left(4))), quint16(littleEndianInt(b.mid(4, 2))),
                       quint16(littleEndianInt(b.mid(6, 2))), quint8(b[8]), quint8(b[9]),
                       quint8(b[10]), quint8(b[11]), quint8(b[12]), quint8(b[13]), quint8(b[14]),
                       quint8(b[15]));
        // Uppercase and without braces, the way SQL Server prints a uniqueidentifier.
        return id.toString(QUuid::WithoutBraces).toUpper();
    }
    default:
        throw TdsProtocolError("unexpected TDS fixed type");
    }
}

int fixedLength(quint8 code)
{
    // Bytes of the non-nullable fixed types; -1 for all other codes, which carry their length in
    // their own metadata.
    switch (code) {
    case Int1:
    case Bit:
        return 1;
    case Int2:
        return 2;
    case Int4:
    case Float4:
    case DateTime4:
    case Money4:
        return 4;
    case Int8:
    case Float8:
    case DateTime:
    case Money:
        return 8;
    default:
        return -1;
    }
}

// Time of a time/datetime2 value: 3 to 5 bytes of units of 10^-scale seconds.
QTime timeFromUnits(const QByteArray &b, quint8 scale)
{
    quint64 units = 0;
    for (qsizetype i = b.size() - 1; i >= 0; --i)
        units = (units << 8) | quint8(b[i]);
    double seconds = double(units);
    for (int i = 0; i < scale; ++i)
        seconds /= 10;
    return QTime(0, 0).addMSecs(qint64(std::llround(seconds * 1000)));
}

// The n decimal digits of `b` at `at` as a number; false when any of them is not a digit.
bool readDigits(const QByteArray &b, int at, int n, int *out)
{
    int v = 0;
    for (int i = at; i < at + n; ++i) {
        // Running past the end counts as a non-digit, so short text fails instead of being read
        // out of range.
        if (i >= b.size() || b[i] < '0' || b[i] > '9')
            return false;
        v = v * 10 + (b[i] - '0');
    }
    *out = v;
    return true;
}

// Days since 1900-01-01 and 1/300 s ticks of a value in the store's text form
// "yyyy-MM-dd HH:mm:ss.zzz", read without QDateTime: a local QDateTime consults the time zone
// (a stat of /etc/localtime) on every conversion, and a large result has a date in every row.
bool storeTextToParts(const QByteArray &b, qint32 *days, quint32 *ticks)
{
    // Fixed positions: year at 0, month at 5, day at 8, hour at 11, minute at 14, second at 17,
    // fraction from 20.
    const auto digits = [&b](int at, int n, int *out) { return readDigits(b, at, n, out); };
    int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
    if (!digits(0, 4, &y) || !digits(5, 2, &mo) || !digits(8, 2, &d))
        return false;
    // A date alone (10 bytes) leaves the time at midnight.
    if (b.size() > 10 && (!digits(11, 2, &h) || !digits(14, 2, &mi) || !digits(17, 2, &sec)))
        return false;
    if (b.size() > 19 && !digits(20, qMin<int>(3, int(b.size()) - 20), &ms))
        return false;
    // Scales a short fraction to milliseconds: ".5" makes a 21-byte text, the loop runs for i = 23
    // and 22, and 5 becomes 500 ms; ".25" becomes 250.
    for (qsizetype i = 20 + 3; i > b.size() && i > 20; --i)
        ms *= 10; // fewer than three fraction digits
    const QDate date(y, mo, d);
    // QDate rejects a month 13 or a day 31 of a 30-day month, so such text is reported as no date.
    if (!date.isValid())
        return false;
    qint64 dayCount = kDateTimeEpoch.daysTo(date);
    // Milliseconds × 0.3 are ticks, rounded: 10:00:00.005 is 36,000,005 ms, giving 10,800,001.5
    // and then 10,800,002 ticks.
    qint64 t = std::llround((qint64(h) * 3600000 + mi * 60000 + sec * 1000 + ms) * 0.3);
    carryIntoNextDay(&dayCount, &t);
    *days = qint32(dayCount);
    *ticks = quint32(t);
    return true;
}

int timeBytes(quint8 scale)
{
    // Bytes of a time's units for each scale: 0–2 take 3 bytes, 3–4 take 4, 5–7 take 5.
    return scale <= 2 ? 3 : scale <= 4 ? 4 : 5;
}

} // namespace

// Sent after the maximum length of every character column in writeTypeInfo.
QByteArray collation()
{
    // LCID 0x0419 (Russian) with case-insensitive, kana- and width-insensitive flags; sort id 0.
    return QByteArray("\x19\x04\xD0\x00\x00", 5);
}

void toDateTimeParts(const QDateTime &dt, qint32 *days, quint32 *ticks)
{
    qint64 d = kDateTimeEpoch.daysTo(dt.date());
    // Example: 12:00:00.002 is 43,200,002 ms, × 0.3 = 12,960,000.6, rounded to 12,960,001 ticks.
    qint64 t = std::llround(dt.time().msecsSinceStartOfDay() * 0.3);
    carryIntoNextDay(&d, &t);
    *days = qint32(d);
    *ticks = quint32(t);
}

QDateTime fromDateTimeParts(qint32 days, quint32 ticks)
{
    // The inverse: 12,960,001 / 0.3 = 43,200,003.3, rounded to 43,200,003 ms, so values land on
    // datetime's steps of about 3 ms.
    const qint64 ms = std::llround(ticks / 0.3);
    return QDateTime(kDateTimeEpoch.addDays(days), QTime(0, 0)).addMSecs(ms);
}

QDateTime roundToDateTimePrecision(const QDateTime &dt)
{
    // An invalid value goes back unchanged rather than through the day arithmetic.
    if (!dt.isValid())
        return dt;
    qint32 days;
    quint32 ticks;
    // The round trip through days and ticks snaps the value to what a datetime can hold.
    toDateTimeParts(dt, &days, &ticks);
    return fromDateTimeParts(days, ticks);
}

namespace {

bool isStoreDateText(const QByteArray &b)
{
    qint32 days;
    quint32 ticks;
    // Only the exact 23-byte store form with a space and a point at their places counts; the parts
    // are computed only to validate the digits and the date.
    return b.size() == 23 && b[10] == ' ' && b[19] == '.' && storeTextToParts(b, &days, &ticks);
}

// The digits of a decimal value scaled by 10^scale, rounded half away from zero; false when the
// text is no number. Reals are formatted with the scale's digits first, so a stored 0.1 of a
// decimal(10,4) column is 0.1000, not the double's expansion.
bool scaledDecimal(const Cell &cell, int scale, __int128 *out)
{
    QByteArray text;
    // An Int is formatted as an integer, and a Real with exactly `scale` fraction digits by
    // QByteArray::number; any other cell is read from its trimmed bytes.
    if (cell.tag == Cell::Int)
        text = QByteArray::number(cell.i);
    else if (cell.tag == Cell::Real)
        text = QByteArray::number(cell.toDouble(), 'f', scale);
    else
        text = cell.bytes().trimmed();
    qsizetype k = 0;
    bool negative = false;
    // At most one leading sign; a sign anywhere else fails as a non-digit.
    if (k < text.size() && (text[k] == '-' || text[k] == '+'))
        negative = text[k++] == '-';
    __int128 v = 0;
    int fraction = -1;
    bool digits = false;
    int roundDigit = -1;
    for (; k < text.size(); ++k) {
        const char c = text[k];
        // The first point starts counting fraction digits; a second point fails as a non-digit.
        if (c == '.' && fraction < 0) {
            fraction = 0;
            continue;
        }
        // Letters, exponents and inner spaces make the text no number, and writeValue then sends
        // NULL.
        if (c < '0' || c > '9')
            return false;
        digits = true;
        // Of the digits past the scale, only the first is kept, as the rounding digit; the rest
        // are skipped. With scale 2, "1.235" gives 123 and rounding digit 5.
        if (fraction >= 0 && fraction == scale) {
            if (roundDigit < 0)
                roundDigit = c - '0';
            continue;
        }
        v = v * 10 + (c - '0');
        if (fraction >= 0)
            ++fraction;
    }
    if (!digits)
        return false;
    // Pads the fraction to the scale: "1.5" at scale 4 is 15, then × 1000 = 15,000; "7" at scale 2
    // has no point and becomes 700.
    for (int f = qMax(fraction, 0); f < scale; ++f)
        v *= 10;
    // Rounding is applied to the magnitude before the sign, so it goes away from zero: "-1.235" at
    // scale 2 gives -124.
    if (roundDigit >= 5)
        ++v;
    *out = negative ? -v : v;
    return true;
}

int decimalBytes(int precision)
{
    // Bytes of a decimal value, sign byte included, by precision: 1–9 take 5, 10–19 take 9, 20–28
    // take 13, 29–38 take 17. columnFor uses this as the column's maxLength.
    return precision <= 9 ? 5 : precision <= 19 ? 9 : precision <= 28 ? 13 : 17;
}

// Days since 0001-01-01 and 100-nanosecond units since midnight of a stored date-time text
// ("yyyy-MM-dd[ HH:mm:ss[.fffffff]]", or a time alone "HH:mm:ss[.fffffff]").
bool storeTextToDateAndUnits(const QByteArray &b, qint64 *days, qint64 *units)
{
    const auto digits = [&b](int at, int n, int *out) { return readDigits(b, at, n, out); };
    int at = 0;
    *days = 0;
    // A '-' at index 4 marks a leading date; without one, the text is read as a time alone from
    // position 0.
    if (b.size() >= 10 && b[4] == '-') {
        int y, mo, d;
        if (!digits(0, 4, &y) || !digits(5, 2, &mo) || !digits(8, 2, &d))
            return false;
        const QDate date(y, mo, d);
        if (!date.isValid())
            return false;
        *days = kDateEpoch.daysTo(date);
        at = 11;
    }
    *units = 0;
    // A date alone ends here with the time at midnight.
    if (at >= b.size())
        return true;
    int h, mi, sec = 0;
    if (!digits(at, 2, &h) || !digits(at + 3, 2, &mi))
        return false;
    // Seconds are optional: they are read only when a ':' follows the minutes.
    if (at + 5 < b.size() && b[at + 5] == ':' && !digits(at + 6, 2, &sec))
        return false;
    qint64 fraction = 0;
    int places = 0;
    // A fraction starts after a '.' at at+8; at most 7 digits are read and any further ones are
    // ignored.
    for (int i = at + 9; at + 8 < b.size() && b[at + 8] == '.' && i < b.size() && places < 7;
         ++i, ++places) {
        if (b[i] < '0' || b[i] > '9')
            return false;
        fraction = fraction * 10 + (b[i] - '0');
    }
    // Pads the fraction to 7 places: ".5" becomes 5,000,000 units, half a second.
    for (; places < 7; ++places)
        fraction *= 10;
    *units = (qint64(h) * 3600 + mi * 60 + sec) * 10000000 + fraction;
    return true;
}

void writeLittle(TdsWriter &out, quint64 v, int bytes)
{
    // Writes the lowest `bytes` bytes of v, lowest first; any higher bytes are dropped.
    for (int i = 0; i < bytes; ++i)
        out.u8(quint8(v >> (8 * i)));
}

} // namespace

void Seen::add(const Cell &cell)
{
    switch (cell.tag) {
    case Cell::Int:
        integer = true;
        // wideInteger sticks once any integer outside the int32 range is seen, which later makes a
        // guessed column 8 bytes.
        wideInteger = wideInteger || cell.i < INT32_MIN || cell.i > INT32_MAX;
        break;
    case Cell::Real:
        real = true;
        break;
    case Cell::Text:
        text = true;
        // dateText can only go from true to false here: one text that is not in the store date
        // form clears it for the column.
        dateText = dateText && isStoreDateText(cell.bytes());
        break;
    case Cell::Bytes:
        bytes = true;
        break;
    default:
        break;
    }
}

Column columnFor(const ColumnInfo &info, const Seen &seen)
{
    Column c;
    c.name = info.name;
    c.field = info.type;
    c.nullable = info.nullable;
    // Only the engine's AutoInc field type marks a column as identity, whatever its declared type.
    c.identity = info.type == FieldType::AutoInc;
    const QString declared = info.declared;
    // "decimal(10, 4)" splits into base "decimal" and sizes "10" and " 4". A declaration without
    // '(' gives no sizes, and size 0.
    const QString base = declared.section(QLatin1Char('('), 0, 0).trimmed();
    const QStringList sizes = declared.section(QLatin1Char('('), 1)
                                  .remove(QLatin1Char(')'))
                                  .split(QLatin1Char(','), Qt::SkipEmptyParts);
    const int size = sizes.value(0).trimmed().toInt();
    // n characters of `unit` bytes each, if within `limit`; otherwise the max form 0xFFFF.
    // varchar(100) gives 100; nvarchar(5000) gives 10,000, over 8000, so 0xFFFF; varchar(max)
    // parses as 0 and also gives 0xFFFF.
    auto sized = [&](int unit, int limit) {
        return size > 0 && size * unit <= limit ? quint16(size * unit) : quint16(0xFFFF);
    };
    auto fixed = [&](quint8 code, quint16 length) {
        c.code = code;
        c.maxLength = length;
    };
    if (base == QLatin1String("int"))
        fixed(IntN, 4);
    else if (base == QLatin1String("bigint"))
        fixed(IntN, 8);
    else if (base == QLatin1String("smallint"))
        fixed(IntN, 2);
    else if (base == QLatin1String("tinyint"))
        fixed(IntN, 1);
    else if (base == QLatin1String("bit"))
        fixed(BitN, 1);
    else if (base == QLatin1String("float"))
        fixed(FloatN, sizes.isEmpty() || size > 24 ? 8 : 4);
    else if (base == QLatin1String("real"))
        fixed(FloatN, 4);
    else if (base == QLatin1String("decimal") || base == QLatin1String("numeric")) {
        // Precision defaults to 18 and is clamped to 1–38; the scale is clamped to 0 through the
        // precision, so numeric(5,9) gets scale 5.
        c.precision = quint8(sizes.isEmpty() ? 18 : qBound(1, size, 38));
        c.scale = quint8(qBound(0, sizes.value(1).trimmed().toInt(), int(c.precision)));
        fixed(base == QLatin1String("decimal") ? DecimalN : NumericN,
              quint16(decimalBytes(c.precision)));
    } else if (base == QLatin1String("money"))
        fixed(MoneyN, 8);
    else if (base == QLatin1String("smallmoney"))
        fixed(MoneyN, 4);
    else if (base == QLatin1String("datetime"))
        fixed(DateTimeN, 8);
    else if (base == QLatin1String("smalldatetime"))
        fixed(DateTimeN, 4);
    else if (base == QLatin1String("date"))
        fixed(DateN, 3);
    else if (base == QLatin1String("time")) {
        // time and datetime2 are always sent at scale 7: 5 bytes of units, plus 3 bytes of days
        // for datetime2.
        c.scale = 7;
        fixed(TimeN, 5);
    } else if (base == QLatin1String("datetime2")) {
        c.scale = 7;
        fixed(DateTime2N, 8);
    } else if (base == QLatin1String("uniqueidentifier"))
        fixed(Guid, 16);
    else if (base == QLatin1String("varchar") || base == QLatin1String("text"))
        fixed(BigVarChar, sized(1, 8000));
    else if (base == QLatin1String("char"))
        fixed(BigChar, quint16(qBound(1, size, 8000)));
    else if (base == QLatin1String("nvarchar") || base == QLatin1String("ntext") ||
             base == QLatin1String("sysname"))
        fixed(NVarChar, base == QLatin1String("sysname") ? quint16(256) : sized(2, 8000));
    else if (base == QLatin1String("nchar"))
        fixed(NChar, quint16(2 * qBound(1, size, 4000)));
    else if (base == QLatin1String("varbinary") || base == QLatin1String("image"))
        fixed(BigVarBinary, sized(1, 8000));
    else if (base == QLatin1String("binary"))
        fixed(BigBinary, quint16(qBound(1, size, 8000)));
    else if (info.type == FieldType::AutoInc || info.type == FieldType::Integer ||
             info.type == FieldType::Word)
        fixed(IntN, 4);
    else if (info.type == FieldType::SmallInt)
        fixed(IntN, 2);
    else if (info.type == FieldType::LargeInt)
        fixed(IntN, 8);
    else if (info.type == FieldType::Float)
        fixed(FloatN, 8);
    else if (info.type == FieldType::Boolean)
        fixed(BitN, 1);
    else if (info.type == FieldType::DateTime)
        fixed(DateTimeN, 8);
    else if (info.type == FieldType::String)
        fixed(BigVarChar, info.size > 0 && info.size <= 8000 ? quint16(info.size) : 0xFFFF);
    else if (info.type == FieldType::Blob)
        fixed(BigVarBinary, 0xFFFF);
    else if (info.type == FieldType::WideString)
        fixed(NVarChar, info.size > 0 && info.size <= 4000 ? quint16(info.size * 2) : 0xFFFF);
    else {
        // An expression: the widest type of what its first rows hold. Integers stay integers
        // while nothing else is seen; a text or bytes among numbers makes the column text.
        c.guessed = true;
        // Values of a guessed column may be NULL whatever the engine says, and checkFits holds its
        // later rows to the guess.
        c.nullable = true;
        if (seen.bytes && !seen.text && !seen.integer && !seen.real)
            fixed(BigVarBinary, 0xFFFF);
        else if (seen.text && !seen.integer && !seen.real && !seen.bytes && seen.dateText)
            fixed(DateTimeN, 8);
        else if (seen.text || seen.bytes)
            fixed(NVarChar, 0xFFFF);
        else if (seen.real)
            fixed(FloatN, 8);
        else if (seen.integer)
            fixed(IntN, seen.wideInteger ? 8 : 4);
        else
            fixed(IntN, 4); // nothing but NULL
    }
    return c;
}

void checkFits(const Column &c, const Cell &cell)
{
    // Declared columns are not checked here; NULL fits any guessed type.
    if (!c.guessed || cell.isNull())
        return;
    // The DbError ends the result when a later row cannot be written as the type guessed from
    // earlier ones.
    switch (c.code) {
    case IntN:
        if (cell.tag != Cell::Int)
            throw DbError(QStringLiteral("Error converting data type %1 to int.")
                              .arg(cell.tag == Cell::Real ? QStringLiteral("float")
                                                          : QStringLiteral("nvarchar")));
        // A 4-byte int guessed from narrow values fails on a wider one; an 8-byte column takes any
        // Int cell.
        if (c.maxLength == 4 && (cell.i < INT32_MIN || cell.i > INT32_MAX))
            throw DbError(QStringLiteral(
                "Arithmetic overflow error converting expression to data type int."));
        return;
    case FloatN:
        if (cell.tag != Cell::Int && cell.tag != Cell::Real)
            throw DbError(QStringLiteral("Error converting data type nvarchar to float."));
        return;
    case DateTimeN:
        if (cell.tag != Cell::Text || !isStoreDateText(cell.bytes()))
            throw DbError(QStringLiteral(
                "Conversion failed when converting date and/or time from character string."));
        return;
    case BigVarBinary:
        if (cell.tag != Cell::Bytes)
            throw DbError(QStringLiteral("Error converting data type nvarchar to varbinary."));
        return;
    default:
        return;
    }
}

void writeTypeInfo(TdsWriter &out, const Column &c)
{
    // After the code come the type's own fields: 1-byte length for nullable fixed types, length,
    // precision and scale for decimals, scale only for time and datetime2, nothing for date, and a
    // 2-byte maximum length for character and binary types, followed by the collation for
    // character types. writeValue must write each value to match.
    out.u8(c.code);
    switch (c.code) {
    case IntN:
    case FloatN:
    case BitN:
    case DateTimeN:
    case MoneyN:
    case Guid:
        out.u8(quint8(c.maxLength));
        break;
    case DecimalN:
    case NumericN:
        out.u8(quint8(c.maxLength));
        out.u8(c.precision);
        out.u8(c.scale);
        break;
    case DateN:
        break;
    case TimeN:
    case DateTime2N:
        out.u8(c.scale);
        break;
    case BigVarChar:
    case BigChar:
    case NVarChar:
    case NChar:
        out.u16(c.maxLength);
        out.bytes(collation());
        break;
    case BigVarBinary:
    case BigBinary:
        out.u16(c.maxLength);
        break;
    default:
        break;
    }
}

void writeValue(TdsWriter &out, const Column &c, const Cell &cell)
{
    const bool variable = c.code == BigVarChar || c.code == BigChar || c.code == NVarChar ||
                          c.code == NChar || c.code == BigVarBinary || c.code == BigBinary;
    // NULL takes the variable types' length-prefix form; every other type sends a zero length
    // byte.
    if (cell.isNull()) {
        if (variable)
            writeVariable(out, c, nullptr);
        else
            out.u8(0);
        return;
    }
    switch (c.code) {
    case IntN: {
        // Cells that are not Int go through toInt; then only the column's maxLength low bytes are
        // sent.
        const qint64 v = cell.tag == Cell::Int ? cell.i : cell.toInt();
        out.u8(quint8(c.maxLength));
        writeLittle(out, quint64(v), c.maxLength);
        return;
    }
    case BitN:
        out.u8(1);
        out.u8(cell.toInt() != 0 ? 1 : 0);
        return;
    case FloatN: {
        const double d = cell.toDouble();
        out.u8(quint8(c.maxLength));
        if (c.maxLength == 4) {
            const float f = float(d);
            quint32 bits;
            std::memcpy(&bits, &f, 4);
            out.u32(bits);
        } else {
            quint64 bits;
            std::memcpy(&bits, &d, 8);
            out.u64(bits);
        }
        return;
    }
    case DecimalN:
    case NumericN:
    case MoneyN: {
        __int128 v;
        // Money is always scale 4. A cell that is no number is sent as NULL.
        if (!scaledDecimal(cell, c.code == MoneyN ? 4 : c.scale, &v)) {
            out.u8(0);
            return;
        }
        out.u8(quint8(c.maxLength));
        if (c.code == MoneyN) {
            // 8-byte money goes as its high 32 bits, then its low 32 bits, the order fixedValue
            // reads.
            const qint64 m = qint64(v);
            if (c.maxLength == 4) {
                out.u32(quint32(qint32(m)));
            } else {
                out.u32(quint32(quint64(m) >> 32));
                out.u32(quint32(quint64(m)));
            }
            return;
        }
        // Decimal form: sign byte (1 positive, 0 negative), then maxLength - 1 bytes of magnitude,
        // lowest first. 0.1 in decimal(10,4) is 1000 = 0x03E8: bytes 01, E8, 03, then six zeros.
        out.u8(v < 0 ? 0 : 1);
        unsigned __int128 magnitude = v < 0 ? (unsigned __int128)(-v) : (unsigned __int128)v;
        for (int i = 0; i < c.maxLength - 1; ++i) {
            out.u8(quint8(magnitude & 0xFF));
            magnitude >>= 8;
        }
        return;
    }
    case DateTimeN: {
        qint32 days;
        quint32 ticks;
        // The fast path reads the store form directly; other text goes through
        // dateTimeFromStoreText, and text neither can read goes as NULL.
        bool valid = storeTextToParts(storedBytes(cell), &days, &ticks);
        if (!valid) {
            const QDateTime dt = dateTimeFromStoreText(cell.text());
            valid = dt.isValid();
            if (valid)
                toDateTimeParts(dt, &days, &ticks);
        }
        if (!valid) {
            out.u8(0);
            return;
        }
        out.u8(quint8(c.maxLength));
        if (c.maxLength == 4) {
            // Minutes, rounded: from 23:59:30 on, the next day's midnight.
            qint64 minutes = std::llround(ticks / 300.0 / 60.0);
            if (minutes >= 24 * 60) {
                minutes = 0;
                ++days;
            }
            out.u16(quint16(days));
            out.u16(quint16(minutes));
            return;
        }
        out.u32(quint32(days));
        out.u32(ticks);
        return;
    }
    case DateN:
    case TimeN:
    case DateTime2N: {
        qint64 days, units;
        // Units are always 5 bytes, as columnFor sets scale 7; datetime2 sends time before date,
        // giving lengths 3, 5 and 8.
        if (!storeTextToDateAndUnits(cell.bytes().trimmed(), &days, &units)) {
            out.u8(0);
            return;
        }
        out.u8(quint8(c.code == DateN ? 3 : c.code == TimeN ? 5 : 8));
        if (c.code != DateN)
            writeLittle(out, quint64(units), 5);
        if (c.code != TimeN)
            writeLittle(out, quint64(days), 3);
        return;
    }
    case Guid: {
        QByteArray raw = cell.bytes();
        // A 16-byte Bytes cell is taken as already in wire order; anything else is parsed as GUID
        // text.
        if (!(cell.tag == Cell::Bytes && raw.size() == 16)) {
            const QUuid id(QString::fromLatin1(raw.trimmed()));
            if (id.isNull() && raw.trimmed() != "00000000-0000-0000-0000-000000000000") {
                out.u8(0);
                return;
            }
            TdsWriter w;
            // The first three fields go little-endian through the writer and the last eight bytes
            // as they are, mirroring what fixedValue reads.
            w.u32(id.data1);
            w.u16(id.data2);
            w.u16(id.data3);
            w.bytes(QByteArray(reinterpret_cast<const char *>(id.data4), 8));
            raw = w.data();
        }
        out.u8(16);
        out.bytes(raw);
        return;
    }
    case BigVarChar:
    case BigChar:
    case NVarChar:
    case NChar: {
        // Only nvarchar takes the ASCII fast path; it writes nothing when it declines.
        if (c.code == NVarChar && writeAsciiText(out, c, cell))
            return;
        QString text = cell.text();
        const bool wide = c.code == NVarChar || c.code == NChar;
        // On a little-endian host, QString already holds UTF-16LE, so its buffer is sent as is;
        // writeVariable cuts it to maxLength bytes.
        if (c.code == NVarChar && QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            // UTF-16LE is how the text is held already.
            writeVariable(out, c, reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
            return;
        }
        if (c.code == BigChar || c.code == NChar) {
            // char and nchar are padded with spaces to their full width: "ab" in nchar(10) becomes
            // "ab" and 8 spaces, 20 bytes.
            const int chars = wide ? c.maxLength / 2 : c.maxLength;
            if (text.size() < chars)
                text += QString(chars - text.size(), QLatin1Char(' '));
        }
        // Wide text is sent as UTF-16LE, and 8-bit text as windows-1251.
        const QByteArray bytes = wide ? utf16(text) : encode1251(text);
        writeVariable(out, c, &bytes);
        return;
    }
    case BigVarBinary:
    case BigBinary: {
        QByteArray bytes = storedBytes(cell);
        // binary(n) is padded with zero bytes to n.
        if (c.code == BigBinary && bytes.size() < c.maxLength)
            bytes.append(QByteArray(c.maxLength - bytes.size(), '\0'));
        writeVariable(out, c, &bytes);
        return;
    }
    default:
        throw TdsProtocolError("column type this server does not send");
    }
}

namespace {

bool oneOf(int n, std::initializer_list<int> allowed)
{
    return std::find(allowed.begin(), allowed.end(), n) != allowed.end();
}

// Whether a nullable fixed type has values of this many bytes.
bool fixedSize(quint8 code, int max)
{
    switch (code) {
    case IntN:
        // A nullable integer can be tinyint, smallint, int or bigint.
        return oneOf(max, {1, 2, 4, 8});
    case BitN:
        return max == 1;
    case Guid:
        return max == 16;
    default: // FloatN, MoneyN, DateTimeN
        // Covers FloatN, MoneyN and DateTimeN, whose values are either 4 or 8 bytes.
        return oneOf(max, {4, 8});
    }
}

// A datetime's days and ticks, or a smalldatetime's days and minutes, within their types.
void checkDateTime(const QByteArray &b)
{
    if (b.size() == 4) {
        // A smalldatetime's minutes must be below 1440, the minutes of a day.
        if (quint16(littleEndianInt(b.mid(2, 2))) >= 24 * 60)
            badParameter("smalldatetime of a minute past the day");
        return;
    }
    const qint64 days = qint32(littleEndianInt(b.left(4)));
    const quint32 ticks = quint32(littleEndianInt(b.mid(4, 4)));
    // 1753-01-01 to 9999-12-31, as SQL Server's datetime.
    if (days < -53690 || days > kLastDateTimeDay || ticks >= kTicksPerDay)
        badParameter("datetime outside its range");
}

qint64 threeByteDays(const QByteArray &b, qsizetype at)
{
    // Three bytes, lowest first, can hold up to 16,777,215, far past the last day of 9999, so the
    // range is checked.
    const qint64 days = quint8(b[at]) | (quint8(b[at + 1]) << 8) | (quint8(b[at + 2]) << 16);
    if (days > kLastDateDay)
        badParameter("date after 9999-12-31");
    return days;
}

} // namespace

// Reads one RPC parameter: its type code and metadata, then its value. An empty QVariant means
// NULL. An impossible length or metadata throws TdsProtocolError with the reader left inside the
// parameter.
Value readTypedValue(TdsReader &in)
{
    Value v;
    v.code = in.u8();
    const int fixed = fixedLength(v.code);
    // The Null type carries no further bytes.
    if (v.code == Null)
        return v;
    if (fixed > 0) {
        const QByteArray b = in.bytes(fixed);
        // The range is checked before conversion, so no QDateTime is ever built from a day count
        // or tick count beyond the type.
        if (v.code == DateTime || v.code == DateTime4)
            checkDateTime(b);
        v.value = fixedValue(v.code, b);
        return v;
    }
    switch (v.code) {
    case IntN:
    case BitN:
    case FloatN:
    case MoneyN:
    case DateTimeN:
    case Guid: {
        // max is the type's size and length the value's: 0 means NULL; otherwise it must be an
        // allowed size no larger than max. IntN of max 4 may carry a 2-byte value.
        const quint8 max = in.u8();
        const quint8 length = in.u8();
        if (!fixedSize(v.code, max) ||
            (length != 0 && (!fixedSize(v.code, length) || length > max)))
            badParameter("nullable fixed type of an impossible length");
        if (length > 0) {
            const QByteArray b = in.bytes(length);
            if (v.code == DateTimeN)
                checkDateTime(b);
            v.value = fixedValue(v.code, b);
        }
        return v;
    }
    case DecimalN:
    case NumericN: {
        const quint8 max = in.u8();
        const quint8 precision = in.u8();
        const quint8 scale = in.u8();
        const quint8 length = in.u8();
        // A sign byte and at most 16 bytes of magnitude. Drivers are held to no more: FreeTDS
        // sends -0.01 as numeric(2,2) of 2 bytes, where SQL Server's own sizes are 5 to 17.
        if (max < 2 || max > 17 || precision < 1 || precision > 38 || scale > 38 ||
            (length != 0 && length < 2) || length > max)
            badParameter("decimal of an impossible precision, scale or length");
        if (length == 0)
            return v;
        // Any sign byte other than 1 is taken as negative.
        const bool positive = in.u8() == 1;
        const QByteArray magnitude = in.bytes(length - 1);
        // Exact: the digits of the 128-bit magnitude, the point placed by the scale. A value of
        // up to 15 digits is bound as a double (what the engine stores for decimal columns);
        // a longer one as its text, which SQLite keeps when a double would change it.
        unsigned __int128 m = 0;
        // The magnitude is little-endian; its decimal digits are built from the lowest up.
        // numeric(5,2) with magnitude 12345 gives "12345", then "123.45".
        for (qsizetype i = magnitude.size() - 1; i >= 0; --i)
            m = (m << 8) | quint8(magnitude[i]);
        QByteArray digits;
        do {
            digits.prepend(char('0' + int(m % 10)));
            m /= 10;
        } while (m != 0);
        if (digits.size() > 38)
            badParameter("decimal of more than 38 digits");
        // Pads with zeros so a digit precedes the point: magnitude 5 at scale 2 becomes "005",
        // then "0.05".
        while (digits.size() <= scale)
            digits.prepend('0');
        if (scale > 0)
            digits.insert(digits.size() - scale, '.');
        if (!positive)
            digits.prepend('-');
        // Digits without point and sign: "-0.05" has 5 characters, minus 1 for the point and 1 for
        // the sign, giving 3.
        const int significant = int(digits.size()) - (scale > 0 ? 1 : 0) - (positive ? 0 : 1);
        // Scale 0 and up to 18 digits gives an integer; up to 15 digits, a double; anything
        // longer, text. 12345678901234567.89 has 19 digits and stays text.
        if (scale == 0 && significant <= 18)
            v.value = digits.toLongLong();
        else if (significant <= 15)
            v.value = digits.toDouble();
        else
            v.value = QString::fromLatin1(digits);
        return v;
    }
    case DateN: {
        const quint8 length = in.u8();
        if (length != 0 && length != 3)
            badParameter("date of an impossible length");
        if (length == 3)
            v.value = QDateTime(kDateEpoch.addDays(threeByteDays(in.bytes(3), 0)), QTime(0, 0));
        return v;
    }
    case TimeN:
    case DateTime2N:
    case DateTimeOffsetN: {
        const quint8 scale = in.u8();
        const quint8 length = in.u8();
        if (scale > 7)
            badParameter("time of a scale beyond 7");
        const int tb = timeBytes(scale);
        // Lengths at scale 7: time 5, datetime2 5 + 3 = 8, datetimeoffset 5 + 3 + 2 = 10.
        const int expected = tb + (v.code == TimeN ? 0 : 3) + (v.code == DateTimeOffsetN ? 2 : 0);
        if (length != 0 && length != expected)
            badParameter("time of a length its scale does not have");
        if (length == 0)
            return v;
        const QByteArray b = in.bytes(length);
        // Kept to the 100 ns the types carry, as text: a QTime keeps milliseconds only.
        quint64 units = quint64(littleEndianInt(b.left(tb))) & ((quint64(1) << (8 * tb)) - 1);
        // Scales to 100 ns units: 1500 at scale 3 becomes 15,000,000, i.e. 1.5 s.
        for (int i = scale; i < 7; ++i)
            units *= 10;
        if (units >= kUnitsPerDay)
            badParameter("time past the end of the day");
        const qint64 seconds = qint64(units / 10000000);
        // 37,235,000,000 units are 3723 s, giving "01:02:03.5000000".
        const QString time = QStringLiteral("%1:%2:%3.%4")
                                 .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                                 .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                                 .arg(qint64(units % 10000000), 7, 10, QLatin1Char('0'));
        if (v.code == TimeN) {
            v.value = time;
            return v;
        }
        // The 3 bytes of days follow the time's bytes.
        const qint64 days = threeByteDays(b, tb);
        if (v.code == DateTimeOffsetN) {
            // The offset, in minutes, is checked to ±840 (14 hours) but not applied: the value
            // keeps the date and time as sent.
            const qint16 offset = qint16(littleEndianInt(b.mid(tb + 3, 2)));
            if (offset < -840 || offset > 840)
                badParameter("time zone offset beyond 14 hours");
        }
        // ISO date, a space, then the time: the shape storeTextToDateAndUnits reads.
        v.value = kDateEpoch.addDays(days).toString(Qt::ISODate) + QLatin1Char(' ') + time;
        return v;
    }
    case BigVarChar:
    case BigChar:
    case NVarChar:
    case NChar:
    case BigVarBinary:
    case BigBinary: {
        const quint16 max = in.u16();
        const bool text = v.code != BigVarBinary && v.code != BigBinary;
        const bool wide = v.code == NVarChar || v.code == NChar;
        const bool maxType = v.code == BigVarChar || v.code == NVarChar || v.code == BigVarBinary;
        // Only varchar, nvarchar and varbinary have the 0xFFFF max form; a fixed type declaring
        // 0xFFFF fails the 8000 limit.
        const bool plp = max == 0xFFFF && maxType;
        if (max == 0 || (max > 8000 && !plp) || (wide && !plp && max % 2 != 0))
            badParameter("character or binary type of an impossible maximum length");
        // The collation's 5 bytes are skipped; 8-bit text is decoded as windows-1251 whatever they
        // say.
        if (text)
            in.skip(5); // collation
        bool isNull;
        const QByteArray bytes = readVariable(in, max, &isNull);
        if (isNull)
            return v;
        // A value over its declared maximum, or a wide value of odd length, is rejected rather
        // than cut.
        if ((max != 0xFFFF && bytes.size() > max) || (wide && bytes.size() % 2 != 0))
            badParameter("character or binary value longer than its type or of half a character");
        if (!text)
            v.value = bytes;
        else if (wide)
            v.value = fromUtf16(bytes);
        else
            v.value = decode1251(bytes);
        return v;
    }
    case Text:
    case NText:
    case Image: {
        // The legacy types' 4-byte maximum length is read and ignored; the value's own 4-byte
        // length follows, where 0xFFFFFFFF means NULL.
        in.u32(); // maximum length
        if (v.code != Image)
            in.skip(5);
        const quint32 length = in.u32();
        if (length == 0xFFFFFFFF)
            return v;
        const QByteArray bytes = in.bytes(length);
        if (v.code == NText && bytes.size() % 2 != 0)
            badParameter("ntext value of half a character");
        v.value = v.code == Image   ? QVariant(bytes)
                  : v.code == NText ? QVariant(fromUtf16(bytes))
                                    : QVariant(decode1251(bytes));
        return v;
    }
    default:
        throw TdsProtocolError("parameter of a TDS type this server does not read");
    }
}

} // namespace TdsType
