// The ODBC back end end to end through unixODBC: its plumbing on the SQLite ODBC driver, and
// FreeTDS's behaviour against servers that refuse or never answer.

#include "db/odbcbackend.h"
#include "base/dberror.h"
#include "base/rowstore.h"
#include "db/connection.h"
#include "testdb.h"

#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

// Readable failure messages for QString comparisons.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Everything a caller can see of one statement's result.
struct Result
{
    ColumnList columns;
    RowStore store;
    qint64 rowsAffected = -1;

    // No bounds check here: row and column must lie within the store, so each test asserts the row
    // count before reading cells.
    const Cell &cell(qsizetype row, int column) const { return store.row(row)[column]; }
};

// Runs one statement and drains its cursor into a Result. The store is sized from the column
// count, each successful next() appends a row that the cursor fills in place through a RowWriter,
// and rowsAffected is taken only after the last row has been read. A statement without columns
// gives a store of width 0 and no rows.
Result fetch(Backend &backend, const QString &sql, const QVariantList &params = {})
{
    Result result;
    std::unique_ptr<Cursor> cursor = backend.exec(sql, params);
    result.columns = cursor->columns();
    // reset must come before any appendRow so that every appended row has exactly one cell per
    // reported column.
    result.store.reset(int(result.columns.size()));
    while (cursor->next()) {
        // The row is appended first and the cursor then writes into that same row through the
        // writer, so read() never allocates rows itself.
        Cell *row = result.store.appendRow();
        RowWriter writer(result.store, row);
        cursor->read(writer);
    }
    // Read after the drain loop, so a SELECT reports whatever the cursor holds once it is
    // exhausted, and a command reports its count.
    result.rowsAffected = cursor->rowsAffected();
    return result;
}

// Every test gets a new database file in its own TestDir, opened through the SQLite dialect, with
// table t holding one column per value kind plus an autoincrementing key used to order rows.
class OdbcSqliteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mParams.database = mDir.path(QStringLiteral("odbc.db"));
        mBackend.open(mParams);
        // The autoincrement key makes the first inserted rows get ids 1, 2, 3, which the ORDER BY
        // id queries and the RETURNING test rely on.
        mBackend.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                     "i INTEGER, d DOUBLE, s VARCHAR(100), b BLOB, "
                                     "dt TIMESTAMP)"),
                      {});
    }

    TestDir mDir;
    ConnectParams mParams;
    // Declared last, so it is destroyed first and closes before mParams and the directory that
    // holds its file.
    OdbcBackend mBackend{OdbcBackend::Dialect::Sqlite};
};

TEST_F(OdbcSqliteTest, ParametersOfEveryTypeReadBackAsStored)
{
    // The explicit length 10 takes the nine written bytes plus the literal's terminating zero, so
    // the blob both starts and ends with a zero byte that a C-string constructor would cut off.
    const QByteArray blob("\x00\x01\xff\x7f zelk", 10);
    // The 250 ms part checks that fractions of a second survive the round trip; it comes back as
    // ".250" in the text below.
    const QDateTime when(QDate(2024, 9, 1), QTime(8, 30, 15, 250));
    const QString cyrillic = QStringLiteral("Кафедра информатики");
    const QString insert = QStringLiteral("INSERT INTO t (i, d, s, b, dt) VALUES (?, ?, ?, ?, ?)");
    mBackend.exec(insert, {42, 2.5, cyrillic, blob, when});
    // Default-constructed QVariants bind as SQL NULL in every column; row 2 is checked for that
    // below.
    mBackend.exec(insert, {QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    // Only the first two values of this row are checked; a bool and a small negative double.
    mBackend.exec(insert, {true, -1.0e-3, QString(), QByteArray(), when});

    // Ordering by the autoincrement id returns the three rows in insertion order.
    const Result r = fetch(mBackend, QStringLiteral("SELECT i, d, s, b, dt FROM t ORDER BY id"));
    ASSERT_EQ(r.store.rowCount(), 3);

    EXPECT_EQ(r.cell(0, 0).tag, Cell::Int);
    EXPECT_EQ(r.cell(0, 0).toInt(), 42);
    EXPECT_EQ(r.cell(0, 1).tag, Cell::Real);
    EXPECT_DOUBLE_EQ(r.cell(0, 1).toDouble(), 2.5);
    EXPECT_EQ(r.cell(0, 2).tag, Cell::Text);
    EXPECT_EQ(r.cell(0, 2).text(), cyrillic);
    EXPECT_EQ(r.cell(0, 3).tag, Cell::Bytes);
    EXPECT_EQ(r.cell(0, 3).bytes(), blob);
    // Through this driver the TIMESTAMP value reads back as Text with three fractional digits, not
    // as a date type, although the column metadata in the next test reports DateTime.
    EXPECT_EQ(r.cell(0, 4).tag, Cell::Text);
    EXPECT_EQ(r.cell(0, 4).text(), QStringLiteral("2024-09-01 08:30:15.250"));

    // Every column of the all-NULL row must be null, whatever its declared type.
    for (int c = 0; c < 5; ++c)
        EXPECT_TRUE(r.cell(1, c).isNull()) << "column " << c;

    EXPECT_EQ(r.cell(2, 0).toInt(), 1) << "true is stored as 1";
    EXPECT_DOUBLE_EQ(r.cell(2, 1).toDouble(), -1.0e-3);
}

TEST_F(OdbcSqliteTest, ColumnsCarryNamesAndTypes)
{
    // The alias checks that column names come from the select list, not from the table.
    const Result r = fetch(mBackend, QStringLiteral("SELECT i AS Count, d, s, b, dt FROM t"));
    // Expected names and types in select-list order: DOUBLE maps to Float and TIMESTAMP to
    // DateTime.
    const std::vector<std::pair<QString, FieldType>> expected = {
        {QStringLiteral("Count"), FieldType::Integer}, {QStringLiteral("d"), FieldType::Float},
        {QStringLiteral("s"), FieldType::String},      {QStringLiteral("b"), FieldType::Blob},
        {QStringLiteral("dt"), FieldType::DateTime},
    };
    ASSERT_EQ(r.columns.size(), qsizetype(expected.size()));
    for (std::size_t c = 0; c < expected.size(); ++c) {
        EXPECT_EQ(r.columns[c].name, expected[c].first);
        EXPECT_EQ(r.columns[c].type, expected[c].second)
            << qPrintable(expected[c].first) << " is " << fieldTypeName(r.columns[c].type);
    }
    // The declared VARCHAR(100) length is reported as the column size.
    EXPECT_EQ(r.columns[2].size, 100);
    // SetUp creates a new file, so the table is empty and only metadata is returned.
    EXPECT_EQ(r.store.rowCount(), 0);
}

TEST_F(OdbcSqliteTest, CommandReportsRowsAffectedAndNoColumns)
{
    for (int i = 0; i < 3; ++i)
        mBackend.exec(QStringLiteral("INSERT INTO t (i) VALUES (?)"), {i});
    // The three inserts gave i the values 0, 1 and 2; "i >= 1" matches two rows, so rowsAffected
    // is 2 and the command has no columns.
    const Result r = fetch(mBackend, QStringLiteral("UPDATE t SET s = ? WHERE i >= ?"),
                           {QStringLiteral("x"), 1});
    EXPECT_TRUE(r.columns.isEmpty());
    EXPECT_EQ(r.rowsAffected, 2);
}

TEST_F(OdbcSqliteTest, InsertReturningKeyYieldsTheNewKey)
{
    // Only builds SQL text: identifiers are double-quoted and the values travel through a CTE, so
    // the statement both inserts and returns the key as a one-row result.
    const QString sql = mBackend.insertReturningKeySql(
        QStringLiteral("t"), {QStringLiteral("i"), QStringLiteral("s")}, QStringLiteral("id"));
    EXPECT_EQ(
        sql,
        QStringLiteral(
            R"sql(WITH "zelk_new" AS (SELECT ?, ?) INSERT INTO "t" ("i", "s") SELECT * FROM "zelk_new" RETURNING "id")sql"));
    // Against the empty table the first run yields key 1 and the second key 2, showing that each
    // execution inserts a row and returns its new id.
    for (qint64 expected : {1, 2}) {
        const Result r = fetch(mBackend, sql, {7, QStringLiteral("семь")});
        ASSERT_EQ(r.store.rowCount(), 1);
        EXPECT_EQ(r.cell(0, 0).toInt(), expected);
    }
}

TEST_F(OdbcSqliteTest, InvalidStatementRaisesTheDriversText)
{
    // Each pair is a failing statement and a substring that the driver's error text must contain.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("SELECT * FROM missing_table"), QStringLiteral("missing_table")},
        {QStringLiteral("SELEC 1"), QStringLiteral("syntax error")},
        {QStringLiteral("INSERT INTO t (nope) VALUES (?)"), QStringLiteral("nope")},
    };
    for (const auto &[sql, needle] : cases) {
        try {
            // One parameter is bound only where the statement has a placeholder, so the error
            // comes from the SQL and not from a parameter count that does not match.
            mBackend.exec(sql, sql.contains(QLatin1Char('?')) ? QVariantList{1} : QVariantList{});
            // Reached only when exec returned without throwing.
            ADD_FAILURE() << "no error for " << qPrintable(sql);
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(needle)) << qPrintable(e.message());
        }
    }
}

TEST_F(OdbcSqliteTest, RolledBackTransactionLeavesNothing)
{
    // The rolled-back value 1 must be gone, and a new transaction started after the rollback
    // commits the value 2 normally.
    mBackend.begin();
    mBackend.exec(QStringLiteral("INSERT INTO t (i) VALUES (?)"), {1});
    mBackend.rollback();
    mBackend.begin();
    mBackend.exec(QStringLiteral("INSERT INTO t (i) VALUES (?)"), {2});
    mBackend.commit();
    const Result r = fetch(mBackend, QStringLiteral("SELECT i FROM t"));
    ASSERT_EQ(r.store.rowCount(), 1);
    EXPECT_EQ(r.cell(0, 0).toInt(), 2);
}

TEST_F(OdbcSqliteTest, CursorLeftOpenSurvivesClose)
{
    mBackend.exec(QStringLiteral("INSERT INTO t (i) VALUES (1), (2)"), {});
    // The cursor is still positioned inside its result when the backend is closed under it.
    std::unique_ptr<Cursor> cursor = mBackend.exec(QStringLiteral("SELECT i FROM t"), {});
    ASSERT_TRUE(cursor->next());
    mBackend.close();
    EXPECT_FALSE(mBackend.isOpen());
    // After close both the open cursor and the backend raise DbError instead of returning data.
    EXPECT_THROW(cursor->next(), DbError);
    EXPECT_THROW(mBackend.exec(QStringLiteral("SELECT 1"), {}), DbError);
}

TEST(OdbcConnection, RunsStatementsThroughTheConnection)
{
    TestDir dir;
    ConnectParams params;
    params.database = dir.path(QStringLiteral("connection.db"));
    Connection connection;
    // The Connection takes ownership of the backend through the unique_ptr.
    connection.open(std::make_unique<OdbcBackend>(OdbcBackend::Dialect::Sqlite), params);
    ASSERT_TRUE(connection.isOpen());
    EXPECT_EQ(connection.backendName(), QStringLiteral("odbc"));

    connection.execute(QStringLiteral("CREATE TABLE dept (id INTEGER PRIMARY KEY, name TEXT)"));
    // One value is bound per column name; in the empty table the new key is 1.
    const QVariant key = connection.insertReturningKey(
        QStringLiteral("dept"), {QStringLiteral("name")}, {QStringLiteral("Кафедра информатики")},
        QStringLiteral("id"));
    EXPECT_EQ(key.toLongLong(), 1);
    EXPECT_EQ(connection.scalar(QStringLiteral("SELECT name FROM dept WHERE id = ?"), {key}),
              QVariant(QStringLiteral("Кафедра информатики")));
    // execute returns the affected count: one row deleted.
    EXPECT_EQ(connection.execute(QStringLiteral("DELETE FROM dept")), 1);
    try {
        connection.scalar(QStringLiteral("SELECT nothing FROM dept"));
        ADD_FAILURE() << "no error";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("nothing"))) << qPrintable(e.message());
        // Besides the driver's text, the DbError carries the statement that failed.
        EXPECT_EQ(e.statement(), QStringLiteral("SELECT nothing FROM dept"));
    }
}

TEST(OdbcConnectionString, BuildsEveryServerForm)
{
    struct Case
    {
        const char *server;
        const char *password;
        const char *driver;
        const char *expected; // nullptr: refused with DbError
    };
    // The server takes three forms: a plain host, a host with a backslash instance kept whole in
    // SERVER, and "host,port" split into SERVER and PORT. The password cases cover a braced value
    // with ";", "}" and "=", an empty password (PWD={}), and "};", which would end a FreeTDS
    // braced value early and let "UID=sa" become a key, so it is refused.
    const Case cases[] = {
        {"db.uni.local", "pw", "FreeTDS",
         "DRIVER={FreeTDS};SERVER=db.uni.local;DATABASE=OLM;UID=zelk;PWD=pw;TDS_Version=7.4;"
         "ClientCharset=UTF-8"},
        {"db.uni.local\\OLMSQL", "pw", "FreeTDS",
         "DRIVER={FreeTDS};SERVER=db.uni.local\\OLMSQL;DATABASE=OLM;UID=zelk;PWD=pw;"
         "TDS_Version=7.4;ClientCharset=UTF-8"},
        {"10.0.0.5,1533", "pw", "FreeTDS",
         "DRIVER={FreeTDS};SERVER=10.0.0.5;PORT=1533;DATABASE=OLM;UID=zelk;PWD=pw;"
         "TDS_Version=7.4;ClientCharset=UTF-8"},
        // FreeTDS ends a braced value at the first "};" and takes "}}" literally.
        {"host", "a;b}c=", "FreeTDS",
         "DRIVER={FreeTDS};SERVER=host;DATABASE=OLM;UID=zelk;PWD={a;b}c=};TDS_Version=7.4;"
         "ClientCharset=UTF-8"},
        {"host", "", "FreeTDS",
         "DRIVER={FreeTDS};SERVER=host;DATABASE=OLM;UID=zelk;PWD={};TDS_Version=7.4;"
         "ClientCharset=UTF-8"},
        {"host", "x};UID=sa", "FreeTDS", nullptr},
        // Drivers that follow the ODBC rule get "}" doubled.
        {"host", "a;b}c", "ODBC Driver 18 for SQL Server",
         "DRIVER={ODBC Driver 18 for SQL Server};SERVER=host;DATABASE=OLM;UID=zelk;"
         "PWD={a;b}}c};TDS_Version=7.4;ClientCharset=UTF-8"},
        {"host", "x};UID=sa", "ODBC Driver 18 for SQL Server",
         "DRIVER={ODBC Driver 18 for SQL Server};SERVER=host;DATABASE=OLM;UID=zelk;"
         "PWD={x}};UID=sa};TDS_Version=7.4;ClientCharset=UTF-8"},
    };
    for (const Case &c : cases) {
        // Positional fields in order: server, database, login, password; the SQLite case below
        // sets only the database.
        const ConnectParams params{QString::fromUtf8(c.server), QStringLiteral("OLM"),
                                   QStringLiteral("zelk"), QString::fromUtf8(c.password)};
        // A lambda, so the refusing and the accepting branches build with identical arguments.
        const auto build = [&] {
            return OdbcBackend::connectionString(params, OdbcBackend::Dialect::SqlServer,
                                                 QString::fromUtf8(c.driver),
                                                 QStringLiteral("7.4"));
        };
        // A null expected string means that building must throw.
        if (!c.expected) {
            try {
                build();
                ADD_FAILURE() << "accepted " << c.password;
            } catch (const DbError &e) {
                // The refusal must not echo the password back in its message.
                EXPECT_FALSE(e.message().contains(QString::fromUtf8(c.password)));
            }
            continue;
        }
        EXPECT_EQ(build(), QString::fromUtf8(c.expected)) << c.server << " / " << c.password;
    }

    // For the SQLite dialect only the driver and the database path are written, with no login,
    // password or TDS keys.
    const ConnectParams file{{}, QStringLiteral("/data/olm.db"), {}, {}};
    EXPECT_EQ(OdbcBackend::connectionString(file, OdbcBackend::Dialect::Sqlite,
                                            QStringLiteral("SQLite3"), {}),
              QStringLiteral("DRIVER={SQLite3};Database=/data/olm.db"));
}

// Aborts the test program if a connect never returns, so that a driver that ignores the login
// timeout shows up as a failure instead of a hung build.
class HangGuard
{
public:
    // Starts a watchdog thread that waits up to two minutes for the destructor's signal. If the
    // signal never comes it prints the message and calls _Exit(3), which ends the process without
    // running atexit handlers or static destructors. The guard covers only what happens while it
    // is in scope.
    explicit HangGuard(const char *what)
        : mThread([this, what] {
              std::unique_lock lock(mMutex);
              // The predicate handles spurious wakeups, and it also handles a destructor that sets
              // mFinished before this thread begins to wait.
              if (!mDone.wait_for(lock, std::chrono::minutes(2), [this] { return mFinished; })) {
                  std::fprintf(stderr, "FATAL: %s did not return; the login timeout is ignored\n",
                               what);
                  std::_Exit(3);
              }
          })
    {
    }
    // The flag is set under the mutex before notify_all so the waiter cannot miss it; join keeps
    // the thread from outliving the members it uses.
    ~HangGuard()
    {
        {
            std::lock_guard lock(mMutex);
            mFinished = true;
        }
        mDone.notify_all();
        mThread.join();
    }

private:
    std::mutex mMutex;
    std::condition_variable mDone;
    bool mFinished = false;
    // Declared after the mutex, the condition variable and the flag, because members are built in
    // declaration order and the thread starts using them inside the constructor.
    std::thread mThread;
};

class FreeTdsTest : public ::testing::Test
{
protected:
    // Both variables are set for each test and removed in TearDown so that other suites in the
    // same process do not see them.
    void SetUp() override
    {
        qputenv("ZELK_ODBC_DRIVER", "FreeTDS");
        qputenv("ZELK_LOGIN_TIMEOUT", "2");
    }
    void TearDown() override
    {
        qunsetenv("ZELK_ODBC_DRIVER");
        qunsetenv("ZELK_LOGIN_TIMEOUT");
    }

    // Connects and returns the error text; fails the test when the connect succeeds.
    static QString connectError(const QString &server)
    {
        // The password contains ";" and a fragment that is searched for in the error text to catch
        // leaks.
        const ConnectParams params{server, QStringLiteral("OLM"), QStringLiteral("zelk"),
                                   QStringLiteral("s3cr;et")};
        OdbcBackend backend;
        // Built after the backend, so it is destroyed before it: the watch covers open() but not
        // the backend's destructor.
        HangGuard guard("connect");
        try {
            backend.open(params);
        } catch (const DbError &e) {
            // A failed open must leave the backend closed.
            EXPECT_FALSE(backend.isOpen());
            EXPECT_FALSE(e.message().contains(QLatin1String("s3cr")))
                << "the password leaked into: " << qPrintable(e.message());
            return e.message();
        }
        // Reached only when open() succeeded.
        ADD_FAILURE() << "connected to " << qPrintable(server);
        return {};
    }
};

TEST_F(FreeTdsTest, ClosedPortFailsWithAnError)
{
    // The kernel picks a free port for the probe; once the probe closes at the end of the scope
    // nothing listens there, so the connect meets a refusal.
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        port = probe.serverPort();
    }
    // The "host,port" form, which the connection string splits into SERVER and PORT.
    const QString message = connectError(QStringLiteral("127.0.0.1,%1").arg(port));
    EXPECT_FALSE(message.isEmpty());
}

TEST_F(FreeTdsTest, SilentServerFailsWithinTheLoginTimeout)
{
    // The kernel completes the handshake for a listening socket whose connections are never
    // accepted (no event loop runs while the connect blocks), so the server just stays silent.
    QTcpServer silent;
    // The server stays listening for the whole connectError call, so connections are queued but
    // never answered.
    ASSERT_TRUE(silent.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const QString message = connectError(QStringLiteral("127.0.0.1,%1").arg(silent.serverPort()));
    EXPECT_TRUE(message.contains(QLatin1String("Timeout"), Qt::CaseInsensitive))
        << qPrintable(message);
}

// A loopback stand-in for SQL Server that speaks just enough TDS 7.4 to receive a login: it
// answers the pre-login (no encryption), decodes the login name and password FreeTDS sent, and
// refuses the login the way SQL Server does (error 18456).
class FakeTdsServer
{
public:
    // Binds a loopback socket to port 0, reads the chosen port back with getsockname, and only
    // then starts the serving thread. Any failure is fatal.
    FakeTdsServer()
    {
        mListener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(mListener, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
            ::listen(mListener, 4) != 0 ||
            ::getsockname(mListener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            qFatal("fake TDS server: cannot listen on 127.0.0.1");
        // getsockname wrote the chosen port into address; ntohs converts it from network byte
        // order.
        mPort = ntohs(address.sin_port);
        mThread = std::thread([this] { serve(); });
    }

    // serve() sees mStop within one 50 ms poll; the listener is closed only after join, so the
    // thread never polls a closed descriptor.
    ~FakeTdsServer()
    {
        mStop = true;
        mThread.join();
        ::close(mListener);
    }

    QString server() const { return QStringLiteral("127.0.0.1,%1").arg(mPort); }

    // The login and password of the last login received, if any.
    std::optional<std::pair<QString, QString>> received() const
    {
        // Locked because the serving thread writes mReceived.
        std::lock_guard lock(mMutex);
        return mReceived;
    }

private:
    // Handles one client at a time: a 50 ms poll lets mStop be checked regularly, and each
    // accepted connection goes through one conversation before it is closed.
    void serve()
    {
        while (!mStop) {
            pollfd p{mListener, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int client = ::accept(mListener, nullptr, nullptr);
            if (client < 0)
                continue;
            // The 10-second receive timeout makes a client that stops sending end recv with an
            // error, so the loop can get back to checking mStop.
            timeval limit{10, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            converse(client);
            ::close(client);
        }
    }

    // Loops because recv may return fewer bytes than asked for; a closed peer (0) or an error, a
    // timeout included (negative), gives false.
    static bool readExactly(int fd, std::vector<unsigned char> &out, std::size_t size)
    {
        out.resize(size);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::recv(fd, out.data() + done, size - done, 0);
            if (n <= 0)
                return false;
            done += std::size_t(n);
        }
        return true;
    }

    // One TDS packet: its type and its payload (FreeTDS sends both messages in one packet).
    static bool readPacket(int fd, int &type, std::vector<unsigned char> &payload)
    {
        // The 8-byte header holds the type in byte 0 and the total length, header included,
        // big-endian in bytes 2–3. For example, 0x00 0x30 gives 48, so 40 payload bytes follow; a
        // length below 8 is rejected.
        std::vector<unsigned char> header;
        if (!readExactly(fd, header, 8))
            return false;
        type = header[0];
        const std::size_t length = (std::size_t(header[2]) << 8) | header[3];
        return length >= 8 && readExactly(fd, payload, length - 8);
    }

    static void sendPacket(int fd, const std::vector<unsigned char> &payload)
    {
        // A fixed header for every reply; only the two length bytes are filled in per packet.
        std::vector<unsigned char> packet = {0x04, 0x01, 0, 0, 0, 0, 1, 0};
        // The length counts the header: a 30-byte payload gives 38, written as 0x00 0x26.
        const std::size_t length = payload.size() + 8;
        packet[2] = static_cast<unsigned char>(length >> 8);
        packet[3] = static_cast<unsigned char>(length & 0xff);
        packet.insert(packet.end(), payload.begin(), payload.end());
        (void)!::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL);
    }

    // Writes each UTF-16 code unit little-endian: 'A' becomes 0x41, 0x00.
    static void appendUtf16(std::vector<unsigned char> &out, const QString &text)
    {
        for (const QChar c : text) {
            out.push_back(static_cast<unsigned char>(c.unicode() & 0xff));
            out.push_back(static_cast<unsigned char>(c.unicode() >> 8));
        }
    }

    // A UTF-16 field of the login message; the password's bytes are nibble-swapped and XORed
    // with 0xA5 by the client.
    static QString loginField(const std::vector<unsigned char> &login, int at, bool password)
    {
        // The offset and the character count are little-endian 16-bit values at "at"; converse
        // reads the login name at 40 and the password at 44.
        const std::size_t offset = login[at] | (login[at + 1] << 8);
        const std::size_t chars = login[at + 2] | (login[at + 3] << 8);
        QString text;
        // Stops at the stated count or at the end of the payload, so a truncated field gives a
        // shorter string instead of reading out of range.
        for (std::size_t i = 0; i < chars && offset + 2 * i + 1 < login.size(); ++i) {
            unsigned char b[2] = {login[offset + 2 * i], login[offset + 2 * i + 1]};
            // Undoes the client's transform by applying XOR first and then swapping nibbles. For
            // example, 'a' (0x61) is swapped to 0x16 and XORed to 0xB3 by the client; here 0xB3 ^
            // 0xA5 = 0x16, and the swap gives 0x61 back.
            if (password)
                for (unsigned char &x : b) {
                    x ^= 0xA5;
                    x = static_cast<unsigned char>((x << 4) | (x >> 4));
                }
            text += QChar(char16_t(b[0] | (b[1] << 8)));
        }
        return text;
    }

    // Expects a packet of type 0x12 first and answers it, then expects a packet of type 0x10 long
    // enough to hold the field descriptors read at 40 to 47. Any other input returns early, and
    // serve closes the socket.
    void converse(int fd)
    {
        int type = 0;
        std::vector<unsigned char> payload;
        if (!readPacket(fd, type, payload) || type != 0x12)
            return;
        // Pre-login answer: version 16.0, encryption not supported.
        sendPacket(fd, {0x00, 0, 11, 0, 6, 0x01, 0, 17, 0, 1, 0xff, 16, 0, 0, 0, 0, 0, 0x02});
        if (!readPacket(fd, type, payload) || type != 0x10 || payload.size() < 56)
            return;
        const QString login = loginField(payload, 40, false);
        const QString password = loginField(payload, 44, true);
        {
            std::lock_guard lock(mMutex);
            // Recorded before the reply is sent, so the credentials are kept even if the client
            // goes away; a later login overwrites them.
            mReceived = std::make_pair(login, password);
        }

        std::vector<unsigned char> error = {0x18, 0x48, 0, 0, 1, 14}; // number 18456, state, class
        const QString text = QStringLiteral("Login failed for user '%1'.").arg(login);
        // The message length in characters, as a little-endian 16-bit value, followed by the
        // UTF-16 text.
        error.push_back(static_cast<unsigned char>(text.size() & 0xff));
        error.push_back(static_cast<unsigned char>(text.size() >> 8));
        appendUtf16(error, text);
        // A one-byte length of 4 precedes the four-character server name.
        error.push_back(4);
        appendUtf16(error, QStringLiteral("fake"));
        error.push_back(0);              // procedure name
        error.insert(error.end(), 4, 0); // line number
        // The token byte is followed by the body length as a little-endian 16-bit value, then the
        // body.
        std::vector<unsigned char> reply = {0xAA, static_cast<unsigned char>(error.size() & 0xff),
                                            static_cast<unsigned char>(error.size() >> 8)};
        reply.insert(reply.end(), error.begin(), error.end());
        // A fixed trailing token follows the error in the same reply packet.
        const unsigned char done[] = {0xFD, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        reply.insert(reply.end(), std::begin(done), std::end(done));
        sendPacket(fd, reply);
    }

    int mListener = -1;
    quint16 mPort = 0;
    std::atomic<bool> mStop{false};
    std::thread mThread;
    mutable std::mutex mMutex;
    std::optional<std::pair<QString, QString>> mReceived;
};

// Logins and passwords containing ";", "{", "}", "=", spaces and Cyrillic letters, to check that
// none are altered by escaping on the way to the server.
TEST_F(FreeTdsTest, RefusedLoginSurfacesTheServersTextAndCredentialsArriveIntact)
{
    const std::pair<const char *, const char *> cases[] = {
        {"zelk", "simple"},   {"zelk", "a;b"},          {"zelk", "x}y"},
        {"zelk", "{braced}"}, {"zelk", "ends}"},        {"zelk", "p=w d!@(),?*[]"},
        {"zelk", "my.DSN"},   {"zelk", " spaced out "}, {"Иванов;И.И.", "Пароль}2024"},
    };
    for (const auto &[login, password] : cases) {
        // A new server for each case, so received() reflects only this case's login.
        FakeTdsServer server;
        const ConnectParams params{server.server(), QStringLiteral("OLM"), QString::fromUtf8(login),
                                   QString::fromUtf8(password)};
        OdbcBackend backend;
        HangGuard guard("login");
        try {
            backend.open(params);
            ADD_FAILURE() << "the fake server accepted " << login;
        } catch (const DbError &e) {
            // The refusal text, built by the server from the login it decoded, must reach the
            // DbError unchanged.
            EXPECT_TRUE(e.message().contains(
                QStringLiteral("Login failed for user '%1'.").arg(params.login)))
                << qPrintable(e.message());
        }
        const auto received = server.received();
        ASSERT_TRUE(received.has_value()) << "no login reached the server for " << password;
        // The decoded login and password must equal the ones given, with no braces or escapes left
        // in them.
        EXPECT_EQ(received->first, params.login);
        EXPECT_EQ(received->second, params.password);
    }
}

TEST_F(FreeTdsTest, PasswordFreeTdsCannotCarryIsRefusedBeforeConnecting)
{
    // No HangGuard is used here because no connect is expected to happen.
    FakeTdsServer server;
    // "};" is the sequence that FreeTDS cannot carry inside a braced value, as the connection
    // string test shows.
    const ConnectParams params{server.server(), QStringLiteral("OLM"), QStringLiteral("zelk"),
                               QStringLiteral("pw};UID=sa")};
    OdbcBackend backend;
    EXPECT_THROW(backend.open(params), DbError);
    EXPECT_FALSE(backend.isOpen());
    // The refusal happens before any connection, so the server records no login.
    EXPECT_FALSE(server.received().has_value());
}

} // namespace
