// The TDS codec of zelk-server on its own: packets, the login's password, pre-login, datetime
// ticks, and an attention answered on a raw connection.

#include "tds/login7.h"
#include "tds/prelogin.h"
#include "tds/tdsbuffer.h"
#include "tds/tdspacket.h"
#include "tds/tdsserverthread.h"
#include "tds/tdstypes.h"
#include "tds/tokenstream.h"
#include "testbackends.h"
#include "testdb.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

TEST(TdsCodec, MessagesAreCutIntoPacketsAndGatheredAgain)
{
    for (const int size : {0, 1, 4088, 4089, 10000}) {
        QByteArray data(size, 'x');
        for (int i = 0; i < size; ++i)
            data[i] = char(i * 7);
        const QByteArray wire = TdsPacket::frame(TdsPacket::TabularResult, data, 4096, 0);
        EXPECT_EQ(wire.size(), size + 8 * qMax(1, (size + 4087) / 4088)) << size;
        TdsPacket::Assembler assembler;
        TdsPacket::Message message;
        // Arriving a few bytes at a time changes nothing.
        for (qsizetype at = 0; at < wire.size(); at += 1000) {
            EXPECT_FALSE(message.type) << "a message before its last packet";
            assembler.append(wire.mid(at, 1000));
            assembler.take(message);
        }
        EXPECT_EQ(message.type, TdsPacket::TabularResult);
        EXPECT_EQ(message.data, data) << size;
    }
}

TEST(TdsCodec, APacketOfImpossibleLengthIsRefused)
{
    TdsPacket::Assembler assembler;
    assembler.append(QByteArray("\x01\x01\x00\x04\x00\x00\x01\x00", 8));
    TdsPacket::Message message;
    EXPECT_THROW(assembler.take(message), TdsProtocolError);
}

TEST(TdsCodec, LoginPasswordIsUnscrambled)
{
    // "a" in UTF-16LE: 0x61 0x00; nibbles swapped and XORed with 0xA5.
    EXPECT_EQ(Login7::scramble(QByteArray("a\0", 2)), QByteArray("\xB3\xA5", 2));
    const QByteArray utf16(reinterpret_cast<const char *>(u"Пароль_1"), 16);
    EXPECT_EQ(Login7::unscramble(Login7::scramble(utf16)), utf16);
}

TEST(TdsCodec, PreLoginAnswerSaysEncryptionIsNotSupported)
{
    EXPECT_EQ(PreLogin::parse(PreLogin::response(0x0D000000)).encryption, PreLogin::EncryptNotSupported);
}

TEST(TdsCodec, DateTimesTravelAsDaysAndTicks)
{
    struct Case
    {
        QDateTime value;
        qint32 days;
        quint32 ticks;
    };
    const Case cases[] = {
        {QDateTime(QDate(1900, 1, 1), QTime(0, 0)), 0, 0},
        {QDateTime(QDate(1899, 12, 31), QTime(12, 0)), -1, 300 * 43200},
        {QDateTime(QDate(2026, 12, 13), QTime(10, 15, 7, 3)), 46367, 300 * 36907 + 1},
        {QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59, 999)), 46368, 0},
    };
    for (const Case &c : cases) {
        qint32 days;
        quint32 ticks;
        TdsType::toDateTimeParts(c.value, &days, &ticks);
        EXPECT_EQ(days, c.days) << c.value.toString(Qt::ISODateWithMs).toStdString();
        EXPECT_EQ(ticks, c.ticks) << c.value.toString(Qt::ISODateWithMs).toStdString();
    }
}

// A raw client: pre-login, login, then a batch with an attention right behind it. The server
// answers the batch and acknowledges the attention with a DONE that carries the attention bit.
TEST(TdsCodec, AnAttentionIsAcknowledged)
{
    TestDir dir;
    const TestDatabase db = createTestDatabase(BackendKind::Tds, dir.path(QStringLiteral("a.db")), QString());
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), db.server->port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    TdsPacket::Assembler assembler;
    auto request = [&](quint8 type, const QByteArray &body) {
        socket.write(TdsPacket::frame(type, body, 4096, 0));
    };
    auto answer = [&] {
        TdsPacket::Message message;
        while (!assembler.take(message)) {
            if (!socket.waitForReadyRead(5000))
                return QByteArray();
            assembler.append(socket.readAll());
        }
        return message.data;
    };
    request(TdsPacket::PreLogin, QByteArray("\xFF", 1));
    ASSERT_FALSE(answer().isEmpty());

    // LOGIN7 with user "tester", password "secret", database "OLM".
    TdsWriter login;
    const QStringList texts = {QStringLiteral("host"), QStringLiteral("tester"), QStringLiteral("secret"),
                               QStringLiteral("test"), QString(), QString(), QStringLiteral("raw"), QString(),
                               QStringLiteral("OLM")};
    const int fixed = 94;
    login.u32(0);
    login.u32(0x74000004);
    login.u32(4096);
    for (int i = 0; i < 3; ++i)
        login.u32(0);
    login.u32(0); // flags
    login.u32(0);
    login.u32(0);
    TdsWriter strings;
    for (const QString &t : texts) {
        login.u16(quint16(fixed + strings.size()));
        login.u16(quint16(t.size()));
        if (t == QLatin1String("secret")) {
            TdsWriter plain;
            plain.ucs2(t);
            strings.bytes(Login7::scramble(plain.data()));
        } else {
            strings.ucs2(t);
        }
    }
    login.bytes(QByteArray(6, '\0'));
    for (int i = 0; i < 3; ++i) {
        login.u16(0);
        login.u16(0);
    }
    login.u32(0);
    ASSERT_EQ(login.size(), fixed);
    login.bytes(strings.data());
    request(TdsPacket::Login7, login.data());
    const QByteArray ack = answer();
    ASSERT_TRUE(ack.contains(char(TokenStream::LoginAck)));

    TdsWriter batch;
    batch.u32(22);
    batch.u32(18);
    batch.u16(2);
    batch.u64(0);
    batch.u32(1);
    batch.ucs2(QStringLiteral("SELECT 1 AS one"));
    request(TdsPacket::SqlBatch, batch.data());
    request(TdsPacket::Attention, {});
    ASSERT_FALSE(answer().isEmpty());
    const QByteArray acknowledgement = answer();
    ASSERT_EQ(acknowledgement.size(), 13);
    TdsReader r(acknowledgement);
    EXPECT_EQ(r.u8(), TokenStream::Done);
    EXPECT_TRUE(r.u16() & TokenStream::DoneAttention);
}

} // namespace
