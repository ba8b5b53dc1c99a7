/*
 * Reads the client's pre-login option table and builds the server's answer in the same layout.
 * parse walks the five-byte entries up to 0xFF and keeps only the encryption and MARS values;
 * response writes one entry for each of its options, with offsets counted past the table, then
 * their data in the same order.
 */
#include "prelogin.h"

#include "tdsbuffer.h"

namespace PreLogin {

namespace {
enum Option : quint8
{
    OptVersion = 0,
    OptEncryption = 1,
    OptInstance = 2,
    OptThreadId = 3,
    OptMars = 4,
    OptEnd = 0xFF
};
}

Request parse(const QByteArray &body)
{
    Request request;
    TdsReader table(body);
    for (;;) {
        const quint8 option = table.u8();
        if (option == OptEnd)
            break;
        const quint16 offset = table.u16be();
        const quint16 length = table.u16be();
        // An empty option is skipped without reading its data.
        if (length == 0)
            continue;
        // A separate reader at the offset leaves the table reader on the next entry.
        TdsReader value(body, offset);
        if (option == OptEncryption)
            request.encryption = value.u8();
        else if (option == OptMars)
            request.mars = value.u8() != 0;
        else
            value.skip(length); // checks that the option lies inside the body
    }
    return request;
}

QByteArray response(quint32 version)
{
    struct Entry
    {
        quint8 option;
        QByteArray data;
    };
    TdsWriter v;
    v.u32be(version);
    v.u16(0); // sub-build
    const Entry entries[] = {
        {OptVersion, v.data()},
        {OptEncryption, QByteArray(1, char(EncryptNotSupported))},
        {OptInstance, QByteArray(1, '\0')},
        {OptThreadId, QByteArray()},
        {OptMars, QByteArray(1, '\0')},
    };
    TdsWriter out;
    // Five entries of 5 bytes and the end byte put the first data at 26; the 6-byte version then
    // puts the encryption byte at 32.
    quint16 offset = quint16(std::size(entries) * 5 + 1);
    for (const Entry &e : entries) {
        out.u8(e.option);
        out.u16be(offset);
        out.u16be(quint16(e.data.size()));
        offset += quint16(e.data.size());
    }
    out.u8(OptEnd);
    for (const Entry &e : entries)
        out.bytes(e.data);
    return out.data();
}

} // namespace PreLogin
