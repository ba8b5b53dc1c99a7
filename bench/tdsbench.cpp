// The wire's cost, side by side in one run: the same work on the embedded back end and through
// FreeTDS's ODBC driver to zelk-server on loopback, with floors for the wire (a bare QODBC loop
// and FreeTDS's own tsql). Not a test: it measures and prints, it never judges.
//
//   bench_tds --db FILE [--runs N] [--reps N]
//
// FILE is the load table of 100,000 records that "bench_resultset --db FILE prepare" builds.
// Each figure is the median of --runs runs (default 5):
//   open         SELECT * FROM ZELK into a ResultSet (all 100,000 records)
//   point        --reps (default 200) point queries of one plan line's records, ids in the text
//   post         --reps edits of one hour of a record, each posted (UPDATE with the
//                lost-update check)
//   open-qodbc   the same rows by a bare forward-only QSqlQuery loop over FreeTDS (no result set)
//   open-tsql    the same rows printed by FreeTDS's tsql to /dev/null (process start included)

#include "base/dberror.h"
#include "db/connection.h"
#include "db/embeddedbackend.h"
#include "db/odbcbackend.h"
#include "db/resultset.h"
#include "tds/tdsserverthread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QString kSelectAll = QStringLiteral("SELECT * FROM ZELK");
constexpr int kPairs = 5000;
constexpr int kGroupsPerEduc = 5;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double timeRuns(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

struct Side
{
    const char *name;
    Connection connection;
};

void openSide(Side &side, const QString &db, const TdsServerThread *server)
{
    if (server)
        side.connection.open(std::make_unique<OdbcBackend>(),
                             {server->serverName(), QStringLiteral("OLM"), QStringLiteral("bench"),
                              QStringLiteral("bench")});
    else
        side.connection.open(std::make_unique<EmbeddedBackend>(db),
                             {QStringLiteral("embedded:") + db, QStringLiteral("OLM"),
                              QStringLiteral("bench"), QStringLiteral("bench")});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString db;
    int runs = 5;
    int reps = 200;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--db"))
            db = args[i + 1];
        else if (args[i] == QLatin1String("--runs"))
            runs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--reps"))
            reps = args[i + 1].toInt();
    }
    if (db.isEmpty() || !QFileInfo::exists(db)) {
        std::fprintf(stderr, "usage: bench_tds --db FILE [--runs N] [--reps N]\n"
                             "  (build FILE with: bench_resultset --db FILE prepare)\n");
        return 2;
    }
    try {
        TdsServerOptions options;
        options.databaseFile = db;
        options.port = 0;
        TdsServerThread server(options);
        Side embedded{"embedded", {}};
        Side wire{"TDS (FreeTDS ODBC, loopback)", {}};
        openSide(embedded, db, nullptr);
        openSide(wire, db, &server);

        std::printf("%-14s %-30s %12s\n", "work", "back end", "median ms");
        for (Side *side : {&embedded, &wire}) {
            qint64 rows = 0;
            const double ms = timeRuns(runs, [&] {
                ResultSet set(side->connection, QStringLiteral("qZelk"));
                set.setSql(kSelectAll);
                set.open();
                rows = set.recordCount();
            });
            std::printf("%-14s %-30s %12.1f   (%lld records)\n", "open", side->name, ms,
                        static_cast<long long>(rows));
        }
        for (Side *side : {&embedded, &wire}) {
            ResultSet set(side->connection, QStringLiteral("qZelkLine"));
            int run = 0;
            const double ms = timeRuns(runs, [&] {
                for (int k = 0; k < reps; ++k) {
                    const quint32 pair = quint32((run * 1000003 + k) * 2654435761u) % kPairs;
                    set.close();
                    set.setSql(
                        QStringLiteral("SELECT * FROM ZELK WHERE id_educ_sh = %1 AND id_group = %2")
                            .arg(pair / kGroupsPerEduc + 1)
                            .arg(pair % kGroupsPerEduc + 1));
                    set.open();
                }
                ++run;
            });
            std::printf("%-14s %-30s %12.1f   (%d queries, %.3f ms each)\n", "point", side->name,
                        ms, reps, ms / reps);
        }
        for (Side *side : {&embedded, &wire}) {
            ResultSet set(side->connection, QStringLiteral("qZelkLine"));
            set.setSql(QStringLiteral("SELECT * FROM ZELK WHERE id_educ_sh = 7 AND id_group = 2"));
            set.setUpdateTable(QStringLiteral("ZELK"), QStringLiteral("id_zelk"));
            set.open();
            int value = 0;
            const double ms = timeRuns(runs, [&] {
                for (int k = 0; k < reps; ++k) {
                    set.edit();
                    set.field(QStringLiteral("n_lk")).setValue(double(++value % 100));
                    set.post();
                }
            });
            std::printf("%-14s %-30s %12.1f   (%d posts, %.3f ms each)\n", "post", side->name, ms,
                        reps, ms / reps);
        }

        {
            QSqlDatabase qodbc =
                QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("floor"));
            qodbc.setDatabaseName(OdbcBackend::connectionString(
                {server.serverName(), QStringLiteral("OLM"), QStringLiteral("bench"),
                 QStringLiteral("bench")},
                OdbcBackend::Dialect::SqlServer, QStringLiteral("FreeTDS"), QStringLiteral("7.4")));
            if (!qodbc.open())
                throw DbError(QStringLiteral("QODBC floor: cannot connect"));
            qint64 rows = 0;
            const double ms = timeRuns(runs, [&] {
                QSqlQuery q(qodbc);
                q.setForwardOnly(true);
                q.exec(kSelectAll);
                rows = 0;
                const int columns = q.record().count();
                while (q.next()) {
                    for (int c = 0; c < columns; ++c)
                        q.value(c);
                    ++rows;
                }
            });
            std::printf("%-14s %-30s %12.1f   (%lld records)\n", "open-qodbc",
                        "bare QODBC loop over TDS", ms, static_cast<long long>(rows));
        }
        {
            const double ms = timeRuns(runs, [&] {
                QProcess tsql;
                tsql.setStandardOutputFile(QProcess::nullDevice());
                tsql.start(QStringLiteral("tsql"),
                           {QStringLiteral("-H"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                            QString::number(server.port()), QStringLiteral("-U"),
                            QStringLiteral("bench"), QStringLiteral("-P"), QStringLiteral("bench"),
                            QStringLiteral("-D"), QStringLiteral("OLM")});
                tsql.write("SELECT * FROM ZELK\ngo\nexit\n");
                tsql.closeWriteChannel();
                tsql.waitForFinished(600000);
            });
            std::printf("%-14s %-30s %12.1f\n", "open-tsql", "FreeTDS tsql to /dev/null", ms);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_tds: %s\n", e.what());
        return 1;
    }
    return 0;
}
