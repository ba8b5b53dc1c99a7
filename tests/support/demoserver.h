#pragma once

#include "db/connection.h"
#include "db/resultset.h"
#include "testdb.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <memory>

// Ids of the demo university (server/demo) that the tests talk about.
namespace Demo {
inline constexpr int kPastYear = 25;    // 2025/2026
inline constexpr int kCurrentYear = 26; // 2026/2027
inline constexpr int kNextYear = 27;    // 2027/2028
inline constexpr int kFirstHalf = 1;
inline constexpr int kSecondHalf = 2;

inline constexpr int kInformatics = 1; // filling window open
inline constexpr int kMathematics = 2; // filling window closed
inline constexpr int kEconomics = 3;   // open for the second half-year only
inline constexpr int kBuilding = 5;    // closed
inline constexpr int kLanguages = 6;   // open

inline constexpr int kPetrova = 1; // users (id_olm_login)
inline constexpr int kSidorov = 2;
inline constexpr int kAdmin = 3;
inline constexpr int kNovikov = 4;
inline constexpr int kKozlova = 5;
inline constexpr int kOrlov = 6;
} // namespace Demo

// The demo database, built once per test binary from the scripts compiled into the program.
QString demoDatabaseTemplate();

class ResultSet;
class TdsServerThread;
class Session;

// Lists the user's departments as the main window does after sign-in.
void openUserDepartments(ResultSet &departments, int user);

class DataModule;
class Session;

// The user's session as after sign-in (the current year, the first half-year, the form-of-study
// column shown), the user's departments and the shared lists the windows read, opened as the
// main window opens them.
void signInAsMainWindowDoes(DataModule &dm, Session &session, int user);

// Whether the demo tests of this run go over the wire: with ZELK_TEST_BACKEND=tds every copy is
// served by zelk-server and reached through FreeTDS's ODBC driver, as in production.
bool demoOverTds();

// A fresh copy of the demo database for each test, connected under the administrator's
// working login, with the session's day-first date order as after sign-in.
class DemoServerTest : public ::testing::Test
{
protected:
    void SetUp() override;

    Connection &connection() { return mConnection; }
    const QString &databasePath() const { return mPath; }
    ConnectParams params(const QString &login, const QString &password) const;
    // The server value of the copy: "embedded:<file>", or "127.0.0.1,<port>" over TDS.
    QString serverName() const;
    // Drops every client of the TDS server (only over TDS), as a server that goes down would.
    void stopServer();

    // Signs in as the user does: a program folder whose credentials file names this copy's
    // server with the demo's technical login ("embedded", finding the copy through
    // ZELK_EMBEDDED_DB, or the TDS server), the login and password typed into the sign-in
    // dialog and "Вход" clicked. The dialog opens `connection` under the user's working login
    // on the back end the copy is reached by. Use with ASSERT_NO_FATAL_FAILURE.
    void signInWithCredentialsFile(Connection &connection, ResultSet &scratch, Session &session,
                                   const QString &login, const QString &password);

    // Opens a query as the client does and hands back the result set.
    std::unique_ptr<ResultSet> open(const QString &sql);
    // The named column of the first row (null when there is no row).
    QVariant value(const QString &sql, const QString &column);
    // The named column of every row.
    QVariantList column(const QString &sql, const QString &column);
    // The named column of every row, as integers.
    QList<int> keys(const QString &sql, const QString &column);
    int rowCount(const QString &sql);

private:
    TestDir mDir;
    QString mPath;
    std::shared_ptr<TdsServerThread> mServer;
    Connection mConnection;
};
