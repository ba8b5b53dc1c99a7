#pragma once

#include <QByteArray>
#include <QString>

// The login message (packet type 16). Its body starts with a fixed part:
//
//   0  length 4, TDS version 4, packet size 4, client version 4, client pid 4, connection id 4
//  24  option flags 1 to 3 and type flags, 4 bytes; client time zone 4; client LCID 4
//  36  offset/length pairs (2 + 2 bytes, length in characters) of host name, user name,
//      password, application name, server name, extension, client library name, language,
//      database; the 6-byte client id; then SSPI, attach-file and change-password pairs
//      and a 4-byte long SSPI length
//
// followed by the UTF-16LE texts the pairs point to. The password is scrambled: each byte has
// its nibbles swapped and is XORed with 0xA5.
struct Login7
{
    quint32 tdsVersion = 0;
    quint32 packetSize = 0;
    QString hostName;
    QString userName;
    QString password;
    QString appName;
    QString serverName;
    QString libraryName;
    QString language;
    QString database;
    bool integratedSecurity = false;

    static Login7 parse(const QByteArray &body);
    // Scrambles or unscrambles a password's UTF-16LE bytes (the operation is its own inverse
    // only in its composition; these are the two directions).
    static QByteArray scramble(const QByteArray &plain);
    static QByteArray unscramble(const QByteArray &scrambled);
};
