#pragma once

#include "tdstypes.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The client's requests after login. Each (TDS 7.2 and later) starts with ALL_HEADERS:
//
//   total length 4, then headers of: length 4, type 2 (2: transaction descriptor, 8 bytes, and
//   the count of outstanding requests, 4), data
//
// SQL batch (packet type 1): ALL_HEADERS, then the statement text in UTF-16LE to the end.
//
// RPC (packet type 3): ALL_HEADERS, then one or more calls separated by a byte 0xFF (or 0x80):
//   name length 2 and the name in UTF-16LE, or 0xFFFF and a well-known procedure id 2
//   (2 sp_cursoropen, 9 sp_cursorclose, 10 sp_executesql, 11 sp_prepare, 12 sp_execute,
//   13 sp_prepexec, 15 sp_unprepare);
//   option flags 2; then each parameter: name B_VARCHAR, status 1 (0x01 by reference,
//   i.e. output), TYPE_INFO and value
//
// Transaction manager request (packet type 14): ALL_HEADERS, request type 2 (5 begin,
// 7 commit, 8 rollback, 9 save), then for begin an isolation level 1 and a name, for commit
// and rollback a name and a flags byte (0x01: begin a new transaction) and, when that flag is
// set, an isolation level 1 and the new transaction's name. A name here is a one-byte length
// in bytes (not characters) and its UTF-16LE text.
namespace TdsRequest {

struct Headers
{
    quint64 transaction = 0;
};

// Reads ALL_HEADERS and leaves the reader after them.
Headers readHeaders(class TdsReader &in);

QString sqlBatch(const QByteArray &body);

enum ProcId : quint16
{
    SpCursorOpen = 2,
    SpCursorClose = 9,
    SpExecuteSql = 10,
    SpPrepare = 11,
    SpExecute = 12,
    SpPrepExec = 13,
    SpUnprepare = 15,
};

struct Parameter
{
    QString name; // with its '@', or empty
    bool output = false;
    TdsType::Value value;
    QByteArray typeAndValue; // TYPE_INFO and value as sent, for an output parameter's return
};

struct Call
{
    QString procedure; // empty when procId names it
    quint16 procId = 0;
    QList<Parameter> parameters;
};

QList<Call> rpc(const QByteArray &body);

struct Transaction
{
    enum Kind : quint16
    {
        Begin = 5,
        Commit = 7,
        Rollback = 8,
        Save = 9
    };
    quint16 kind = 0;
    QString name;
    bool beginNew = false;
};

Transaction transaction(const QByteArray &body);

} // namespace TdsRequest
