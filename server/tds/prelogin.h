#pragma once

#include <QByteArray>

// The pre-login message (packet type 18), the first exchange of a connection. Its body is a
// table of options followed by their data:
//
//   option   1 byte   0 version, 1 encryption, 2 instance, 3 thread id, 4 MARS, 0xFF ends
//   offset   2 bytes  big-endian, from the start of the body
//   length   2 bytes  big-endian
//
// The server answers with the same layout: its version, encryption "not supported" (this
// server speaks no TLS, so the login travels in the clear) and MARS off.
namespace PreLogin {

enum Encryption : quint8
{
    EncryptOff = 0,
    EncryptOn = 1,
    EncryptNotSupported = 2,
    EncryptRequired = 3,
};

struct Request
{
    quint8 encryption = EncryptOff;
    bool mars = false;
};

Request parse(const QByteArray &body);
QByteArray response(quint32 version);

} // namespace PreLogin
