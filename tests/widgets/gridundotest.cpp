// Undo and redo in a grid: an edit not saved yet is undone in the record's buffer; a saved one
// is written back through the lost-update check, which refuses it when another user changed the
// row meanwhile; undone values pass the column's checks again; what moves the rows ends the
// history.

#include "gridfixture.h"
#include "widgets/datagrid.h"
#include "widgets/gridcolumn.h"
#include "widgets/resultsetmodel.h"

#include <QTableView>
#include <QTest>
#include <QUndoStack>

namespace {

enum Col
{
    Name,
    Hours
};

class GridUndoTest : public GridFixture
{
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        list = teachers();
        list->open();
        rs = load(*list);
        grid.addColumn(QStringLiteral("name"), QStringLiteral("Вид занятий"));
        grid.addColumn(QStringLiteral("hours"), QStringLiteral("Часы"));
        grid.setResultSet(rs.get());
        rs->open();
        grid.show();
        grid.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
        grid.view()->setFocus();
        other.open(db.backend(), db.params());
    }

    // What the user confirms in a cell, as the cell's editor hands it over.
    void edit(int row, int column, const QString &text)
    {
        grid.view()->setCurrentIndex(grid.model()->index(row, column));
        ASSERT_TRUE(grid.model()->setData(grid.model()->index(row, column), text));
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QTest::keyClick(grid.view(), Qt::Key(key), modifiers);
    }
    QString shown(int row, int column) const
    {
        return grid.model()->index(row, column).data().toString();
    }
    double storedHours(int id)
    {
        return stored(QStringLiteral("SELECT hours FROM load_rec WHERE id = %1").arg(id))
            .toDouble();
    }
    QUndoStack *stack() const { return grid.model()->undoStack(); }

    std::unique_ptr<ResultSet> list;
    std::unique_ptr<ResultSet> rs;
    DataGrid grid;
    // Another user's connection to the same database.
    Connection other;
};

} // namespace

TEST_F(GridUndoTest, AnEditNotYetSavedIsUndoneAndRedoneInTheGrid)
{
    edit(0, Hours, QStringLiteral("12"));
    ASSERT_EQ(rs->state(), ResultSet::State::Edit);

    press(Qt::Key_Z);
    EXPECT_EQ(shown(0, Hours), QStringLiteral("36"));
    EXPECT_EQ(rs->state(), ResultSet::State::Browse) << "nothing left to save";
    EXPECT_EQ(grid.undoAction()->text(), QStringLiteral("Отменить"));
    EXPECT_EQ(grid.redoAction()->text(), QStringLiteral("Повторить правку «Часы»"));

    press(Qt::Key_Y);
    EXPECT_EQ(shown(0, Hours), QStringLiteral("12"));
    EXPECT_EQ(rs->state(), ResultSet::State::Edit);
    EXPECT_EQ(storedHours(1), 36.0) << "redone in the grid, not saved";

    // Two edits of the record: undoing one keeps the other pending.
    edit(0, Name, QStringLiteral("Лабораторные"));
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); // nothing to redo
    press(Qt::Key_Z);
    EXPECT_EQ(shown(0, Name), QStringLiteral("Лекции"));
    EXPECT_EQ(shown(0, Hours), QStringLiteral("12"));
    EXPECT_EQ(rs->state(), ResultSet::State::Edit);

    rs->moveTo(1);
    EXPECT_EQ(storedHours(1), 12.0);
    EXPECT_EQ(stored(QStringLiteral("SELECT name FROM load_rec WHERE id = 1")).toString(),
              QStringLiteral("Лекции"));
    EXPECT_TRUE(recorder.messages().isEmpty());
}

TEST_F(GridUndoTest, ASavedEditIsWrittenBackAndRedoneOnTheServer)
{
    edit(0, Hours, QStringLiteral("12"));
    rs->moveTo(2);
    ASSERT_EQ(storedHours(1), 12.0);

    press(Qt::Key_Z);
    EXPECT_EQ(storedHours(1), 36.0);
    EXPECT_EQ(shown(0, Hours), QStringLiteral("36"));
    EXPECT_EQ(rs->recNo(), 0) << "the grid goes to the record undone";
    EXPECT_EQ(grid.currentRow(), 0);
    EXPECT_EQ(rs->state(), ResultSet::State::Browse);

    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(storedHours(1), 12.0);
    EXPECT_EQ(shown(0, Hours), QStringLiteral("12"));
    EXPECT_EQ(rs->state(), ResultSet::State::Browse);

    press(Qt::Key_Z);
    press(Qt::Key_Y);
    EXPECT_EQ(storedHours(1), 12.0);
    EXPECT_TRUE(recorder.messages().isEmpty());
}

// The value written back must still be the one the user saved: another user's change since is
// never overwritten, and the user is told which edit stays.
TEST_F(GridUndoTest, UndoAndRedoRefuseToOverwriteAnotherUsersChange)
{
    const struct
    {
        bool redo;
        const char *message;
    } cases[] = {
        {false, "Правка «Часы» не отменена. "},
        {true, "Правка «Часы» не повторена. "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        recorder.clear();
        rs->reopen();
        edit(0, Hours, QStringLiteral("12"));
        rs->moveTo(1);
        if (c.redo)
            press(Qt::Key_Z);
        ASSERT_EQ(storedHours(1), c.redo ? 36.0 : 12.0);

        other.execute(QStringLiteral("UPDATE load_rec SET hours = 50 WHERE id = 1"));
        press(c.redo ? Qt::Key_Y : Qt::Key_Z);

        EXPECT_EQ(storedHours(1), 50.0);
        ASSERT_EQ(recorder.messages().size(), 1);
        EXPECT_EQ(recorder.messages().front().kind, MessageKind::Error);
        EXPECT_EQ(recorder.messages().front().text,
                  QString::fromUtf8(c.message) +
                      QStringLiteral("Запись изменена или удалена другим пользователем после того, "
                                     "как была прочитана. Ваши изменения не сохранены: обновите "
                                     "данные и внесите их снова."));
        EXPECT_EQ(rs->state(), ResultSet::State::Browse);
        EXPECT_FALSE(c.redo ? stack()->canRedo() : stack()->canUndo())
            << "the step refused leaves the stack";
        other.execute(QStringLiteral("UPDATE load_rec SET hours = 36 WHERE id = 1"));
    }
}

TEST_F(GridUndoTest, UndoneValuesPassTheColumnsChecksAgain)
{
    grid.column(Hours).setValueRange(0, 9999);
    edit(0, Hours, QStringLiteral("5"));
    rs->moveTo(1);
    grid.column(Hours).setValueRange(0, 20);

    press(Qt::Key_Z);
    EXPECT_EQ(storedHours(1), 5.0);
    ASSERT_EQ(recorder.messages().size(), 1);
    EXPECT_EQ(recorder.messages().front().text,
              QStringLiteral("Правка «Часы» не отменена. Часы: «36» — не может быть больше 20."));
}

// Edits are held by position: a reload, a new record and a deletion end them. A deletion is
// not undone: the record is gone from the server.
TEST_F(GridUndoTest, WhatMovesTheRowsClearsTheHistory)
{
    const struct
    {
        const char *name;
        void (*act)(ResultSet &);
    } cases[] = {
        {"reload", [](ResultSet &set) { set.reopen(); }},
        {"insert", [](ResultSet &set) { set.insert(); }},
        {"remove", [](ResultSet &set) { set.remove(); }},
        {"close", [](ResultSet &set) { set.close(); }},
    };
    int hours = 3;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!rs->isActive())
            rs->open();
        rs->checkBrowseMode();
        edit(1, Hours, QString::number(hours++));
        rs->moveTo(0);
        ASSERT_TRUE(stack()->canUndo());
        c.act(*rs);
        EXPECT_FALSE(stack()->canUndo());
        EXPECT_EQ(stack()->count(), 0);
    }
    EXPECT_TRUE(recorder.messages().isEmpty());
}
