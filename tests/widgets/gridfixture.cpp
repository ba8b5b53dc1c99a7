/*
 * Builds the embedded database that the grid tests share, and the two result sets over it. SetUp
 * creates load_rec and teacher, fills them and opens con. teachers() and load() then build result
 * sets on con without opening them. load() takes the teacher list by reference for its lookup
 * field, so that list has to be made first.
 */
#include "gridfixture.h"

// Nulls are spread over the rows: Лекции has no extra, Семинары no hours and Практика no done.
// Teacher 7 owns two rows and teacher 9 none.
void GridFixture::SetUp()
{
    const QString script = QStringLiteral(
        "CREATE TABLE load_rec (id int IDENTITY(1,1) PRIMARY KEY, teacher int NULL, "
        "  name nvarchar(50) NULL, hours float NULL, extra float NULL, done bit NULL);\n"
        "CREATE TABLE teacher (id_teacher int NOT NULL, t_fio nvarchar(50) NOT NULL);\n"
        "INSERT INTO teacher (id_teacher, t_fio) VALUES (7, 'Иванов И. И.');\n"
        "INSERT INTO teacher (id_teacher, t_fio) VALUES (8, 'Петрова А. С.');\n"
        "INSERT INTO teacher (id_teacher, t_fio) VALUES (9, 'Сидоров П. П.');\n"
        "INSERT INTO load_rec (teacher, name, hours, extra, done) VALUES (7, 'Лекции', 36, NULL, "
        "1);\n"
        "INSERT INTO load_rec (teacher, name, hours, extra, done) VALUES (8, 'Семинары', NULL, "
        "2.5, 0);\n"
        "INSERT INTO load_rec (teacher, name, hours, extra, done) VALUES (7, 'Практика', 18, 4, "
        "NULL);\n");
    db = createTestDatabase(BackendKind::Embedded, dir.path(QStringLiteral("grid.db")), script);
    con.open(db.backend(), db.params());
}

// where is spliced as it is between the table name and ORDER BY, so it must be a whole clause such
// as "WHERE id_teacher > 7", or empty.
std::unique_ptr<ResultSet> GridFixture::teachers(const QString &where)
{
    auto list = std::make_unique<ResultSet>(con, QStringLiteral("teacherList"));
    list->setSql(
        QStringLiteral("SELECT id_teacher, t_fio FROM teacher %1 ORDER BY id_teacher").arg(where));
    list->setUpdateTable(QStringLiteral("teacher"), QStringLiteral("id_teacher"));
    return list;
}

std::unique_ptr<ResultSet> GridFixture::load(ResultSet &teacherList)
{
    auto rs = std::make_unique<ResultSet>(con, QStringLiteral("loadSet"));
    rs->setSql(QStringLiteral("SELECT * FROM load_rec ORDER BY id"));
    rs->addField(QStringLiteral("id"), FieldType::AutoInc);
    rs->addField(QStringLiteral("teacher"), FieldType::Integer);
    // fio matches the teacher field against id_teacher in teacherList and shows that row's t_fio,
    // so teacherList has to stay alive as long as the returned set.
    rs->addLookupField(QStringLiteral("fio"), FieldType::WideString, 50, QStringLiteral("teacher"),
                       &teacherList, QStringLiteral("id_teacher"), QStringLiteral("t_fio"));
    rs->addField(QStringLiteral("name"), FieldType::WideString, 50);
    rs->addField(QStringLiteral("hours"), FieldType::Float);
    rs->addField(QStringLiteral("extra"), FieldType::Float);
    rs->addField(QStringLiteral("done"), FieldType::Boolean);
    rs->addCalculatedField(QStringLiteral("total"), FieldType::Float);
    // For Практика this gives 18 + 4 = 22.
    rs->calcFields = [](ResultSet &r) {
        r.field(QStringLiteral("total"))
            .setValue(r.field(QStringLiteral("hours")).asFloat() +
                      r.field(QStringLiteral("extra")).asFloat());
    };
    return rs;
}
