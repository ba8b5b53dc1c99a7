#pragma once

#include <QString>

// What the user check reports about the computer it runs on.
namespace Workstation {

// The first local network address that the network stack reports, other than loopback; empty
// when there is none.
QString localAddress();

// The computer's name.
QString computerName();

} // namespace Workstation
