// The teaching staff window, the additional-load window and the assignment dialog on the demo
// university: what the user sees after each choice and click, and every statement the server
// receives, byte for byte and in order.

#include "qtprinters.h"
#include "staffwindowfixture.h"

#include "app/mainwindow.h"
#include "reports/reportlauncher.h"
#include "staff/additionalloadstatements.h"
#include "staff/additionalloadwindow.h"
#include "staff/assignmentsdialog.h"
#include "staff/staffpositionswindow.h"
#include "widgets/datagrid.h"
#include "widgets/footertotals.h"
#include "widgets/gridcolumn.h"
#include "widgets/gridfinddialog.h"
#include "widgets/lookupbox.h"
#include "widgets/resultsetmodel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QUrl>

#include <memory>

namespace {

// The Cyrillic captions and messages are written as UTF-8 byte literals, so every expected text
// passes through here to become a QString.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// This is the form a plain notice takes in the recorder: no title, no icon, and only an Ok button.
// An expected message must match in every field, not just the text.
RecordedMessage notice(const char *utf8)
{
    return {MessageKind::Notice, QString(), text(utf8), QMessageBox::NoIcon, QMessageBox::Ok};
}

// Reads the display text through the model row by row. It compares what the grid shows, such as
// resolved lookup names, rather than the raw keys in the result set.
QStringList shownColumn(DataGrid *grid, int column)
{
    QStringList texts;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        texts << grid->model()->index(row, column).data().toString();
    return texts;
}

// Sends the key straight to the grid's view and waits for it to be handled. This runs the grid's
// own key handling whether or not the window has focus.
void press(DataGrid *grid, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(grid->view(), &event);
}

// This is the fixed part of the delete question. The window adds the teacher's name directly after
// the trailing space, and the wording and spacing must match exactly.
const QString kDeleteQuestion =
    text("Вы предпринимаете попытку удалить выделенную запись. После подтверждения "
         "отмена будет не возможна. Продолжить удаление? ");

} // namespace

// --- the teaching staff window

class StaffPositionsTest : public StaffWindowTest
{
protected:
    // Signs in before the window is built, so any statement the window sends while it is built or
    // shown is caught in the trace.
    void openWindow(int user = Demo::kAdmin)
    {
        signIn(user);
        window = std::make_unique<StaffPositionsWindow>(dm, session);
        window->show();
    }

    // Reads the position straight from the server, not from the window's rows. This shows whether
    // a change was posted or is still pending in the window.
    int positionOf(int staffRow)
    {
        return value(QStringLiteral("SELECT id_zelk_doljnost FROM ZELK_pps WHERE id_zelk_pps = %1")
                         .arg(staffRow),
                     QStringLiteral("id_zelk_doljnost"))
            .toInt();
    }

    // Picks a position in the "Должность" drop-down of a row, as the grid's editor commits it.
    void pickPosition(int row, int position)
    {
        // Column 2 is the position column. Setting its KeyRole stores the lookup key in the
        // current row, just as the drop-down editor does, without posting it.
        ResultSetModel *model = window->staffGrid->model();
        ASSERT_TRUE(model->setData(model->index(row, 2), position, ResultSetModel::KeyRole));
    }

    // Assigning a new window to this pointer destroys the one before it. The tests that loop rely
    // on this to start each case with a single open window.
    std::unique_ptr<StaffPositionsWindow> window;
};

TEST_F(StaffPositionsTest, OpensOnTheCurrentYearWithNoDepartmentAndAnEmptyGrid)
{
    // This user has a single department, but the department box is still left empty.
    openWindow(Demo::kPetrova);
    EXPECT_EQ(window->yearBox->keyValue().toInt(), Demo::kCurrentYear);
    EXPECT_TRUE(window->departmentBox->isEmpty()) << "chosen by hand even with one department";
    EXPECT_EQ(window->staffGrid->model()->rowCount(), 0);
    // Nothing is read until a department is chosen, so the trace stays empty after the window
    // opens.
    EXPECT_EQ(takeStatements(), QStringList());
}

TEST_F(StaffPositionsTest, DepartmentCreatesTheRowsBeforeListingThemEveryTime)
{
    openWindow();
    // Five statements are sent in this order: the department's teachers, its forms of study, the
    // position list, the procedure that creates the staff rows for year 26 and department 2, and
    // then the list of those rows for unit 1. Here 26 is the current year and 2 is Mathematics.
    const QStringList expected = {
        QStringLiteral("exec SP_ZELK_teacher_select @id_a_year =26, @id_kafedra =2"),
        QStringLiteral(
            "SELECT dbo.f_educ.id_f_educ, dbo.f_educ.p108 FROM dbo.specialityV INNER JOIN "
            "dbo.f_educ "
            "ON dbo.specialityV.p108 = dbo.f_educ.p108 INNER JOIN dbo.educ_sh ON "
            "dbo.specialityV.id_speciality = dbo.educ_sh.id_speciality WHERE "
            "dbo.educ_sh.id_kafedra = 2 "
            "AND dbo.educ_sh.id_a_year = 26 GROUP BY dbo.f_educ.id_f_educ, dbo.f_educ.p108"),
        QStringLiteral("SELECT * FROM ZELK_doljnost  ORDER BY n_doljnost"),
        QStringLiteral("exec SP_ZELK_pps_insert @id_a_year =26, @id_kafedra =2 ,@id_kassa  =1"),
        QStringLiteral(
            "SELECT * FROM ZELK_pps WHERE  id_kafedra=2 AND id_a_year =26 AND id_kassa =1"),
    };
    // Mathematics has no staff rows for the year beforehand, so only the insert procedure can have
    // created the rows the grid shows.
    ASSERT_EQ(
        rowCount(QStringLiteral("SELECT * FROM ZELK_pps WHERE id_kafedra = 2 AND id_a_year = 26")),
        0);

    userPicks(window->departmentBox, Demo::kMathematics);
    EXPECT_EQ(takeStatements(), expected);
    const int rows = window->staffGrid->model()->rowCount();
    EXPECT_GT(rows, 0) << "a department never shows without its rows";
    // The first footer cell holds the number of rows in the grid.
    EXPECT_EQ(window->staffGrid->footerTotals()->text(0), QString::number(rows));

    // Choosing it again reloads all four lists and runs the creation again, harmlessly.
    window->departmentBox->clear();
    userPicks(window->departmentBox, Demo::kMathematics);
    EXPECT_EQ(takeStatements(), expected);
    // The creation runs again but adds no duplicates, because the row count is the same as after
    // the first pick.
    EXPECT_EQ(window->staffGrid->model()->rowCount(), rows);
    EXPECT_EQ(messages->messages(), QList<RecordedMessage>());
}

TEST_F(StaffPositionsTest, TheGridIsHeadedByTheWindowAndItsChoice)
{
    openWindow();
    userPicks(window->departmentBox, Demo::kMathematics);
    ASSERT_FALSE(window->yearBox->text().isEmpty());
    // The heading has two lines. The second line names the year and, only while one is chosen, the
    // department.
    EXPECT_EQ(window->staffGrid->headingText(),
              QStringLiteral("Должности ППС\nУчебный год: %1; Кафедра: %2")
                  .arg(window->yearBox->text(), window->departmentBox->text()));
    window->departmentBox->clear();
    // Without a department, the heading keeps only the year.
    EXPECT_EQ(window->staffGrid->headingText(),
              QStringLiteral("Должности ППС\nУчебный год: %1").arg(window->yearBox->text()));
}

TEST_F(StaffPositionsTest, FormOfStudyColumnFollowsTheSetting)
{
    // Each pass signs in again, which restarts the trace, and builds a new window after the
    // setting is changed. The setting is in place before the window exists.
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        signIn();
        session.showsFormOfStudy = shown;
        window = std::make_unique<StaffPositionsWindow>(dm, session);
        window->show();
        userPicks(window->departmentBox, Demo::kInformatics);
        // Only the column's visibility follows the setting. Its title, its loaded field and its
        // shown text are there either way.
        EXPECT_EQ(window->staffGrid->view()->isColumnHidden(1), !shown);
        EXPECT_EQ(window->staffGrid->column(1).title(), text("Форма обучение"));
        EXPECT_FALSE(window->staffRows.field(QStringLiteral("id_f_educ")).isNull())
            << "loaded either way";
        EXPECT_FALSE(window->staffGrid->model()->index(0, 1).data().toString().isEmpty());
    }
}

TEST_F(StaffPositionsTest, SaveShowsSavedOnlyAfterAChange)
{
    openWindow();
    userPicks(window->departmentBox, Demo::kInformatics);
    takeStatements();

    // With nothing changed, Save sends no statement and shows no notice.
    window->saveButton->click();
    EXPECT_EQ(takeStatements(), QStringList());
    EXPECT_EQ(messages->messages(), QList<RecordedMessage>());

    const int row = window->staffRows.field(QStringLiteral("id_zelk_pps")).asInteger();
    const int before = window->staffRows.field(QStringLiteral("id_zelk_doljnost")).asInteger();
    // The new value always differs from the stored one: a stored 1 becomes 2, and anything else
    // becomes 1. This means the update really changes the row.
    const int after = before == 1 ? 2 : 1;
    pickPosition(0, after);
    // The pick stays in the window until Save posts it.
    EXPECT_EQ(positionOf(row), before) << "stored only when posted";
    window->saveButton->click();
    // The update matches the key and also the old position, so it changes the row only if the
    // server still holds the value that was read.
    EXPECT_EQ(takeStatements(),
              QStringList{QStringLiteral(
                  "UPDATE [ZELK_pps] SET [id_zelk_doljnost] = ? WHERE [id_zelk_pps] = ? AND "
                  "[id_zelk_doljnost] = ?")});
    EXPECT_EQ(positionOf(row), after);
    EXPECT_EQ(messages->messages(), QList<RecordedMessage>{notice("Сохранено")});
}

// The path of a user at the university, once embedded and once through FreeTDS to
// zelk-server: sign in with the credentials file, choose the department, change a teacher's
// position and save it.
TEST_F(StaffPositionsTest, SignsInChangesAPositionAndSavesIt)
{
    // Signs in through the credentials file and checks the resulting user id. openWindow then
    // signs in the same user again the way the main window does.
    ASSERT_NO_FATAL_FAILURE(signInWithCredentialsFile(
        dm.connection, dm.scratch, session, QStringLiteral("admin"), QStringLiteral("Admin2026")));
    EXPECT_EQ(session.userId, Demo::kAdmin);
    openWindow();
    userPicks(window->departmentBox, Demo::kMathematics);
    ASSERT_GT(window->staffGrid->model()->rowCount(), 1);
    // The second row is made current, so the pick on row 1 changes the record whose key and
    // teacher are read next.
    window->staffRows.moveTo(1);
    const int row = window->staffRows.field(QStringLiteral("id_zelk_pps")).asInteger();
    const int teacher = window->staffRows.field(QStringLiteral("id_teacher")).asInteger();
    // For example, a stored 3 becomes 4, and any other value becomes 3.
    const int after = positionOf(row) == 3 ? 4 : 3;
    pickPosition(1, after);
    // Drops the statements sent while choosing and picking, so only what Save sends is compared.
    takeStatements();
    window->saveButton->click();
    EXPECT_EQ(takeStatements(),
              QStringList{QStringLiteral(
                  "UPDATE [ZELK_pps] SET [id_zelk_doljnost] = ? WHERE [id_zelk_pps] = ? AND "
                  "[id_zelk_doljnost] = ?")});
    EXPECT_EQ(messages->messages(), QList<RecordedMessage>{notice("Сохранено")});
    EXPECT_EQ(positionOf(row), after);
    // The update touches only the position, so the teacher stays the same.
    EXPECT_EQ(
        value(QStringLiteral("SELECT id_teacher FROM ZELK_pps WHERE id_zelk_pps = %1").arg(row),
              QStringLiteral("id_teacher"))
            .toInt(),
        teacher);

    // Changed and saved again after it was read back: no conflict.
    pickPosition(1, after == 3 ? 4 : 3);
    // This save matches the old position against the value written by the first save. It succeeds
    // only if the rows hold what was stored.
    window->saveButton->click();
    EXPECT_EQ(positionOf(row), after == 3 ? 4 : 3);
}

TEST_F(StaffPositionsTest, LeavingAnEditedRowPostsItSilently)
{
    openWindow();
    userPicks(window->departmentBox, Demo::kInformatics);
    const int row = window->staffRows.field(QStringLiteral("id_zelk_pps")).asInteger();
    pickPosition(0, 4);
    // Down moves from record 0 to record 1 and posts record 0 on the way, without showing a
    // notice.
    press(window->staffGrid, Qt::Key_Down);
    EXPECT_EQ(window->staffRows.recNo(), 1);
    EXPECT_EQ(positionOf(row), 4);
    EXPECT_EQ(messages->messages(), QList<RecordedMessage>());
}

TEST_F(StaffPositionsTest, APickedPositionIsKeptWhenTheChoiceChangesOrTheWindowCloses)
{
    struct Case
    {
        const char *name;
        std::function<void(StaffPositionsWindow &)> act;
    };
    // Each action leaves the edited row in a different way: another department, another year, or
    // closing the window.
    const Case cases[] = {
        {"another department",
         [](StaffPositionsWindow &w) { userPicks(w.departmentBox, Demo::kMathematics); }},
        {"another year", [](StaffPositionsWindow &w) { userPicks(w.yearBox, Demo::kPastYear); }},
        {"closing", [](StaffPositionsWindow &w) { w.reject(); }},
    };
    // Each case opens a new window, and the rows it edits are those of Informatics, chosen fresh.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openWindow();
        userPicks(window->departmentBox, Demo::kInformatics);
        const int row = window->staffRows.field(QStringLiteral("id_zelk_pps")).asInteger();
        // The picked value always differs from the stored one: 4 becomes 3, and anything else
        // becomes 4.
        const int picked = positionOf(row) == 4 ? 3 : 4;
        pickPosition(0, picked);
        c.act(*window);
        EXPECT_EQ(positionOf(row), picked);
        EXPECT_EQ(messages->messages(), QList<RecordedMessage>());
    }
}

TEST_F(StaffPositionsTest, KeysNeverAddOrRemoveARow)
{
    openWindow();
    userPicks(window->departmentBox, Demo::kInformatics);
    const int rows = window->staffGrid->model()->rowCount();
    // The last row is made current, so a Down that appended a row would show up here.
    window->staffRows.last();
    takeStatements();
    // Ctrl+Delete, Insert and Down are all handled by the grid without a row being added or
    // deleted. Nothing is sent and no question is asked.
    press(window->staffGrid, Qt::Key_Delete, Qt::ControlModifier);
    press(window->staffGrid, Qt::Key_Insert);
    press(window->staffGrid, Qt::Key_Down);
    EXPECT_EQ(window->staffGrid->model()->rowCount(), rows);
    EXPECT_FALSE(window->staffRows.isEditing());
    EXPECT_EQ(takeStatements(), QStringList());
    EXPECT_EQ(messages->messages(), QList<RecordedMessage>()) << "no question is even asked";
}

TEST_F(StaffPositionsTest, AnotherYearClearsTheDepartmentAndClosesTheRows)
{
    openWindow();
    userPicks(window->departmentBox, Demo::kInformatics);
    takeStatements();
    // Changing the year clears the department, closes the rows and empties the grid, all without a
    // statement.
    userPicks(window->yearBox, Demo::kPastYear);
    EXPECT_TRUE(window->departmentBox->isEmpty());
    EXPECT_FALSE(window->staffRows.isActive());
    EXPECT_EQ(window->staffGrid->model()->rowCount(), 0);
    EXPECT_EQ(takeStatements(), QStringList());
}

// --- the additional-load window

class AdditionalLoadTest : public StaffWindowTest
{
protected:
    void openWindow(int user = Demo::kAdmin)
    {
        signIn(user);
        window = std::make_unique<AdditionalLoadWindow>(dm, session);
        window->show();
    }

    // Unit 1, then the department: the list of that choice is loaded.
    void chooseDepartment(int department)
    {
        userPicks(window->unitBox, 1);
        if (window->departmentBox->keyValue().toInt() != department)
            userPicks(window->departmentBox, department);
        ASSERT_TRUE(window->additionalLoad.isActive());
    }

    std::unique_ptr<AdditionalLoadWindow> window;
    // Records the report addresses the window opens, instead of passing them to a browser.
    ReportOpenRecorder opened; // addresses that would go to the browser
};

TEST_F(AdditionalLoadTest, ShowOpensItsListsAndReadsTheRight)
{
    openWindow();
    // Opening sends three statements: the assignment list, the units (only ids above 0), and the
    // procedure that reads the right of user 3 for program 20.
    EXPECT_EQ(
        takeStatements(),
        (QStringList{
            QStringLiteral("SELECT  id_ZELK_naznachenie, ZELK_naznachenie\nFROM  ZELK_naznachenie\n"
                           "ORDER BY ZELK_naznachenie"),
            QStringLiteral("SELECT   id_kassa, name  FROM  dbo.Kassa WHERE   id_kassa > 0"),
            QStringLiteral("exec SP_user_prog  @id_OLM_user=3, @id_prog_list=20")}));
    // The year and half-year are preset, while the unit and department wait for the user.
    EXPECT_EQ(window->yearBox->keyValue().toInt(), Demo::kCurrentYear);
    EXPECT_EQ(window->halfYearBox->keyValue().toInt(), Demo::kFirstHalf);
    EXPECT_TRUE(window->unitBox->isEmpty());
    EXPECT_TRUE(window->departmentBox->isEmpty());
    EXPECT_EQ(messages->messages(), QList<RecordedMessage>());
}

TEST_F(AdditionalLoadTest, AssignmentButtonOnlyWithAPositiveRight)
{
    struct Case
    {
        const char *name;
        int user;
        const char *rightChange;
        bool shown;
    };
    // The case that sets the right to 0 comes last, because its update stays in the database for
    // the rest of the test.
    const Case cases[] = {
        {"administrator", Demo::kAdmin, nullptr, true},
        {"single department with the right", Demo::kPetrova, nullptr, true},
        {"no row of the right", Demo::kSidorov, nullptr, false},
        {"right of 0", Demo::kAdmin,
         "UPDATE user_prog SET securitys = 0 WHERE id_olm_user = 3 AND id_prog_list = 20", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The right is changed on the server before the window opens and reads it.
        if (c.rightChange)
            connection().execute(QString::fromUtf8(c.rightChange));
        openWindow(c.user);
        // The button is shown only when the user has a row for the right with a value other than
        // 0.
        EXPECT_EQ(window->assignmentsButton->isVisible(), c.shown);
    }
}

TEST_F(AdditionalLoadTest, UnitChoosesTheOnlyDepartmentAndLoadsItsRecords)
{
    openWindow(Demo::kPetrova);
    takeStatements();
    userPicks(window->unitBox, 1);
    // Choosing unit 1 picks this user's only department, Informatics (id 1).
    EXPECT_EQ(window->departmentBox->keyValue().toInt(), Demo::kInformatics);
    // The list is filtered by year 26, half-year 1, unit 1 and department 1. The department's
    // teachers are read first.
    EXPECT_EQ(takeStatements(),
              (QStringList{
                  QStringLiteral("exec SP_ZELK_teacher_select @id_a_year =26, @id_kafedra =1"),
                  QStringLiteral(
                      "SELECT * FROM ZELKDop WHERE id_a_year =26 and id_ws =1 and id_kassa =1 and "
                      "id_kafedra = 1")}));
    // Column 5 shows the plan or fact label of each of the three records.
    EXPECT_EQ(shownColumn(window->loadGrid, 5),
              (QStringList{text("План"), text("План"), text("Факт")}));
    // The teacher and assignment columns are lookups, and none of them is left unresolved.
    EXPECT_FALSE(shownColumn(window->loadGrid, 0).contains(QString()));
    EXPECT_FALSE(shownColumn(window->loadGrid, 2).contains(QString()));

    // Another unit clears the department and chooses it again.
    userPicks(window->unitBox, 2);
    // Another unit clears the department and picks the same one again. Unit 2 has no records for
    // it, so the grid is empty.
    EXPECT_EQ(window->departmentBox->keyValue().toInt(), Demo::kInformatics);
    EXPECT_EQ(window->loadGrid->model()->rowCount(), 0);
    EXPECT_EQ(messages->messages(), QList<RecordedMessage>());
}

TEST_F(AdditionalLoadTest, UnitOpensTheDepartmentListWhenThereAreSeveral)
{
    openWindow();
    takeStatements();
    userPicks(window->unitBox, 1);
    // With several departments, nothing is chosen. The list drops down for the user, and nothing
    // is sent.
    EXPECT_TRUE(window->departmentBox->isEmpty());
    EXPECT_TRUE(window->departmentBox->isPopupVisible());
    EXPECT_EQ(takeStatements(), QStringList());
}

TEST_F(AdditionalLoadTest, NoStructuralUnitAsksForItWheneverTheDepartmentChanges)
{
    struct Case
    {
        const char *name;
        std::function<void(AdditionalLoadWindow &)> act;
    };
    const Case cases[] = {
        {"another department",
         [](AdditionalLoadWindow &w) { userPicks(w.departmentBox, Demo::kMathematics); }},
        {"the year clears it",
         [](AdditionalLoadWindow &w) { userPicks(w.yearBox, Demo::kPastYear); }},
        {"the half-year clears it",
         [](AdditionalLoadWindow &w) { userPicks(w.halfYearBox, Demo::kSecondHalf); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder lives as long as the test, so each case clears it before opening a new
        // window.
        messages->clear();
        openWindow();
        // The department first: the unit is asked for at once.
        userPicks(window->departmentBox, Demo::kInformatics);
        // Choosing a department before a unit shows the notice at once.
        EXPECT_EQ(messages->messages(), QList<RecordedMessage>{notice("Выберите стуктуру")});
        messages->clear();
        // The popup from the first notice is closed. An open popup afterwards then proves that the
        // action dropped it down again.
        window->unitBox->hidePopup();
        c.act(*window);
        EXPECT_EQ(messages->messages(), QList<RecordedMessage>{notice("Выберите стуктуру")});
        EXPECT_TRUE(window->unitBox->isPopupVisible()) << "two units: the list drops down";
        // Without a unit, the records are not loaded.
        EXPECT_FALSE(window->additionalLoad.isActive());
    }
}

TEST_F(AdditionalLoadTest, ASingleUnitIsChosenAtOnce)
{
    // With unit 2 deleted on the server, only unit 1 is left to choose.
    connection().execute(QStringLiteral("DELETE FROM Kassa WHERE id_kassa = 2"));
    openWindow(Demo::kPetrova);
    userPicks(window->departmentBox, Demo::kInformatics);
    // The notice is still shown, and then the single unit is chosen without the user.
    EXPECT_EQ(messages->messages(), QList<RecordedMessage>{notice("Выберите стуктуру")});
    EXPECT_EQ(window->unitBox->keyValue().toInt(), 1);
    // The unit's own rule chooses the only department again and loads its records.
    EXPECT_EQ(window->departmentBox->keyValue().toInt(), Demo::kInformatics);
    EXPECT_TRUE(window->additionalLoad.isActive());
}

// Each case names a department and half-year. It also gives the plan_fakt the new record must get
// (0 for plan, 1 for fact) and the label shown for it.
struct PlanFactCase
{
    const char *name;
    int department;
    int halfYear;
    int planFakt;
    const char *shown;
};

// Lets gtest print a case by its name in failure output.
void PrintTo(const PlanFactCase &c, std::ostream *os)
{
    *os << c.name;
}

class AdditionalLoadInsertTest : public AdditionalLoadTest,
                                 public ::testing::WithParamInterface<PlanFactCase>
{
};

TEST_P(AdditionalLoadInsertTest, NewRecordTakesPlanOrFactFromTheScheduleAndItsKeysOnlyAtPost)
{
    const PlanFactCase &c = GetParam();
    openWindow();
    // The half-year is chosen before the department, so the loaded list and the new record's key
    // both use it.
    userPicks(window->halfYearBox, c.halfYear);
    chooseDepartment(c.department);
    const int before = window->loadGrid->model()->rowCount();
    takeStatements();

    window->addButton->click();
    // Add first counts the department's permission windows for the year that have not ended yet.
    // The cases show that a count above zero gives plan and none gives fact.
    EXPECT_EQ(takeStatements(),
              QStringList{QStringLiteral(
                              "SELECT COUNT(id_zelkPermiss) AS zelkPermiss FROM zelkPermiss WHERE "
                              "id_a_year = 26 AND id_kafedra = %1 AND endDate >= GETDATE()")
                              .arg(c.department)});
    ResultSet &record = window->additionalLoad;
    // The new record is appended to the grid in insert state, one row below the previous count.
    ASSERT_EQ(record.state(), ResultSet::State::Insert);
    EXPECT_EQ(window->loadGrid->model()->rowCount(), before + 1);
    EXPECT_EQ(record.field(QStringLiteral("plan_fakt")).asInteger(), c.planFakt);
    EXPECT_EQ(record.field(QStringLiteral("plan_fakt_st")).asString(), text(c.shown));
    EXPECT_EQ(record.field(QStringLiteral("id_type_chasov")).asInteger(), 1);
    // The year, half-year, unit and department stay empty in the new row. They are filled from the
    // window's choices only when the row is posted.
    for (const char *keyField : {"id_a_year", "id_ws", "id_kassa", "id_kafedra"})
        EXPECT_TRUE(record.field(QLatin1String(keyField)).isNull())
            << keyField << " waits for the post";

    // A teacher and hours are set so the record can be posted.
    record.field(QStringLiteral("id_teacher")).setValue(3);
    record.field(QStringLiteral("hour")).setValue(6.5);
    window->saveButton->click();
    EXPECT_EQ(messages->messages(), QList<RecordedMessage>{notice("Сохранено")});
    // The key the server assigned is read back into the record after the save.
    const int id = record.field(QStringLiteral("id_zelk_dop")).asInteger();
    const auto stored =
        open(QStringLiteral("SELECT * FROM ZELKDop WHERE id_zelk_dop = %1").arg(id));
    ASSERT_EQ(stored->recordCount(), 1);
    EXPECT_EQ(stored->field(QStringLiteral("id_a_year")).asInteger(), Demo::kCurrentYear);
    EXPECT_EQ(stored->field(QStringLiteral("id_ws")).asInteger(), c.halfYear);
    EXPECT_EQ(stored->field(QStringLiteral("id_kassa")).asInteger(), 1);
    EXPECT_EQ(stored->field(QStringLiteral("id_kafedra")).asInteger(), c.department);
    EXPECT_EQ(stored->field(QStringLiteral("plan_fakt")).asInteger(), c.planFakt);
    EXPECT_EQ(stored->field(QStringLiteral("id_type_chasov")).asInteger(), 1);
}

// The case names become the test names.
INSTANTIATE_TEST_SUITE_P(
    Schedule, AdditionalLoadInsertTest,
    ::testing::Values(
        PlanFactCase{"OpenWindowIsPlan", Demo::kInformatics, Demo::kFirstHalf, 0, "План"},
        PlanFactCase{"ClosedWindowIsFact", Demo::kMathematics, Demo::kFirstHalf, 1, "Факт"},
        // Economics is open for the second half-year only; any half-year counts.
        PlanFactCase{"OtherHalfYearOpenIsPlan", Demo::kEconomics, Demo::kFirstHalf, 0, "План"}),
    [](const auto &info) { return std::string(info.param.name); });

// The path of a user at the university, once embedded and once through FreeTDS to
// zelk-server: sign in with the credentials file, choose unit and department, add a record and
// save it; the new key is read back.
TEST_F(AdditionalLoadTest, SignsInAddsARecordAndSavesIt)
{
    ASSERT_NO_FATAL_FAILURE(signInWithCredentialsFile(dm.connection, dm.scratch, session,
                                                      QStringLiteral("petrova"),
                                                      QStringLiteral("Petrova2026")));
    EXPECT_EQ(session.userId, Demo::kPetrova);
    openWindow(Demo::kPetrova);
    // The second half-year is chosen first. Unit 1 then picks this user's only department and
    // loads its records.
    userPicks(window->halfYearBox, Demo::kSecondHalf);
    userPicks(window->unitBox, 1);
    ASSERT_EQ(window->departmentBox->keyValue().toInt(), Demo::kInformatics);
    ASSERT_TRUE(window->additionalLoad.isActive());
    ResultSet &record = window->additionalLoad;
    const int before = int(record.recordCount());

    window->addButton->click();
    ASSERT_EQ(record.state(), ResultSet::State::Insert);
    record.field(QStringLiteral("id_teacher")).setValue(3);
    record.field(QStringLiteral("hour")).setValue(4.25);
    record.field(QStringLiteral("forWhat")).setValue(text("Проверка курсовых работ"));
    takeStatements();
    window->saveButton->click();
    // One statement that inserts and hands back the key; its form is the back end's.
    const QStringList sent = takeStatements();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].contains(
        QStringLiteral("INSERT INTO [ZELKDop] ([id_a_year], [id_ws], [id_kafedra], [id_teacher], "
                       "[id_type_chasov], [hour], [forWhat], [plan_fakt], [id_kassa])")))
        << sent[0].toStdString();
    EXPECT_EQ(messages->messages(), QList<RecordedMessage>{notice("Сохранено")});
    // After the save the record is back in browse state, and the count has grown by one.
    EXPECT_EQ(record.state(), ResultSet::State::Browse);
    EXPECT_EQ(record.recordCount(), before + 1);
    const int id = record.field(QStringLiteral("id_zelk_dop")).asInteger();
    EXPECT_GT(id, 0) << "the new key is read back";
    const auto stored =
        open(QStringLiteral("SELECT * FROM ZELKDop WHERE id_zelk_dop = %1").arg(id));
    ASSERT_EQ(stored->recordCount(), 1);
    EXPECT_EQ(stored->field(QStringLiteral("id_a_year")).asInteger(), Demo::kCurrentYear);
    EXPECT_EQ(stored->field(QStringLiteral("id_ws")).asInteger(), Demo::kSecondHalf);
    EXPECT_EQ(stored->field(QStringLiteral("id_kassa")).asInteger(), 1);
    EXPECT_EQ(stored->field(QStringLiteral("id_kafedra")).asInteger(), Demo::kInformatics);
    EXPECT_EQ(stored->field(QStringLiteral("id_teacher")).asInteger(), 3);
    EXPECT_EQ(stored->field(QStringLiteral("hour")).asFloat(), 4.25);
    EXPECT_EQ(stored->field(QStringLiteral("forWhat")).asString(), text("Проверка курсовых работ"));

    // Changed and saved again under the key read back: no conflict.
    record.edit();
    // The new key is in the record, so this second update finds the row it just inserted.
    record.field(QStringLiteral("hour")).setValue(5.5);
    window->saveButton->click();
    EXPECT_EQ(value(QStringLiteral("SELECT hour FROM ZELKDop WHERE id_zelk_dop = %1").arg(id),
                    QStringLiteral("hour"))
                  .toDouble(),
              5.5);
}

TEST_F(AdditionalLoadTest, ButtonsWithoutADepartment)
{
    openWindow();
    takeStatements();
    window->addButton->click();
    window->deleteButton->click();
    window->refreshButton->click();
    window->saveButton->click();
    // Across the four clicks, only one notice is recorded in total, and no statement is sent.
    EXPECT_EQ(messages->messages(), QList<RecordedMessage>{notice("Выберите все параметры")});
    EXPECT_EQ(takeStatements(), QStringList());
}

TEST_F(AdditionalLoadTest, ButtonsDoNothingWhileTheListWasNeverLoaded)
{
    openWindow();
    userPicks(window->departmentBox, Demo::kInformatics); // no structural unit yet
    // A department chosen without a unit leaves the list closed, so every button stays silent.
    ASSERT_FALSE(window->additionalLoad.isActive());
    messages->clear();
    takeStatements();
    for (QPushButton *button :
         {window->addButton, window->deleteButton, window->refreshButton, window->saveButton})
        button->click();
    EXPECT_EQ(messages->messages(), QList<RecordedMessage>()) << "no error box for a closed list";
    EXPECT_EQ(takeStatements(), QStringList());
}

TEST_F(AdditionalLoadTest, DeleteAsksWithTheTeachersNameAndDeletesOnOk)
{
    openWindow(Demo::kPetrova);
    chooseDepartment(Demo::kInformatics);
    ResultSet &records = window->additionalLoad;
    const int rows = int(records.recordCount());
    const int id = records.field(QStringLiteral("id_zelk_dop")).asInteger();
    const QString teacher = records.field(QStringLiteral("teacher")).asString();
    ASSERT_FALSE(teacher.isEmpty());
    // The question has a title, the fixed text followed by the current record's teacher, a warning
    // icon, and Ok and Cancel buttons.
    const RecordedMessage question{MessageKind::OkCancel, text("Внимание!!!"),
                                   kDeleteQuestion + teacher, QMessageBox::Warning,
                                   QMessageBox::Ok | QMessageBox::Cancel};
    takeStatements();

    // The scripted answer is given to the next question the window asks.
    messages->script(QMessageBox::Cancel);
    window->deleteButton->click();
    EXPECT_EQ(messages->messages(), QList<RecordedMessage>{question});
    EXPECT_EQ(records.recordCount(), rows);
    EXPECT_EQ(takeStatements(), QStringList());

    messages->clear();
    messages->script(QMessageBox::Ok);
    window->deleteButton->click();
    // With Ok, the deleted notice follows the question. The row is deleted by its key alone.
    EXPECT_EQ(messages->messages(), (QList<RecordedMessage>{question, notice("Удалено")}));
    EXPECT_EQ(takeStatements(),
              QStringList{QStringLiteral("DELETE FROM [ZELKDop] WHERE [id_zelk_dop] = ?")});
    EXPECT_EQ(records.recordCount(), rows - 1);
    EXPECT_EQ(rowCount(QStringLiteral("SELECT * FROM ZELKDop WHERE id_zelk_dop = %1").arg(id)), 0);
}

TEST_F(AdditionalLoadTest, RefreshRereadsTheListAndSaveNeedsAChange)
{
    openWindow(Demo::kPetrova);
    chooseDepartment(Demo::kInformatics);
    takeStatements();
    // Save with no change shows nothing here.
    window->saveButton->click();
    EXPECT_EQ(messages->messages(), QList<RecordedMessage>());
    // The hours are changed on the server behind the window's back, so only a re-read can show
    // them.
    connection().execute(QStringLiteral(
        "UPDATE ZELKDop SET hour = 99 WHERE id_a_year = 26 AND id_ws = 1 AND id_kafedra = 1"));
    window->refreshButton->click();
    // Refresh sends the same list statement that the department choice sends.
    EXPECT_EQ(takeStatements(),
              QStringList{QStringLiteral(
                  "SELECT * FROM ZELKDop WHERE id_a_year =26 and id_ws =1 and id_kassa =1 and "
                  "id_kafedra = 1")});
    // All three records now show the hours written on the server.
    EXPECT_EQ(shownColumn(window->loadGrid, 1),
              (QStringList{QStringLiteral("99"), QStringLiteral("99"), QStringLiteral("99")}));
}

TEST_F(AdditionalLoadTest, ReportAddressCarriesYearAndDepartment)
{
    openWindow();
    // With the year cleared, the report opens nothing and says nothing.
    window->yearBox->clear();
    window->reportButton->click();
    EXPECT_EQ(opened.opened(), QStringList());
    EXPECT_EQ(messages->messages(), QList<RecordedMessage>());

    window->yearBox->setKeyValue(Demo::kCurrentYear);
    window->reportButton->click();
    EXPECT_EQ(opened.opened(), QStringList());
    // With a year but no department, a notice asks for the department.
    EXPECT_EQ(messages->messages(), QList<RecordedMessage>{notice("Выберите кафедру")});

    // The department alone is enough: half-year and unit are not passed.
    window->departmentBox->setKeyValue(Demo::kEconomics);
    messages->clear();
    takeStatements();
    window->reportButton->click();
    const QString address =
        QStringLiteral("http://localhost/ReportServer/Pages/ReportViewer.aspx?%2fVUZ%2f"
                       "sv_zelk_2_1_kaf&rs:Command=Render&year=26&id_kafedra=3");
    // The address carries only year 26 and department 3, Economics. Nothing is read from the
    // server to build it.
    EXPECT_EQ(opened.opened(), QStringList{address});
    EXPECT_EQ(messages->messages(), QList<RecordedMessage>());
    EXPECT_EQ(takeStatements(), QStringList()) << "nothing is read for it";
}

TEST_F(AdditionalLoadTest, EveryColumnIsEditableAndPlanOrFactIsTheUsersToChange)
{
    openWindow(Demo::kPetrova);
    chooseDepartment(Demo::kInformatics);
    ResultSetModel *model = window->loadGrid->model();
    // The grid has six columns, all editable. Every column except the hours is a lookup.
    const QStringList titles = {text("Ф.И.О. преподавателя"), text("Часы"),      text("Назначение"),
                                text("Форма оплаты"),         text("Тип часов"), text("План/Факт")};
    ASSERT_EQ(model->columnCount(), titles.size());
    for (int column = 0; column < model->columnCount(); ++column) {
        EXPECT_EQ(window->loadGrid->column(column).title(), titles[column]);
        EXPECT_TRUE(model->isEditable(column)) << column;
        EXPECT_EQ(model->isLookupColumn(column), column != 1) << column;
    }

    // A planned record becomes actual load: nothing stands in the way.
    ASSERT_EQ(model->index(0, 5).data().toString(), text("План"));
    // Setting the key of column 5 to 1 turns the planned record into fact, and Save stores
    // plan_fakt 1.
    ASSERT_TRUE(model->setData(model->index(0, 5), 1, ResultSetModel::KeyRole));
    EXPECT_EQ(model->index(0, 5).data().toString(), text("Факт"));
    const int id = window->additionalLoad.field(QStringLiteral("id_zelk_dop")).asInteger();
    window->saveButton->click();
    EXPECT_EQ(messages->messages(), QList<RecordedMessage>{notice("Сохранено")});
    EXPECT_EQ(value(QStringLiteral("SELECT plan_fakt FROM ZELKDop WHERE id_zelk_dop = %1").arg(id),
                    QStringLiteral("plan_fakt"))
                  .toInt(),
              1);
}

TEST_F(AdditionalLoadTest, GridKeysNeverInsertDeleteOrAppend)
{
    openWindow(Demo::kPetrova);
    chooseDepartment(Demo::kInformatics);
    ResultSet &records = window->additionalLoad;
    const int rows = int(records.recordCount());
    takeStatements();
    // Ctrl+Delete, Insert and Shift+Insert change nothing in the grid.
    press(window->loadGrid, Qt::Key_Delete, Qt::ControlModifier);
    press(window->loadGrid, Qt::Key_Insert);
    press(window->loadGrid, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(records.recordCount(), rows);

    // Down posts the edited record, moves on, and on the last record stays there.
    records.edit();
    records.field(QStringLiteral("hour")).setValue(21);
    press(window->loadGrid, Qt::Key_Down);
    EXPECT_EQ(records.recNo(), 1);
    // Moving down posts the edited hours in exactly one statement.
    EXPECT_EQ(takeStatements().size(), 1) << "the post of the edited hours";
    records.last();
    // Down on the last record neither appends a row nor moves.
    press(window->loadGrid, Qt::Key_Down);
    EXPECT_EQ(records.recordCount(), rows);
    EXPECT_EQ(records.recNo(), rows - 1);
    EXPECT_EQ(messages->messages(), QList<RecordedMessage>());
}

TEST_F(AdditionalLoadTest, NewAssignmentsAppearAfterTheDialogCloses)
{
    openWindow();
    const QString added = text("Наставничество молодых преподавателей");
    // The handler runs while the window shows the dialog. The dialog works on the window's own
    // assignment list, which is why the window's current record gives the inserted row.
    dialogs.setHandler([&](QDialog &shown) {
        auto &dialog = dynamic_cast<AssignmentsDialog &>(shown);
        EXPECT_EQ(dialog.windowTitle(), text("Назначение"));
        EXPECT_EQ(dialog.assignmentGrid->column(0).title(), text("Название"));
        dialog.insertButton->click();
        ResultSetModel *model = dialog.assignmentGrid->model();
        EXPECT_TRUE(model->setData(model->index(int(window->assignments.recNo()), 0), added));
        // Deleting asks first; Cancel keeps the row.
        messages->script(QMessageBox::Cancel);
        dialog.postButton->click();
        dialog.deleteButton->click();
        // The first new name is stored, and the Cancel on the delete question kept every row. This
        // makes six rows on the server.
        EXPECT_EQ(rowCount(QStringLiteral("SELECT * FROM ZELK_naznachenie")), 6);
        // Typed, not posted: closing posts it and reopens the list.
        EXPECT_TRUE(model->setData(model->index(model->rowCount() - 1, 0), text("Кураторство")));
        dialog.reject();
    });
    // A unit and a department are chosen first, and the button must be visible before it is
    // clicked.
    userPicks(window->unitBox, 1);
    userPicks(window->departmentBox, Demo::kInformatics);
    ASSERT_TRUE(window->assignmentsButton->isVisible());
    takeStatements();
    window->assignmentsButton->click();

    const QStringList sent = takeStatements();
    ASSERT_FALSE(sent.isEmpty());
    // The last statement re-reads the assignment list, so the window's list picks up what the
    // dialog stored.
    EXPECT_EQ(
        sent.last(),
        QStringLiteral("SELECT  id_ZELK_naznachenie, ZELK_naznachenie\nFROM  ZELK_naznachenie\n"
                       "ORDER BY ZELK_naznachenie"));
    // The only message recorded is the delete question from inside the dialog.
    EXPECT_EQ(messages->messages().size(), 1);
    EXPECT_EQ(messages->messages()[0].text, text("Удалить запись?"));
    QStringList names;
    for (int row = 0; row < window->assignments.recordCount(); ++row)
        names << window->assignments.value(row, 1).toString();
    EXPECT_TRUE(names.contains(added));
    EXPECT_TRUE(names.contains(text("Кураторство")));
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    // The re-read list comes back sorted, so the new names appear in their alphabetical place.
    EXPECT_EQ(names, sorted) << "in alphabetical order again";
    EXPECT_EQ(names.size(), 6);
}

// --- the main window's buttons

TEST_F(StaffWindowTest, MainWindowButtonsOpenTheWindowsTitledWithTheirCaptions)
{
    // The callback opens the connection and fills in the session, standing in for sign-in.
    // Returning true lets the main window go on.
    MainWindow main([&](MainWindow &w) {
        w.dataModule().connection.open(
            params(QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26")));
        w.session().userId = Demo::kAdmin;
        w.session().login = QStringLiteral("admin");
        return true;
    });
    main.show();
    QStringList opened;
    // Each dialog the buttons open is recorded by class name and title, then closed, so each click
    // returns.
    dialogs.setHandler([&](QDialog &dialog) {
        opened << QString::fromLatin1(dialog.metaObject()->className()) + QLatin1Char(':') +
                      dialog.windowTitle();
        dialog.show();
        dialog.reject();
    });
    main.staffButton->click();
    main.additionalLoadButton->click();
    // The second window's title contains a line break.
    EXPECT_EQ(opened, (QStringList{text("StaffPositionsWindow:Должности ППС"),
                                   text("AdditionalLoadWindow:Дополнительная \nнагрузка")}));
    EXPECT_EQ(messages->messages(), QList<RecordedMessage>());
}

// --- accessibility

TEST_F(StaffWindowTest, EveryControlIsNamedByItsCaption)
{
    signIn();
    StaffPositionsWindow staff(dm, session);
    AdditionalLoadWindow additional(dm, session);
    ResultSet &list = additional.assignments;
    // The dialog is built on the additional-load window's assignment list, just as that window
    // builds it.
    AssignmentsDialog assignments(list);
    const QList<std::pair<QWidget *, const char *>> named = {
        {staff.yearBox, "Учебный год:"},
        {staff.departmentBox, "Кафедра:"},
        {staff.saveButton, "Сохранить данные"},
        {additional.addButton, "Добавить"},
        {additional.saveButton, "Сохранить"},
        {additional.deleteButton, "Удалить"},
        {additional.refreshButton, "Обновить"},
        {additional.reportButton, "Отчет"},
        {additional.assignmentsButton, "Назначение"},
        {additional.yearBox, "Учебный год:"},
        {additional.halfYearBox, "Полугодие:"},
        {additional.unitBox, "Структурное подразделение:"},
        {additional.departmentBox, "Кафедра:"},
        {assignments.insertButton, "Добавить"},
        {assignments.deleteButton, "Удалить"},
        {assignments.postButton, "Сохранить"},
    };
    for (const auto &[widget, caption] : named) {
        EXPECT_EQ(widget->accessibleName(), text(caption));
        // Besides its name, each control must take focus from the Tab key.
        EXPECT_NE(widget->focusPolicy() & Qt::TabFocus, 0) << caption;
    }
}

// --- pictures of the windows, for the eye

TEST_F(StaffWindowTest, RendersBothWindowsOnTheDemoUniversity)
{
    signIn(Demo::kPetrova);
    StaffPositionsWindow staff(dm, session);
    // The titles are set by hand, because these windows are built directly rather than through the
    // main window's buttons.
    staff.setWindowTitle(text("Должности ППС"));
    staff.show();
    userPicks(staff.departmentBox, Demo::kInformatics);

    AdditionalLoadWindow additional(dm, session);
    additional.setWindowTitle(text("Дополнительная \nнагрузка"));
    additional.show();
    userPicks(additional.unitBox, 1);
    // Pending events are handled so the windows are laid out with their loaded rows before they
    // are grabbed.
    QApplication::processEvents();

    // The pictures are written only when the variable names a folder. Otherwise the test checks
    // only that each grab produced an image.
    const QString folder = qEnvironmentVariable("ZELK_STAFF_SCREENSHOTS");
    for (const auto &[window, name] :
         {std::pair<QWidget *, const char *>{&staff, "staff-positions.png"},
          {&additional, "additional-load.png"}}) {
        const QImage image = window->grab().toImage();
        EXPECT_FALSE(image.isNull());
        if (!folder.isEmpty()) {
            // The file is named after the window and goes into that folder.
            EXPECT_TRUE(image.save(folder + QLatin1Char('/') + QLatin1String(name)));
        }
    }
}
