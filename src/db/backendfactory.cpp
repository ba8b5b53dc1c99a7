/*
 * Picks the back end from the trimmed server value, ignoring case.
 */
#include "backend.h"
#include "embeddedbackend.h"
#include "odbcbackend.h"

std::unique_ptr<Backend> makeBackend(const ConnectParams &params)
{
    const QString server = params.server.trimmed();
    if (server.compare(QLatin1String("embedded"), Qt::CaseInsensitive) == 0)
        return std::make_unique<EmbeddedBackend>();
    // mid(9) drops the nine characters of "embedded:", so "Embedded:demo.db" opens demo.db.
    if (server.startsWith(QLatin1String("embedded:"), Qt::CaseInsensitive))
        return std::make_unique<EmbeddedBackend>(server.mid(9));
    return std::make_unique<OdbcBackend>();
}
