/*
 * Decodes a client's LOGIN7 message into a Login7 and turns passwords to and from the form they
 * travel in. parse reads the fixed part field by field, then reads each offset/length pair and
 * decodes the UTF-16LE text it points to inside the declared length. The password pair is set
 * aside and decoded last through unscramble.
 */
#include "login7.h"

#include "tdsbuffer.h"

namespace {

// A zero length gives an empty text without reading, so its offset is never checked.
QString textAt(const QByteArray &body, quint16 offset, quint16 chars)
{
    if (chars == 0)
        return {};
    TdsReader r(body, offset);
    return r.ucs2(chars);
}

} // namespace

QByteArray Login7::scramble(const QByteArray &plain)
{
    QByteArray out = plain;
    for (char &c : out) {
        const auto b = quint8(c);
        // Nibbles are swapped first, then the byte is XORed: 0x12 becomes 0x21, then 0x84.
        c = char(quint8((b << 4) | (b >> 4)) ^ 0xA5);
    }
    return out;
}

QByteArray Login7::unscramble(const QByteArray &scrambled)
{
    QByteArray out = scrambled;
    for (char &c : out) {
        // The steps run in reverse order: 0x84 XOR 0xA5 is 0x21, which swapped gives 0x12.
        const auto b = quint8(quint8(c) ^ 0xA5);
        c = char(quint8((b << 4) | (b >> 4)));
    }
    return out;
}

Login7 Login7::parse(const QByteArray &message)
{
    Login7 login;
    const quint32 length = TdsReader(message).u32();
    // A declared length beyond the received bytes is refused; a shorter one cuts the message
    // there.
    if (length > quint32(message.size()))
        throw TdsProtocolError("LOGIN7 longer than its message");
    // Every offset points inside the login's own length, not into what may follow it.
    const QByteArray body = message.left(length);
    TdsReader r(body);
    r.u32();
    login.tdsVersion = r.u32();
    login.packetSize = r.u32();
    r.skip(12); // client version, pid, connection id
    r.u8();     // option flags 1
    const quint8 flags2 = r.u8();
    login.integratedSecurity = flags2 & 0x80;
    r.skip(2 + 4 + 4); // type flags, option flags 3, time zone, LCID
    // Each call reads the next pair, so the calls below must keep the header's order of pairs.
    auto pair = [&](QString *into) {
        const quint16 offset = r.u16();
        const quint16 chars = r.u16();
        if (into)
            *into = textAt(body, offset, chars);
        return std::pair{offset, chars};
    };
    pair(&login.hostName);
    pair(&login.userName);
    const auto [passwordOffset, passwordChars] = pair(nullptr);
    pair(&login.appName);
    pair(&login.serverName);
    pair(nullptr); // extension
    pair(&login.libraryName);
    pair(&login.language);
    pair(&login.database);
    if (passwordChars > 0) {
        TdsReader p(body, passwordOffset);
        // The length counts characters, so the scrambled bytes are twice as many.
        const QByteArray plain = unscramble(p.bytes(qsizetype(passwordChars) * 2));
        TdsReader text(plain);
        login.password = text.ucs2(passwordChars);
    }
    return login;
}
