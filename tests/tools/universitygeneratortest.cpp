/*
 * Builds three university databases once for the suite with UniversityGenerator, two from seed 5
 * and one from seed 6, all at scale 0.02. It then reads them back through OlmEngine with SQL. The
 * determinism test hashes whole tables with digest, while the size and consistency tests read
 * single numbers with count. The last test signs in through the server's GET_USER procedure. Every
 * test opens its own engines with open, which relies on the files that SetUpTestSuite generated.
 */
#include "universitygenerator.h"
#include "testdb.h"

#include "base/rowstore.h"
#include "engine/olmengine.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

namespace {

// This is the fraction of a full university that is generated; the expected counts below are full
// figures multiplied by it, so 150 departments become 3.
constexpr double kScale = 0.02;

// Every cell of a query's rows, in order, as one digest.
QByteArray digest(OlmEngine &engine, const QString &sql)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto cursor = engine.exec(sql);
    // The store has one slot per result column, and a fresh row is appended for each record so the
    // writer fills it before its cells are hashed.
    RowStore store(int(cursor->columns().size()));
    while (cursor->next()) {
        Cell *row = store.appendRow();
        RowWriter writer(store, row);
        cursor->read(writer);
        // A null cell adds one marker byte after its text, so a null and an empty text feed the
        // hash differently.
        for (qsizetype c = 0; c < cursor->columns().size(); ++c)
            hash.addData(row[c].text().toUtf8() + (row[c].isNull() ? "\1" : "\0"));
    }
    return hash.result();
}

// Reads the first column of the first row as an integer, for COUNT(*) queries; a query that
// returns no row gives -1, which neither the size checks nor the zero checks accept.
qint64 count(OlmEngine &engine, const QString &sql)
{
    const auto cursor = engine.exec(sql);
    if (!cursor->next())
        return -1;
    RowStore store(1);
    Cell *row = store.appendRow();
    RowWriter writer(store, row);
    cursor->read(writer);
    return row[0].toInt();
}

class UniversityGeneratorTest : public ::testing::Test
{
protected:
    // Generation runs once because every test only reads; a and b share seed 5 and so must come
    // out identical, and c uses seed 6 to show that the seed changes the data.
    static void SetUpTestSuite()
    {
        sDir = new TestDir;
        for (const auto &[name, seed] :
             {std::pair{"a.db", 5u}, std::pair{"b.db", 5u}, std::pair{"c.db", 6u}})
            UniversityGenerator({sDir->path(QString::fromLatin1(name)), seed, kScale}).generate();
    }
    // Clears the pointer after deleting, so no later code sees the freed directory object.
    static void TearDownTestSuite()
    {
        delete sDir;
        sDir = nullptr;
    }

    // Logs in with the administrator account so each test reads with full rights; the caller owns
    // the returned engine.
    static std::unique_ptr<OlmEngine> open(const char *name)
    {
        auto engine = OlmEngine::open(sDir->path(QString::fromLatin1(name)));
        engine->login(QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26"));
        return engine;
    }

    static TestDir *sDir;
};

TestDir *UniversityGeneratorTest::sDir = nullptr;

const char *const kTables[] = {
    "SELECT * FROM ZELK ORDER BY id_zelk", "SELECT * FROM educ_sh ORDER BY id_educ_sh",
    "SELECT * FROM DisciplineForStudent ORDER BY id_discipline_for_student",
    "SELECT * FROM student ORDER BY id_student",
    "SELECT * FROM teacher_kafedra ORDER BY id_teacher_kafedra"};

// Each listed query ends in ORDER BY its key, because digest depends on row order and two equal
// tables must hash alike.
TEST_F(UniversityGeneratorTest, theSameSeedGivesTheSameUniversity)
{
    const auto a = open("a.db");
    const auto b = open("b.db");
    const auto c = open("c.db");
    for (const char *sql : kTables) {
        const QString query = QString::fromLatin1(sql);
        EXPECT_EQ(digest(*a, query), digest(*b, query)) << sql;
        // c must differ in every table, not just somewhere, so each listed table has to depend on
        // the seed.
        EXPECT_NE(digest(*a, query), digest(*c, query)) << sql;
    }
}

// Figures of a whole university scaled down, within a tenth.
TEST_F(UniversityGeneratorTest, hasTheSizeAsked)
{
    const auto engine = open("a.db");
    const struct
    {
        const char *sql;
        double expected;
    } cases[] = {{"SELECT COUNT(*) FROM kafedra", 150 * kScale},
                 {"SELECT COUNT(*) FROM teacher", 3000 * kScale},
                 {"SELECT COUNT(*) FROM [group]", 2500 * kScale},
                 {"SELECT COUNT(*) FROM ZELK", 400000 * kScale},
                 {"SELECT COUNT(*) FROM DisciplineForStudent", 60000 * kScale}};
    // The tolerance is a tenth of the expected figure: 3000 teachers at 0.02 give 60, so 54 to 66
    // rows pass; 150 departments give 3 with ±0.3, so exactly 3 is needed.
    for (const auto &c : cases) {
        const qint64 rows = count(*engine, QString::fromLatin1(c.sql));
        EXPECT_NEAR(double(rows), c.expected, c.expected / 10) << c.sql;
    }
}

// Load records, registrations and marks refer to curriculum rows of groups that study them.
TEST_F(UniversityGeneratorTest, recordsAgreeWithTheCurricula)
{
    const auto engine = open("a.db");
    const char *const strays[] = {
        // a load record whose group does not study by its curriculum row in that year
        "SELECT COUNT(*) FROM ZELK z INNER JOIN educ_sh e ON e.id_educ_sh = z.id_educ_sh "
        "INNER JOIN semester s ON s.id_semester = e.id_semester INNER JOIN [group] g ON g.id_group "
        "= z.id_group "
        "WHERE g.id_speciality <> e.id_speciality OR NOT EXISTS (SELECT 1 FROM g_r_y r WHERE "
        "r.id_group = g.id_group "
        "AND r.id_a_year = e.id_a_year AND r.id_rate = s.kurs) OR e.isSelect <> 0",
        // a load record of a teacher not on the department's staff that year
        "SELECT COUNT(*) FROM ZELK z INNER JOIN educ_sh e ON e.id_educ_sh = z.id_educ_sh WHERE NOT "
        "EXISTS "
        "(SELECT 1 FROM teacher_kafedra tk WHERE tk.id_teacher = z.id_teacher AND tk.id_kafedra = "
        "e.id_kafedra "
        "AND tk.id_a_year = e.id_a_year)",
        // a registration for no elective curriculum row of the student's speciality
        "SELECT COUNT(*) FROM DisciplineForStudent r INNER JOIN student st ON st.id_student = "
        "r.id_student "
        "INNER JOIN [group] g ON g.id_group = st.id_group WHERE NOT EXISTS (SELECT 1 FROM educ_sh "
        "e "
        "WHERE e.id_a_year = r.id_ins_year AND e.id_semester = r.id_ins_semester AND "
        "e.id_speciality = g.id_speciality "
        "AND e.id_discipline = r.id_discipline AND e.krdt = r.kredit AND e.id_kafedra = "
        "r.id_kafedra AND e.isSelect = 1)",
        // a curriculum row whose discipline or department is missing
        "SELECT COUNT(*) FROM educ_sh e WHERE NOT EXISTS (SELECT 1 FROM discipline d WHERE "
        "d.id_discipline = e.id_discipline) "
        "OR NOT EXISTS (SELECT 1 FROM kafedra k WHERE k.id_kafedra = e.id_kafedra)",
        // a department without a filling-schedule row of a year and half-year
        "SELECT COUNT(*) FROM kafedra k CROSS JOIN a_year y CROSS JOIN w_s w WHERE NOT EXISTS "
        "(SELECT 1 FROM zelkPermiss p "
        "WHERE p.id_kafedra = k.id_kafedra AND p.id_a_year = y.id_a_year AND p.id_ws = w.id_w_s)"};
    // Each query counts rows that break one rule, so every one must return 0.
    for (const char *sql : strays)
        EXPECT_EQ(count(*engine, QString::fromLatin1(sql)), 0) << sql;
}

TEST_F(UniversityGeneratorTest, departmentUsersSignInThroughTheServer)
{
    const auto engine = open("a.db");
    // GET_USER is given the password as an upper-case hexadecimal MD5 digest, not as plain text.
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash("Kaf22026", QCryptographicHash::Md5).toHex().toUpper());
    const auto cursor =
        engine->exec(QStringLiteral("EXEC GET_USER 'kaf2','%1',NULL, 'OLM 6', '127.0.0.1', 'pc', "
                                    "'kaf2','0','0'")
                         .arg(digest));
    ASSERT_TRUE(cursor->next());
    RowStore store(int(cursor->columns().size()));
    Cell *row = store.appendRow();
    RowWriter writer(store, row);
    cursor->read(writer);
    // The working login comes back with every character lowered by one: zelk_kaf2.
    EXPECT_EQ(row[0].text(), QStringLiteral("ydkj^j`e1"));
    // After the procedure call, the engine must accept both the department login and the shared
    // connection login.
    EXPECT_NO_THROW(engine->login(QStringLiteral("zelk_kaf2"), QStringLiteral("Kaf2Pass26")));
    EXPECT_NO_THROW(engine->login(QStringLiteral("olm_connect"), QStringLiteral("Olm6Connect")));
}

} // namespace
