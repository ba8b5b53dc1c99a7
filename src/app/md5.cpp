/*
 * Computes MD5 digests of byte arrays and converts text to and from an ANSI code page for them.
 * md5 feeds each whole 64-byte block of the input to processBlock, then pads the remainder with
 * the end marker and bit length and feeds that too; md5HexUpper formats the 16 digest bytes as
 * hexadecimal. passwordDigest joins the two halves: toAnsi turns the password into bytes, which
 * are then hashed. Windows-1251 is handled by the file's own tables (cp1251Byte one way,
 * kCp1251High the other), and any other code page goes to the toolkit's converters.
 */
#include "md5.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace {

// Per-round shift amounts and the sine-derived constants of RFC 1321.
// clang-format off
constexpr std::array<std::uint32_t, 64> kShifts = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5,  9, 14, 20, 5,  9, 14, 20, 5,  9, 14, 20, 5,  9, 14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
// clang-format on

constexpr std::array<std::uint32_t, 64> kSines = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Counts come only from kShifts, whose values lie between 4 and 23, so the right shift by 32 -
// count stays between 9 and 28 and never reaches the full word width.
std::uint32_t rotateLeft(std::uint32_t value, std::uint32_t count)
{
    return (value << count) | (value >> (32 - count));
}

// Reads the 64 bytes as 16 little-endian words (bytes 01 02 03 04 give 0x04030201), runs 64 steps
// in four rounds of 16, and adds the results back into state so each block builds on the previous
// one.
void processBlock(std::array<std::uint32_t, 4> &state, const unsigned char *block)
{
    std::array<std::uint32_t, 16> words;
    for (int i = 0; i < 16; ++i) {
        words[i] = std::uint32_t(block[i * 4]) | (std::uint32_t(block[i * 4 + 1]) << 8) |
                   (std::uint32_t(block[i * 4 + 2]) << 16) |
                   (std::uint32_t(block[i * 4 + 3]) << 24);
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (std::uint32_t i = 0; i < 64; ++i) {
        std::uint32_t f;
        std::uint32_t g;
        // Each round has its own mixing function and its own order of words: step 16 reads word 1,
        // step 32 word 5, step 48 word 0.
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const std::uint32_t rotated = rotateLeft(a + f + kSines[i] + words[g], kShifts[i]);
        // The four registers rotate each step; only b takes the new value, and the old a is
        // dropped.
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// Windows-1251 bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order, and below 0x80 the
// code page is ASCII. 0x98 is unassigned; like Windows it stands for U+0098 so every byte
// survives a round trip.
constexpr std::array<char16_t, 64> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// Case and surrounding spaces are ignored, but only these three spellings select the built-in
// table; any other name goes to the toolkit.
bool isCp1251(const QByteArray &codePage)
{
    const QByteArray name = codePage.trimmed().toLower();
    return name == "windows-1251" || name == "cp1251" || name == "cp-1251";
}

// Units below 0x80 and the contiguous block U+0410..U+044F are computed directly; everything else
// is a linear search of kCp1251High, and a unit found nowhere (a lone surrogate, for example)
// becomes '?'.
char cp1251Byte(char16_t unit)
{
    if (unit < 0x80)
        return char(unit);
    if (unit >= 0x0410 && unit <= 0x044F)
        return char(0xC0 + (unit - 0x0410));
    for (std::size_t i = 0; i < kCp1251High.size(); ++i) {
        if (kCp1251High[i] == unit)
            return char(0x80 + i);
    }
    return '?';
}

} // namespace

QByteArray md5(const QByteArray &bytes)
{
    // Each call starts from the fixed initial state, so md5 keeps nothing between calls.
    std::array<std::uint32_t, 4> state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const std::uint64_t size = std::uint64_t(bytes.size());

    std::uint64_t offset = 0;
    for (; offset + 64 <= size; offset += 64)
        processBlock(state, data + offset);

    // The tail, a single 1 bit, zeros up to 56 bytes modulo 64, then the bit length.
    std::array<unsigned char, 128> tail{};
    // Whatever full blocks did not consume, 0 to 63 bytes, is copied into the zeroed tail buffer.
    const std::size_t rest = std::size_t(size - offset);
    for (std::size_t i = 0; i < rest; ++i)
        tail[i] = data[offset + i];
    tail[rest] = 0x80;
    // The length needs the last 8 bytes of a block, so a remainder of 56 or more spills into a
    // second block: 60 leftover bytes give a 128-byte tail with the bit length in bytes 120..127,
    // while a 130-byte input leaves 2 bytes and a 64-byte tail.
    const std::size_t tailSize = rest < 56 ? 64 : 128;
    const std::uint64_t bitLength = size * 8;
    // The bit length is written low byte first, e.g. 1040 for a 130-byte input.
    for (int i = 0; i < 8; ++i)
        tail[tailSize - 8 + i] = static_cast<unsigned char>(bitLength >> (8 * i));
    for (std::size_t block = 0; block < tailSize; block += 64)
        processBlock(state, tail.data() + block);

    QByteArray digest(16, Qt::Uninitialized);
    // State words are emitted low byte first, state[0] first, giving the 16 bytes in standard
    // digest order.
    for (int i = 0; i < 16; ++i)
        digest[i] = char(state[i / 4] >> (8 * (i % 4)));
    return digest;
}

QString md5HexUpper(const QByteArray &bytes)
{
    // Each of the 16 bytes becomes two digits, 32 characters in all.
    return QString::fromLatin1(md5(bytes).toHex().toUpper());
}

QString passwordDigest(const QString &text, const QByteArray &codePage)
{
    QByteArray bytes = toAnsi(text, codePage);
    // For "a" followed by an emoji the text has 3 units, toAnsi gives the 2 bytes "a?", and the
    // resize appends one zero byte before hashing.
    bytes.resize(text.size(), '\0');
    return md5HexUpper(bytes);
}

QByteArray toAnsi(const QString &text, const QByteArray &codePage)
{
    // The built-in path never throws; unknown characters become '?', so the byte count equals the
    // number of UTF-16 units minus one per surrogate pair.
    if (isCp1251(codePage)) {
        QByteArray bytes;
        bytes.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar ch = text.at(i);
            // One character outside the basic plane is one unrepresentable character.
            if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                bytes.append('?');
                ++i;
                continue;
            }
            bytes.append(cp1251Byte(ch.unicode()));
        }
        return bytes;
    }
    // The code page name is passed as is to the encoder; an invalid encoder means the toolkit does
    // not know the name.
    QStringEncoder encoder(codePage.constData());
    if (!encoder.isValid())
        throw std::invalid_argument("unknown code page: " + codePage.toStdString());
    return encoder.encode(text);
}

QString fromAnsi(const QByteArray &bytes, const QByteArray &codePage)
{
    if (isCp1251(codePage)) {
        // Every byte maps to exactly one UTF-16 unit, so the text length equals the byte count and
        // nothing is replaced.
        QString text(bytes.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const auto byte = static_cast<unsigned char>(bytes.at(i));
            char16_t unit = byte;
            if (byte >= 0xC0)
                unit = char16_t(0x0410 + (byte - 0xC0));
            else if (byte >= 0x80)
                unit = kCp1251High[byte - 0x80];
            text[i] = QChar(unit);
        }
        return text;
    }
    QStringDecoder decoder(codePage.constData());
    if (!decoder.isValid())
        throw std::invalid_argument("unknown code page: " + codePage.toStdString());
    return decoder.decode(bytes);
}
