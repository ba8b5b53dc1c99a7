/*
 * Supplies four fuzzing targets and the loop that drives them. The targets are T-SQL text run on
 * an embedded engine over the demo database, bytes read as a credentials file, bytes read as a
 * program image for its resource time stamp, and bytes sent as TDS traffic to a server thread.
 * Each target gives seeds and words, and the TDS one also gives its own format changes. mutate
 * runs every seed once, then edits inputs drawn from a growing pool until runs inputs have been
 * tried. run returns true when an input is accepted and false when it is refused; any exception
 * escaping run counts as a crash, and the first crashing input is kept.
 */
#include "fuzztargets.h"

#include "app/buildstamp.h"
#include "app/credentialsfile.h"
#include "base/dberror.h"
#include "builder/demodatabase.h"
#include "engine/olmengine.h"
#include "tds/tdsbuffer.h"
#include "tds/tdsclient.h"
#include "tds/tdspacket.h"
#include "tds/tdsserverthread.h"
#include "tds/tdstypes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sqlite3.h>

#include <array>
#include <random>
#include <stdexcept>

namespace Fuzz {

namespace {

// Stops a statement that has done this many SQLite steps: a mutated join of the big tables
// or a recursion may otherwise run for hours without being wrong.
constexpr int kWorkLimit = 2000000;

// SQLite calls this progress handler every 1000 virtual machine steps, as set in StatementTarget's
// constructor, and each call adds one to the counter. After kWorkLimit / 1000 = 2000 calls, about
// two million steps, the nonzero result makes SQLite interrupt the statement.
int stopLongWork(void *counter)
{
    return ++*static_cast<int *>(counter) > kWorkLimit / 1000 ? 1 : 0;
}

// Collects seed statements from the .sql files of a folder in name order, skipping unreadable
// files. Each file is cut into batches at lines holding only GO in any case, and each batch at
// every semicolon, even one inside a quoted string. Empty pieces and pieces of 3000 characters or
// more, counted before trimming, are dropped; the rest are trimmed.
QStringList scriptStatements(const QString &folder)
{
    QStringList statements;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Static, so the pattern is built once for all files and calls.
        static const QRegularExpression go(QStringLiteral("^\\s*GO\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::MultilineOption);
        for (const QString &batch : QString::fromUtf8(file.readAll()).split(go))
            for (const QString &statement : batch.split(QLatin1Char(';')))
                if (!statement.trimmed().isEmpty() && statement.size() < 3000)
                    statements.append(statement.trimmed());
    }
    return statements;
}

// Runs each input as one statement on an engine opened over a fresh demo database in a temporary
// folder and signed in as a demo user.
class StatementTarget : public Target
{
public:
    StatementTarget()
    {
        const QString path = mDir.filePath(QStringLiteral("olm.db"));
        buildDemoDatabase(path);
        mEngine = OlmEngine::open(path);
        mEngine->login(QStringLiteral("zelk_petrova"), QStringLiteral("Kaf1Pass26"));
        // Installs stopLongWork on the engine's SQLite handle, with mWork as its counter.
        sqlite3_progress_handler(mEngine->handle(), 1000, stopLongWork, &mWork);
    }

    const char *name() const override { return "tsql"; }

    QList<QByteArray> seeds() const override
    {
        QList<QByteArray> seeds;
        // Seeds come first from the statements of the object and demo scripts in the resources,
        // then from hand-written statements in the dialect the engine must read.
        for (const char *folder : {":/server/objects", ":/server/demo"})
            for (const QString &statement : scriptStatements(QLatin1String(folder)))
                seeds.append(statement.toUtf8());
        for (const char *statement :
             {"SELECT id_a_year FROM V_GetCurrentAcademicIdYear", "SET DATEFORMAT dmy",
              "exec SP_zelk_semester  @id_a_year = 26, @id_w_s = 1, @id_kafedra = 1",
              "SELECT id_teacher, t_fio FROM dbo.GetTFIO_with_pps(4, 1)",
              "Select * From zelk Where id_educ_sh=1 AND id_group =5",
              "UPDATE ZELK SET n_lk = CASE WHEN n_lk > 1 THEN n_lk / 2 ELSE CAST('3' AS int) END "
              "WHERE id_zelk = 1",
              "SELECT TOP (2) CONVERT(nvarchar(10), DATEADD(day, 1, GETDATE()), 104) AS d, 'a' + "
              "'b', [f1] FROM [OLM].[dbo].[kafedra]",
              "INSERT INTO ZELK (id_educ_sh, n_lk) OUTPUT INSERTED.id_zelk VALUES (?, 1)",
              "WITH t AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM t WHERE n < 5) SELECT * FROM t",
              "CREATE VIEW v AS SELECT CONVERT(int, 1) AS x",
              "GRANT SELECT ON kafedra TO olm_connect",
              "EXEC GET_USER 'petrova','x',NULL, 'OLM 6', '10.0.0.1', 'PC', 'petrova','0','4'"})
            seeds.append(QByteArray(statement));
        return seeds;
    }

    bool run(const QByteArray &input) override
    {
        // The work counter starts from zero for each input, so the step limit holds per statement.
        mWork = 0;
        const QString sql = QString::fromUtf8(input);
        mEngine->begin(); // fails only if the engine is broken: a crash
        bool accepted = true;
        try {
            const auto cursor = mEngine->exec(sql);
            int rows = 0;
            // At most 1000 rows are fetched, which bounds the time an input yielding many rows can
            // take.
            while (rows < 1000 && cursor->next())
                ++rows;
        } catch (const DbError &) {
            // A DbError is the engine refusing the statement; any other exception leaves run and
            // is counted as a crash by mutate.
            accepted = false;
        }
        // Every change is rolled back, so each input meets the same demo database.
        mEngine->rollback();
        return accepted;
    }

private:
    // Declared before mEngine; since members are destroyed in reverse order, the engine is closed
    // before the folder holding its file is removed.
    QTemporaryDir mDir;
    std::unique_ptr<OlmEngine> mEngine;
    int mWork = 0;
};

// Base for targets whose readers take a file path. write puts the input into a single file named
// input in a temporary folder, replacing what the previous input wrote.
class FileTarget : public Target
{
protected:
    QString write(const QByteArray &input)
    {
        const QString path = mDir.filePath(QStringLiteral("input"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(input);
        return path;
    }

    // In memory where the system has such a folder: the readers take paths, and a disk would
    // make a long run wait on it.
    QTemporaryDir mDir{QDir(QStringLiteral("/dev/shm")).exists()
                           ? QStringLiteral("/dev/shm/zelk-fuzz-XXXXXX")
                           : QDir::tempPath() + QStringLiteral("/zelk-fuzz-XXXXXX")};
};

// Seeds are two well-formed records, one record of full size filled with 0xFF bytes, and one
// record a byte short of the record size.
class CredentialsTarget : public FileTarget
{
public:
    const char *name() const override { return "credentials"; }
    QList<QByteArray> seeds() const override
    {
        return {encodeCredentials({QStringLiteral("olm_connect"), QStringLiteral("Olm6Connect"),
                                   QStringLiteral("OLM"), QStringLiteral("embedded")}),
                encodeCredentials({QStringLiteral("Логин"), QStringLiteral("Пароль"),
                                   QStringLiteral("База"), QStringLiteral("SERVER\\SQL,1433")}),
                QByteArray(kCredentialsRecordSize, '\xff'),
                QByteArray(kCredentialsRecordSize - 1, 'a')};
    }
    bool run(const QByteArray &input) override
    {
        const QString path = write(input);
        bool accepted = false;
        // The file is read with each of three shift values, and the input counts as accepted if
        // any reading succeeds.
        for (const int shift : {1, 0, 255}) {
            try {
                const FirstConnectInfo info = readCredentialsFile(path, shift);
                // A successful read whose Login or SQL field is longer than kCredentialsFieldWidth
                // is thrown as a logic_error, which mutate counts as a crash; a CredentialsError
                // only means refused.
                if (info.Login.size() > kCredentialsFieldWidth ||
                    info.SQL.size() > kCredentialsFieldWidth)
                    throw std::logic_error("a field longer than its area");
                accepted = true;
            } catch (const CredentialsError &) {
            }
        }
        return accepted;
    }
};

// Stores value little-endian at offset at, so 0x200 becomes the bytes 00 02 00 00.
void put32(QByteArray &bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

// A minimal 32-bit PE image with the given sections, each with a resource directory header.
QByteArray peImage(const QList<QByteArray> &sections)
{
    // Two sections give 0x400 + 2 × 0x200 = 0x800 zero bytes, filled in below. Offset 60 points to
    // the header at 0x80. Section headers follow at 0x80 + 248 = 376, 40 bytes apart; each starts
    // with the section's name bytes and holds 0x200 at +16 and its data offset at +20.
    constexpr int headerAt = 0x80;
    constexpr int sectionsAt = headerAt + 4 + 20 + 224;
    const int dataAt = 0x400;
    QByteArray image(dataAt + 0x200 * sections.size(), '\0');
    image[0] = 'M';
    image[1] = 'Z';
    put32(image, 60, headerAt);
    image.replace(headerAt, 4, QByteArray("PE\0\0", 4));
    image[headerAt + 4] = char(0x4C);
    image[headerAt + 5] = char(0x01);
    image[headerAt + 6] = char(sections.size());
    image[headerAt + 24] = char(0x0B);
    image[headerAt + 25] = char(0x01);
    for (int i = 0; i < sections.size(); ++i) {
        const int header = sectionsAt + 40 * i;
        image.replace(header, int(sections[i].size()), sections[i]);
        put32(image, header + 16, 0x200);
        // Section i's data starts at 0x400 + 0x200 × i, and a fixed 32-bit value is put four bytes
        // into it.
        put32(image, header + 20, quint32(dataAt + 0x200 * i));
        put32(image, dataAt + 0x200 * i + 4,
              quint32((2012 - 1980) << 25 | 5 << 21 | 4 << 16 | 10 << 11));
    }
    return image;
}

// Reads the input as a program image and asks for its resource time stamp; the seeds are three
// built images and a file holding just MZ.
class ProgramImageTarget : public FileTarget
{
public:
    const char *name() const override { return "image"; }
    QList<QByteArray> seeds() const override
    {
        return {peImage({".text", ".rsrc"}), peImage({".rsrc"}),
                peImage({".text", ".data", ".reloc"}), QByteArray("MZ")};
    }
    bool run(const QByteArray &input) override
    {
        const auto stamp = peResourceTimeStamp(write(input));
        // A stamp that is present but not a valid date-time is thrown as a crash; no stamp at all
        // is a refusal.
        if (stamp && !stamp->isValid())
            throw std::logic_error("an invalid time stamp was answered");
        return stamp.has_value();
    }
};

// ---- TDS ----------------------------------------------------------------------------------

// A packet as the server walks a stream: where it starts and its header.
struct Packet
{
    // Offset of the packet's first header byte in the stream.
    qsizetype at;
    // Whole packet length, header included, read big-endian from header bytes 2 and 3.
    int length;
    // Header byte 0; status is header byte 1.
    quint8 type;
    quint8 status;
};

// The packets of a stream up to the first header the server would refuse or the end.
QList<Packet> packetsOf(const QByteArray &stream)
{
    QList<Packet> packets;
    qsizetype at = 0;
    // Only a whole header is read, and its length is big-endian, so the bytes 0x10 0x00 give 4096.
    // The walk stops at any length below kHeaderSize or above kMaximumSize.
    while (at + TdsPacket::kHeaderSize <= stream.size()) {
        const int length = (quint8(stream[at + 2]) << 8) | quint8(stream[at + 3]);
        if (length < TdsPacket::kHeaderSize || length > TdsPacket::kMaximumSize)
            break;
        packets.append({at, length, quint8(stream[at]), quint8(stream[at + 1])});
        at += length;
    }
    return packets;
}

// The input as the server will read it to its end: a last packet cut short is filled with
// zeros, a last message without its end gets an empty packet that ends it, and stray bytes
// after the last header are dropped. Otherwise the batch that follows would be read as part
// of the input and the answer awaited in vain. A header of impossible length stays: the
// server ends the connection there.
QByteArray completed(QByteArray input)
{
    // open holds the type of a message whose last packet so far lacked EndOfMessage, or 0 when
    // every message seen has ended.
    qsizetype at = 0;
    quint8 open = 0;
    while (at + TdsPacket::kHeaderSize <= input.size()) {
        const int length = (quint8(input[at + 2]) << 8) | quint8(input[at + 3]);
        if (length < TdsPacket::kHeaderSize || length > TdsPacket::kMaximumSize)
            return input;
        // For example, a packet claiming 100 bytes with only 60 left in the input gets 40 zero
        // bytes appended.
        if (at + length > input.size())
            input.append(QByteArray(at + length - input.size(), '\0'));
        const quint8 type = quint8(input[at]);
        // An attention packet neither opens nor ends the message around it.
        if (type != TdsPacket::Attention)
            open = (quint8(input[at + 1]) & TdsPacket::EndOfMessage) ? 0 : type;
        at += length;
    }
    // Drops the trailing bytes after the last packet that are too few to form a header.
    input.truncate(at);
    if (open)
        input.append(TdsPacket::frame(open, {}, 4096, 0));
    return input;
}

// The message bodies of a stream with their types (an attention has none).
QList<std::pair<quint8, QByteArray>> messagesOf(const QByteArray &stream)
{
    // Bodies of consecutive packets are joined until a packet with EndOfMessage, or an attention,
    // closes the message, which then takes that packet's type. A body still open at the end of the
    // stream is not returned.
    QList<std::pair<quint8, QByteArray>> messages;
    QByteArray body;
    for (const Packet &p : packetsOf(stream)) {
        body.append(stream.mid(p.at + TdsPacket::kHeaderSize, p.length - TdsPacket::kHeaderSize));
        if ((p.status & TdsPacket::EndOfMessage) || p.type == TdsPacket::Attention) {
            messages.append({p.type, body});
            body.clear();
        }
    }
    return messages;
}

// Text in the encoding TdsWriter::ucs2 writes, used both for the words and for finding the marker
// in answers.
QByteArray utf16(const QString &text)
{
    TdsWriter w;
    w.ucs2(text);
    return w.data();
}

// An sp_executesql call of "SELECT @a" with one parameter of the given TYPE_INFO and value.
QByteArray executeSqlWith(const QByteArray &typeAndValue)
{
    // Body of an RPC call: the headers from TdsClient::headers, 0xFFFF marking a procedure given
    // by number, and a zero options word.
    TdsWriter body;
    TdsClient::headers(body);
    body.u16(0xFFFF);
    body.u16(10); // sp_executesql
    body.u16(0);
    for (const QString &text :
         {QStringLiteral("SELECT @a AS v"), QStringLiteral("@a sql_variant")}) {
        // Each of the first two parameters has an empty name and a zero status byte, and is typed
        // NVarChar of at most 8000 bytes with the collation from TdsType. Its byte length is twice
        // its character count, so the 14 characters of SELECT @a AS v give 28.
        body.u8(0);
        body.u8(0);
        body.u8(TdsType::NVarChar);
        body.u16(8000);
        body.bytes(TdsType::collation());
        body.u16(quint16(text.size() * 2));
        body.ucs2(text);
    }
    // The third parameter, named @a, carries the given type and value bytes unchanged.
    body.bVarchar(QStringLiteral("@a"));
    body.u8(0);
    body.bytes(typeAndValue);
    // Framed as one Rpc message in packets of up to 4096 bytes.
    return TdsPacket::frame(TdsPacket::Rpc, body.data(), 4096, 0);
}

// Sends each input over TCP to a TDS server thread serving a fresh demo database, then checks that
// the server still answers a batch afterwards.
class TdsTarget : public Target
{
public:
    TdsTarget()
    {
        const QString path = mDir.filePath(QStringLiteral("olm.db"));
        buildDemoDatabase(path);
        TdsServerOptions options;
        options.databaseFile = path;
        // Port 0 is passed here; every client reads the port actually in use from mServer->port().
        options.port = 0;
        // Mutated logins fail by the thousand; the slow-down they would earn is tested on its
        // own and here would only make each run wait.
        options.slowFailedLogins = false;
        mServer = std::make_unique<TdsServerThread>(options);
    }

    const char *name() const override { return "tds"; }

    // Captured streams from the resources come first, then built streams: an attention alone, and
    // a batch sent one body byte per packet. Next come a batch in 40-byte bodies followed by an
    // attention and a whole batch, and a batch with each of three extra status bits. Last are a
    // pre-login followed by a login, and sp_executesql calls whose parameter bytes are given in
    // hex.
    QList<QByteArray> seeds() const override
    {
        QList<QByteArray> seeds;
        const QDir captured(QStringLiteral(":/fuzz/seeds/tds"));
        for (const QString &name : captured.entryList(QDir::Files, QDir::Name)) {
            QFile file(captured.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                seeds.append(file.readAll());
        }
        using namespace TdsPacket;
        const QByteArray batch = TdsClient::batchBody(
            QStringLiteral("SELECT id_kafedra, f1 FROM kafedra WHERE id_kafedra < 3"));
        const QByteArray attention = frame(Attention, {}, 4096, 0);
        seeds.append(attention);
        seeds.append(frame(SqlBatch, batch, kHeaderSize + 1, 0)); // a byte a packet
        seeds.append(frame(SqlBatch, batch, kHeaderSize + 40, 0) + attention +
                     frame(SqlBatch, batch, 4096, 0));
        for (const quint8 bits :
             {quint8(Ignore), quint8(ResetConnection), quint8(ResetConnectionKeepTransaction)}) {
            QByteArray packets = frame(SqlBatch, batch, 4096, 0);
            // The bit is ORed into the status byte of the first packet only.
            packets[1] = char(quint8(packets[1]) | bits);
            seeds.append(packets);
        }
        seeds.append(
            frame(PreLogin, QByteArray("\xFF", 1), 4096, 0) +
            frame(Login7, TdsClient::login7(kUser, kPassword, QStringLiteral("OLM")), 4096, 0));
        // Parameters of the types no driver here sends: the fixed-length ones and NULL.
        for (const char *hex :
             {"30 7F", "32 01", "34 FF7F", "38 FFFFFF7F", "7F 0100000000000080", "3B 0000C03F",
              "3E 000000000000F83F", "3C 00000000 10270000", "7A 10270000", "3D 7F242D00 FF818B01",
              "3A 0100 9F05", "1F", "23 10000000 1904D00000 02000000 4142",
              "63 10000000 1904D00000 04000000 41004200", "22 10000000 02000000 0102"})
            seeds.append(executeSqlWith(QByteArray::fromHex(hex)));
        return seeds;
    }

    // Words for this target: raw byte values given in hex, and pieces of T-SQL text in UTF-16, the
    // form in which batches carry text.
    QList<QByteArray> words() const override
    {
        QList<QByteArray> words;
        for (const char *hex : {"FF",
                                "FFFF",
                                "FFFFFFFF",
                                "FFFFFFFFFFFFFFFF",
                                "FEFFFFFFFFFFFFFF",
                                "0000",
                                "00000000",
                                "7FFF",
                                "0080",
                                "FF7F",
                                "00000080",
                                "2A",
                                "29",
                                "2B",
                                "28",
                                "6A",
                                "6C",
                                "6F",
                                "E7",
                                "A7",
                                "AD",
                                "23",
                                "63",
                                "22",
                                "26",
                                "ED",
                                "F1",
                                "0601000800000100",
                                "0101000800000100",
                                "1600000012000000020000000000000000000100000000"})
            words.append(QByteArray::fromHex(hex));
        for (const char *text : {"SELECT ", "'", "N'", "@P1", "?", "EXEC ", "BEGIN TRAN", "COMMIT",
                                 "ROLLBACK", ";", "sp_executesql", "--", "]"})
            words.append(utf16(QString::fromLatin1(text)));
        return words;
    }

    // Lets mutate use variant as one of its edits.
    bool hasVariants() const override { return true; }

    // Seeded with choice, so the same input and choice always give the same result. The input is
    // completed first, then one of its packets is picked at random for the cases that change a
    // single packet.
    QByteArray variant(const QByteArray &input, quint64 choice) const override
    {
        std::mt19937_64 random(choice);
        const auto below = [&random](qint64 n) {
            return n <= 0 ? 0 : qint64(random() % quint64(n));
        };
        QByteArray out = completed(input);
        const QList<Packet> packets = packetsOf(out);
        const Packet *p = packets.isEmpty() ? nullptr : &packets[below(packets.size())];
        // below(8) picks 0 to 7; 6 has no case of its own and goes to default.
        switch (below(8)) {
        case 7: // framed anew as one message: bytes inserted or removed inside a body leave
                // its packets' lengths true, so the change reaches the message's reader
            if (input.size() <= TdsPacket::kHeaderSize)
                return out;
            // The body is everything after the first header, later headers included, and the new
            // packet size lies between kHeaderSize + 1 and kHeaderSize + 4096.
            return TdsPacket::frame(quint8(input[0]), input.mid(TdsPacket::kHeaderSize),
                                    TdsPacket::kHeaderSize + 1 + int(below(4096)), 0);
        case 0: { // the messages cut into packets of another size: split packets
            // Packet sizes run from kHeaderSize + 1 to kHeaderSize + 600, and a message left open
            // at the end is dropped by messagesOf.
            const int size = TdsPacket::kHeaderSize + 1 + int(below(600));
            QByteArray cut;
            for (const auto &[type, body] : messagesOf(out))
                cut += TdsPacket::frame(type, body, size, 0);
            return cut;
        }
        case 1: // the stream twice: joined messages in one write
            return out + out;
        case 2: // a status bit of a packet flipped: end, ignore, the two resets
            if (p)
                out[p->at + 1] =
                    char(quint8(out[p->at + 1]) ^ (1 << std::array{0, 1, 3, 4}[below(4)]));
            return out;
        case 3: { // a packet's length that lies
            if (!p)
                return out;
            // The lies include lengths one off the true one as well as large ones up to 65535.
            const int lies[] = {0,    7,     8,     9,    p->length - 1, p->length + 1,
                                4096, 32767, 32768, 65535};
            const int lie = lies[below(std::size(lies))];
            // Written big-endian, the way packetsOf reads it.
            out[p->at + 2] = char(lie >> 8);
            out[p->at + 3] = char(lie);
            return out;
        }
        case 4: // an attention between two packets
            // When there are no packets, the attention goes at the start.
            return out.insert(p ? p->at : 0, TdsPacket::frame(TdsPacket::Attention, {}, 4096, 0));
        case 5: // a packet of another type
            if (p) {
                // Eight fixed types and one random byte.
                const quint8 types[] = {1, 3, 6, 7, 14, 16, 17, 18, quint8(below(256))};
                out[p->at] = char(types[below(std::size(types))]);
            }
            return out;
        default: { // a length or count inside a body: a 1, 2 or 4-byte field set to an edge
            if (!p || p->length <= TdsPacket::kHeaderSize)
                return out;
            // A random offset inside the chosen packet's body.
            const qsizetype at =
                p->at + TdsPacket::kHeaderSize + below(p->length - TdsPacket::kHeaderSize);
            const int width = std::array{1, 2, 4}[below(3)];
            const quint32 edges[] = {0,      1,      0x7F,   0x80,       0xFF,
                                     0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF};
            const quint32 edge = edges[below(std::size(edges))];
            // Written little-endian; any byte that would pass the end of the stream is left out.
            for (int i = 0; i < width && at + i < out.size(); ++i)
                out[at + i] = char(edge >> (8 * i));
            return out;
        }
        }
    }

    // A stream starting with a pre-login or a login opens a new connection; any other goes on the
    // shared signed-in session. After the input, a batch carrying a unique marker is sent, and an
    // answer containing it means the server read the input to its end. Otherwise the connection is
    // dropped, and a fresh login and batch must still work or run throws.
    bool run(const QByteArray &raw) override
    {
        const QByteArray input = completed(raw);
        const bool start = !input.isEmpty() && (quint8(input[0]) == TdsPacket::PreLogin ||
                                                quint8(input[0]) == TdsPacket::Login7);
        std::unique_ptr<TdsClient> fresh;
        TdsClient *client = nullptr;
        if (start) {
            fresh = std::make_unique<TdsClient>(mServer->port(), kAnswerTime);
            client = fresh.get();
        } else {
            client = signedIn();
        }
        // One input in four arrives in small pieces: packets split across reads.
        const size_t hash = qHash(input);
        // For example, a hash of 8 gives 8 % 4 = 0, so the input goes in pieces of 1 + 2 % 64 = 3
        // bytes; every other hash passes 0.
        client->write(input, hash % 4 == 0 ? int(1 + hash / 4 % 64) : 0);
        // The batch that must be answered after it, on a connection reset to its state after
        // login (a pool's reset), so that inputs do not build on one another.
        const QString marker = QStringLiteral("zelk-fuzz %1").arg(++mInputs);
        // A new connection gets no reset flag; only the shared session is reset to its state after
        // login.
        client->batch(QStringLiteral("SELECT N'%1'").arg(marker),
                      start ? 0 : TdsPacket::ResetConnection);
        const QByteArray expected = utf16(marker);
        // Up to 1000 answers are read, and an empty one ends the wait.
        for (int answers = 0; answers < 1000; ++answers) {
            const QByteArray answer = client->answer();
            if (answer.isEmpty())
                break;
            if (answer.contains(expected))
                return true;
        }
        // The server ended the connection (or did not answer in time): it must still serve.
        client->abort();
        // Dropping the session makes the next input that needs it sign in anew.
        mSession.reset();
        TdsClient check(mServer->port(), kAnswerTime);
        if (!check.login(kUser, kPassword))
            throw std::runtime_error("the server no longer signs a client in");
        check.batch(QStringLiteral("SELECT N'still here'"));
        if (!check.answer().contains(utf16(QStringLiteral("still here"))))
            throw std::runtime_error("the server no longer answers a batch");
        // The input got no answer but the server survived, which counts as a refusal.
        return false;
    }

private:
    static constexpr int kAnswerTime = 10000;
    inline static const QString kUser = QStringLiteral("zelk_petrova");
    inline static const QString kPassword = QStringLiteral("Kaf1Pass26");

    // Creates and signs in the shared session on first use or after it was dropped. Throws when
    // the server refuses the login, which mutate counts as a crash.
    TdsClient *signedIn()
    {
        if (!mSession) {
            mSession = std::make_unique<TdsClient>(mServer->port(), kAnswerTime);
            if (!mSession->login(kUser, kPassword))
                throw std::runtime_error("the server does not sign a client in");
        }
        return mSession.get();
    }

    // mDir is declared first, so it is destroyed last, after the session and the server thread
    // that use the database inside it.
    QTemporaryDir mDir;
    std::unique_ptr<TdsServerThread> mServer;
    std::unique_ptr<TdsClient> mSession;
    qint64 mInputs = 0;
};

// Default words for targets that do not supply their own: pieces of T-SQL and SQLite syntax, edge
// numbers and a few control bytes.
const char *const kWords[] = {"SELECT",
                              " FROM ",
                              " WHERE ",
                              "(",
                              ")",
                              ",",
                              "'",
                              "[",
                              "]",
                              "\"",
                              "dbo.",
                              "CASE ",
                              " END",
                              "CONVERT(",
                              "CAST(",
                              " AS ",
                              "int",
                              "nvarchar(max)",
                              "/0",
                              "%",
                              "+",
                              "--",
                              "/*",
                              ";",
                              "EXEC ",
                              "@a",
                              "?",
                              "UNION ALL ",
                              "DATEADD(day, ",
                              "GETDATE()",
                              "N'",
                              "PRAGMA ",
                              "ATTACH ",
                              "sqlite_master",
                              "`",
                              "\0",
                              "\x01",
                              "OUTPUT INSERTED.",
                              "TOP ",
                              "GRANT ",
                              "CREATE VIEW v AS ",
                              "CREATE FUNCTION f (@a int) RETURNS TABLE AS RETURN (",
                              "9223372036854775807",
                              "1e308",
                              "::",
                              "#t"};

} // namespace

// Each factory makes a new target; the statement and TDS targets build a demo database in their
// constructors.
std::unique_ptr<Target> statementTarget()
{
    return std::make_unique<StatementTarget>();
}

std::unique_ptr<Target> credentialsTarget()
{
    return std::make_unique<CredentialsTarget>();
}

std::unique_ptr<Target> programImageTarget()
{
    return std::make_unique<ProgramImageTarget>();
}

std::unique_ptr<Target> tdsTarget()
{
    return std::make_unique<TdsTarget>();
}

QList<QByteArray> Target::words() const
{
    QList<QByteArray> words;
    for (const char *word : kWords)
        words.append(QByteArray(word, qMax<qsizetype>(1, qstrlen(word))));
    return words;
}

// Generates runs inputs for target and tallies their outcomes. With the same seed, seeds and
// words, the sequence of inputs repeats, because the pool changes by random draws alone and never
// by an input's outcome.
Tally mutate(Target &target, qint64 runs, quint64 seed, int maxLength)
{
    Tally tally;
    std::mt19937_64 random(seed);
    const auto below = [&random](qint64 n) { return n <= 0 ? 0 : qint64(random() % quint64(n)); };
    QList<QByteArray> pool = target.seeds();
    const QList<QByteArray> words = target.words();
    const qsizetype seedCount = pool.size();

    // true from run counts as accepted, false as refused, and any exception as a crash. Only the
    // first crash keeps its input, plus its message when it is a std::exception.
    auto attempt = [&](const QByteArray &input) {
        ++tally.inputs;
        try {
            if (target.run(input))
                ++tally.accepted;
            else
                ++tally.refused;
        } catch (const std::exception &e) {
            ++tally.crashes;
            if (tally.firstCrash.isEmpty()) {
                tally.firstCrash = input;
                tally.firstCrashWhat = QString::fromUtf8(e.what());
            }
        } catch (...) {
            ++tally.crashes;
            if (tally.firstCrash.isEmpty())
                tally.firstCrash = input;
        }
    };

    // Every seed is tried unchanged first, unless runs is reached before that.
    for (qsizetype i = 0; i < seedCount && tally.inputs < runs; ++i)
        attempt(pool[i]);
    while (tally.inputs < runs) {
        QByteArray input = pool[below(pool.size())];
        // One to four edits are stacked on a copy of a pool entry.
        const int edits = 1 + int(below(4));
        for (int e = 0; e < edits; ++e) {
            // at may equal the size, so inserts can also append at the end.
            const qint64 at = below(input.size() + 1);
            // Choices 5 and 6 both fall to default, so inserting a word is twice as likely as any
            // other single edit; 7 can only come up when the target has variants.
            switch (below(target.hasVariants() ? 8 : 7)) {
            case 0: // flip a bit
                // Taking at modulo the size keeps the index inside when at equals the size.
                if (!input.isEmpty())
                    input[at % input.size()] = char(input[at % input.size()] ^ (1 << below(8)));
                break;
            case 1: // a random byte
                input.insert(at, char(below(256)));
                break;
            case 2: // delete a run
                input.remove(at, below(16) + 1);
                break;
            case 3: { // repeat a run
                // Up to 32 bytes are repeated 1 to 64 times, so one edit can add up to 2048 bytes
                // before the final truncation.
                const QByteArray run = input.mid(at, below(32) + 1);
                input.insert(at, run.repeated(int(below(64)) + 1));
                break;
            }
            case 4: { // splice another input
                const QByteArray &other = pool[below(pool.size())];
                // Keeps the input up to at and joins a random tail of another pool entry, possibly
                // the same one.
                input = input.left(at) + other.mid(below(other.size()));
                break;
            }
            case 7: // a change of the target's own format
                input = target.variant(input, random());
                break;
            default: // a word of the language
                input.insert(at, words[below(words.size())]);
                break;
            }
        }
        // The length limit is applied once, after all edits.
        input.truncate(maxLength);
        // Afterwards the pool grows by about one input in sixteen until it holds 2000 beyond the
        // seeds. From then on, every input overwrites a random one of those 2000 slots, never a
        // seed; with 50 seeds, slots 50 to 2049 are the ones replaced.
        attempt(input);
        // Keep a few inputs that went through as starting points of their own.
        if (pool.size() < seedCount + 2000 && below(16) == 0)
            pool.append(input);
        else if (pool.size() >= seedCount + 2000)
            pool[seedCount + below(2000)] = input;
    }
    return tally;
}

} // namespace Fuzz
