#pragma once

#include "tdstypes.h"

#include <QList>
#include <QString>

class TdsWriter;
struct Cell;

// The server's answer to every request (packet type 4) is a stream of tokens, each a token byte
// followed by its data; the ones here are those this server sends. Lengths and numbers are
// little-endian; texts are UTF-16LE after a one-byte (B_VARCHAR) or two-byte (US_VARCHAR)
// character count.
//
//   LOGINACK    0xAD  length 2, interface 1, TDS version 4 (big-endian), program name
//                     B_VARCHAR, program version 4
//   ENVCHANGE   0xE3  length 2, type 1, new value, old value (B_VARCHAR texts, or B_VARBYTE
//                     bytes for collation and transaction types)
//   ERROR/INFO  0xAA/0xAB  length 2, number 4, state 1, class 1, text US_VARCHAR, server
//                     B_VARCHAR, procedure B_VARCHAR, line 4
//   COLMETADATA 0x81  count 2, then per column: user type 4, flags 2, TYPE_INFO, name B_VARCHAR
//   ROW         0xD1  each column's value in its type's encoding
//   RETURNSTATUS 0x79 value 4
//   RETURNVALUE 0xAC  ordinal 2, name B_VARCHAR, status 1, user type 4, flags 2, TYPE_INFO, value
//   DONE, DONEPROC, DONEINPROC  0xFD, 0xFE, 0xFF  status 2, current command 2, row count 8
namespace TokenStream {

enum Token : quint8
{
    ColMetadata = 0x81,
    ReturnStatus = 0x79,
    Error = 0xAA,
    Info = 0xAB,
    ReturnValue = 0xAC,
    LoginAck = 0xAD,
    Row = 0xD1,
    EnvChange = 0xE3,
    Done = 0xFD,
    DoneProc = 0xFE,
    DoneInProc = 0xFF,
};

enum DoneStatus : quint16
{
    DoneFinal = 0x00,
    DoneMore = 0x01,
    DoneError = 0x02,
    DoneInTransaction = 0x04,
    DoneCount = 0x10,
    DoneAttention = 0x20,
    DoneServerError = 0x100,
};

enum EnvChangeType : quint8
{
    EnvDatabase = 1,
    EnvLanguage = 2,
    EnvPacketSize = 4,
    EnvCollation = 7,
    EnvBeginTransaction = 8,
    EnvCommitTransaction = 9,
    EnvRollbackTransaction = 10,
    EnvResetConnection = 18,
};

// A message of the server as a client sees it.
struct Message
{
    qint32 number = 0;
    quint8 state = 1;
    quint8 severity = 0; // "class": 10 and below are informational, 11 and above errors
    QString text;
    QString procedure;
    qint32 line = 1;
};

void loginAck(TdsWriter &out, quint32 tdsVersion, const QString &program, quint32 programVersion);
void envChange(TdsWriter &out, EnvChangeType type, const QString &newValue,
               const QString &oldValue);
void envChangeBytes(TdsWriter &out, EnvChangeType type, const QByteArray &newValue,
                    const QByteArray &oldValue);
void message(TdsWriter &out, const Message &m, const QString &server);
void done(TdsWriter &out, Token token, quint16 status, quint16 command, quint64 rows);
void colMetadata(TdsWriter &out, const QList<TdsType::Column> &columns);
void row(TdsWriter &out, const QList<TdsType::Column> &columns, const Cell *cells);
void returnStatus(TdsWriter &out, qint32 value);
void returnIntValue(TdsWriter &out, quint16 ordinal, const QString &name, qint32 value);
// An output parameter returned in the type and with the value it was sent in (typeAndValue:
// its TYPE_INFO and value as the request held them).
void returnValue(TdsWriter &out, quint16 ordinal, const QString &name,
                 const QByteArray &typeAndValue);

} // namespace TokenStream
