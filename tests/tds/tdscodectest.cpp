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

// A raw client: pre-login, login, then a batch of a large result with an attention right behind
// it. The server stops the result (or has finished it) and acknowledges the attention with a DONE
// carrying the attention bit; the session then answers the next batch as usual.
TEST(TdsCodec, AStatementIsCancelledByAnAttention)
{
    TestDir dir;
    QString script = QStringLiteral("CREATE TABLE big (x int NULL, t nvarchar(100) NULL)\nGO\n"
                                    "INSERT INTO big (x, t) VALUES (1, N'строка, которую отменят')\nGO\n");
    for (int i = 0; i < 16; ++i)
        script += QStringLiteral("INSERT INTO big (x, t) SELECT x + 1, t FROM big\nGO\n");
    const TestDatabase db = createTestDatabase(BackendKind::Tds, dir.path(QStringLiteral("a.db")), script);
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

    auto batch = [&](const QString &sql) {
        TdsWriter body;
        body.u32(22); // ALL_HEADERS: the transaction descriptor header only
        body.u32(18);
        body.u16(2);
        body.u64(0);
        body.u32(1);
        body.ucs2(sql);
        request(TdsPacket::SqlBatch, body.data());
    };
    // The status of the DONE that ends an answer.
    auto finalStatus = [](const QByteArray &message) {
        TdsReader r(message, message.size() - 13);
        return r.u8() == TokenStream::Done ? int(r.u16()) : -1;
    };

    batch(QStringLiteral("SELECT * FROM big"));
    request(TdsPacket::Attention, {});
    int answers = 0;
    int status = 0;
    do {
        const QByteArray message = answer();
        ASSERT_GE(message.size(), 13) << "no acknowledgement";
        status = finalStatus(message);
        ++answers;
    } while (!(status & TokenStream::DoneAttention) && answers < 3);
    EXPECT_TRUE(status & TokenStream::DoneAttention);

    batch(QStringLiteral("SELECT count(*) AS n FROM big"));
    const QByteArray next = answer();
    ASSERT_GE(next.size(), 13);
    EXPECT_EQ(finalStatus(next) & TokenStream::DoneAttention, 0);
    EXPECT_TRUE(finalStatus(next) & TokenStream::DoneCount);
}

} // namespace
