/*
 * Checks the program's MD5 in two forms against fixed digests and against QCryptographicHash: md5
 * gives the raw 16 bytes and md5HexUpper gives their uppercase hex. passwordDigest first turns
 * text into Windows-1251 bytes, which is its default code page, and then hashes them. toAnsi and
 * fromAnsi convert between QString and those bytes.
 */
#include "app/md5.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace {

// Both md5 forms are checked from one hex string; the raw form is compared through
// QByteArray::fromHex.
struct DigestCase
{
    const char *input;
    const char *digest;
};

// RFC 1321, appendix A.5.
const DigestCase kRfcSuite[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"a", "0CC175B9C0F1B6A831C399E269772661"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "D174AB98D277D9F5A5611C2C9F419D9F"},
    {"1234567890123456789012345678901234567890"
     "1234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
};

TEST(Md5, MatchesTheRfcTestSuite)
{
    for (const auto &c : kRfcSuite) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(md5HexUpper(QByteArray(c.input)), QLatin1String(c.digest));
        EXPECT_EQ(md5(QByteArray(c.input)), QByteArray::fromHex(c.digest));
    }
}

TEST(Md5, MatchesAReferenceAroundBlockBoundariesAndOnAMegabyte)
{
    QByteArray bytes;
    for (int i = 0; i < 1024 * 1024; ++i)
        bytes.append(char((i * 131 + i / 251) & 0xFF));
    // The sizes straddle MD5 padding. For example, 55 bytes plus the 0x80 marker plus the 8-byte
    // length fill exactly one 64-byte block, while 56 needs 65 bytes and spills into a second
    // block. 64, 120 and 128 test the same edge one and two blocks further on.
    for (const qsizetype size : {55, 56, 57, 63, 64, 65, 119, 120, 128, 1024 * 1024}) {
        SCOPED_TRACE(size);
        const QByteArray input = bytes.left(size);
        EXPECT_EQ(md5(input), QCryptographicHash::hash(input, QCryptographicHash::Md5));
    }
}

TEST(PasswordDigest, HashesTheWindows1251BytesOfTheText)
{
    // "Пароль2024" in Windows-1251.
    const QByteArray cp1251 = QByteArray::fromHex("cfe0f0eeebfc") + "2024";
    const QString expected = QString::fromLatin1(
        QCryptographicHash::hash(cp1251, QCryptographicHash::Md5).toHex().toUpper());
    EXPECT_EQ(passwordDigest(QStringLiteral("Пароль2024")), expected);
    EXPECT_EQ(passwordDigest(QStringLiteral("Пароль2024"), "CP1251"), expected);
    // "abc" is ASCII, so its code-page bytes match the suite's input and the digest must equal the
    // third entry.
    EXPECT_EQ(passwordDigest(QStringLiteral("abc")), QLatin1String(kRfcSuite[2].digest));
}

TEST(PasswordDigest, CoversOneBytePerCharacter)
{
    // A character outside the basic plane is two UTF-16 units but one '?' in the code page; the
    // digest still covers two bytes.
    const QString text = QStringLiteral("a") + QString::fromUcs4(U"\U0001F600");
    // The expected input is three bytes, 'a', '?' and a zero byte, one for each of the three
    // UTF-16 units in text.
    EXPECT_EQ(passwordDigest(text), md5HexUpper(QByteArray("a?\0", 3)));
}

TEST(Ansi, Windows1251RoundTripsEveryByteAndMarksTheUnrepresentable)
{
    QByteArray all;
    for (int byte = 0; byte < 256; ++byte)
        all.append(char(byte));
    EXPECT_EQ(toAnsi(fromAnsi(all)), all);

    const struct
    {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("Ёё№€"), QByteArray::fromHex("a8b8b988")},
        {QStringLiteral("АЯая"), QByteArray::fromHex("c0dfe0ff")},
        {QStringLiteral("ß中"), QByteArray("??")},
    };
    // Each character the code page lacks becomes one '?', whatever its size.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(toAnsi(c.text), c.bytes);
    }
}

} // namespace
