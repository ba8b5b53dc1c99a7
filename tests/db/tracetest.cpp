// The statement trace: what was sent, verbatim, with its parameters, and no secret in it.

#include "base/dberror.h"
#include "db/connection.h"
#include "testbackends.h"
#include "testdb.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Reads the trace as one JSON object per line and skips the empty piece after the final newline. A
// line that is not valid JSON gives an empty object. If the file cannot be opened, the failure is
// recorded and the list comes back empty.
QList<QJsonObject> readTrace(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QJsonObject> lines;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.isEmpty())
            lines << QJsonDocument::fromJson(line).object();
    return lines;
}

TEST(StatementTrace, WritesEveryStatementVerbatimWithParametersAndMasksSecrets)
{
    TestDir dir;
    const TestDatabase db = createTestDatabase(
        BackendKind::Embedded, dir.path(QStringLiteral("t.db")),
        QStringLiteral("CREATE TABLE t (id int NOT NULL, name nvarchar(20) NULL);"));
    const QString tracePath = dir.path(QStringLiteral("trace.jsonl"));
    // The trace path is set in the environment only while the Connection is constructed and
    // removed right after. Tracing still works later, so the path must be taken at construction,
    // and no other test inherits it.
    qputenv("ZELK_SQL_TRACE", tracePath.toUtf8());
    Connection con;
    qunsetenv("ZELK_SQL_TRACE");
    con.open(db.backend(), db.params());

    // The newline, tab and doubled space in this text make the exact comparison below prove that
    // the statement is recorded unaltered.
    const QString insert = QStringLiteral("INSERT INTO t (id, name)\n\tVALUES (?,  ?)");
    // A Cyrillic parameter checks that non-ASCII values survive the JSON round trip in the params
    // array.
    con.execute(insert, {5, QStringLiteral("Кафедра")});
    const QString digest = QStringLiteral("0CC175B9C0F1B6A831C399E269772661");
    const QString newDigest = QStringLiteral("92EB5FFEE6AE2FEC3AD71C777531578F");
    // This call carries two digest arguments and is expected to fail with DbError. The failed
    // statement must still be traced, with an error field, and with its second and third quoted
    // arguments replaced by ***.
    const QString userCheck =
        QStringLiteral(
            "EXEC GET_USER 'ivanov','%1','%2', 'OLM 6', '10.0.0.5', 'pc', 'ivanov','0','34'")
            .arg(digest, newDigest);
    EXPECT_THROW(con.execute(userCheck), DbError);
    // The secret is registered only after the earlier statements. The next statement contains it
    // literally and is expected to fail, and its traced text must not contain it.
    con.trace().addSecret(QStringLiteral("hunter2"));
    EXPECT_THROW(con.execute(QStringLiteral("SELECT 'hunter2' FROM missing_table")), DbError);
    con.close();

    const QList<QJsonObject> lines = readTrace(tracePath);
    // Only objects with an sql field are statements. Any other kind of line in the file is skipped
    // here.
    QList<QJsonObject> statements;
    for (const QJsonObject &o : lines)
        if (o.contains(QStringLiteral("sql")))
            statements << o;
    // Three statements means the two failed ones are traced alongside the insert.
    ASSERT_EQ(statements.size(), 3);

    EXPECT_EQ(statements[0].value(QStringLiteral("sql")).toString(), insert);
    EXPECT_EQ(statements[0].value(QStringLiteral("params")).toArray(),
              (QJsonArray{5, QStringLiteral("Кафедра")}));
    EXPECT_EQ(statements[0].value(QStringLiteral("backend")).toString(),
              QStringLiteral("embedded"));
    EXPECT_TRUE(statements[0].contains(QStringLiteral("ms")));
    // rows holds the count the insert reported, here the one row it added.
    EXPECT_EQ(statements[0].value(QStringLiteral("rows")).toInt(), 1);

    const QString sentCheck = statements[1].value(QStringLiteral("sql")).toString();
    EXPECT_EQ(sentCheck, QStringLiteral("EXEC GET_USER 'ivanov','***','***', 'OLM 6', '10.0.0.5', "
                                        "'pc', 'ivanov','0','34'"));
    EXPECT_TRUE(statements[1].contains(QStringLiteral("error")));
    EXPECT_FALSE(
        statements[2].value(QStringLiteral("sql")).toString().contains(QStringLiteral("hunter2")));

    // Neither the password of the connection nor a digest appears anywhere in the file.
    QFile raw(tracePath);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QString all = QString::fromUtf8(raw.readAll());
    EXPECT_FALSE(all.contains(db.params().password));
    EXPECT_FALSE(all.contains(digest));
    EXPECT_FALSE(all.contains(newDigest));
    EXPECT_FALSE(all.contains(QStringLiteral("hunter2")));
}

// A StatementTrace with no connection masks text directly. With NULL as the third argument, only
// the second is replaced and NULL stays unquoted. The doubled quote in 'o''neil' is read as part
// of one literal, so the masked argument is still the second one.
TEST(StatementTrace, KeepsNullForAPlainSignIn)
{
    StatementTrace trace;
    EXPECT_EQ(trace.mask(QStringLiteral(
                  "EXEC GET_USER 'a','DIGEST',NULL, 'OLM 6', 'ip', 'pc', 'a','0','4'")),
              QStringLiteral("EXEC GET_USER 'a','***',NULL, 'OLM 6', 'ip', 'pc', 'a','0','4'"));
    // A login with a doubled quote does not throw the masking off.
    EXPECT_EQ(trace.mask(QStringLiteral("EXEC GET_USER 'o''neil','D',NULL, 'OLM 6'")),
              QStringLiteral("EXEC GET_USER 'o''neil','***',NULL, 'OLM 6'"));
}

} // namespace
