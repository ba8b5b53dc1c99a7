// zelk-server: serves an embedded OLM database over TDS, so that any SQL Server client (the
// program through FreeTDS's ODBC driver, tsql, fisql) works with it as with the university's
// server. No encryption is spoken: it listens on loopback unless told the network is trusted.

#include "app/credentialsfile.h"
#include "builder/demodatabase.h"
#include "tds/tdsserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <limits>
#include <tuple>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A signal is written to this socket pair and read by the event loop, which quits: a signal
// handler may do no more than write.
int signalPipe[2] = {-1, -1};

// Writes one byte to one end of the socket pair; the notifier on the other end reads it in the
// event loop and quits there. The result of write is ignored.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[0], &byte, 1);
}

// Descriptors one served connection takes: its socket, the database file and its write-ahead
// log, its thread's event descriptor, and some to spare.
constexpr int kDescriptorsPerConnection = 6;
// Descriptors kept aside from the limit before it is divided among connections.
constexpr int kDescriptorsReserved = 64;

// Raises the process's descriptor limit as far as the system allows, and gives the number of
// connections it leaves room for.
int connectionsWithinDescriptors()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    // The soft limit is raised to the hard one, then read back, so the value used is the one
    // actually in force even if setrlimit failed.
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<int>::max();
    // A limit of 1024 leaves (1024 − 64) / 6 = 160 connections; a limit below 70 still yields 1.
    const auto room = qint64(limit.rlim_cur) - kDescriptorsReserved;
    return int(
        std::clamp<qint64>(room / kDescriptorsPerConnection, 1, std::numeric_limits<int>::max()));
}

// A positive number of seconds (fractions allowed) as milliseconds; -1 when it is not one.
qint64 milliseconds(const QString &seconds, bool zeroAllowed)
{
    // "2.5" gives 2500; "0" gives -1 unless zeroAllowed; above 1e9 seconds is refused.
    bool ok = false;
    const double value = seconds.toDouble(&ok);
    if (!ok || value < 0 || (value == 0 && !zeroAllowed) || value > 1e9)
        return -1;
    return qint64(value * 1000);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelk-server"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serves an embedded OLM database file over TDS "
                                                    "(SQL Server's protocol, version 7.4) without "
                                                    "encryption. Logins are the database's own."));
    parser.addHelpOption();
    const QCommandLineOption address({QStringLiteral("a"), QStringLiteral("address")},
                                     QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                     QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(
        {QStringLiteral("p"), QStringLiteral("port")},
        QStringLiteral("Port to listen on (default 1433; 0 picks a free one)."),
        QStringLiteral("port"), QStringLiteral("1433"));
    const QCommandLineOption database(
        {QStringLiteral("d"), QStringLiteral("database")},
        QStringLiteral("Name clients give for the database (default OLM)."), QStringLiteral("name"),
        QStringLiteral("OLM"));
    const QCommandLineOption trusted(
        QStringLiteral("trusted-network"),
        QStringLiteral("Allow an address other than loopback: logins and data "
                       "then cross that network unencrypted."));
    const QCommandLineOption credentials(
        QStringLiteral("write-credentials"),
        QStringLiteral(
            "Write a credentials file naming this server (127.0.0.1,<port>) with the demo "
            "database's technical login, for the program to sign in with."),
        QStringLiteral("file"));
    const QCommandLineOption maxConnections(
        QStringLiteral("max-connections"),
        QStringLiteral("Clients served at once (default 1000, fewer if the descriptor limit "
                       "allows fewer); one more is refused with SQL Server's error 17809."),
        QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption loginTimeout(
        QStringLiteral("login-timeout"),
        QStringLiteral("Seconds a client has to complete pre-login and login (default 30)."),
        QStringLiteral("seconds"), QStringLiteral("30"));
    const QCommandLineOption idleTimeout(
        QStringLiteral("idle-timeout"),
        QStringLiteral("Seconds a signed-in client may send nothing before it is disconnected "
                       "(default 0: no limit)."),
        QStringLiteral("seconds"), QStringLiteral("0"));
    const QCommandLineOption readTimeout(
        QStringLiteral("client-read-timeout"),
        QStringLiteral("Seconds a client may read nothing of its answer before it counts as "
                       "gone and is disconnected (default 30)."),
        QStringLiteral("seconds"), QStringLiteral("30"));
    const QCommandLineOption maxMessage(
        QStringLiteral("max-request-size"),
        QStringLiteral("Largest request (a batch with all its packets) in MiB (default 128)."),
        QStringLiteral("MiB"), QStringLiteral("128"));
    const QCommandLineOption maxValue(
        QStringLiteral("max-value-size"),
        QStringLiteral("Largest text or binary value a statement may make, in MiB (default 16)."),
        QStringLiteral("MiB"), QStringLiteral("16"));
    const QCommandLineOption maxPrepared(
        QStringLiteral("max-prepared"),
        QStringLiteral("Prepared statements one connection may hold (default 1000)."),
        QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption timeLimit(
        QStringLiteral("statement-time-limit"),
        QStringLiteral("Seconds one request may run: SECONDS for every login that does not own "
                       "the database (default 300; 0: no limit), LOGIN=SECONDS for one login, "
                       "owners included. May be repeated."),
        QStringLiteral("[login=]seconds"));
    parser.addOptions({address, port, database, trusted, credentials, maxConnections, loginTimeout,
                       idleTimeout, readTimeout, maxMessage, maxValue, maxPrepared, timeLimit});
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("The embedded database file (Data/OLM.db)."));
    parser.process(app);
    // Exactly one database file is required; otherwise the help is shown and the process exits
    // with status 2.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    TdsServerOptions options;
    options.databaseFile = parser.positionalArguments().first();
    options.databaseName = parser.value(database);
    // An address that does not parse yields a null QHostAddress, refused below.
    options.address = QHostAddress(parser.value(address));
    bool portOk = false;
    // toUShort fails on text and on values above 65535.
    options.port = parser.value(port).toUShort(&portOk);
    options.trustedNetwork = parser.isSet(trusted);
    if (options.address.isNull() || !portOk) {
        std::fprintf(stderr, "zelk-server: the address or port is not valid\n");
        return 2;
    }
    // Reports the option's last, long name and gives main's exit status 2.
    auto invalid = [](const QCommandLineOption &option) {
        std::fprintf(stderr, "zelk-server: the value of --%s is not valid\n",
                     qPrintable(option.names().constLast()));
        return 2;
    };
    // Accepts only whole numbers from 1 to largest.
    auto count = [&](const QCommandLineOption &option, qint64 largest, qint64 *into) {
        bool ok = false;
        const qint64 value = parser.value(option).toLongLong(&ok);
        if (!ok || value < 1 || value > largest)
            return false;
        *into = value;
        return true;
    };
    qint64 n = 0;
    if (!count(maxConnections, 1000000, &n))
        return invalid(maxConnections);
    options.maxConnections = int(n);
    if (!count(maxMessage, 4096, &n))
        return invalid(maxMessage);
    // The byte count stays in qint64; the value limit of 1000 MiB keeps its byte count within int.
    options.maxMessageSize = n * 1024 * 1024;
    if (!count(maxValue, 1000, &n))
        return invalid(maxValue);
    options.maxValueSize = int(n * 1024 * 1024);
    if (!count(maxPrepared, 1000000, &n))
        return invalid(maxPrepared);
    options.maxPrepared = int(n);
    // Only the idle timeout may be 0, meaning no limit; each result must also fit the int
    // milliseconds of the options.
    for (const auto &[option, into, zero] :
         {std::tuple{&loginTimeout, &options.loginTimeout, false},
          std::tuple{&idleTimeout, &options.idleTimeout, true},
          std::tuple{&readTimeout, &options.clientReadTimeout, false}}) {
        const qint64 ms = milliseconds(parser.value(*option), zero);
        if (ms < 0 || ms > std::numeric_limits<int>::max())
            return invalid(*option);
        *into = int(ms);
    }
    // "300" sets the limit for logins that do not own the database, "sa=60" one login's;
    // everything before the last '=' is the login, so "=60" is refused. Logins are stored
    // lowercased.
    for (const QString &value : parser.values(timeLimit)) {
        const QString login = value.section(QLatin1Char('='), 0, -2).trimmed();
        const qint64 ms = milliseconds(value.section(QLatin1Char('='), -1), true);
        if (ms < 0 || (value.contains(QLatin1Char('=')) && login.isEmpty()))
            return invalid(timeLimit);
        if (login.isEmpty())
            options.statementTimeLimit = ms;
        else
            options.statementTimeLimits.insert(login.toLower(), ms);
    }
    qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd hh:mm:ss.zzz} %{message}"));
    // The descriptor check comes after parsing so it can lower the requested connection count.
    const int room = connectionsWithinDescriptors();
    if (room < options.maxConnections) {
        std::fprintf(stderr,
                     "zelk-server: the descriptor limit leaves room for %d connections; "
                     "serving at most that many\n",
                     room);
        options.maxConnections = room;
    }

    TdsServer server(options);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "zelk-server: %s\n", qPrintable(error));
        return 1;
    }
    const QString host =
        options.address.isLoopback() ? QStringLiteral("127.0.0.1") : options.address.toString();
    const QString serverName = host + QLatin1Char(',') + QString::number(server.serverPort());
    // Written only after start, so the file names the port actually bound; an exception from
    // either call ends the process with status 1.
    if (parser.isSet(credentials)) {
        try {
            const DemoTechnicalLogin demo = demoTechnicalLogin();
            writeCredentialsFile(parser.value(credentials),
                                 {demo.login, demo.password, options.databaseName, serverName});
        } catch (const std::exception &e) {
            std::fprintf(stderr, "zelk-server: %s\n", e.what());
            return 1;
        }
        std::printf("Credentials file written to %s\n",
                    qPrintable(QDir::toNativeSeparators(parser.value(credentials))));
    }
    std::printf("Serving %s as database %s on %s (no encryption)\n",
                qPrintable(options.databaseFile), qPrintable(options.databaseName),
                qPrintable(serverName));
    // Flushed at once so a process reading stdout through a pipe sees the line while the server
    // runs.
    std::fflush(stdout);
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        std::perror("zelk-server: socketpair");
        return 1;
    }
    // The notifier exists before the handlers are installed, so every byte a signal writes has a
    // reader.
    QSocketNotifier signalled(signalPipe[1], QSocketNotifier::Read);
    QObject::connect(&signalled, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[1], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // exec returns after the signal's quit; the server is stopped only then.
    const int status = app.exec();
    server.stop();
    return status;
}
