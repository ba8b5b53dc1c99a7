// The result set over both back ends: reading rules, fields, navigation, editing in place and
// the write-back that refuses to overwrite another user's change.

#include "db/resultset.h"
#include "base/dberror.h"
#include "db/connection.h"
#include "testbackends.h"
#include "testdb.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The batch differs only in the key clause: SQLite autoincrement for OdbcSqlite, IDENTITY
// otherwise. Rows get ids 1 to 3 in insertion order. Row 2 has NULL name and hours with extra 2.5,
// row 3 has NULL done, and teachers 7 and 8 exist for the lookup.
QString schema(BackendKind kind)
{
    const QString key = kind != BackendKind::OdbcSqlite
                            ? QStringLiteral("int IDENTITY(1,1) PRIMARY KEY")
                            : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    return QStringLiteral(
               "CREATE TABLE load_rec (id %1, teacher int NULL, name nvarchar(50) NULL, "
               "  hours float NULL, extra float NULL, done bit NULL, stamp datetime NULL);\n"
               "CREATE TABLE teacher (id_teacher int NOT NULL, t_fio nvarchar(50) NOT NULL);\n"
               "INSERT INTO teacher (id_teacher, t_fio) VALUES (7, 'Иванов И. И.');\n"
               "INSERT INTO teacher (id_teacher, t_fio) VALUES (8, 'Петрова А. С.');\n"
               "INSERT INTO load_rec (teacher, name, hours, extra, done) VALUES (7, 'Лекции', 36, "
               "NULL, 1);\n"
               "INSERT INTO load_rec (teacher, name, hours, extra, done) VALUES (8, NULL, NULL, "
               "2.5, 0);\n"
               "INSERT INTO load_rec (teacher, name, hours, extra, done) VALUES (7, 'Практика', "
               "18, 4, NULL);\n")
        .arg(key);
}

// Runs once per backend kind; every test gets a new database in its own TestDir, and con is opened
// on that database's backend and parameters.
class ResultSetTest : public ::testing::TestWithParam<BackendKind>
{
protected:
    void SetUp() override
    {
        db = createTestDatabase(GetParam(), dir.path(QStringLiteral("rs.db")), schema(GetParam()));
        con.open(db.backend(), db.params());
    }

    // A result set over load_rec with persistent fields, a lookup and the total.
    void declare(ResultSet &rs, ResultSet &teachers)
    {
        // Ordering by id fixes the row positions that the tests read by index.
        rs.setSql(QStringLiteral("SELECT * FROM load_rec ORDER BY id"));
        rs.addField(QStringLiteral("id"), FieldType::AutoInc);
        rs.addField(QStringLiteral("teacher"), FieldType::Integer);
        // Resolves "fio" by finding the row of teachers whose id_teacher equals this set's teacher
        // and taking its t_fio.
        rs.addLookupField(QStringLiteral("fio"), FieldType::WideString, 50,
                          QStringLiteral("teacher"), &teachers, QStringLiteral("id_teacher"),
                          QStringLiteral("t_fio"));
        rs.addField(QStringLiteral("name"), FieldType::WideString, 50);
        rs.addField(QStringLiteral("hours"), FieldType::Float);
        rs.addField(QStringLiteral("extra"), FieldType::Float);
        rs.addField(QStringLiteral("done"), FieldType::Boolean);
        rs.addField(QStringLiteral("stamp"), FieldType::DateTime);
        rs.addCalculatedField(QStringLiteral("total"), FieldType::Float);
        // Adds hours and extra, with NULL read as 0: row 1 gives 36 + 0 = 36, row 2 gives 0 + 2.5
        // = 2.5, row 3 gives 18 + 4 = 22.
        rs.calcFields = [](ResultSet &r) {
            r.field(QStringLiteral("total"))
                .setValue(r.field(QStringLiteral("hours")).asFloat() +
                          r.field(QStringLiteral("extra")).asFloat());
        };
        teachers.setSql(QStringLiteral("SELECT id_teacher, t_fio FROM teacher"));
        // Opened here, before the caller opens rs, so the lookup has rows to search.
        teachers.open();
    }

    // Reads through con directly, bypassing every result set, so it shows what the table actually
    // holds.
    QVariant stored(const QString &sql) { return con.scalar(sql); }

    TestDir dir;
    TestDatabase db{};
    // Declared after db and dir, so it closes before they are destroyed.
    Connection con;
};

TEST_P(ResultSetTest, ReadsByNameAndPositionWithNullsAsZeroOrEmpty)
{
    ResultSet rs(con, QStringLiteral("testSet"));
    rs.setSql(QStringLiteral("SELECT id, name, hours, extra FROM load_rec ORDER BY id"));
    rs.open();
    ASSERT_EQ(rs.recordCount(), 3);
    EXPECT_EQ(rs.fieldCount(), 4);
    EXPECT_EQ(rs.field(QStringLiteral("name")).asString(), QStringLiteral("Лекции"));
    EXPECT_EQ(rs.field(1).asString(), QStringLiteral("Лекции"));
    // Field names match regardless of case.
    EXPECT_EQ(rs.field(QStringLiteral("HOURS")).asFloat(), 36.0);
    rs.next();
    // Row 2 has a NULL name and hours; they read as empty text and as 0.
    EXPECT_TRUE(rs.field(QStringLiteral("name")).isNull());
    EXPECT_EQ(rs.field(QStringLiteral("name")).asString(), QString());
    EXPECT_EQ(rs.field(QStringLiteral("hours")).asInteger(), 0);
    EXPECT_EQ(rs.field(QStringLiteral("extra")).asFloat(), 2.5);
    // An unknown field name raises DbError instead of returning an empty field.
    EXPECT_THROW(rs.field(QStringLiteral("nope")), DbError);

    // A result without rows reads as 0 and empty text.
    rs.setSql(QStringLiteral("SELECT id, name FROM load_rec WHERE id < 0"));
    // Changing the SQL leaves the set inactive until it is opened again.
    EXPECT_FALSE(rs.isActive());
    rs.open();
    EXPECT_TRUE(rs.isEmpty());
    EXPECT_TRUE(rs.eof());
    // With no current row, fields read as 0 and empty text instead of throwing.
    EXPECT_EQ(rs.field(QStringLiteral("id")).asInteger(), 0);
    EXPECT_EQ(rs.field(QStringLiteral("name")).asString(), QString());
}

TEST_P(ResultSetTest, PersistentLookupAndCalculatedFields)
{
    ResultSet teachers(con, QStringLiteral("teachers"));
    ResultSet rs(con, QStringLiteral("testSet"));
    declare(rs, teachers);
    rs.open();
    EXPECT_EQ(rs.field(QStringLiteral("fio")).asString(), QStringLiteral("Иванов И. И."));
    EXPECT_EQ(rs.field(QStringLiteral("total")).asFloat(), 36.0);
    EXPECT_TRUE(rs.field(QStringLiteral("done")).asBoolean());
    rs.next();
    EXPECT_EQ(rs.field(QStringLiteral("fio")).asString(), QStringLiteral("Петрова А. С."));
    EXPECT_EQ(rs.field(QStringLiteral("total")).asFloat(), 2.5);
    // value(row, column) reads row index 2 without moving the cursor: 18 + 4 = 22.
    EXPECT_EQ(rs.value(2, rs.fieldIndex(QStringLiteral("total"))).toDouble(), 22.0);

    // The total follows an edit at once, before anything is posted.
    rs.edit();
    // The text "1,5" is taken as 1.5 with a decimal comma, so total becomes 1.5 + 2.5 = 4.0.
    rs.field(QStringLiteral("hours")).setValue(QStringLiteral("1,5"));
    EXPECT_EQ(rs.field(QStringLiteral("total")).asFloat(), 4.0);
    // The lookup follows the changed teacher before posting.
    rs.field(QStringLiteral("teacher")).setValue(7);
    EXPECT_EQ(rs.field(QStringLiteral("fio")).asString(), QStringLiteral("Иванов И. И."));
    // cancel restores the row as read, so total is 2.5 again.
    rs.cancel();
    EXPECT_EQ(rs.field(QStringLiteral("total")).asFloat(), 2.5);

    // A declared field that the result lacks is an error naming it.
    ResultSet missing(con, QStringLiteral("missing"));
    missing.setSql(QStringLiteral("SELECT id FROM load_rec"));
    missing.addField(QStringLiteral("id"), FieldType::Integer);
    // Opening must fail and name the field, because a declared field is absent from the result;
    // the set then stays inactive.
    missing.addField(QStringLiteral("absent"), FieldType::Integer);
    try {
        missing.open();
        FAIL() << "opened without the declared field";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("absent"))) << e.what();
    }
    EXPECT_FALSE(missing.isActive());
}

TEST_P(ResultSetTest, NavigatesAndLocates)
{
    ResultSet rs(con, QStringLiteral("testSet"));
    rs.setSql(QStringLiteral("SELECT id, teacher FROM load_rec ORDER BY id"));
    rs.open();
    // Attached after open, so only the moves below are counted.
    QSignalSpy moved(&rs, &ResultSet::currentChanged);
    EXPECT_TRUE(rs.bof());
    int seen = 0;
    for (rs.first(); !rs.eof(); rs.next())
        ++seen;
    EXPECT_EQ(seen, 3);
    // eof does not move past the last row: recNo stays at 2, the zero-based index of the third
    // row.
    EXPECT_EQ(rs.recNo(), 2);
    // Finds teacher 8 in row index 1 (id 2); the failed search after it leaves that position
    // unchanged.
    EXPECT_TRUE(rs.locate(QStringLiteral("teacher"), 8));
    EXPECT_EQ(rs.field(QStringLiteral("id")).asInteger(), 2);
    EXPECT_FALSE(rs.locate(QStringLiteral("teacher"), 99));
    EXPECT_EQ(rs.recNo(), 1);
    // At least the first, next and locate moves; the exact number of signals is not fixed here.
    EXPECT_GE(moved.count(), 3);
}

// Cyrillic text as long as its column, and longer than half of it in UTF-8 bytes: QODBC once
// read FreeTDS's text in pieces of the column's size and broke a letter cut between two pieces
// ("1 семест\uFFFD\uFFFD" for "1 семестр" in an nvarchar(15)).
TEST_P(ResultSetTest, TextThatFillsItsColumnReadsWhole)
{
    // Cut to the column's 50 characters, all two bytes in UTF-8, so the value is 100 bytes long.
    const QString full = QStringLiteral("Лабораторные работы по информатике и вычислительной")
                             .left(50); // nvarchar(50), every letter two bytes in UTF-8
    // Mixes one-, two- and three-byte UTF-8 characters, such as the euro sign.
    const QString mixed = QStringLiteral("1 семестр, ёЁ «кавычки» и €");
    con.execute(QStringLiteral("UPDATE load_rec SET name = ? WHERE id = 1"), {full});
    con.execute(QStringLiteral("UPDATE load_rec SET name = ? WHERE id = 3"), {mixed});
    ResultSet rs(con, QStringLiteral("names"));
    rs.setSql(QStringLiteral("SELECT id, name FROM load_rec ORDER BY id"));
    rs.open();
    EXPECT_EQ(rs.field(QStringLiteral("name")).asString(), full);
    rs.next();
    // Row 2 was not updated and its name is still NULL.
    EXPECT_TRUE(rs.field(QStringLiteral("name")).isNull());
    rs.next();
    EXPECT_EQ(rs.field(QStringLiteral("name")).asString(), mixed);
}

TEST_P(ResultSetTest, InsertWritesBackAndReadsTheNewKey)
{
    ResultSet teachers(con, QStringLiteral("teachers"));
    ResultSet rs(con, QStringLiteral("testSet"));
    declare(rs, teachers);
    QStringList events;
    // Runs when the row is added, so the new row starts with done set to false.
    rs.afterInsert = [&](ResultSet &r) {
        events << QStringLiteral("afterInsert");
        r.field(QStringLiteral("done")).setValue(false);
    };
    rs.beforePost = [&](ResultSet &r) {
        events << QStringLiteral("beforePost");
        r.field(QStringLiteral("stamp")).setValue(QDateTime(QDate(2026, 12, 1), QTime(10, 30)));
    };
    rs.afterPost = [&](ResultSet &) { events << QStringLiteral("afterPost"); };
    rs.open();
    QSignalSpy inserted(&rs, &ResultSet::rowInserted);

    // append adds the row to the set at once, so there are four records before the post.
    rs.append();
    EXPECT_EQ(rs.state(), ResultSet::State::Insert);
    EXPECT_EQ(rs.recordCount(), 4);
    rs.field(QStringLiteral("teacher")).setValue(8);
    // The apostrophe and the quotes are stored verbatim, which the stored() check below confirms.
    rs.field(QStringLiteral("name")).setValue(QStringLiteral("Курсовая «О'Нил»"));
    rs.field(QStringLiteral("hours")).setValue(12.25);
    rs.post();

    EXPECT_EQ(events, (QStringList{QStringLiteral("afterInsert"), QStringLiteral("beforePost"),
                                   QStringLiteral("afterPost")}));
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(rs.state(), ResultSet::State::Browse);
    const int id = rs.field(QStringLiteral("id")).asInteger();
    // The three seeded rows took ids 1 to 3, so the key read back after the post is 4.
    EXPECT_EQ(id, 4);
    EXPECT_EQ(rs.field(QStringLiteral("fio")).asString(), QStringLiteral("Петрова А. С."));
    EXPECT_EQ(stored(QStringLiteral("SELECT name FROM load_rec WHERE id = 4")).toString(),
              QStringLiteral("Курсовая «О'Нил»"));
    EXPECT_EQ(stored(QStringLiteral("SELECT hours FROM load_rec WHERE id = 4")).toDouble(), 12.25);
    // The false set in afterInsert is stored as 0.
    EXPECT_EQ(stored(QStringLiteral("SELECT done FROM load_rec WHERE id = 4")).toInt(), 0);

    // Cancelling an insert leaves nothing behind.
    rs.insert();
    rs.field(QStringLiteral("hours")).setValue(1);
    rs.cancel();
    EXPECT_EQ(rs.recordCount(), 4);
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM load_rec")).toInt(), 4);

    // reopen re-reads from the table; the last row is the new one, and its stamp comes from
    // beforePost.
    rs.reopen();
    EXPECT_EQ(rs.recordCount(), 4);
    rs.last();
    EXPECT_EQ(rs.field(QStringLiteral("stamp")).asDateTime(),
              QDateTime(QDate(2026, 12, 1), QTime(10, 30)));
}

TEST_P(ResultSetTest, FailedPostKeepsTheRecordInEditing)
{
    ResultSet teachers(con, QStringLiteral("teachers"));
    ResultSet rs(con, QStringLiteral("testSet"));
    declare(rs, teachers);
    // An exception from beforePost aborts the post.
    rs.beforePost = [](ResultSet &r) {
        if (r.field(QStringLiteral("hours")).asFloat() < 0)
            throw DbError(QStringLiteral("отрицательные часы"));
    };
    rs.open();
    rs.edit();
    rs.field(QStringLiteral("hours")).setValue(-3);
    EXPECT_THROW(rs.post(), DbError);
    // After the failed post the record stays in Edit with its modified value, and the table still
    // holds 36.
    EXPECT_EQ(rs.state(), ResultSet::State::Edit);
    EXPECT_TRUE(rs.isModified());
    EXPECT_EQ(rs.field(QStringLiteral("hours")).asFloat(), -3.0);
    EXPECT_EQ(stored(QStringLiteral("SELECT hours FROM load_rec WHERE id = 1")).toDouble(), 36.0);

    // Moving to another row posts the edit; a good value now goes through.
    rs.field(QStringLiteral("hours")).setValue(40);
    // Moving to another row posts the pending edit; 40 passes the check.
    rs.next();
    EXPECT_EQ(rs.state(), ResultSet::State::Browse);
    EXPECT_EQ(stored(QStringLiteral("SELECT hours FROM load_rec WHERE id = 1")).toDouble(), 40.0);
}

TEST_P(ResultSetTest, UpdateNamesOnlyChangedColumnsAndRefusesALostUpdate)
{
    Connection other;
    other.open(db.backend(), db.params());
    ResultSet mine(con, QStringLiteral("mine"));
    ResultSet theirs(other, QStringLiteral("theirs"));
    for (ResultSet *rs : {&mine, &theirs}) {
        rs->setSql(QStringLiteral("SELECT * FROM load_rec ORDER BY id"));
        // Names the table and key column used to write changes back.
        rs->setUpdateTable(QStringLiteral("load_rec"), QStringLiteral("id"));
        rs->open();
    }

    // The other user changes the hours and posts first.
    theirs.edit();
    theirs.field(QStringLiteral("hours")).setValue(50);
    theirs.post();

    // A change of another column of the same row still goes through...
    mine.edit();
    mine.field(QStringLiteral("name")).setValue(QStringLiteral("Лекции, поток 2"));
    mine.post();
    EXPECT_EQ(stored(QStringLiteral("SELECT name FROM load_rec WHERE id = 1")).toString(),
              QStringLiteral("Лекции, поток 2"));
    EXPECT_EQ(stored(QStringLiteral("SELECT hours FROM load_rec WHERE id = 1")).toDouble(), 50.0);

    // ...but overwriting the hours read before the other user's change is refused.
    mine.edit();
    // Now hours changed: the update compares the 36 mine read against the stored 50, matches no
    // row, and is refused.
    mine.field(QStringLiteral("hours")).setValue(37);
    try {
        mine.post();
        FAIL() << "a lost update went through";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("другим пользователем"))) << e.what();
    }
    EXPECT_EQ(mine.state(), ResultSet::State::Edit);
    EXPECT_EQ(mine.field(QStringLiteral("hours")).asFloat(), 37.0);
    EXPECT_EQ(stored(QStringLiteral("SELECT hours FROM load_rec WHERE id = 1")).toDouble(), 50.0);

    // After refreshing, the same change is written.
    mine.cancel();
    mine.reopen();
    mine.edit();
    mine.field(QStringLiteral("hours")).setValue(37);
    mine.post();
    EXPECT_EQ(stored(QStringLiteral("SELECT hours FROM load_rec WHERE id = 1")).toDouble(), 37.0);

    // A row deleted by the other user can be neither changed nor deleted.
    theirs.remove();
    mine.edit();
    mine.field(QStringLiteral("extra")).setValue(1);
    EXPECT_THROW(mine.post(), DbError);
    mine.cancel();
    EXPECT_THROW(mine.remove(), DbError);
    EXPECT_EQ(mine.recordCount(), 3);
}

TEST_P(ResultSetTest, DeleteRemovesTheRowAndTellsObservers)
{
    ResultSet rs(con, QStringLiteral("testSet"));
    rs.setSql(QStringLiteral("SELECT * FROM load_rec ORDER BY id"));
    rs.setUpdateTable(QStringLiteral("load_rec"), QStringLiteral("id"));
    rs.open();
    QSignalSpy removed(&rs, &ResultSet::rowRemoved);
    // moveTo is zero-based: index 1 is id 2, and after the delete the current row is id 3.
    rs.moveTo(1);
    rs.remove();
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.field(QStringLiteral("id")).asInteger(), 3);
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM load_rec WHERE id = 2")).toInt(), 0);
}

TEST_P(ResultSetTest, ReadOnlyAndClosedSetsRefuseEdits)
{
    ResultSet rs(con, QStringLiteral("testSet"));
    rs.setSql(QStringLiteral("SELECT * FROM load_rec"));
    // A set that is not open refuses edit; an open set refuses setValue outside Edit or Insert.
    EXPECT_THROW(rs.edit(), DbError);
    rs.open();
    EXPECT_THROW(rs.field(QStringLiteral("hours")).setValue(1), DbError);
    // Read-only refuses both edit and append.
    rs.setReadOnly(true);
    EXPECT_THROW(rs.edit(), DbError);
    EXPECT_THROW(rs.append(), DbError);
}

TEST_P(ResultSetTest, AServerErrorCarriesTheServersText)
{
    ResultSet rs(con, QStringLiteral("testSet"));
    rs.setSql(QStringLiteral("SELECT * FROM no_such_table"));
    try {
        rs.open();
        FAIL() << "opened a missing table";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("no_such_table"))) << e.what();
    }
    EXPECT_FALSE(rs.isActive());
}

// Time stamps at each of SQL Server's datetime steps (.000, .003 and .007 s) are saved again
// after being read back: the lost-update check leaves date-time columns out.
TEST_P(ResultSetTest, TimeStampsReadBackSaveAgainAndStayOutOfTheLostUpdateCheck)
{
    // Statements are traced to this file while a path is set; an empty path stops tracing.
    const QString tracePath = dir.path(QStringLiteral("trace.jsonl"));
    ResultSet rs(con, QStringLiteral("stamped"));
    rs.setSql(QStringLiteral("SELECT * FROM load_rec ORDER BY id"));
    rs.setUpdateTable(QStringLiteral("load_rec"), QStringLiteral("id"));
    rs.open();
    // The values 0, 3 and 7 ms are SQL Server's datetime steps, and 500 and 997 are further
    // fractions. Each one must read back exactly before it is edited again.
    for (const int ms : {0, 3, 7, 500, 997}) {
        rs.edit();
        rs.field(QStringLiteral("stamp"))
            .setValue(QDateTime(QDate(2026, 12, 13), QTime(10, 15, 7, ms)));
        rs.post();
        rs.reopen();
        ASSERT_EQ(rs.field(QStringLiteral("stamp")).asDateTime(),
                  QDateTime(QDate(2026, 12, 13), QTime(10, 15, 7, ms)));
        // Tracing covers only the second edit, so the last traced statement is that edit's UPDATE.
        con.trace().setFile(tracePath);
        rs.edit();
        rs.field(QStringLiteral("stamp"))
            .setValue(QDateTime(QDate(2026, 12, 14), QTime(9, 0, 0, ms)));
        // hours changes every round, so the WHERE clause compares the hours read before this edit;
        // stamp is set but never compared.
        rs.field(QStringLiteral("hours")).setValue(40 + ms);
        rs.post();
        con.trace().setFile(QString());
        // SET follows the table's column order, with hours before stamp, even though stamp was
        // assigned first.
        EXPECT_EQ(
            tracedStatements(tracePath).last(),
            QStringLiteral(
                "UPDATE [load_rec] SET [hours] = ?, [stamp] = ? WHERE [id] = ? AND [hours] = ?"));
        // Removed so that the next round's last traced statement is its own.
        QFile::remove(tracePath);
        EXPECT_EQ(stored(QStringLiteral("SELECT hours FROM load_rec WHERE id = 1")).toDouble(),
                  40.0 + ms);
    }
}

// An edit of a date-time alone is no blind overwrite: the row must still hold every other column
// as read, so that it is refused after another user's change and goes through otherwise.
TEST_P(ResultSetTest, AnEditOfADateTimeAloneIsRefusedAfterAnotherUsersChange)
{
    const QString tracePath = dir.path(QStringLiteral("trace.jsonl"));
    Connection other;
    other.open(db.backend(), db.params());
    ResultSet mine(con, QStringLiteral("mine"));
    ResultSet theirs(other, QStringLiteral("theirs"));
    for (ResultSet *rs : {&mine, &theirs}) {
        rs->setSql(QStringLiteral("SELECT * FROM load_rec ORDER BY id"));
        rs->setUpdateTable(QStringLiteral("load_rec"), QStringLiteral("id"));
        rs->open();
    }
    const QDateTime stamp(QDate(2026, 12, 13), QTime(10, 15, 7, 3));
    // When only a date-time changes, every other column of the table is compared: NULL as IS NULL
    // with no parameter, as extra in row 1.
    const QString expected = QStringLiteral(
        "UPDATE [load_rec] SET [stamp] = ? WHERE [id] = ? AND [teacher] = ? AND [name] = ? AND "
        "[hours] = ? AND [extra] IS NULL AND [done] = ?");

    // Nobody else changed the row: the time stamp is written.
    con.trace().setFile(tracePath);
    mine.edit();
    mine.field(QStringLiteral("stamp")).setValue(stamp);
    mine.post();
    con.trace().setFile(QString());
    EXPECT_EQ(tracedStatements(tracePath).last(), expected);
    QFile::remove(tracePath);
    EXPECT_EQ(stored(QStringLiteral("SELECT stamp FROM load_rec WHERE id = 1")).toDateTime(),
              stamp);

    // The other user changes the hours; my later change of the time stamp alone is refused
    // with the conflict message and nothing is written.
    theirs.edit();
    theirs.field(QStringLiteral("hours")).setValue(50);
    theirs.post();
    // mine read hours 36 and theirs stored 50, so the compare fails and the stamp is not written.
    mine.edit();
    mine.field(QStringLiteral("stamp")).setValue(stamp.addDays(1));
    try {
        mine.post();
        FAIL() << "a time stamp overwrote another user's change";
    } catch (const DbError &e) {
        // The conflict text is a fixed prefix; only the start of the message is checked.
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Запись изменена или удалена другим пользователем после того, как "
                           "была прочитана.")))
            << e.what();
    }
    EXPECT_EQ(mine.state(), ResultSet::State::Edit);
    EXPECT_EQ(stored(QStringLiteral("SELECT stamp FROM load_rec WHERE id = 1")).toDateTime(),
              stamp);
    EXPECT_EQ(stored(QStringLiteral("SELECT hours FROM load_rec WHERE id = 1")).toDouble(), 50.0);

    // After refreshing, the same change is written.
    mine.cancel();
    mine.reopen();
    mine.edit();
    mine.field(QStringLiteral("stamp")).setValue(stamp.addDays(1));
    mine.post();
    EXPECT_EQ(stored(QStringLiteral("SELECT stamp FROM load_rec WHERE id = 1")).toDateTime(),
              stamp.addDays(1));

    // A set that reads columns the table has not (as a procedure's result may) is written back
    // by its key, as before: its other columns are not the table's to compare.
    ResultSet computed(con, QStringLiteral("computed"));
    // twice is computed and not a table column, so the write-back compares only the key.
    computed.setSql(
        QStringLiteral("SELECT id, stamp, hours * 2 AS twice FROM load_rec ORDER BY id"));
    computed.setUpdateTable(QStringLiteral("load_rec"), QStringLiteral("id"));
    computed.open();
    con.trace().setFile(tracePath);
    computed.edit();
    computed.field(QStringLiteral("stamp")).setValue(stamp.addDays(2));
    computed.post();
    con.trace().setFile(QString());
    EXPECT_EQ(tracedStatements(tracePath).last(),
              QStringLiteral("UPDATE [load_rec] SET [stamp] = ? WHERE [id] = ?"));
}

// Every test runs once for each of the three backend kinds, named by backendKindName.
INSTANTIATE_TEST_SUITE_P(Backends, ResultSetTest,
                         ::testing::Values(BackendKind::Embedded, BackendKind::OdbcSqlite,
                                           BackendKind::Tds),
                         [](const auto &info) { return backendKindName(info.param); });

} // namespace
