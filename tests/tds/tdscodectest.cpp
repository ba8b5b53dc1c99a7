// The TDS codec of zelk-server on its own: packets, the login's password, pre-login, datetime
// ticks, and an attention answered on a raw connection.

#include "tds/login7.h"
#include "tds/prelogin.h"
#include "tds/tdsbuffer.h"
#include "tds/tdsclient.h"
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

// Before login a message is bounded: a LOGIN7 that never ends is refused once its packets pass
// 128 KiB, not gathered without end.
TEST(TdsCodec, AMessageBeforeLoginIsBounded)
{
    QByteArray packet = TdsPacket::frame(TdsPacket::Login7, QByteArray(4088, 'x'), 4096, 0);
    packet[1] = 0; // not the end of the message
    TdsPacket::Assembler assembler;
    TdsPacket::Message message;
    for (int i = 0; i < 32; ++i) {
        assembler.append(packet);
        EXPECT_FALSE(assembler.take(message));
    }
    assembler.append(packet);
    EXPECT_THROW(assembler.take(message), TdsProtocolError);

    TdsPacket::Assembler signedIn;
    signedIn.setMessageLimit(0);
    for (int i = 0; i < 64; ++i) {
        signedIn.append(packet);
        EXPECT_FALSE(signedIn.take(message));
    }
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

// A parameter's TYPE_INFO and value as hex (spaces for the eye), read as the RPC reader does.
TdsType::Value readParameter(const char *hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    TdsReader in(bytes);
    TdsType::Value value = TdsType::readTypedValue(in);
    EXPECT_TRUE(in.atEnd()) << hex;
    return value;
}

// A length, scale, precision or value a type cannot have is refused before anything reads past
// the parameter; each type's bounds are read as they stand.
TEST(TdsCodec, ParametersOfImpossibleLengthScaleOrValueAreRefused)
{
    struct Refused
    {
        const char *hex;
        const char *what;
    };
    const Refused refused[] = {
        {"2A 02 01 00", "datetime2(2) of 1 byte: 6 are its length"},
        {"2A 02 05 0000000000", "datetime2(2) of 5 bytes"},
        {"2A 08 08 0000000000000000", "datetime2 of scale 8"},
        {"29 07 03 000000", "time(7) of 3 bytes: 5 are its length"},
        {"29 00 03 805101", "time(0) of 86,400 s, past the day"},
        {"2B 07 08 0000000000000000", "datetimeoffset(7) of 8 bytes: 10 are its length"},
        {"2B 07 0A 0000000000 000000 4903", "an offset of 841 minutes"},
        {"28 02 0000", "date of 2 bytes"},
        {"28 03 dbb937", "the day after 9999-12-31"},
        {"26 03 03 000000", "int of 3 bytes"},
        {"26 04 08 0000000000000000", "int longer than its maximum"},
        {"68 01 02 0000", "bit of 2 bytes"},
        {"6D 08 05 0000000000", "float of 5 bytes"},
        {"6F 08 08 80242d00 00000000", "datetime after 9999-12-31"},
        {"6F 08 08 00000000 00828b01", "datetime a tick past its day"},
        {"3A 0000 a005", "smalldatetime of minute 1440"},
        {"6A 11 26 27 00", "decimal of scale 39"},
        {"6A 05 05 00 09 01 0000000000000000", "decimal longer than its maximum"},
        {"6A 12 26 00 12 01 000000000000000000000000000000000000",
         "decimal of 17 bytes' magnitude"},
        {"6A 11 00 00 00", "decimal of precision 0"},
        {"6A 11 26 00 11 01 FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "a decimal of 39 digits"},
        {"E7 4100 1904D00000 0200 4100", "nvarchar of an odd maximum"},
        {"E7 0A00 1904D00000 0C00 410042004300440045004600", "nvarchar longer than its type"},
        {"E7 1000 1904D00000 0300 410042", "nvarchar of half a character"},
        {"A7 0000 1904D00000 0000", "varchar(0)"},
        {"AF FFFF 1904D00000 0000000000000000", "char(max)"},
        {"A5 401F 0200 41", "varbinary claiming more than the message holds"},
        {"FE", "no such type"},
    };
    for (const Refused &r : refused)
        EXPECT_THROW(readParameter(r.hex), TdsProtocolError) << r.what;

    struct Accepted
    {
        const char *hex;
        QVariant value;
    };
    const Accepted accepted[] = {
        {"2A 02 06 e55038 7a4a0b", QStringLiteral("2026-12-13 10:15:07.2500000")},
        {"2A 07 08 ffbf692ac9 dab937", QStringLiteral("9999-12-31 23:59:59.9999999")},
        {"2A 02 00", QVariant()},
        {"E7 FFFF 1904D00000 0400000000000000 04000000 41004200 00000000", QStringLiteral("AB")},
        {"29 00 03 7f5101", QStringLiteral("23:59:59.0000000")},
        {"26 08 04 39300000", QVariant(qint64(12345))},
        {"6A 05 05 00 05 01 39300000", QVariant(qint64(12345))},
        {"6C 02 02 02 02 00 01", QVariant(-0.01)}, // FreeTDS's numeric(2,2) of 2 bytes
        {"6F 08 08 7f242d00 ff818b01",
         QVariant(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 997)))},
    };
    for (const Accepted &a : accepted)
        EXPECT_EQ(readParameter(a.hex).value, a.value) << a.hex;
}

// The last tick of the calendar stays on its day: 9999-12-31 23:59:59.999 has no next day to
// round into, so it keeps the last 1/300 s, 23:59:59.997.
TEST(TdsCodec, TheLastDayOfTheCalendarKeepsItsDate)
{
    qint32 days;
    quint32 ticks;
    TdsType::toDateTimeParts(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)), &days, &ticks);
    EXPECT_EQ(TdsType::fromDateTimeParts(days, ticks),
              QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 997)));
}

// A message of any length travels in a token whose 16-bit length is right: a text beyond
// SQL Server's 2,047 characters is cut to 2,044 and "...".
TEST(TdsCodec, ALongMessageIsCutToFitItsToken)
{
    for (const qsizetype length : {2047, 2048, 40000}) {
        TdsWriter out;
        TokenStream::message(out, {208, 1, 16, QString(length, QLatin1Char('x')), {}, 1},
                             QStringLiteral("ZELK"));
        TdsReader in(out.data());
        EXPECT_EQ(in.u8(), TokenStream::Error);
        const quint16 tokenLength = in.u16();
        EXPECT_EQ(tokenLength, in.remaining()) << length;
        in.skip(4 + 1 + 1);
        const QString text = in.usVarchar();
        EXPECT_EQ(text.size(), qMin<qsizetype>(length, 2047));
        EXPECT_EQ(text.endsWith(QLatin1String("...")), length > 2047);
    }
}

// A client of our own codec, speaking to zelk-server without FreeTDS: pre-login and login as
// "tester", then requests and their whole answers.
class RawClient : public TdsClient
{
public:
    explicit RawClient(quint16 port)
        : TdsClient(port), mLoggedIn(login(QStringLiteral("tester"), QStringLiteral("secret")))
    {
    }

    bool loggedIn() const { return mLoggedIn; }

private:
    bool mLoggedIn;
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

// Requests that once took the whole server down, the first found by the fuzz target: a
// statement of sp_executesql that cannot be read (an open quote) and a datetime2 parameter
// shorter than its scale. Each ends at most its own connection; the server and every other
// client go on.
TEST(TdsCodec, ABadRequestEndsAtMostItsOwnConnection)
{
    TestDir dir;
    const TestDatabase db =
        createTestDatabase(BackendKind::Tds, dir.path(QStringLiteral("a.db")), QString());
    RawClient other(db.server->port());
    ASSERT_TRUE(other.loggedIn());
    auto executeSql = [](const QString &sql, const QByteArray &parameter) {
        TdsWriter out;
        RawClient::headers(out);
        out.u16(0xFFFF);
        out.u16(10); // sp_executesql
        out.u16(0);
        for (const QString &text : {sql, QStringLiteral("@a datetime2(2)")}) {
            out.u8(0);
            out.u8(0);
            out.u8(TdsType::NVarChar);
            out.u16(8000);
            out.bytes(TdsType::collation());
            out.u16(quint16(text.size() * 2));
            out.ucs2(text);
        }
        out.bVarchar(QStringLiteral("@a"));
        out.u8(0);
        out.bytes(parameter);
        return out.data();
    };
    const QByteArray requests[] = {
        executeSql(QStringLiteral("SELECT 'x"), QByteArray::fromHex("2A0206000000000000")),
        executeSql(QStringLiteral("SELECT @a"), QByteArray::fromHex("2A020100")),
    };
    for (const QByteArray &request : requests) {
        RawClient hostile(db.server->port());
        ASSERT_TRUE(hostile.loggedIn());
        hostile.request(TdsPacket::Rpc, request);
        hostile.answer(); // an error, or the connection ends
        other.batch(QStringLiteral("SELECT 41 + 1 AS answer"));
        const QByteArray answer = other.answer();
        EXPECT_TRUE(answer.contains(char(TokenStream::Row))) << "the other client was dropped";
        EXPECT_TRUE(RawClient(db.server->port()).loggedIn()) << "a new client is not served";
    }
}

} // namespace
