// The data grid over a result set: what it shows, editing written through the set, the footer
// totals, lookup and read-only columns, keys, search and the model's consistency.

#include "widgets/datagrid.h"
#include "gridfixture.h"
#include "widgets/footertotals.h"
#include "widgets/gridcolumn.h"
#include "widgets/gridfinddialog.h"
#include "widgets/gridfooter.h"
#include "widgets/gridheaderview.h"
#include "widgets/griditemdelegate.h"
#include "widgets/resultsetmodel.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

// These are column positions in the order SetUp adds the columns, so Key is 6; any change to that
// order in SetUp must be mirrored here.
enum Col
{
    Name,
    Teacher,
    Hours,
    Extra,
    Total,
    Done,
    Key
};

// Builds a seven-column grid over a result set from the fixture's load, with footer rules on most
// columns. The tests read messages through the fixture's recorder and read the database itself
// through stored and con.
class GridTest : public GridFixture
{
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        list = teachers();
        list->open();
        rs = load(*list);
        // Name shows a fixed footer text, Teacher counts rows, and Hours, Extra and Total sum;
        // Done and Key have no footer, which the footer test checks as empty text.
        grid.addColumn(QStringLiteral("name"), QStringLiteral("Вид занятий"))
            .setFooterText(QStringLiteral("Итого"));
        grid.addColumn(QStringLiteral("fio"), QStringLiteral("Преподаватель")).setFooterCount();
        grid.addColumn(QStringLiteral("hours"), QStringLiteral("Часы")).setFooterSum().setBold();
        grid.addColumn(QStringLiteral("extra"), QStringLiteral("Доп."))
            .setFooterSum()
            .setBackground(QColor(255, 255, 200));
        grid.addColumn(QStringLiteral("total"), QStringLiteral("Всего")).setFooterSum();
        grid.addColumn(QStringLiteral("done"), QStringLiteral("Сдано"));
        grid.addColumn(QStringLiteral("id"), QStringLiteral("№"));
        // The grid takes the set while it is still closed, so the open below is what fills the
        // model with its three rows.
        grid.setResultSet(rs.get());
        grid.resize(700, 300);
        rs->open();
    }

    QTableView *view() const { return grid.view(); }
    ResultSetModel *model() const { return grid.model(); }
    // Returns display text, so numbers come back as the user reads them, with a decimal comma as
    // in 2,5, and an empty field as an empty string.
    QString shown(int row, int column) const
    {
        return model()->index(row, column).data().toString();
    }

    // The user puts the cursor on a cell and types (ASCII): the first key opens the editor,
    // the rest go to it.
    QLineEdit *type(int row, int column, const QString &text)
    {
        view()->setCurrentIndex(model()->index(row, column));
        // toLatin1 limits the typed text to single-byte characters.
        QTest::keyClick(view(), text.at(0).toLatin1());
        auto *editor = qobject_cast<QLineEdit *>(view()->indexWidget(model()->index(row, column)));
        // No editor means the cell refused editing, and the rest of the text is dropped; callers
        // that need an editor check the returned pointer.
        if (editor)
            QTest::keyClicks(editor, text.mid(1));
        return editor;
    }

    std::unique_ptr<ResultSet> list;
    std::unique_ptr<ResultSet> rs;
    // Declared after rs so it is destroyed first, since it holds rs.get() as a plain pointer;
    // list, declared before both, goes last.
    DataGrid grid;
};

TEST_F(GridTest, ShowsTheFieldsAsTheUserReadsThem)
{
    EXPECT_EQ(model()->rowCount(), 3);
    const struct
    {
        int row;
        int column;
        QString text;
    } cells[] = {
        {0, Name, QStringLiteral("Лекции")},
        {0, Teacher, QStringLiteral("Иванов И. И.")},
        {0, Hours, QStringLiteral("36")},
        {0, Extra, QString()},
        {0, Total, QStringLiteral("36")},
        {1, Extra, QStringLiteral("2,5")},
        {1, Teacher, QStringLiteral("Петрова А. С.")},
        {2, Total, QStringLiteral("22")},
        {2, Key, QStringLiteral("3")},
        {0, Done, QString()},
    };
    for (const auto &c : cells) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        EXPECT_EQ(shown(c.row, c.column), c.text);
    }
    // Done shows no text; its value travels in the check state instead.
    EXPECT_EQ(model()->index(0, Done).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(model()->index(1, Done).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // EditRole keeps the value's type: an empty field is an invalid QVariant and a filled one a
    // double, unlike the formatted display text.
    EXPECT_EQ(model()->index(1, Hours).data(Qt::EditRole), QVariant());
    EXPECT_EQ(model()->index(1, Extra).data(Qt::EditRole), 2.5);
    EXPECT_TRUE(model()->index(0, Hours).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model()->index(0, Extra).data(Qt::BackgroundRole).value<QBrush>().color(),
              QColor(255, 255, 200));
    EXPECT_EQ(model()->index(0, Hours).data(Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(model()->headerData(Hours, Qt::Horizontal).toString(), QStringLiteral("Часы"));

    grid.setRecordNumbers(true);
    EXPECT_FALSE(view()->verticalHeader()->isHidden());
    // Record numbers count from 1, so the row at index 2 is titled 3.
    EXPECT_EQ(model()->headerData(2, Qt::Vertical).toString(), QStringLiteral("3"));

    // Vertical titles make the header as tall as the longest title is wide.
    const int flat = grid.header()->sizeHint().height();
    grid.setVerticalTitles(true);
    EXPECT_GT(grid.header()->sizeHint().height(), flat);
    EXPECT_GE(grid.header()->sizeHint().height(),
              grid.header()->fontMetrics().horizontalAdvance(QStringLiteral("Преподаватель")));
}

TEST_F(GridTest, CurrentRowFollowsTheSetBothWays)
{
    grid.show();
    rs->moveTo(2);
    EXPECT_EQ(grid.currentRow(), 2);
    view()->setCurrentIndex(model()->index(1, Hours));
    EXPECT_EQ(rs->recNo(), 1);
    QTest::keyClick(view(), Qt::Key_Up);
    EXPECT_EQ(rs->recNo(), 0);
    // A closed set has no current row, reported as -1; reopening puts the cursor back on the first
    // record.
    rs->close();
    EXPECT_EQ(grid.currentRow(), -1);
    rs->open();
    EXPECT_EQ(grid.currentRow(), 0);
}

TEST_F(GridTest, ModelStaysConsistentThroughTheSetsLife)
{
    // Fatal mode aborts at the first notification that leaves the model inconsistent, so each step
    // below also checks the model's signals.
    QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const struct
    {
        const char *step;
        std::function<void()> act;
        int rows;
        QString lastName;
    } steps[] = {
        {"open", [] {}, 3, QStringLiteral("Практика")},
        {"close", [&] { rs->close(); }, 0, QString()},
        {"reopen", [&] { rs->open(); }, 3, QStringLiteral("Практика")},
        {"append", [&] { rs->append(); }, 4, QString()},
        {"type into the new row",
         [&] { rs->field(QStringLiteral("name")).setValue(QStringLiteral("Зачёт")); }, 4,
         QStringLiteral("Зачёт")},
        {"post", [&] { rs->post(); }, 4, QStringLiteral("Зачёт")},
        {"append and cancel",
         [&] {
             rs->append();
             rs->cancel();
         },
         4, QStringLiteral("Зачёт")},
        {"remove", [&] { rs->remove(); }, 3, QStringLiteral("Практика")},
        {"add a column", [&] { grid.addColumn(QStringLiteral("teacher"), QStringLiteral("Код")); },
         3, QStringLiteral("Практика")},
        {"reopen", [&] { rs->reopen(); }, 3, QStringLiteral("Практика")},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        EXPECT_EQ(model()->rowCount(), s.rows);
        // lastName is the Name of the last row, or an empty string when there are no rows; a
        // freshly appended row has an empty name until a later step types one.
        EXPECT_EQ(s.rows ? shown(s.rows - 1, Name) : QString(), s.lastName);
        // This holds through every step, including the closed set, where both sides are -1.
        EXPECT_EQ(grid.currentRow(), int(rs->recNo()));
    }
    EXPECT_TRUE(recorder.messages().isEmpty());
}

TEST_F(GridTest, FooterTotalsRecomputeAtOnce)
{
    FooterTotals *totals = grid.footerTotals();
    // Counts the changed emissions so each step can demand at least one recomputation of its own.
    QSignalSpy recomputed(totals, &FooterTotals::changed);
    EXPECT_TRUE(grid.footer()->isVisibleTo(&grid));
    // Rows start with hours 36, empty and 18, extras empty, 2,5 and 4, and totals 36, 2,5 and 22,
    // with an empty value counting as 0. Setting row 0 to 40 lifts hours to 58 and total to 64,5,
    // and the new row's 1,5 adds to both until cancel. Removing row 1 drops its 2,5 from extra and
    // total and one from the count.
    const struct
    {
        const char *step;
        std::function<void()> act;
        QString hours;
        QString extra;
        QString total;
        QString count;
    } steps[] = {
        {"open", [&] { rs->reopen(); }, QStringLiteral("54"), QStringLiteral("6,5"),
         QStringLiteral("60,5"), QStringLiteral("3")},
        {"edit in progress",
         [&] { model()->setData(model()->index(0, Hours), QStringLiteral("40")); },
         QStringLiteral("58"), QStringLiteral("6,5"), QStringLiteral("64,5"), QStringLiteral("3")},
        {"append (posts the edit)", [&] { rs->append(); }, QStringLiteral("58"),
         QStringLiteral("6,5"), QStringLiteral("64,5"), QStringLiteral("4")},
        {"new row's value", [&] { rs->field(QStringLiteral("hours")).setValue(1.5); },
         QStringLiteral("59,5"), QStringLiteral("6,5"), QStringLiteral("66"), QStringLiteral("4")},
        {"cancel", [&] { rs->cancel(); }, QStringLiteral("58"), QStringLiteral("6,5"),
         QStringLiteral("64,5"), QStringLiteral("3")},
        {"remove",
         [&] {
             rs->moveTo(1);
             rs->remove();
         },
         QStringLiteral("58"), QStringLiteral("4"), QStringLiteral("62"), QStringLiteral("2")},
        {"reopen", [&] { rs->reopen(); }, QStringLiteral("58"), QStringLiteral("4"),
         QStringLiteral("62"), QStringLiteral("2")},
        {"close", [&] { rs->close(); }, QStringLiteral("0"), QStringLiteral("0"),
         QStringLiteral("0"), QStringLiteral("0")},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        // The size is taken before each step, so the check needs a new emission from this step
        // rather than an earlier one.
        const qsizetype before = recomputed.size();
        s.act();
        EXPECT_GT(recomputed.size(), before);
        EXPECT_EQ(totals->text(Hours), s.hours);
        EXPECT_EQ(totals->text(Extra), s.extra);
        EXPECT_EQ(totals->text(Total), s.total);
        EXPECT_EQ(totals->text(Teacher), s.count);
        EXPECT_EQ(totals->text(Name), QStringLiteral("Итого"));
        EXPECT_EQ(totals->text(Done), QString());
    }
    // The append posted the edit in progress, so 40 reached the database without an explicit post.
    EXPECT_EQ(stored(QStringLiteral("SELECT hours FROM load_rec WHERE id = 1")).toDouble(), 40.0);
}

TEST_F(GridTest, TypingEditsTheRecordAndLeavingTheRowWritesIt)
{
    grid.show();
    QLineEdit *editor = type(0, Hours, QStringLiteral("1,5"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("1,5"));
    // Leaving the row ends the editor and posts the record; footer hours become the typed 1,5 plus
    // row 2's 18.
    QTest::keyClick(view(), Qt::Key_Down);

    EXPECT_EQ(rs->recNo(), 1);
    EXPECT_EQ(rs->state(), ResultSet::State::Browse);
    EXPECT_EQ(shown(0, Hours), QStringLiteral("1,5"));
    EXPECT_EQ(shown(0, Total), QStringLiteral("1,5"));
    EXPECT_EQ(grid.footerTotals()->text(Hours), QStringLiteral("19,5"));
    EXPECT_EQ(stored(QStringLiteral("SELECT hours FROM load_rec WHERE id = 1")).toDouble(), 1.5);

    // A text column, and a check box toggled with the space bar.
    type(1, Name, QStringLiteral("Lab"));
    QTest::keyClick(view(), Qt::Key_Right);
    view()->setCurrentIndex(model()->index(1, Done));
    QTest::keyClick(view(), Qt::Key_Space);
    EXPECT_EQ(model()->index(1, Done).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Both the name and the check mark stay on the same row until Up leaves it, so they are
    // written in one post.
    QTest::keyClick(view(), Qt::Key_Up);
    EXPECT_EQ(rs->state(), ResultSet::State::Browse);
    EXPECT_EQ(stored(QStringLiteral("SELECT name FROM load_rec WHERE id = 2")).toString(),
              QStringLiteral("Lab"));
    EXPECT_EQ(stored(QStringLiteral("SELECT done FROM load_rec WHERE id = 2")).toInt(), 1);
    EXPECT_TRUE(recorder.messages().isEmpty());
}

TEST_F(GridTest, RefusedPostShowsTheErrorAndKeepsTheRowInEdit)
{
    grid.show();
    // Another user changes the record after it was read.
    con.execute(QStringLiteral("UPDATE load_rec SET hours = 99 WHERE id = 1"));
    type(0, Hours, QStringLiteral("12"));
    // Leaving the row attempts the post, which the changed record refuses: the cursor stays on row
    // 0 in Edit with the typed 12, and the database keeps 99.
    QTest::keyClick(view(), Qt::Key_Down);

    ASSERT_EQ(recorder.messages().size(), 1);
    EXPECT_EQ(recorder.messages().front().kind, MessageKind::Error);
    EXPECT_EQ(rs->recNo(), 0);
    EXPECT_EQ(grid.currentRow(), 0);
    EXPECT_EQ(rs->state(), ResultSet::State::Edit);
    EXPECT_EQ(shown(0, Hours), QStringLiteral("12"));
    EXPECT_EQ(stored(QStringLiteral("SELECT hours FROM load_rec WHERE id = 1")).toDouble(), 99.0);
}

// A number that does not fit the column is refused when typed, with the column's caption in the
// message, and nothing is written; one that fits is stored as typed, comma or point.
TEST_F(GridTest, TypedNumbersThatDoNotFitAreRefusedWithTheColumnsCaption)
{
    grid.show();
    // The message quotes the caption, the typed text and whichever bound of 0 to 9999 was crossed.
    grid.column(Hours).setValueRange(0, 9999);
    const struct
    {
        const char *typed;
        const char *message; // empty: accepted
        double stored;
    } cases[] = {
        {"-5", "Часы: «-5» — не может быть меньше 0.", 36},
        {"1000000000000", "Часы: «1000000000000» — не может быть больше 9999.", 36},
        {"abc", "Часы: «abc» — не число.", 36},
        {"1e12", "Часы: «1e12» — не число.", 36},
        {"12,5", "", 12.5},
        {"7.25", "", 7.25},
    };
    // Order matters, because the stored value carries from case to case: the refused cases, which
    // expect the original 36, must come before the two accepted ones. Exponent notation such as
    // 1e12 counts as not a number.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        recorder.clear();
        type(0, Hours, QString::fromLatin1(c.typed));
        QTest::keyClick(view(), Qt::Key_Down);
        const QString message = QString::fromUtf8(c.message);
        if (message.isEmpty()) {
            EXPECT_TRUE(recorder.messages().isEmpty());
        } else {
            ASSERT_EQ(recorder.messages().size(), 1);
            EXPECT_EQ(recorder.messages().front().kind, MessageKind::Error);
            EXPECT_EQ(recorder.messages().front().text, message);
        }
        // Whether or not the value was refused, the row ends in Browse, so a refused value is
        // dropped rather than left pending.
        EXPECT_EQ(rs->state(), ResultSet::State::Browse);
        EXPECT_EQ(stored(QStringLiteral("SELECT hours FROM load_rec WHERE id = 1")).toDouble(),
                  c.stored);
        // Returns the cursor to row 0 before the next case.
        view()->setCurrentIndex(model()->index(0, Name));
    }
}

TEST_F(GridTest, ReadOnlyCellsRefuseEdits)
{
    grid.show();
    grid.column(Extra).setReadOnly();
    const struct
    {
        const char *name;
        int column;
        bool gridReadOnly;
    } cases[] = {
        {"read-only column", Extra, false},     {"calculated field", Total, false},
        {"identity key", Key, false},           {"read-only grid: text", Name, true},
        {"read-only grid: yes/no", Done, true}, {"read-only grid: lookup", Teacher, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The first three cases leave the grid editable, so only the column refuses; the last
        // three make the whole grid read-only, which stays in force for the Insert key after the
        // loop.
        grid.setReadOnly(c.gridReadOnly);
        const QModelIndex cell = model()->index(0, c.column);
        const QString before = cell.data().toString();
        // Each cell is tried every way a change could arrive (flags, setData in both roles, a
        // typed digit and the space bar); none may open an editor, leave Browse or change the
        // text.
        EXPECT_FALSE(model()->flags(cell) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
        EXPECT_FALSE(model()->setData(cell, QStringLiteral("7")));
        EXPECT_FALSE(model()->setData(cell, int(Qt::Unchecked), Qt::CheckStateRole));
        view()->setCurrentIndex(cell);
        QTest::keyClick(view(), '7');
        QTest::keyClick(view(), Qt::Key_Space);
        EXPECT_EQ(view()->indexWidget(cell), nullptr);
        EXPECT_EQ(rs->state(), ResultSet::State::Browse);
        EXPECT_EQ(cell.data().toString(), before);
    }
    // Nothing is inserted into a read-only grid either.
    QTest::keyClick(view(), Qt::Key_Insert);
    EXPECT_EQ(rs->recordCount(), 3);
    EXPECT_TRUE(recorder.messages().isEmpty());
}

TEST_F(GridTest, LookupColumnIsEditedThroughItsListAndSetsTheKey)
{
    grid.show();
    const QModelIndex cell = model()->index(0, Teacher);
    view()->setCurrentIndex(cell);
    // edit opens the lookup editor directly, a combo box holding the three entries of the teacher
    // list.
    view()->edit(cell);
    auto *editor = qobject_cast<QComboBox *>(view()->indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->count(), 3);
    EXPECT_EQ(editor->currentText(), QStringLiteral("Иванов И. И."));

    QTest::keyClick(editor, Qt::Key_Down); // picks the next teacher
    EXPECT_EQ(rs->state(), ResultSet::State::Edit);
    // Picking an entry sets the key field to that teacher's id, 8 here, and the shown name follows
    // the key.
    EXPECT_EQ(rs->field(QStringLiteral("teacher")).asInteger(), 8);
    EXPECT_EQ(shown(0, Teacher), QStringLiteral("Петрова А. С."));

    // Moving to another row posts the record, which writes the new key.
    view()->setCurrentIndex(model()->index(2, Hours));
    EXPECT_EQ(rs->state(), ResultSet::State::Browse);
    EXPECT_EQ(stored(QStringLiteral("SELECT teacher FROM load_rec WHERE id = 1")).toInt(), 8);
}

TEST_F(GridTest, KeysInsertDeleteAndAppendUnlessTheWindowSwallowsThem)
{
    grid.show();
    // On the last record, Down appends a new one; a second Down on that untouched record adds
    // nothing, and Escape throws it away.
    rs->last();
    // The grid's own habits first.
    QTest::keyClick(view(), Qt::Key_Down);
    EXPECT_EQ(rs->recordCount(), 4);
    EXPECT_EQ(rs->state(), ResultSet::State::Insert);
    QTest::keyClick(view(), Qt::Key_Down); // an untouched new record gets no follower
    EXPECT_EQ(rs->recordCount(), 4);
    QTest::keyClick(view(), Qt::Key_Escape);
    EXPECT_EQ(rs->recordCount(), 3);
    QTest::keyClick(view(), Qt::Key_Insert);
    EXPECT_EQ(rs->state(), ResultSet::State::Insert);
    QTest::keyClick(view(), Qt::Key_Escape);

    // The window's rule: no inserting or deleting, and Down only moves.
    QList<int> seen;
    // Returning true swallows the key. Down is swallowed only after the handler moves the set
    // itself, so Down on the last record moves nowhere instead of appending.
    grid.onKeyDown = [&](QKeyEvent *event) {
        seen << event->key();
        const bool ctrlDelete =
            event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier;
        if (event->key() == Qt::Key_Down) {
            rs->next();
            return true;
        }
        return ctrlDelete || event->key() == Qt::Key_Insert;
    };
    const struct
    {
        const char *name;
        int start;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int row;
    } cases[] = {
        {"Insert", 1, Qt::Key_Insert, Qt::NoModifier, 1},
        {"Ctrl+Delete", 1, Qt::Key_Delete, Qt::ControlModifier, 1},
        {"Down moves", 0, Qt::Key_Down, Qt::NoModifier, 1},
        {"Down on the last row stays", 2, Qt::Key_Down, Qt::NoModifier, 2},
        {"Up is the grid's", 2, Qt::Key_Up, Qt::NoModifier, 1},
    };
    // Up is not swallowed, so the grid moves from row 2 to 1; the swallowed Insert and Ctrl+Delete
    // leave three records in Browse.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        rs->moveTo(c.start);
        seen.clear();
        QTest::keyClick(view(), c.key, c.mods);
        // The handler must have received the key before the grid acted on it.
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen.last(), c.key);
        EXPECT_EQ(rs->recordCount(), 3);
        EXPECT_EQ(rs->state(), ResultSet::State::Browse);
        EXPECT_EQ(rs->recNo(), c.row);
        EXPECT_EQ(grid.currentRow(), c.row);
    }
    // No question was asked: the recorder has no answers scripted and would have thrown.
    EXPECT_TRUE(recorder.messages().isEmpty());
}

TEST_F(GridTest, CtrlDeleteAsksAndDeletes)
{
    grid.show();
    rs->moveTo(1);
    // The recorder answers the first question with Cancel, so nothing is deleted; the second press
    // is answered with Ok.
    recorder.script(QMessageBox::Cancel);
    QTest::keyClick(view(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(rs->recordCount(), 3);
    recorder.script(QMessageBox::Ok);
    QTest::keyClick(view(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(rs->recordCount(), 2);
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM load_rec")).toInt(), 2);
    // Each press asked once, so there are two messages, the last an Ok/Cancel question.
    ASSERT_EQ(recorder.messages().size(), 2);
    EXPECT_EQ(recorder.messages().back().kind, MessageKind::OkCancel);
}

TEST_F(GridTest, SearchMovesToTheNextMatchingRecord)
{
    grid.show();
    const struct
    {
        const char *name;
        QString text;
        int column;
        bool found;
        int row;
    } cases[] = {
        {"by part, any case", QStringLiteral("ПРАКТ"), Name, true, 2},
        {"wraps to the start", QStringLiteral("и"), Name, true, 0},
        {"next after the current", QStringLiteral("и"), Name, true, 1},
        {"lookup text", QStringLiteral("Петрова"), Teacher, true, 1},
        {"numbers as shown", QStringLiteral("2,5"), Extra, true, 1},
        {"absent", QStringLiteral("Экзамен"), Name, false, 1},
    };
    // Each case starts from the row the previous one left. The first finds row 2, so the next
    // search wraps to row 0 and the one after moves on to row 1. Numbers are matched against
    // display text such as 2,5, and a search that finds nothing returns false and leaves row 1
    // current.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(grid.find(c.text, c.column), c.found);
        EXPECT_EQ(rs->recNo(), c.row);
        EXPECT_EQ(grid.currentRow(), c.row);
    }

    // Ctrl+F opens the search box beside the grid, without a modal loop.
    QTest::keyClick(view(), Qt::Key_F, Qt::ControlModifier);
    GridFindDialog *dialog = grid.findDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Поиск"));
    dialog->setColumn(Name);
    dialog->setText(QStringLiteral("лекц"));
    // findNext searches with the dialog's column and text; an absent text leaves the cursor where
    // it was and shows one information message.
    dialog->findNext();
    EXPECT_EQ(rs->recNo(), 0);
    dialog->setText(QStringLiteral("Экзамен"));
    dialog->findNext();
    EXPECT_EQ(rs->recNo(), 0);
    ASSERT_EQ(recorder.messages().size(), 1);
    EXPECT_EQ(recorder.messages().front().kind, MessageKind::Information);
    dialog->hide();
}

TEST_F(GridTest, ClickRulesReportTheCell)
{
    // The button is drawn in each Key cell, so a click at the cell's centre lands on it.
    grid.column(Key).setButton(QIcon::fromTheme(QStringLiteral("document-open")));
    QMenu menu;
    grid.column(Name).setContextMenu(&menu);
    grid.show();
    QList<QPair<int, int>> clicks;
    QList<QPair<int, int>> buttons;
    grid.onCellClick = [&](int row, int column) { clicks << qMakePair(row, column); };
    grid.onCellButtonClick = [&](int row, int column) { buttons << qMakePair(row, column); };
    QSignalSpy buttonSignal(&grid, &DataGrid::cellButtonClicked);

    const QRect button = view()->visualRect(model()->index(1, Key));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, button.center());
    // Besides reporting through both the callback and the signal, the button click also moves the
    // set to its row.
    EXPECT_EQ(buttons, (QList<QPair<int, int>>{{1, Key}}));
    ASSERT_EQ(buttonSignal.size(), 1);
    EXPECT_EQ(rs->recNo(), 1);

    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {},
                      view()->visualRect(model()->index(2, Hours)).center());
    EXPECT_EQ(clicks.last(), qMakePair(2, int(Hours)));
    EXPECT_EQ(rs->recNo(), 2);

    // The column's own menu, and none elsewhere.
    EXPECT_FALSE(grid.showContextMenu(view()->visualRect(model()->index(0, Hours)).center()));
    EXPECT_TRUE(grid.showContextMenu(view()->visualRect(model()->index(0, Name)).center()));
    EXPECT_EQ(rs->recNo(), 0);
    menu.hide();
}

TEST_F(GridTest, ColumnsFitTheGridsWidth)
{
    grid.column(Name).setWidth(200);
    grid.column(Hours).setWidth(50);
    // Fitting sizes the columns so their widths add up exactly to the viewport, and Name stays
    // wider than Hours as the design widths 200 and 50 ask.
    grid.setFitColumns(true);
    grid.show();
    const auto sum = [&] {
        int total = 0;
        for (int c = 0; c < grid.columnCount(); ++c)
            total += grid.header()->sectionSize(c);
        return total;
    };
    EXPECT_EQ(sum(), view()->viewport()->width());
    EXPECT_GT(grid.header()->sectionSize(Name), grid.header()->sectionSize(Hours));
    grid.resize(900, 300);
    EXPECT_EQ(sum(), view()->viewport()->width());
    // Fitted columns can still be moved and resized by hand.
    EXPECT_TRUE(grid.header()->sectionsMovable());
    EXPECT_EQ(grid.header()->sectionResizeMode(Name), QHeaderView::Interactive);
}

TEST_F(GridTest, NumberColumnsAreNeverNarrowerThanTheirValuesAndTotals)
{
    // Narrow design widths that would cut "10.5" and its total, fitted and not.
    for (bool fitted : {false, true}) {
        SCOPED_TRACE(fitted ? "fitted" : "fixed widths");
        for (int c : {Hours, Extra, Total})
            grid.column(c).setWidth(12);
        grid.setFitColumns(fitted);
        grid.show();
        // whole needs a section strictly wider than the text in the given weight; Hours cells are
        // bold through setBold, and footer totals are measured bold in every column.
        const auto whole = [&](int column, const QString &text, bool bold) {
            QFont font = view()->font();
            font.setBold(bold);
            return grid.header()->sectionSize(column) > QFontMetrics(font).horizontalAdvance(text);
        };

        rs->first();
        rs->edit();
        // A value still in edit widens Hours and its footer at once, and Total's footer grows with
        // it; cancel takes the value back.
        rs->field(QStringLiteral("hours")).setValue(1234510.5);
        EXPECT_TRUE(whole(Hours, shown(0, Hours), true)) << shown(0, Hours).toStdString();
        EXPECT_TRUE(whole(Hours, grid.footerTotals()->text(Hours), true));
        EXPECT_TRUE(whole(Total, grid.footerTotals()->text(Total), true));
        rs->cancel();

        // Reopening measures every row and total as freshly loaded.
        rs->close();
        rs->open();
        for (int c : {Hours, Extra, Total}) {
            EXPECT_TRUE(whole(c, grid.footerTotals()->text(c), true)) << c;
            for (int r = 0; r < model()->rowCount(); ++r)
                EXPECT_TRUE(whole(c, shown(r, c), c == Hours)) << r << "," << c;
        }
        // The widened number columns take their room from the others, which must still fill the
        // viewport exactly.
        if (fitted) {
            int total = 0;
            for (int c = 0; c < grid.columnCount(); ++c)
                total += grid.header()->sectionSize(c);
            EXPECT_EQ(total, view()->viewport()->width()) << "the others still share the rest";
        }
    }
}

// After a large value the columns go back as they were once it is small again, fitted or not,
// and a text column gives way to the numbers only down to its own values: "Сдано", never "С…".
TEST_F(GridTest, ColumnsNarrowAgainAndTextColumnsKeepTheirValues)
{
    for (bool fitted : {false, true}) {
        SCOPED_TRACE(fitted ? "fitted" : "fixed widths");
        grid.column(Teacher).setWidth(120);
        for (int c : {Hours, Extra, Total})
            grid.column(c).setWidth(40);
        grid.setFitColumns(fitted);
        grid.show();
        // These are the widths laid out before any large value, for comparison after cancel.
        QList<int> before;
        for (int c = 0; c < grid.columnCount(); ++c)
            before << grid.header()->sectionSize(c);

        rs->first();
        rs->edit();
        // Twelve digits before the point in both Hours and Extra push the number columns past
        // their width of 40.
        rs->field(QStringLiteral("hours")).setValue(123456789012.5);
        rs->field(QStringLiteral("extra")).setValue(123456789012.5);
        EXPECT_GT(grid.header()->sectionSize(Hours), before[Hours]);
        const QString teacher = shown(0, Teacher);
        // The widening may take room from Teacher only down to the width of its own shown text.
        EXPECT_GE(grid.header()->sectionSize(Teacher),
                  QFontMetrics(view()->font()).horizontalAdvance(teacher))
            << teacher.toStdString() << " is cut";

        // cancel restores the small values, and every section must return to its width from before
        // the edit.
        rs->cancel();
        QList<int> after;
        for (int c = 0; c < grid.columnCount(); ++c)
            after << grid.header()->sectionSize(c);
        EXPECT_EQ(after, before) << "the columns stay as wide as the large value made them";
    }
}

} // namespace
