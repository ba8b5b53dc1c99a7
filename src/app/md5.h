#pragma once

#include <QByteArray>
#include <QString>

// The product's own MD5 (RFC 1321). Password digests must match those the server stores, and
// they were made by this routine, so the program does not depend on a library's hash here.

// The 16-byte digest of the bytes.
QByteArray md5(const QByteArray &bytes);

// The digest as 32 upper-case hexadecimal digits, two per digest byte, in digest order.
QString md5HexUpper(const QByteArray &bytes);

// The digest the server keeps for a password: the text converted to the ANSI code page (a
// setting, Windows-1251 unless configured otherwise), then hashed. The digest covers as many
// bytes as the text has characters: should the conversion give more bytes they are cut off,
// should it give fewer (a surrogate pair becomes one '?') zero bytes make up the difference.
QString passwordDigest(const QString &text, const QByteArray &codePage = "windows-1251");

// Conversion between text and the ANSI code page used by the password digest and the
// credentials file. Windows-1251 is done by the program's own table, so it gives the same bytes
// on every platform whether or not the toolkit was built with a full set of code pages; a
// character it cannot represent becomes '?'. Any other code page goes through the toolkit's
// converters and throws std::invalid_argument when the toolkit does not know the name.
QByteArray toAnsi(const QString &text, const QByteArray &codePage = "windows-1251");
QString fromAnsi(const QByteArray &bytes, const QByteArray &codePage = "windows-1251");
