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
    EXPECT_EQ(PreLogin::parse(PreLogin::response(0x0D000000)).encryption,
              PreLogin::EncryptNotSupported);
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

// A client of our own codec, speaking to zelk-server without FreeTDS: pre-login and login as
// "tester", then requests and their whole answers.
class RawClient
{
public:
    explicit RawClient(quint16 port)
    {
        mSocket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!mSocket.waitForConnected(5000))
            return;
        request(TdsPacket::PreLogin, QByteArray("\xFF", 1));
        answer();
        // LOGIN7: the fixed part, then the texts its offset/length pairs point to.
        const QStringList texts = {QStringLiteral("host"),
                                   QStringLiteral("tester"),
                                   QStringLiteral("secret"),
                                   QStringLiteral("test"),
                                   QString(),
                                   QString(),
                                   QStringLiteral("raw"),
                                   QString(),
                                   QStringLiteral("OLM")};
        constexpr int kFixed = 94;
        TdsWriter login;
        login.u32(0);
        login.u32(0x74000004);
        login.u32(4096);
        for (int i = 0; i < 6; ++i)
            login.u32(0); // versions, ids, flags, time zone, LCID
        TdsWriter strings;
        for (const QString &t : texts) {
            login.u16(quint16(kFixed + strings.size()));
            login.u16(quint16(t.size()));
            TdsWriter text;
            text.ucs2(t);
            strings.bytes(t == QLatin1String("secret") ? Login7::scramble(text.data())
                                                       : text.data());
        }
        login.bytes(
            QByteArray(6 + 3 * 4 + 4, '\0')); // client id, SSPI/attach/change pairs, long SSPI
        login.bytes(strings.data());
        // The login's length comes first; its texts lie within it.
        QByteArray body = login.data();
        qToLittleEndian(quint32(body.size()), body.data());
        request(TdsPacket::Login7, body);
        mLoggedIn = answer().contains(char(TokenStream::LoginAck));
    }

    bool loggedIn() const { return mLoggedIn; }

    void request(quint8 type, const QByteArray &body)
    {
        mSocket.write(TdsPacket::frame(type, body, 4096, 0));
    }

    // ALL_HEADERS with the transaction descriptor header only.
    static void headers(TdsWriter &out)
    {
        out.u32(22);
        out.u32(18);
        out.u16(2);
        out.u64(0);
        out.u32(1);
    }

    void batch(const QString &sql)
    {
        TdsWriter body;
        headers(body);
        body.ucs2(sql);
        request(TdsPacket::SqlBatch, body.data());
    }

    QByteArray answer()
    {
        TdsPacket::Message message;
        while (!mAssembler.take(message)) {
            if (!mSocket.waitForReadyRead(5000))
                return {};
            mAssembler.append(mSocket.readAll());
        }
        return message.data;
    }

    // The status of the DONE or DONEPROC that ends an answer (-1 when it ends otherwise).
    static int finalStatus(const QByteArray &message)
    {
        if (message.size() < 13)
            return -1;
        TdsReader r(message, message.size() - 13);
        const quint8 token = r.u8();
        return token == TokenStream::Done || token == TokenStream::DoneProc ? int(r.u16()) : -1;
    }

private:
    QTcpSocket mSocket;
    TdsPacket::Assembler mAssembler;
    bool mLoggedIn = false;
};

QByteArray utf16(const QString &text)
{
    TdsWriter w;
    w.ucs2(text);
    return w.data();
}

// A batch of a large result with an attention right behind it: the server stops the result (or
// has finished it), ends that answer, and acknowledges the attention with a DONE carrying the
// attention bit in a message of its own; the session then answers the next batch as usual.
TEST(TdsCodec, AStatementIsCancelledByAnAttention)
{
    TestDir dir;
    QString script =
        QStringLiteral("CREATE TABLE big (x int NULL, t nvarchar(100) NULL)\nGO\n"
                       "INSERT INTO big (x, t) VALUES (1, N'строка, которую отменят')\nGO\n");
    for (int i = 0; i < 16; ++i)
        script += QStringLiteral("INSERT INTO big (x, t) SELECT x + 1, t FROM big\nGO\n");
    const TestDatabase db =
        createTestDatabase(BackendKind::Tds, dir.path(QStringLiteral("a.db")), script);
    RawClient client(db.server->port());
    ASSERT_TRUE(client.loggedIn());

    client.batch(QStringLiteral("SELECT * FROM big"));
    client.request(TdsPacket::Attention, {});
    int answers = 0;
    int status = 0;
    do {
        const QByteArray message = client.answer();
        ASSERT_GE(message.size(), 13) << "no acknowledgement";
        status = RawClient::finalStatus(message);
        ++answers;
    } while ((status < 0 || !(status & TokenStream::DoneAttention)) && answers < 3);
    EXPECT_TRUE(status & TokenStream::DoneAttention);

    client.batch(QStringLiteral("SELECT count(*) AS n FROM big"));
    const int next = RawClient::finalStatus(client.answer());
    EXPECT_EQ(next & TokenStream::DoneAttention, 0);
    EXPECT_TRUE(next & TokenStream::DoneCount);
}

// The RPC forms that ODBC drivers send for a statement with parameters, each answering the row
// the parameter names and nothing else.
TEST(TdsCodec, ParameterisedStatementsRunInEveryRpcForm)
{
    TestDir dir;
    const TestDatabase db = createTestDatabase(
        BackendKind::Tds, dir.path(QStringLiteral("a.db")),
        QStringLiteral(
            "CREATE TABLE note (id int NULL, t nvarchar(50) NULL)\nGO\n"
            "INSERT INTO note (id, t) VALUES (1, N'первая'), (2, N'вторая')\nGO\n"
            "CREATE PROCEDURE note_text @id int AS SELECT t FROM note WHERE id = @id\nGO\n"));
    RawClient client(db.server->port());
    ASSERT_TRUE(client.loggedIn());

    auto text = [](TdsWriter &out, const QString &name, const QString &value) {
        out.bVarchar(name);
        out.u8(0);
        out.u8(TdsType::NVarChar);
        out.u16(8000);
        out.bytes(TdsType::collation());
        out.u16(quint16(value.size() * 2));
        out.ucs2(value);
    };
    auto integer = [](TdsWriter &out, const QString &name, qint32 value, bool output = false) {
        out.bVarchar(name);
        out.u8(output ? 1 : 0);
        out.u8(TdsType::IntN);
        out.u8(4);
        out.u8(4);
        out.u32(quint32(value));
    };
    auto call = [](TdsWriter &out, quint16 procId) {
        RawClient::headers(out);
        out.u16(0xFFFF);
        out.u16(procId);
        out.u16(0);
    };
    const QString sql = QStringLiteral("SELECT t FROM note WHERE id = @P1");
    const QString declared = QStringLiteral("@P1 int");

    TdsWriter executeSql;
    call(executeSql, 10);
    text(executeSql, {}, sql);
    text(executeSql, {}, declared);
    integer(executeSql, QStringLiteral("@P1"), 2);

    TdsWriter prepExec;
    call(prepExec, 13);
    integer(prepExec, QStringLiteral("@handle"), 0, true);
    text(prepExec, {}, declared);
    text(prepExec, {}, sql);
    integer(prepExec, {}, 2);

    TdsWriter byName;
    RawClient::headers(byName);
    byName.usVarchar(QStringLiteral("note_text"));
    byName.u16(0);
    integer(byName, QStringLiteral("@id"), 2);

    for (const QByteArray &body : {executeSql.data(), prepExec.data(), byName.data()}) {
        client.request(TdsPacket::Rpc, body);
        const QByteArray answer = client.answer();
        EXPECT_TRUE(answer.contains(utf16(QStringLiteral("вторая"))));
        EXPECT_FALSE(answer.contains(utf16(QStringLiteral("первая"))));
        EXPECT_EQ(RawClient::finalStatus(answer) & TokenStream::DoneError, 0);
    }

    // sp_prepare hands out a handle that sp_execute runs with its values.
    TdsWriter prepare;
    call(prepare, 11);
    integer(prepare, QStringLiteral("@handle"), 0, true);
    text(prepare, {}, declared);
    text(prepare, {}, sql);
    integer(prepare, {}, 1);
    client.request(TdsPacket::Rpc, prepare.data());
    const QByteArray prepared = client.answer();
    const qsizetype value = prepared.indexOf(char(TokenStream::ReturnValue));
    ASSERT_GE(value, 0);
    TdsReader r(prepared, prepared.size() - 13 - 4);
    const qint32 handle = qint32(r.u32());
    for (const int id : {1, 2}) {
        TdsWriter execute;
        call(execute, 12);
        integer(execute, {}, handle);
        integer(execute, {}, id);
        client.request(TdsPacket::Rpc, execute.data());
        const QByteArray answer = client.answer();
        EXPECT_TRUE(
            answer.contains(utf16(id == 1 ? QStringLiteral("первая") : QStringLiteral("вторая"))))
            << id;
    }
}

} // namespace
