// Batches that differ from an earlier one only in the values they compare columns with share
// its plan, the values bound as parameters (StatementShape). What a batch answers does not
// depend on whether it found such a plan: each case runs a first text, then a second one on the
// same connection, and the second's answer must be that of a connection that never saw the
// first. Literals whose value the plan depends on (a TOP count, an operand of '+', an ORDER BY
// position, a type's size) must not be taken for parameters.

#include "demoserver.h"

#include "base/dberror.h"
#include "engine/olmengine.h"

namespace {

// A batch's full answer: each column as name, type name and size, the rows as variants, and the
// error text if it failed.
struct Answer
{
    QStringList columns;
    QList<QVariantList> rows;
    QString error;
    bool operator==(const Answer &o) const
    {
        return columns == o.columns && rows == o.rows && error == o.error;
    }
};

// Turns a run into an Answer. An error is stored rather than thrown, so failures compare like
// results, and rows read before an error stay in the answer.
Answer answer(OlmEngine &engine, const QString &sql, const QVariantList &params)
{
    Answer a;
    try {
        const std::unique_ptr<Cursor> cursor = engine.exec(sql, params);
        for (const ColumnInfo &c : cursor->columns())
            a.columns.append(QStringLiteral("%1 %2 %3")
                                 .arg(c.name, QString::fromLatin1(fieldTypeName(c.type)))
                                 .arg(c.size));
        // Each row is read into a freshly appended RowStore row through a RowWriter, then
        // converted cell by cell to variants.
        RowStore store(int(cursor->columns().size()));
        while (cursor->next()) {
            Cell *cells = store.appendRow();
            RowWriter writer(store, cells);
            cursor->read(writer);
            QVariantList row;
            for (qsizetype c = 0; c < cursor->columns().size(); ++c)
                row.append(cells[c].toVariant());
            a.rows.append(row);
        }
    } catch (const DbError &e) {
        a.error = e.message();
    }
    return a;
}

class StatementShapeTest : public DemoServerTest
{
protected:
    // A new engine from OlmEngine::open on the fixture's database, signed in as zelk_admin. Its
    // answer comes from a connection that has run nothing before.
    std::unique_ptr<OlmEngine> signedIn()
    {
        auto engine = OlmEngine::open(databasePath());
        engine->login(QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26"));
        return engine;
    }
};

TEST_F(StatementShapeTest, ASharedPlanAnswersAsTheBatchsOwn)
{
    const struct
    {
        const char *name;
        const char *first;
        const char *second;
        QVariantList params;
    } cases[] = {
        {"other ids",
         "SELECT id_kafedra, f1 FROM kafedra WHERE id_kafedra = 2",
         "SELECT id_kafedra, f1 FROM kafedra WHERE id_kafedra = 3",
         {}},
        {"several comparisons",
         "SELECT id_zelk FROM ZELK WHERE id_educ_sh = 1 AND id_group >= 1 ORDER BY id_zelk",
         "SELECT id_zelk FROM ZELK WHERE id_educ_sh = 2 AND id_group >= 3 ORDER BY id_zelk",
         {}},
        {"a text for a number",
         "SELECT id_kafedra FROM kafedra WHERE id_kafedra = 1",
         "SELECT id_kafedra FROM kafedra WHERE id_kafedra = '2'",
         {}},
        {"a real for an integer",
         "SELECT id_kafedra FROM kafedra WHERE id_kafedra = 1",
         "SELECT id_kafedra FROM kafedra WHERE id_kafedra = 2.0",
         {}},
        {"a number for a text",
         "SELECT id_kafedra FROM kafedra WHERE f1 = 'x'",
         "SELECT id_kafedra FROM kafedra WHERE f1 = 5",
         {}},
        {"a Unicode text",
         "SELECT id_kafedra FROM kafedra WHERE f1 <> 'x' ORDER BY id_kafedra",
         "SELECT id_kafedra FROM kafedra WHERE f1 <> N'Кафедра' ORDER BY id_kafedra",
         {}},
        {"a TOP count",
         "SELECT TOP (1) id_kafedra FROM kafedra WHERE id_kafedra > 0 ORDER BY id_kafedra",
         "SELECT TOP (3) id_kafedra FROM kafedra WHERE id_kafedra > 1 ORDER BY id_kafedra",
         {}},
        {"an operand of '+'",
         "SELECT f1 + '1' AS x FROM kafedra WHERE id_kafedra = 1",
         "SELECT f1 + '2' AS x FROM kafedra WHERE id_kafedra = 2",
         {}},
        {"a sum beside a comparison",
         "SELECT id_kafedra FROM kafedra WHERE id_kafedra = 1 + 1",
         "SELECT id_kafedra FROM kafedra WHERE id_kafedra = 1 + 2",
         {}},
        {"an ORDER BY position",
         "SELECT id_kafedra, f1 FROM kafedra WHERE id_kafedra < 9 ORDER BY 1",
         "SELECT id_kafedra, f1 FROM kafedra WHERE id_kafedra < 9 ORDER BY 2",
         {}},
        {"a type's size",
         "SELECT CONVERT(varchar(3), f1) AS x FROM kafedra WHERE id_kafedra = 1",
         "SELECT CONVERT(varchar(5), f1) AS x FROM kafedra WHERE id_kafedra = 1",
         {}},
        {"a column alias",
         "SELECT kol = 1 FROM kafedra WHERE id_kafedra = 1",
         "SELECT kol = 2 FROM kafedra WHERE id_kafedra = 2",
         {}},
        {"beside the caller's parameters",
         "SELECT id_kafedra FROM kafedra WHERE id_kafedra = ? AND f1 <> 'x'",
         "SELECT id_kafedra FROM kafedra WHERE id_kafedra = ? AND f1 <> 'y'",
         {2}},
        {"a wrong parameter count",
         "SELECT id_kafedra FROM kafedra WHERE id_kafedra = ? AND f1 <> 'x'",
         "SELECT id_kafedra FROM kafedra WHERE id_kafedra = ? AND f1 <> 'y'",
         {2, 3}},
        {"an error near a literal",
         "SELECT id_kafedra FROM kafedra WHERE id_kafedra = 1",
         "SELECT id_kafedra FROM kafedra WHERE id_kafedra = 1 ORDER",
         {}},
        {"a conversion that fails",
         "SELECT id_kafedra FROM kafedra WHERE id_kafedra = 1",
         "SELECT id_kafedra FROM kafedra WHERE id_kafedra = 'x'",
         {}},
    };
    // Each case makes a new warm engine, so no case can pick up a plan left by an earlier case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString first = QString::fromUtf8(c.first);
        const QString second = QString::fromUtf8(c.second);
        auto warm = signedIn();
        // The first text gets at most the first parameter. In the wrong-count case the first run
        // is valid with {2}, while the second passes {2, 3}.
        const QVariantList firstParams =
            c.params.isEmpty() ? QVariantList() : QVariantList{c.params.first()};
        // Its answer is thrown away; the run only leaves the warm engine with this first text
        // already run.
        answer(*warm, first, firstParams);
        // The second text gets the case's full parameter list here and in the run on the fresh
        // engine.
        const Answer shared = answer(*warm, second, c.params);
        const Answer own = answer(*signedIn(), second, c.params);
        // Columns, rows and error are compared one at a time, so a failure names the part that
        // differs.
        EXPECT_EQ(shared.columns, own.columns);
        EXPECT_EQ(shared.rows, own.rows);
        EXPECT_EQ(shared.error, own.error);
    }
}

} // namespace
