#include "tokenstream.h"

#include "tdsbuffer.h"

#include "base/rowstore.h"

#include <cstring>

namespace TokenStream {

namespace {

// Writes a token whose data starts with a two-byte length of the rest.
template <typename Body> void withLength(TdsWriter &out, Token token, Body body)
{
    out.u8(token);
    const qsizetype at = out.size();
    out.u16(0);
    body();
    out.patchU16(at, quint16(out.size() - at - 2));
}

} // namespace

void loginAck(TdsWriter &out, quint32 tdsVersion, const QString &program, quint32 programVersion)
{
    withLength(out, LoginAck, [&] {
        out.u8(1); // interface: T-SQL
        out.u32be(tdsVersion);
        out.bVarchar(program);
        out.u32be(programVersion);
    });
}

void envChange(TdsWriter &out, EnvChangeType type, const QString &newValue, const QString &oldValue)
{
    withLength(out, EnvChange, [&] {
        out.u8(type);
        out.bVarchar(newValue);
        out.bVarchar(oldValue);
    });
}

void envChangeBytes(TdsWriter &out, EnvChangeType type, const QByteArray &newValue,
                    const QByteArray &oldValue)
{
    withLength(out, EnvChange, [&] {
        out.u8(type);
        out.u8(quint8(newValue.size()));
        out.bytes(newValue);
        out.u8(quint8(oldValue.size()));
        out.bytes(oldValue);
    });
}

namespace {

// A message's text as SQL Server sends it: at most 2,047 characters, a longer one cut to its
// first 2,044 and "..." (its token's length is 16 bits, so the whole text could not travel).
QString messageText(const QString &text)
{
    constexpr qsizetype kLongest = 2047;
    if (text.size() <= kLongest)
        return text;
    qsizetype keep = kLongest - 3;
    if (text.at(keep - 1).isHighSurrogate())
        --keep; // never half a character
    return text.left(keep) + QStringLiteral("...");
}

} // namespace

void message(TdsWriter &out, const Message &m, const QString &server)
{
    withLength(out, m.severity > 10 ? Error : Info, [&] {
        out.u32(quint32(m.number));
        out.u8(m.state);
        out.u8(m.severity);
        out.usVarchar(messageText(m.text));
        out.bVarchar(server);
        out.bVarchar(m.procedure);
        out.u32(quint32(m.line));
    });
}

void done(TdsWriter &out, Token token, quint16 status, quint16 command, quint64 rows)
{
    out.u8(token);
    out.u16(status);
    out.u16(command);
    out.u64(rows);
}

void colMetadata(TdsWriter &out, const QList<TdsType::Column> &columns)
{
    out.u8(ColMetadata);
    out.u16(quint16(columns.size()));
    for (const TdsType::Column &c : columns) {
        out.u32(0); // user type
        // nullable as declared, updatable unknown; identity
        out.u16(quint16((c.nullable ? 0x0001 : 0) | 0x0008 | (c.identity ? 0x0010 : 0)));
        TdsType::writeTypeInfo(out, c);
        out.bVarchar(c.name);
    }
}

// The cells most rows are made of, numbers and NULL, are written here inline; the others by
// TdsType::writeValue, which writes these the same way.
void row(TdsWriter &out, const QList<TdsType::Column> &columns, const Cell *cells)
{
    out.u8(Row);
    const qsizetype count = columns.size();
    const TdsType::Column *column = columns.constData();
    for (qsizetype i = 0; i < count; ++i) {
        const TdsType::Column &c = column[i];
        const Cell &cell = cells[i];
        if (c.code == TdsType::FloatN && cell.tag == Cell::Real && c.maxLength == 8) {
            quint64 bits;
            std::memcpy(&bits, &cell.d, 8);
            out.u8(8);
            out.u64(bits);
        } else if (c.code == TdsType::IntN && cell.tag == Cell::Int && c.maxLength == 4) {
            out.u8(4);
            out.u32(quint32(qint32(cell.i)));
        } else if (cell.tag == Cell::Null &&
                   (c.code == TdsType::IntN || c.code == TdsType::FloatN)) {
            out.u8(0);
        } else {
            TdsType::writeValue(out, c, cell);
        }
    }
}

void returnStatus(TdsWriter &out, qint32 value)
{
    out.u8(ReturnStatus);
    out.u32(quint32(value));
}

void returnIntValue(TdsWriter &out, quint16 ordinal, const QString &name, qint32 value)
{
    out.u8(ReturnValue);
    out.u16(ordinal);
    out.bVarchar(name);
    out.u8(0x01); // output parameter
    out.u32(0);
    out.u16(0x0001);
    out.u8(TdsType::IntN);
    out.u8(4);
    out.u8(4);
    out.u32(quint32(value));
}

void returnValue(TdsWriter &out, quint16 ordinal, const QString &name,
                 const QByteArray &typeAndValue)
{
    out.u8(ReturnValue);
    out.u16(ordinal);
    out.bVarchar(name);
    out.u8(0x01); // output parameter
    out.u32(0);
    out.u16(0x0001);
    out.bytes(typeAndValue);
}

} // namespace TokenStream
