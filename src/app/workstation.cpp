/*
 * Reports the computer's host name and one network address, preferring a non-loopback IPv4
 * address.
 */
#include "workstation.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QSysInfo>

namespace Workstation {

QString localAddress()
{
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : addresses)
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    // Reached only when no IPv4 address qualifies, so an IPv6 one may be returned.
    for (const QHostAddress &address : addresses)
        if (!address.isLoopback())
            return address.toString();
    return {};
}

QString computerName()
{
    return QSysInfo::machineHostName();
}

} // namespace Workstation
