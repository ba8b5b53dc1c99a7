#pragma once

#include <QHash>
#include <QHostAddress>
#include <QString>

// What a TDS server serves and where, and how much one client may take of it.
struct TdsServerOptions
{
    QString databaseFile; // the embedded database file
    QString databaseName = QStringLiteral("OLM");
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 1433; // 0: any free port
    // The server speaks no TLS, so logins and data cross the network in the clear; an address
    // other than loopback is refused unless the network is declared trusted.
    bool trustedNetwork = false;

    // Connections served at once; one more is refused with SQL Server's error 17809.
    int maxConnections = 1000;
    // Failed logins slow down the next attempts of their login and address (LoginThrottle).
    // Only a harness that feeds the server broken logins by the thousand turns it off.
    bool slowFailedLogins = true;
    // A client must complete pre-login and login within this time (milliseconds).
    int loginTimeout = 30000;
    // A signed-in client that sends nothing for this long is disconnected; 0: never.
    int idleTimeout = 0;
    // A client that reads nothing of its answer for this long has gone (milliseconds).
    int clientReadTimeout = 30000;
    // The largest request (all its packets) a signed-in client may send, in bytes. Before
    // login only pre-login and LOGIN7 arrive, and those are far smaller (kLoginMessageSize).
    qint64 maxMessageSize = 128 * 1024 * 1024;
    // The largest text or binary value a statement may make, in bytes: a statement that builds
    // a larger one fails instead of taking the machine's memory.
    int maxValueSize = 16 * 1024 * 1024;
    // Statements prepared (sp_prepare, sp_prepexec) and not unprepared, per connection.
    int maxPrepared = 1000;
    // How long one request of a login may run, in milliseconds, not counting the time its client
    // takes to read the answer (0: no limit): the limit of a login named in statementTimeLimits,
    // else statementTimeLimit for a login that does not own the database and none for one that
    // does.
    qint64 statementTimeLimit = 300000;
    QHash<QString, qint64> statementTimeLimits; // by lower-case login
};
