/*
 * A blocking test client that logs in and exchanges messages with the server over a loopback
 * socket. login() sends a pre-login and then a LOGIN7 body built by login7(). request() cuts a
 * body into 4096-byte packets and write() pushes them out. answer() feeds whatever arrives into an
 * Assembler until one whole message comes out or the timeout passes. finalStatus() then reads the
 * DONE token that closes such an answer.
 */
#include "tdsclient.h"

#include "login7.h"
#include "tdsbuffer.h"
#include "tokenstream.h"

#include <QDeadlineTimer>

TdsClient::TdsClient(quint16 port, int timeoutMs) : mTimeout(timeoutMs)
{
    mAssembler.setMessageLimit(0); // an answer may be long
    mSocket.connectToHost(QStringLiteral("127.0.0.1"), port);
    mSocket.waitForConnected(timeoutMs);
    mSocket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

QByteArray TdsClient::login7(const QString &user, const QString &password, const QString &database,
                             quint32 packetSize)
{
    // The fixed part, then the texts its offset/length pairs point to.
    const QStringList texts = {QStringLiteral("host"), user,      password,
                               QStringLiteral("zelk"), QString(), QString(),
                               QStringLiteral("zelk"), QString(), database};
    // 94 bytes: three u32 fields and six zeroed ones make 36, nine offset/length pairs add 36 and
    // the zero block below adds 22. So "host" starts at offset 94 and the user name at 102.
    constexpr int kFixed = 94;
    TdsWriter login;
    login.u32(0); // the whole length, below
    login.u32(0x74000004);
    login.u32(packetSize);
    for (int i = 0; i < 6; ++i)
        login.u32(0); // versions, ids, flags, time zone, LCID
    TdsWriter strings;
    for (int i = 0; i < texts.size(); ++i) {
        login.u16(quint16(kFixed + strings.size()));
        login.u16(quint16(texts[i].size()));
        TdsWriter text;
        text.ucs2(texts[i]);
        // The third text, the password, is the only one passed through Login7::scramble.
        strings.bytes(i == 2 ? Login7::scramble(text.data()) : text.data());
    }
    login.bytes(QByteArray(6 + 3 * 4 + 4, '\0')); // client id, SSPI/attach/change, long SSPI
    login.bytes(strings.data());
    QByteArray body = login.data();
    // body is a copy taken after data() flushed, so the total length replaces the leading zero in
    // place.
    qToLittleEndian(quint32(body.size()), body.data());
    return body;
}

bool TdsClient::login(const QString &user, const QString &password, const QString &database)
{
    if (!connected())
        return false;
    request(TdsPacket::PreLogin, QByteArray("\xFF", 1));
    if (answer().isEmpty())
        return false;
    request(TdsPacket::Login7, login7(user, password, database));
    return answer().contains(char(TokenStream::LoginAck));
}

void TdsClient::headers(TdsWriter &out)
{
    // The sizes add up: a total of 22 is 4 bytes for itself plus one header of 18, and 18 is 4 + 2
    // + 8 + 4.
    out.u32(22);
    out.u32(18);
    out.u16(2);
    out.u64(0);
    out.u32(1);
}

QByteArray TdsClient::batchBody(const QString &sql)
{
    TdsWriter body;
    headers(body);
    body.ucs2(sql);
    return body.data();
}

void TdsClient::request(quint8 type, const QByteArray &body, quint8 extraStatus)
{
    QByteArray packets = TdsPacket::frame(type, body, 4096, 0);
    // Byte 1 of the first packet is its status; frame() sets only EndOfMessage there, so the extra
    // bits reach the first packet alone.
    packets[1] = char(quint8(packets[1]) | extraStatus);
    write(packets);
}

void TdsClient::write(const QByteArray &bytes, int piece)
{
    if (!connected())
        return;
    if (piece <= 0)
        piece = int(qMax<qsizetype>(1, bytes.size()));
    for (qsizetype at = 0; at < bytes.size() && connected(); at += piece) {
        mSocket.write(bytes.constData() + at, qMin<qsizetype>(piece, bytes.size() - at));
        mSocket.flush();
    }
    const QDeadlineTimer deadline(mTimeout);
    // Waits until the socket has handed everything on, the connection drops, or the timeout
    // passes.
    while (mSocket.bytesToWrite() > 0 && connected() &&
           mSocket.waitForBytesWritten(int(deadline.remainingTime()))) {
    }
}

QByteArray TdsClient::answer()
{
    const QDeadlineTimer deadline(mTimeout);
    TdsPacket::Message message;
    try {
        while (!mAssembler.take(message)) {
            if (deadline.hasExpired() ||
                !mSocket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                return {};
            mAssembler.append(mSocket.readAll());
        }
    } catch (const TdsProtocolError &) {
        return {};
    }
    // An empty message still answers: a marker keeps it apart from no answer at all.
    return message.data.isEmpty() ? QByteArray(1, '\0') : message.data;
}

int TdsClient::finalStatus(const QByteArray &message)
{
    // A DONE or DONEPROC token takes 13 bytes (token, status, current command, 8-byte row count),
    // so the answer's last 13 bytes are read as one. The status is the u16 right after the token
    // byte.
    if (message.size() < 13)
        return -1;
    TdsReader r(message, message.size() - 13);
    const quint8 token = r.u8();
    return token == TokenStream::Done || token == TokenStream::DoneProc ? int(r.u16()) : -1;
}
