// Others' changes to the group's load records, noticed without "Обновить": the one small
// statement of the check, no reload for the user's own saves, a reload that keeps the current
// record and the pending edit, and the record named when someone else changed the one being
// edited.

#include "fixedwindowfixture.h"

#include "widgets/resultsetmodel.h"
#include "work/changewatch.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

// Fixture for the change watch: the window is open on informatics group 5 with at least one load
// record, and it holds the exact texts of the two statements the watch is expected to send.
class ChangeWatchTest : public FixedWindowTest
{
protected:
    // The window must exist before the cascade is chosen. chooseInformaticsGroup stops at its own
    // failed ASSERT by returning only from itself, so ASSERT_NO_FATAL_FAILURE is what stops SetUp.
    void SetUp() override
    {
        FixedWindowTest::SetUp();
        openWindow();
        ASSERT_NO_FATAL_FAILURE(chooseInformaticsGroup());
        // educSh is read with a statement of its own after the cascade, so each test calls
        // takeStatements before it counts anything.
        educSh = educShOfGroup5();
        // Precondition: the tests read currentId and type into the current record, so the group
        // must have at least one record.
        ASSERT_GE(dm.loadRecords.recordCount(), 1);
    }

    // The watch's small statement, compared byte for byte with the trace, so its spacing (for
    // example "id_group =5") must match the window's text exactly. It reads both the newest
    // OLM_update and the row count.
    QString check() const
    {
        return QStringLiteral("Select max(OLM_update) AS newest, count(*) AS records From zelk "
                              "Where id_educ_sh=%1 AND id_group =5")
            .arg(educSh);
    }
    // The full reload of the group's records. When the watch sees a change, the tests expect it
    // right after check().
    QString load() const
    {
        return QStringLiteral("Select * From zelk Where id_educ_sh=%1 AND id_group =5").arg(educSh);
    }
    // The user types hours into the current record's cell, as the grid's editor hands them over.
    void type(const char *field, const QString &text)
    {
        // The value goes through the grid's model, as the cell editor hands it over, rather than
        // into the ResultSet. Row recNo makes it land in the current record. "11,5" with a decimal
        // comma is later read back as 11.5.
        ResultSetModel *model = window->loadGrid->model();
        const QModelIndex cell = model->index(int(dm.loadRecords.recNo()),
                                              window->loadGrid->columnOf(QLatin1String(field)));
        // An ASSERT in a void helper returns only from the helper, so the calling test carries on.
        ASSERT_TRUE(model->setData(cell, text));
    }
    int currentId() { return dm.loadRecords.field(QStringLiteral("id_zelk")).asInteger(); }
    // Reads the value from the server with the fixture's value helper and bypasses the ResultSet,
    // so only a posted value is seen.
    double storedHours(const char *field, int id)
    {
        return value(QStringLiteral("SELECT %1 FROM ZELK WHERE id_zelk = %2")
                         .arg(QLatin1String(field))
                         .arg(id),
                     QLatin1String(field))
            .toDouble();
    }

    // Zero until SetUp reads the group's id_educ_sh.
    int educSh = 0;
};

} // namespace

TEST_F(ChangeWatchTest, NothingChangedCostsOneSmallStatementEvenAfterTheUsersOwnSave)
{
    // Drops the statements left over from SetUp, so that only the check's own statements are
    // compared.
    takeStatements();
    EXPECT_FALSE(window->changeWatch->check());
    // Exactly one statement when nothing has changed: no reload follows the check.
    EXPECT_EQ(takeStatements(), QStringList{check()});

    // The save writes a newer OLM_update, which the watch must not take for another user's change.
    type("n_lb", QStringLiteral("11,5"));
    window->saveButton->click();
    ASSERT_EQ(dm.loadRecords.state(), ResultSet::State::Browse);
    takeStatements();
    EXPECT_FALSE(window->changeWatch->check()) << "the user's own save is no one else's change";
    EXPECT_EQ(takeStatements(), QStringList{check()});
    // The periodic check runs every 60 * 1000 ms, that is, once a minute, and the timer is still
    // running after a save.
    EXPECT_EQ(window->changeWatch->timer()->interval(), 60 * 1000);
    EXPECT_TRUE(window->changeWatch->timer()->isActive());
}

TEST_F(ChangeWatchTest, AnotherUsersNewRecordReloadsTheGridKeepingTheCurrentRowAndPendingEdit)
{
    ResultSet &records = dm.loadRecords;
    // The last record is made current so that a reload falling back to the first row would fail
    // the row check below.
    records.last();
    const qsizetype count = records.recordCount();
    const int id = currentId();
    const int teacher = records.field(QStringLiteral("id_teacher")).asInteger();
    // The n_lb column is made current so that the test can show the reload keeps the column as
    // well as the row.
    window->loadGrid->setCurrentColumn(window->loadGrid->columnOf(QStringLiteral("n_lb")));
    type("n_lb", QStringLiteral("11,5"));
    // The pending edit is not posted yet, so this is the value the server holds before the other
    // user's insert.
    const double before = storedHours("n_lb", id);

    // Another user's insert: it raises both the row count and max(OLM_update), so the check must
    // report it.
    connection().execute(QStringLiteral("INSERT INTO ZELK (id_educ_sh, id_group, id_teacher, n_lk, "
                                        "OLM_user, OLM_update) VALUES (%1, 5, %2, 4, 'petrova', "
                                        "GETDATE())")
                             .arg(educSh)
                             .arg(teacher));
    // Drops whatever the insert left in the trace, so only the check's statements are counted.
    takeStatements();
    EXPECT_TRUE(window->changeWatch->check());

    // The order is fixed: the small statement first, then the full reload only because something
    // changed.
    EXPECT_EQ(takeStatements(), (QStringList{check(), load()}));
    EXPECT_EQ(records.recordCount(), count + 1);
    EXPECT_EQ(currentId(), id);
    EXPECT_EQ(window->loadGrid->currentRow(), int(records.recNo()));
    EXPECT_EQ(window->loadGrid->currentColumn(),
              window->loadGrid->columnOf(QStringLiteral("n_lb")));
    // The reload keeps the edit the user has not saved, and that edit stays unposted on the
    // server.
    EXPECT_EQ(records.state(), ResultSet::State::Edit) << "the pending edit is kept";
    EXPECT_EQ(records.field(QStringLiteral("n_lb")).asFloat(), 11.5);
    EXPECT_EQ(storedHours("n_lb", id), before) << "and not saved behind the user's back";
    EXPECT_TRUE(messages->messages().isEmpty());

    // After the reload the user's save still posts the typed 11.5, and the next check sees no
    // outside change.
    window->saveButton->click();
    EXPECT_EQ(storedHours("n_lb", id), 11.5);
    EXPECT_FALSE(window->changeWatch->check());
}

TEST_F(ChangeWatchTest, AChangeToTheRecordBeingEditedIsNamed)
{
    ResultSet &records = dm.loadRecords;
    const int id = currentId();
    // The teacher's name is read before the update, for comparison with the message text.
    const QString teacher = records.field(QStringLiteral("tfio")).asString();
    type("n_lb", QStringLiteral("11,5"));

    // An update leaves count(*) as it was and moves only max(OLM_update), so the check must notice
    // a change through the timestamp alone.
    connection().execute(
        QStringLiteral("UPDATE ZELK SET n_pr = 9, OLM_update = GETDATE() WHERE id_zelk = %1")
            .arg(id));
    EXPECT_TRUE(window->changeWatch->check());

    EXPECT_EQ(currentId(), id);
    // The reloaded record shows the other user's n_pr, while the user's unsaved n_lb is laid over
    // it.
    EXPECT_EQ(records.field(QStringLiteral("n_pr")).asFloat(), 9.0) << "their value is shown";
    EXPECT_EQ(records.state(), ResultSet::State::Edit);
    EXPECT_EQ(records.field(QStringLiteral("n_lb")).asFloat(), 11.5) << "and the user's kept";
    ASSERT_EQ(messages->messages().size(), 1);
    const RecordedMessage &said = messages->messages().front();
    EXPECT_EQ(said.kind, MessageKind::Information);
    EXPECT_EQ(said.caption, QStringLiteral("Изменения других пользователей"));
    // The record is numbered from 1: recNo 0 shows as №1. The teacher's name is taken from tfio.
    EXPECT_EQ(
        said.text,
        QStringLiteral("Запись №%1 («%2») изменил другой пользователь. Показаны его значения, "
                       "а ваша несохранённая правка оставлена поверх них: сохраните её или "
                       "отмените клавишей Esc.")
            .arg(records.recNo() + 1)
            .arg(teacher));
}

// While a cell editor is open the watch does not even run its small statement, although rows did
// change.
TEST_F(ChangeWatchTest, NoReloadWhileACellIsBeingTypedInto)
{
    QTableView *view = window->loadGrid->view();
    const QModelIndex cell =
        window->loadGrid->model()->index(0, window->loadGrid->columnOf(QStringLiteral("n_lb")));
    view->setCurrentIndex(cell);
    view->edit(cell);
    // Precondition: edit() must really have opened an editor on the cell; otherwise the test would
    // prove nothing.
    ASSERT_NE(view->indexWidget(cell), nullptr) << "the cell's editor is open";
    connection().execute(QStringLiteral("UPDATE ZELK SET n_pr = 9, OLM_update = GETDATE() WHERE "
                                        "id_educ_sh = %1 AND id_group = 5")
                             .arg(educSh));
    takeStatements();
    EXPECT_FALSE(window->changeWatch->check());
    // An empty list: not even check() was sent, and check reported no change.
    EXPECT_EQ(takeStatements(), QStringList());
}

TEST_F(ChangeWatchTest, FocusComingBackToTheWindowChecks)
{
    // A separate top-level window takes activation away from the load window, so that coming back
    // counts as a return.
    QLineEdit elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    elsewhere.setFocus();
    takeStatements();

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.data()));
    window->loadGrid->view()->setFocus();
    // Giving focus back to the grid after the window becomes active again sends exactly one check
    // statement.
    EXPECT_EQ(takeStatements(), QStringList{check()});

    // Moving within the window is no return.
    window->saveButton->setFocus();
    // Focus moving from the save button back to the grid inside the same window sends nothing.
    window->loadGrid->view()->setFocus();
    EXPECT_EQ(takeStatements(), QStringList());
}
