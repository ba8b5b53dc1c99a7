// "Распределено" and "Осталось" under the curriculum hours of the fixed-discipline window: what
// the grid's records give to each kind of work, the hours left and their colour, through typing,
// a save, a deletion and a record turned from plan to fact. The figures need no statement.

#include "fixedwindowfixture.h"
#include "qtprinters.h"

#include "widgets/gridcolumn.h"
#include "widgets/lookupbox.h"
#include "widgets/resultsetmodel.h"
#include "work/hoursbalance.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolTip>

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QStringList texts(const std::vector<QLabel *> &labels)
{
    QStringList all;
    for (const QLabel *label : labels)
        all << label->text();
    return all;
}

QStringList list(std::initializer_list<const char *> utf8)
{
    QStringList all;
    for (const char *item : utf8)
        all << QString::fromUtf8(item);
    return all;
}

using State = HoursBalance::State;

} // namespace

class HoursBalanceTest : public FixedWindowTest
{
protected:
    // The lecturer's record of group 5 (lectures, seminars, interactive hours) made current.
    void chooseLecturerRecord()
    {
        chooseInformaticsGroup();
        ResultSet &records = dm.loadRecords;
        for (records.first(); !records.eof(); records.next())
            if (records.field(QStringLiteral("n_lk")).asFloat() > 0)
                return;
        FAIL() << "no lecture record";
    }

    // Types into the current record's cell, as the grid's editor hands the value over.
    void type(const char *field, const QVariant &value)
    {
        DataGrid *grid = window->loadGrid;
        const QModelIndex cell = grid->model()->index(
            int(dm.loadRecords.recNo()), window->loadGrid->columnOf(QLatin1String(field)));
        ASSERT_TRUE(grid->model()->setData(cell, value));
    }

    HoursBalance &balance() { return *window->hoursBalance; }

    QStringList states()
    {
        QStringList all;
        for (int i = 0; i < 7; ++i)
            all << HoursBalance::stateText(balance().state(i));
        return all;
    }
};

TEST_F(HoursBalanceTest, RowsAreNamedAndEmptyUntilAGroupIsChosen)
{
    openWindow();
    EXPECT_EQ(texts(balance().distributedLabels), QStringList(7, QString()));
    EXPECT_EQ(texts(balance().remainingLabels), QStringList(7, QString()));
    EXPECT_EQ(balance().distributedLabels[0]->accessibleName(), text("Распределено Лекц."));
    EXPECT_EQ(balance().remainingLabels[4]->accessibleName(), text("Осталось Интер."));
    EXPECT_EQ(balance().planFactBox->accessibleName(), text("Учитывать:"));
    EXPECT_EQ(balance().planFactBox->currentText(), text("План"));
}

TEST_F(HoursBalanceTest, FollowTypingSavingPlanFactAndDeletionWithoutAStatement)
{
    openWindow();
    chooseLecturerRecord();
    // Group 5's curriculum row: 36 lecture and 36 laboratory hours, 14 interactive, all given.
    EXPECT_EQ(texts(balance().distributedLabels), list({"36", "36", "0", "0", "14", "", ""}));
    EXPECT_EQ(texts(balance().remainingLabels), list({"0", "0", "0", "0", "0", "", ""}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(balance().state(i), State::Done) << i;
    EXPECT_EQ(balance().state(5), State::Unknown) << "no teacher's work is set against СРС";
    EXPECT_EQ(balance().remainingLabels[0]->palette().color(QPalette::Window),
              HoursBalance::colour(State::Done));
    EXPECT_EQ(balance().remainingLabels[0]->accessibleDescription(),
              text("распределено полностью (план)"));
    takeStatements();

    // Typing: the figures follow before anything is saved.
    type("n_lk", 30.0);
    ASSERT_TRUE(dm.loadRecords.isEditing());
    EXPECT_EQ(balance().distributedLabels[0]->text(), QStringLiteral("30"));
    EXPECT_EQ(balance().remainingLabels[0]->text(), QStringLiteral("6"));
    EXPECT_EQ(balance().state(0), State::Left);
    EXPECT_EQ(balance().remainingLabels[0]->palette().color(QPalette::Window),
              HoursBalance::colour(State::Left));
    EXPECT_EQ(balance().remainingLabels[0]->accessibleDescription(),
              text("остались нераспределённые часы (план)"));
    EXPECT_EQ(balance().remainingLabels[0]->toolTip(),
              balance().remainingLabels[0]->accessibleDescription());

    // Saving changes nothing of them.
    window->saveButton->click();
    ASSERT_FALSE(dm.loadRecords.isEditing());
    EXPECT_EQ(balance().remainingLabels[0]->text(), QStringLiteral("6"));
    EXPECT_EQ(balance().state(0), State::Left);

    // More than planned: red, and said so.
    type("n_lk", 40.5);
    EXPECT_EQ(balance().remainingLabels[0]->text(), QStringLiteral("-4,5"));
    EXPECT_EQ(balance().state(0), State::Over);
    EXPECT_EQ(balance().remainingLabels[0]->palette().color(QPalette::Window),
              HoursBalance::colour(State::Over));
    EXPECT_EQ(balance().remainingLabels[0]->accessibleDescription(),
              text("распределено больше, чем по плану (план)"));

    // The record turned into fact leaves the plan's figures and joins the fact's.
    const int planFact = window->loadGrid->planFactColumn();
    ASSERT_TRUE(window->loadGrid->model()->setData(
        window->loadGrid->model()->index(int(dm.loadRecords.recNo()), planFact), 1,
        ResultSetModel::KeyRole));
    EXPECT_EQ(texts(balance().distributedLabels), list({"0", "36", "0", "0", "0", "", ""}));
    EXPECT_EQ(balance().state(0), State::Left);
    balance().setCountsFact(true);
    EXPECT_EQ(texts(balance().distributedLabels), list({"40,5", "0", "0", "0", "14", "", ""}));
    EXPECT_EQ(balance().state(0), State::Over);
    EXPECT_EQ(balance().state(1), State::Left);
    EXPECT_EQ(balance().remainingLabels[1]->accessibleDescription(),
              text("остались нераспределённые часы (факт)"));
    window->saveButton->click();
    balance().setCountsFact(false);

    // Deleting the laboratory record leaves its hours to distribute again.
    ResultSet &records = dm.loadRecords;
    ASSERT_TRUE(records.locate(QStringLiteral("n_lk"), 0.0));
    window->activeGrid = 1;
    messages->script(QMessageBox::Ok);
    window->onDeleteButtonClicked();
    EXPECT_EQ(texts(balance().distributedLabels), list({"0", "0", "0", "0", "0", "", ""}));
    EXPECT_EQ(texts(balance().remainingLabels), list({"36", "36", "0", "0", "14", "", ""}));
    EXPECT_EQ(
        states(),
        (QStringList{HoursBalance::stateText(State::Left), HoursBalance::stateText(State::Left),
                     HoursBalance::stateText(State::Done), HoursBalance::stateText(State::Done),
                     HoursBalance::stateText(State::Left), QString(), QString()}));

    // Only the posts, the marks check and the deletion went to the server: no statement of
    // their own.
    for (const QString &sent : takeStatements())
        EXPECT_TRUE(sent.startsWith(QStringLiteral("UPDATE")) ||
                    sent.startsWith(QStringLiteral("DELETE")) ||
                    sent.startsWith(QStringLiteral("exec SP_zelk_check")))
            << sent.toStdString();
}

TEST_F(HoursBalanceTest, ANewGroupOrAClearedChoiceResetsTheRows)
{
    openWindow();
    chooseLecturerRecord();
    type("n_lk", 12.0);
    window->saveButton->click();
    EXPECT_EQ(balance().state(0), State::Left);
    window->yearBox->setKeyValue(Demo::kPastYear);
    EXPECT_EQ(texts(balance().distributedLabels), QStringList(7, QString()));
    EXPECT_EQ(texts(balance().remainingLabels), QStringList(7, QString()));
    EXPECT_EQ(balance().state(0), State::Unknown);
}

// --- who changed a record

TEST_F(HoursBalanceTest, RowsTellWhoSavedThemLastInTooltipAndColumn)
{
    openWindow();
    chooseLecturerRecord();
    LoadGrid *grid = window->loadGrid;
    const int row = int(dm.loadRecords.recNo());
    // The demo's records of the current year were saved by petrova on 18.06.2026 at 11:30.
    EXPECT_EQ(grid->changedByText(row), text("Изменил: petrova, 18.06.2026 11:30"));

    const QRect cell = grid->view()->visualRect(grid->model()->index(row, 1));
    QHelpEvent help(QEvent::ToolTip, cell.center(),
                    grid->view()->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(grid->view()->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), text("Изменил: petrova, 18.06.2026 11:30"));
    QToolTip::hideText();

    // The column is not shown until asked for; then it shows who and when.
    EXPECT_EQ(grid->changedByColumn(), -1);
    EXPECT_EQ(grid->changedByBox->accessibleName(), text("Кто изменил"));
    grid->changedByBox->click();
    const int who = grid->changedByColumn();
    ASSERT_GT(who, grid->deleteColumn());
    EXPECT_FALSE(grid->view()->isColumnHidden(who));
    EXPECT_EQ(grid->column(who).title(), text("Изменил"));
    EXPECT_EQ(grid->model()->index(row, who).data().toString(), QStringLiteral("petrova"));
    EXPECT_EQ(grid->model()->index(row, who + 1).data().toString(),
              QStringLiteral("18.06.2026 11:30"));

    // A save records the signed-in user, at once in the tooltip and the column.
    type("n_lk", 35.0);
    window->saveButton->click();
    EXPECT_TRUE(grid->changedByText(row).startsWith(text("Изменил: admin, ")));
    EXPECT_EQ(grid->model()->index(row, who).data().toString(), QStringLiteral("admin"));

    grid->changedByBox->click();
    EXPECT_TRUE(grid->view()->isColumnHidden(who));
}
