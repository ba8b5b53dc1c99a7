#pragma once

#include "tdsserveroptions.h"

#include <QString>

#include <memory>

class QThread;
class TdsServer;

// A TDS server running on a thread of its own, for a program whose own thread blocks on a
// client of it (the tests and the benchmark talk to it through a blocking ODBC driver).
class TdsServerThread
{
public:
    // Starts the server; throws std::runtime_error with the reason when it cannot listen.
    explicit TdsServerThread(TdsServerOptions options);
    ~TdsServerThread();
    TdsServerThread(const TdsServerThread &) = delete;
    TdsServerThread &operator=(const TdsServerThread &) = delete;

    quint16 port() const { return mPort; }
    // "127.0.0.1,<port>": the server value a client connects with.
    QString serverName() const;
    // Drops every client and stops listening, as a server that goes down would.
    void stop();

private:
    std::unique_ptr<QThread> mThread;
    TdsServer *mServer = nullptr;
    quint16 mPort = 0;
    QString mHost;
};
