#pragma once

#include <QLoggingCategory>
#include <QString>

// The server's log: connections refused or dropped and why, failed logins and their delays.
Q_DECLARE_LOGGING_CATEGORY(lcTds)

namespace TdsLog {

// Writes one line of the log.
void note(const QString &text);
// A text a client chose (a login name), as the log shows it: control characters replaced and
// the length bounded, so that it cannot forge or flood lines.
QString printable(const QString &text);

} // namespace TdsLog
