#pragma once

#include "reportpages.h"

#include <QHttpServer>

// The report server of the demo: the report pages over HTTP, on the loopback interface only.
// Every request goes to one handler that looks at the path itself, so that an unknown address
// also gets a page that says what is accepted. Only GET is answered.
class ReportServer
{
public:
    explicit ReportServer(ReportPages &pages);

    // Listens on 127.0.0.1; port 0 picks a free one. Returns the port, 0 when it failed.
    quint16 listen(quint16 port);

private:
    ReportPages &mPages;
    QHttpServer mServer;
};
