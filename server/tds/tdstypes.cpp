#include "tdstypes.h"

#include "tdsbuffer.h"

#include "base/rowstore.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QSysInfo>

#include <cmath>
#include <cstring>

namespace TdsType {

namespace {

constexpr quint64 kPlpNull = ~quint64(0);
const QDate kDateTimeEpoch(1900, 1, 1);
const QDate kDateEpoch(1, 1, 1);
constexpr qint64 kTicksPerDay = 300LL * 86400;

// Made once per thread: a converter of ICU costs file look-ups to make, and every varchar
// value of a result passes here.
QByteArray encode1251(const QString &text)
{
    thread_local QStringEncoder encoder("windows-1251");
    encoder.resetState();
    return encoder.encode(text);
}

QString decode1251(const QByteArray &bytes)
{
    thread_local QStringDecoder decoder("windows-1251");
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
    return r.ucs2(bytes.size() / 2);
}

// A value of a variable-length column, data null for NULL.
void writeVariable(TdsWriter &out, const Column &column, const char *data, qsizetype size)
{
    if (column.maxLength != 0xFFFF) {
        if (!data) {
            out.u16(0xFFFF);
            return;
        }
        size = qMin<qsizetype>(size, column.maxLength);
        out.u16(quint16(size));
        out.bytes(data, size);
        return;
    }
    if (!data) {
        out.u64(kPlpNull);
        return;
    }
    out.u64(quint64(size));
    if (size > 0) {
        out.u32(quint32(size));
        out.bytes(data, size);
    }
    out.u32(0);
}

void writeVariable(TdsWriter &out, const Column &column, const QByteArray *bytes)
{
    if (bytes)
        writeVariable(out, column, bytes->constData(), bytes->size());
    else
        writeVariable(out, column, nullptr, 0);
}

// A text cell of plain ASCII as UTF-16LE, each byte widened straight into the stream (the
// common case of codes, numbers and Latin names); false, writing nothing, for any other.
bool writeAsciiText(TdsWriter &out, const Column &column, const Cell &cell)
{
    if (cell.tag != Cell::Text || column.maxLength % 2 != 0)
        return false;
    const auto *text = reinterpret_cast<const unsigned char *>(cell.p);
    qsizetype length = cell.length;
    for (qsizetype i = 0; i < length; ++i)
        if (text[i] >= 0x80)
            return false;
    if (column.maxLength != 0xFFFF) {
        length = qMin<qsizetype>(length, column.maxLength / 2);
        out.u16(quint16(length * 2));
    } else {
        out.u64(quint64(length * 2));
        if (length > 0)
            out.u32(quint32(length * 2));
    }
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
    return cell.tag == Cell::Text || cell.tag == Cell::Bytes
               ? QByteArray::fromRawData(cell.p, cell.length)
               : cell.bytes();
}

QByteArray readVariable(TdsReader &in, quint32 maxLength, bool *isNull)
{
    *isNull = false;
    if (maxLength == 0xFFFF) {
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
    for (qsizetype i = b.size() - 1; i >= 0; --i)
        v = (v << 8) | quint8(b[i]);
    if (b.size() < 8 && !b.isEmpty() && (quint8(b.back()) & 0x80))
        v |= ~quint64(0) << (8 * b.size()); // sign-extend
    return qint64(v);
}

double readFloat(const QByteArray &b)
{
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

QVariant fixedValue(quint8 code, const QByteArray &b)
{
    switch (code) {
    case Int1:
        return qint64(quint8(b[0]));
    case Bit:
    case BitN:
        return b[0] != 0;
    case Int2:
    case Int4:
    case Int8:
    case IntN:
        if (b.size() == 1)
            return qint64(quint8(b[0]));
        return littleEndianInt(b);
    case Float4:
    case Float8:
    case FloatN:
        return readFloat(b);
    case Money4:
        return double(qint32(littleEndianInt(b))) / 10000.0;
    case Money:
    case MoneyN: {
        if (b.size() == 4)
            return double(qint32(littleEndianInt(b))) / 10000.0;
        const quint64 high = quint32(littleEndianInt(b.left(4)));
        const quint64 low = quint32(littleEndianInt(b.mid(4, 4)));
        return double(qint64((high << 32) | low)) / 10000.0;
    }
    case DateTime4:
    case DateTime:
    case DateTimeN:
        if (b.size() == 4)
            return QDateTime(kDateTimeEpoch.addDays(quint16(littleEndianInt(b.left(2)))),
                             QTime(0, 0).addSecs(60 * quint16(littleEndianInt(b.mid(2, 2)))));
        return fromDateTimeParts(qint32(littleEndianInt(b.left(4))),
                                 quint32(littleEndianInt(b.mid(4, 4))));
    case Guid:
        return b;
    default:
        throw TdsProtocolError("unexpected TDS fixed type");
    }
}

int fixedLength(quint8 code)
{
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

// Days since 1900-01-01 and 1/300 s ticks of a value in the store's text form
// "yyyy-MM-dd HH:mm:ss.zzz", read without QDateTime: a local QDateTime consults the time zone
// (a stat of /etc/localtime) on every conversion, and a large result has a date in every row.
bool storeTextToParts(const QByteArray &b, qint32 *days, quint32 *ticks)
{
    auto digits = [&b](int at, int n, int *out) {
        int v = 0;
        for (int i = at; i < at + n; ++i) {
            if (i >= b.size() || b[i] < '0' || b[i] > '9')
                return false;
            v = v * 10 + (b[i] - '0');
        }
        *out = v;
        return true;
    };
    int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
    if (!digits(0, 4, &y) || !digits(5, 2, &mo) || !digits(8, 2, &d))
        return false;
    if (b.size() > 10 && (!digits(11, 2, &h) || !digits(14, 2, &mi) || !digits(17, 2, &sec)))
        return false;
    if (b.size() > 19 && !digits(20, qMin<int>(3, int(b.size()) - 20), &ms))
        return false;
    for (qsizetype i = 20 + 3; i > b.size() && i > 20; --i)
        ms *= 10; // fewer than three fraction digits
    const QDate date(y, mo, d);
    if (!date.isValid())
        return false;
    qint64 dayCount = kDateTimeEpoch.daysTo(date);
    qint64 t = std::llround((qint64(h) * 3600000 + mi * 60000 + sec * 1000 + ms) * 0.3);
    if (t >= kTicksPerDay) {
        t -= kTicksPerDay;
        ++dayCount;
    }
    *days = qint32(dayCount);
    *ticks = quint32(t);
    return true;
}

int timeBytes(quint8 scale)
{
    return scale <= 2 ? 3 : scale <= 4 ? 4 : 5;
}

} // namespace

QByteArray collation()
{
    // LCID 0x0419 (Russian) with case-insensitive, kana- and width-insensitive flags; sort id 0.
    return QByteArray("\x19\x04\xD0\x00\x00", 5);
}

void toDateTimeParts(const QDateTime &dt, qint32 *days, quint32 *ticks)
{
    qint64 d = kDateTimeEpoch.daysTo(dt.date());
    qint64 t = std::llround(dt.time().msecsSinceStartOfDay() * 0.3);
    if (t >= kTicksPerDay) {
        t -= kTicksPerDay;
        ++d;
    }
    *days = qint32(d);
    *ticks = quint32(t);
}

QDateTime fromDateTimeParts(qint32 days, quint32 ticks)
{
    const qint64 ms = std::llround(ticks / 0.3);
    return QDateTime(kDateTimeEpoch.addDays(days), QTime(0, 0)).addMSecs(ms);
}

QDateTime roundToDateTimePrecision(const QDateTime &dt)
{
    if (!dt.isValid())
        return dt;
    qint32 days;
    quint32 ticks;
    toDateTimeParts(dt, &days, &ticks);
    return fromDateTimeParts(days, ticks);
}

Column columnFor(const ColumnInfo &info, const Cell *first)
{
    Column c;
    c.name = info.name;
    c.field = info.type;
    FieldType type = info.type;
    if (type == FieldType::Unknown && first) {
        switch (first->tag) {
        case Cell::Int:
            type = first->i >= INT32_MIN && first->i <= INT32_MAX ? FieldType::Integer
                                                                  : FieldType::LargeInt;
            break;
        case Cell::Real:
            type = FieldType::Float;
            break;
        case Cell::Bytes:
            type = FieldType::Blob;
            break;
        case Cell::Text: {
            // An expression of the engine's date-time functions (GETDATE(), CONVERT(datetime,
            // ...)) yields the store's text form; SQL Server's client sees a datetime.
            qint32 days;
            quint32 ticks;
            const QByteArray b = first->bytes();
            type =
                b.size() == 23 && b[10] == ' ' && b[19] == '.' && storeTextToParts(b, &days, &ticks)
                    ? FieldType::DateTime
                    : FieldType::WideString;
            break;
        }
        default:
            type = FieldType::WideString;
            break;
        }
    }
    switch (type) {
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
        c.code = IntN;
        c.maxLength = 4;
        c.identity = type == FieldType::AutoInc;
        break;
    case FieldType::SmallInt:
        c.code = IntN;
        c.maxLength = 2;
        break;
    case FieldType::LargeInt:
        c.code = IntN;
        c.maxLength = 8;
        break;
    case FieldType::Float:
        c.code = FloatN;
        c.maxLength = 8;
        break;
    case FieldType::Boolean:
        c.code = BitN;
        c.maxLength = 1;
        break;
    case FieldType::DateTime:
        c.code = DateTimeN;
        c.maxLength = 8;
        break;
    case FieldType::String:
        c.code = BigVarChar;
        c.maxLength = info.size > 0 && info.size <= 8000 ? quint16(info.size) : 0xFFFF;
        break;
    case FieldType::Blob:
        c.code = BigVarBinary;
        c.maxLength = 0xFFFF;
        break;
    case FieldType::WideString:
    case FieldType::Unknown:
        c.code = NVarChar;
        c.maxLength = info.size > 0 && info.size <= 4000 ? quint16(info.size * 2) : 0xFFFF;
        break;
    }
    return c;
}

void writeTypeInfo(TdsWriter &out, const Column &c)
{
    out.u8(c.code);
    switch (c.code) {
    case IntN:
    case FloatN:
    case BitN:
    case DateTimeN:
        out.u8(quint8(c.maxLength));
        break;
    case BigVarChar:
    case NVarChar:
        out.u16(c.maxLength);
        out.bytes(collation());
        break;
    case BigVarBinary:
        out.u16(c.maxLength);
        break;
    default:
        break;
    }
}

void writeValue(TdsWriter &out, const Column &c, const Cell &cell)
{
    switch (c.code) {
    case IntN: {
        if (cell.isNull()) {
            out.u8(0);
            return;
        }
        const qint64 v = cell.tag == Cell::Int ? cell.i : cell.toInt();
        out.u8(quint8(c.maxLength));
        if (c.maxLength == 2)
            out.u16(quint16(qint16(v)));
        else if (c.maxLength == 4)
            out.u32(quint32(qint32(v)));
        else
            out.u64(quint64(v));
        return;
    }
    case BitN:
        if (cell.isNull()) {
            out.u8(0);
            return;
        }
        out.u8(1);
        out.u8(cell.toInt() != 0 ? 1 : 0);
        return;
    case FloatN: {
        if (cell.isNull()) {
            out.u8(0);
            return;
        }
        const double d = cell.toDouble();
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        out.u8(8);
        out.u64(bits);
        return;
    }
    case DateTimeN: {
        qint32 days;
        quint32 ticks;
        bool valid = false;
        if (!cell.isNull()) {
            valid = storeTextToParts(storedBytes(cell), &days, &ticks);
            if (!valid) {
                const QDateTime dt = dateTimeFromStoreText(cell.text());
                valid = dt.isValid();
                if (valid)
                    toDateTimeParts(dt, &days, &ticks);
            }
        }
        if (!valid) {
            out.u8(0);
            return;
        }
        out.u8(8);
        out.u32(quint32(days));
        out.u32(ticks);
        return;
    }
    case BigVarChar:
    case NVarChar: {
        if (cell.isNull()) {
            writeVariable(out, c, nullptr);
            return;
        }
        if (c.code == NVarChar && writeAsciiText(out, c, cell))
            return;
        const QString text = cell.text();
        if (c.code == NVarChar && QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            // UTF-16LE is how the text is held already.
            writeVariable(out, c, reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
            return;
        }
        const QByteArray bytes = c.code == NVarChar ? utf16(text) : encode1251(text);
        writeVariable(out, c, &bytes);
        return;
    }
    case BigVarBinary: {
        if (cell.isNull()) {
            writeVariable(out, c, nullptr);
            return;
        }
        const QByteArray bytes = storedBytes(cell);
        writeVariable(out, c, &bytes);
        return;
    }
    default:
        throw TdsProtocolError("column type this server does not send");
    }
}

Value readTypedValue(TdsReader &in)
{
    Value v;
    v.code = in.u8();
    const int fixed = fixedLength(v.code);
    if (v.code == Null)
        return v;
    if (fixed > 0) {
        v.value = fixedValue(v.code, in.bytes(fixed));
        return v;
    }
    switch (v.code) {
    case IntN:
    case BitN:
    case FloatN:
    case MoneyN:
    case DateTimeN:
    case Guid: {
        in.u8(); // maximum length
        const quint8 length = in.u8();
        if (length > 0)
            v.value = fixedValue(v.code, in.bytes(length));
        return v;
    }
    case DecimalN:
    case NumericN: {
        in.u8();
        in.u8(); // precision
        const quint8 scale = in.u8();
        const quint8 length = in.u8();
        if (length == 0)
            return v;
        const bool positive = in.u8() == 1;
        const QByteArray magnitude = in.bytes(length - 1);
        double d = 0;
        for (qsizetype i = magnitude.size() - 1; i >= 0; --i)
            d = d * 256 + quint8(magnitude[i]);
        for (int i = 0; i < scale; ++i)
            d /= 10;
        if (scale == 0 && d < 9.0e15)
            v.value = qint64(positive ? d : -d);
        else
            v.value = positive ? d : -d;
        return v;
    }
    case DateN: {
        const quint8 length = in.u8();
        if (length == 3) {
            const QByteArray b = in.bytes(3);
            const qint64 days = quint8(b[0]) | (quint8(b[1]) << 8) | (quint8(b[2]) << 16);
            v.value = QDateTime(kDateEpoch.addDays(days), QTime(0, 0));
        } else {
            in.skip(length);
        }
        return v;
    }
    case TimeN:
    case DateTime2N:
    case DateTimeOffsetN: {
        const quint8 scale = in.u8();
        const quint8 length = in.u8();
        if (length == 0)
            return v;
        const QByteArray b = in.bytes(length);
        const int tb = timeBytes(scale);
        const QTime time = timeFromUnits(b.left(tb), scale);
        if (v.code == TimeN) {
            v.value = time;
            return v;
        }
        const QByteArray d = b.mid(tb, 3);
        const qint64 days = quint8(d[0]) | (quint8(d[1]) << 8) | (quint8(d[2]) << 16);
        v.value = QDateTime(kDateEpoch.addDays(days), time);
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
        if (text)
            in.skip(5); // collation
        bool isNull;
        const QByteArray bytes = readVariable(in, max, &isNull);
        if (isNull)
            return v;
        if (!text)
            v.value = bytes;
        else if (v.code == NVarChar || v.code == NChar)
            v.value = fromUtf16(bytes);
        else
            v.value = decode1251(bytes);
        return v;
    }
    case Text:
    case NText:
    case Image: {
        in.u32(); // maximum length
        if (v.code != Image)
            in.skip(5);
        const quint32 length = in.u32();
        if (length == 0xFFFFFFFF)
            return v;
        const QByteArray bytes = in.bytes(length);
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
