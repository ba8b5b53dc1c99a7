#pragma once

#include <QHostAddress>
#include <QString>

// What a TDS server serves and where.
struct TdsServerOptions
{
    QString databaseFile; // the embedded database file
    QString databaseName = QStringLiteral("OLM");
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 1433; // 0: any free port
    // The server speaks no TLS, so logins and data cross the network in the clear; an address
    // other than loopback is refused unless the network is declared trusted.
    bool trustedNetwork = false;
};
