#pragma once

#include "base/error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the program needs for its first connection: the login and password it signs in with
// to reach the department's database, and where that database is (SQL = the server, DB = the
// database on it). The sign-in dialog gets the working login and password from there.
struct FirstConnectInfo
{
    QString Login;
    QString Password;
    QString DB;
    QString SQL;

    friend bool operator==(const FirstConnectInfo &, const FirstConnectInfo &) = default;
};
using TFirstConnectInfo = FirstConnectInfo;

// The credentials file cannot be used: it is missing, unreadable or too short, or a record is
// too long to be written.
class CredentialsError : public Error
{
public:
    using Error::Error;
};

// The file's record is 84 bytes: four text areas of 20 bytes, each with a one-byte length.
//   offset  0: login (20)       20: password (20)   40: login length    41: password length
//   offset 42: server (20)      62: database (20)   82: server length   83: database length
// A field is the first `length` bytes of its area (all 20 if the length says more), read in the
// ANSI code page; every character is stored lowered by a small fixed offset (a setting, 1 by
// default), the same for all four fields. Anything after byte 84 is not read.
inline constexpr int kCredentialsRecordSize = 84;
inline constexpr int kCredentialsFieldWidth = 20;

// `Data/OLM` in the program's folder.
QString credentialsFilePath();

// Where the credentials file is looked for, in order: `Data/OLM` in the program's folder (as
// ever), then `OLM` in the user's configuration folder (~/.config/ZELK/) and in the system's
// (/etc/zelk/), for an installed program whose folder is not the user's to write.
QStringList credentialsFileCandidates(const QString &programDir);
// The first of `candidates` that exists; the first one when none does (reading it then says
// which file is missing), empty for none.
QString findCredentialsFile(const QStringList &candidates);

// Reads the record. Throws CredentialsError if the file is missing, cannot be read or holds
// fewer than 84 bytes.
FirstConnectInfo readCredentialsFile(const QString &path, int shift = 1,
                                     const QByteArray &codePage = "windows-1251");

// The 84-byte record for `info` (unused bytes are zero). Throws CredentialsError if a text is
// longer than 20 characters or has a character that the code page cannot hold once lowered.
QByteArray encodeCredentials(const FirstConnectInfo &info, int shift = 1,
                             const QByteArray &codePage = "windows-1251");

// Writes the record for `info` at path, making its folder. Throws CredentialsError when the
// record cannot be encoded or the file cannot be written.
void writeCredentialsFile(const QString &path, const FirstConnectInfo &info, int shift = 1);

// Raises / lowers every character's code by `offset`. The server hands out the working login
// and password lowered the same way as the file's fields.
QString unshift(const QString &text, int offset);
QString shift(const QString &text, int offset);
