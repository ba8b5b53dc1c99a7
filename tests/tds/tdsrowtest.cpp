// A row token as zelk-server streams it: each cell in its column's encoding, whichever way the
// writer takes (numbers and NULL inline, ASCII text widened in place, any other text through
// UTF-16, dates from their stored form), and the same bytes however the body is gathered.

#include "base/rowstore.h"
#include "tds/tdsbuffer.h"
#include "tds/tdstypes.h"
#include "tds/tokenstream.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace {

QByteArray le16(quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    return QByteArray(b, 2);
}

QByteArray le32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

QByteArray le64(quint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    return QByteArray(b, 8);
}

QByteArray utf16le(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text)
        bytes += le16(c.unicode());
    return bytes;
}

TdsType::Column column(quint8 code, quint16 maxLength)
{
    TdsType::Column c;
    c.code = code;
    c.maxLength = maxLength;
    return c;
}

TEST(TdsRow, EachCellIsWrittenInItsColumnsEncoding)
{
    // Each cell is built through the RowStore setter for its kind, so the writer meets text,
    // integers, reals and NULL as the store holds them.
    RowStore store(1);
    auto text = [&](const char *utf8) {
        Cell c;
        // qstrlen counts UTF-8 bytes, so a Cyrillic cell hands the store more bytes than letters.
        store.setText(c, utf8, qstrlen(utf8));
        return c;
    };
    auto number = [&](qint64 v) {
        Cell c;
        store.setInt(c, v);
        return c;
    };
    auto real = [&](double v) {
        Cell c;
        store.setReal(c, v);
        return c;
    };
    Cell null;
    store.setNull(null);
    double half = 0.5;
    quint64 halfBits;
    // Copies out the bit pattern of 0.5 so the float case needs no written constant; the real
    // case's 0x3F000000 is 0.5 as an IEEE 754 single.
    std::memcpy(&halfBits, &half, 8);
    // Expected bytes leave out the Row token byte. Text lengths count bytes: seven ASCII letters
    // give 14, and a 6-byte column keeps three letters. NULL is length 0 for numbers and 0xFFFF
    // for text. The max form is an 8-byte total, a 4-byte chunk length, the data and a zero 4-byte
    // length. The date is day 1 after 1900-01-01, then 0 ticks after midnight.
    const struct
    {
        const char *name;
        TdsType::Column column;
        Cell cell;
        QByteArray expected;
    } cases[] = {
        {"int", column(TdsType::IntN, 4), number(-7), QByteArray(1, 4) + le32(quint32(-7))},
        {"bigint", column(TdsType::IntN, 8), number(1LL << 40),
         QByteArray(1, 8) + le64(1ULL << 40)},
        {"NULL int", column(TdsType::IntN, 4), null, QByteArray(1, 0)},
        {"float", column(TdsType::FloatN, 8), real(0.5), QByteArray(1, 8) + le64(halfBits)},
        {"whole float", column(TdsType::FloatN, 8), number(2),
         QByteArray(1, 8) + le64(0x4000000000000000ULL)},
        {"NULL float", column(TdsType::FloatN, 8), null, QByteArray(1, 0)},
        {"real", column(TdsType::FloatN, 4), real(0.5), QByteArray(1, 4) + le32(0x3F000000)},
        {"smallint", column(TdsType::IntN, 2), number(-2), QByteArray(1, 2) + le16(quint16(-2))},
        {"ASCII", column(TdsType::NVarChar, 100), text("ZELK-25"),
         le16(14) + utf16le(QStringLiteral("ZELK-25"))},
        {"ASCII cut to the column", column(TdsType::NVarChar, 6), text("abcdef"),
         le16(6) + utf16le(QStringLiteral("abc"))},
        {"empty", column(TdsType::NVarChar, 100), text(""), le16(0)},
        {"NULL text", column(TdsType::NVarChar, 100), null, le16(0xFFFF)},
        {"Cyrillic", column(TdsType::NVarChar, 100), text("Петрова А.С."),
         le16(24) + utf16le(QStringLiteral("Петрова А.С."))},
        {"Cyrillic cut to the column", column(TdsType::NVarChar, 4), text("Петрова"),
         le16(4) + utf16le(QStringLiteral("Пе"))},
        {"ASCII, max", column(TdsType::NVarChar, 0xFFFF), text("ab"),
         le64(4) + le32(4) + utf16le(QStringLiteral("ab")) + le32(0)},
        {"empty, max", column(TdsType::NVarChar, 0xFFFF), text(""), le64(0) + le32(0)},
        {"Cyrillic, max", column(TdsType::NVarChar, 0xFFFF), text("Ёж"),
         le64(4) + le32(4) + utf16le(QStringLiteral("Ёж")) + le32(0)},
        {"date", column(TdsType::DateTimeN, 8), text("1900-01-02 00:00:00.000"),
         QByteArray(1, 8) + le32(1) + le32(0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TdsWriter out;
        // Through the row token, the expected bytes must follow one Row token byte, so a
        // one-column row adds nothing else.
        TokenStream::row(out, {c.column}, &c.cell);
        EXPECT_EQ(out.data().toHex(' ').toStdString(),
                  (QByteArray(1, char(TokenStream::Row)) + c.expected).toHex(' ').toStdString());
        TdsWriter direct;
        // The value written alone must match too, so a shift between length prefix and data cannot
        // hide behind the token.
        TdsType::writeValue(direct, c.column, c.cell);
        EXPECT_EQ(direct.data().toHex(' ').toStdString(), c.expected.toHex(' ').toStdString());
    }
}

// The writer gathers small fields in a buffer of its own; what it holds, where a length is
// patched in later and how large values pass it by, is the same as appending each in turn.
TEST(TdsRow, TheWriterKeepsEveryFieldInOrder)
{
    TdsWriter out;
    QByteArray expected;
    // Small fields alternate with eight large blocks (i = 0, 700, ..., 4900) of more than 20000
    // bytes each.
    for (int i = 0; i < 5000; ++i) {
        out.u8(quint8(i));
        expected += char(quint8(i));
        out.u32(quint32(i) * 2654435761u);
        expected += le32(quint32(i) * 2654435761u);
        if (i % 700 == 0) {
            const QByteArray large(20000 + i, char('a' + i % 26));
            out.bytes(large);
            expected += large;
        }
        // Five times (i = 0, 1000, ..., 4000) the size must count every field, then a 2-byte
        // length is patched at offset 0 and mirrored into expected. By i = 4000 that offset lies
        // tens of kilobytes back.
        if (i % 1000 == 0) {
            EXPECT_EQ(out.size(), expected.size());
            out.patchU16(0, quint16(i));
            qToLittleEndian(quint16(i), expected.data());
        }
    }
    EXPECT_EQ(out.size(), expected.size());
    // Comparing all bytes, not just the size, catches a field or patch that landed out of order.
    EXPECT_TRUE(out.data() == expected);
}

} // namespace
