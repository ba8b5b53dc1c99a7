#pragma once

#include <QByteArray>
#include <QString>
#include <QTcpSocket>

#include "tdspacket.h"

class TdsWriter;

// A plain client of this codec, blocking on its socket: pre-login and login, requests framed
// as drivers frame them, and whole answers. It checks the server from outside as a driver
// would meet it (the tests, the fuzz target, the durability test); programs use ODBC.
class TdsClient
{
public:
    // Connects to the loopback port; connected() tells whether it did.
    explicit TdsClient(quint16 port, int timeoutMs = 5000);

    bool connected() const { return mSocket.state() == QAbstractSocket::ConnectedState; }
    // Pre-login and LOGIN7; true when the server acknowledged the login.
    bool login(const QString &user, const QString &password,
               const QString &database = QStringLiteral("OLM"));

    // A LOGIN7 body as drivers send it (TDS 7.4, asking for packets of packetSize bytes).
    static QByteArray login7(const QString &user, const QString &password, const QString &database,
                             quint32 packetSize = 4096);
    // ALL_HEADERS with the transaction descriptor header only, as every request starts.
    static void headers(TdsWriter &out);
    static QByteArray batchBody(const QString &sql);

    // A message cut into packets; extra status bits (a reset) go on its first packet.
    void request(quint8 type, const QByteArray &body, quint8 extraStatus = 0);
    void batch(const QString &sql, quint8 extraStatus = 0)
    {
        request(1, batchBody(sql), extraStatus);
    }
    // Bytes as they are, in writes of at most `piece` bytes (0: one write).
    void write(const QByteArray &bytes, int piece = 0);

    // The next whole message of the server; empty when none arrived in time or the
    // connection ended.
    QByteArray answer();
    // The status of the DONE or DONEPROC that ends an answer (-1 when it ends otherwise).
    static int finalStatus(const QByteArray &message);

    void setTimeout(int timeoutMs) { mTimeout = timeoutMs; }
    void abort() { mSocket.abort(); }

private:
    QTcpSocket mSocket;
    TdsPacket::Assembler mAssembler;
    int mTimeout;
};
