#pragma once

#include <QString>

// SQL Server's number for an error the engine raised. The engine words its errors as SQL Server
// does; a client over the wire (an ODBC driver, sqlcmd) also expects the number that goes with
// the words, as it would get from the university's server. Texts of the server's objects
// (raiserror) and anything the engine words in its own way are 50000, as a raiserror with a
// text is on SQL Server.
int sqlServerErrorNumber(const QString &message);
