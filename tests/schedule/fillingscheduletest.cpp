// The filling schedule window and its set-dates dialog on the demo university: what the user
// sees after each choice and click, and every statement the server receives, byte for byte and
// in order.

#include "demoserver.h"
#include "qtprinters.h"

#include "data/datamodule.h"
#include "data/session.h"
#include "schedule/fillingschedulewindow.h"
#include "schedule/setdatesdialog.h"
#include "widgets/datagrid.h"
#include "widgets/dialogrunner.h"
#include "widgets/footertotals.h"
#include "widgets/gridfinddialog.h"
#include "widgets/lookupbox.h"
#include "widgets/messageservice.h"
#include "widgets/resultsetmodel.h"

#include <QDateEdit>
#include <QImage>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

const QString kDepartmentNames = QStringLiteral("SELECT   id_kafedra, f1\nFROM  dbo.kafedra");
const QString kBeginAfterEnd =
    QStringLiteral("Дата начала позже даты окончания. Исправьте даты: ничего не сохранено.");
const QStringList kDepartmentsByName = {QStringLiteral("Кафедра бухгалтерского учёта и аудита"),
                                        QStringLiteral("Кафедра высшей математики"),
                                        QStringLiteral("Кафедра иностранных языков"),
                                        QStringLiteral("Кафедра информатики и программирования"),
                                        QStringLiteral("Кафедра строительных конструкций"),
                                        QStringLiteral("Кафедра экономики и управления")};
const QString kChangedByAnother = QStringLiteral(
    "Запись изменена или удалена другим пользователем после того, как была прочитана. Ваши "
    "изменения не сохранены: обновите данные и внесите их снова.");

// Builds the exact listing text the window sends for a year, half-year and user, with no spaces
// around the parameters. For example, listing(27, 1, Demo::kAdmin) gives "SP_zelk_permiss_select
// @id_a_year=27,@id_w_s=1,@user=" followed by the admin's id. Tests compare whole statements, so
// the spacing must match what the window sends.
QString listing(int year, int halfYear, int user)
{
    return QStringLiteral("SP_zelk_permiss_select @id_a_year=%1,@id_w_s=%2,@user=%3")
        .arg(year)
        .arg(halfYear)
        .arg(user);
}

// The row-creating call, which uses @id_ws where the listing uses @id_w_s and puts a space after
// the comma. For example, creation(27, 1) gives "SP_zelkPermiss_insert @id_a_year=27, @id_ws=1".
QString creation(int year, int halfYear)
{
    return QStringLiteral("SP_zelkPermiss_insert @id_a_year=%1, @id_ws=%2").arg(year).arg(halfYear);
}

// The write-back of one row: the dates set, the row named by year, half-year and department,
// and each date set required to still hold what was read (a date or none).
QString writeBack(const QStringList &dates, const QStringList &heldBefore)
{
    QStringList sets;
    QStringList checks;
    // heldBefore is read with the same index as dates, so it needs at least as many entries as
    // dates. Each entry is the condition text that follows the column: "IS NULL" when the row was
    // read without that date, "= ?" when it had one.
    for (qsizetype i = 0; i < dates.size(); ++i) {
        sets << QStringLiteral("[%1] = ?").arg(dates[i]);
        checks << QStringLiteral(" AND [%1] %2").arg(dates[i], heldBefore[i]);
    }
    // The SET list is joined with commas. Each check already begins with " AND ", so the checks
    // are joined with nothing. For example, writeBack({"endDate"}, {"= ?"}) ends in "[id_kafedra]
    // = ? AND [endDate] = ?".
    return QStringLiteral("UPDATE [zelkPermiss] SET %1 WHERE [id_a_year] = ? AND [id_ws] = ? AND "
                          "[id_kafedra] = ?")
               .arg(sets.join(QStringLiteral(", "))) +
           checks.join(QString());
}

class FillingScheduleTest : public DemoServerTest
{
protected:
    // Each test starts from a signed-in connection of the data module, the session year and the
    // opened year and half-year sets, with no window yet.
    void SetUp() override
    {
        // The base set-up comes first, since the connection opened next goes to the server it
        // provides.
        DemoServerTest::SetUp();
        dm.connection.open(params(QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26")));
        // Sets day-first date order on the data module's connection. It runs before openWindow
        // points the trace at the file, so it never shows up in takeStatements.
        dm.connection.execute(QStringLiteral("SET DATEFORMAT dmy"));
        session.currentYear = Demo::kCurrentYear;
        dm.years.open();
        dm.halfYears.open();
        // Each test gets its own trace file inside a directory of its own, so one test's
        // statements never mix with another's.
        mTracePath = mTraceDir.path(QStringLiteral("trace.jsonl"));
    }

    void TearDown() override
    {
        // The window is destroyed while the trace file is still set; only then is tracing turned
        // off by giving an empty path.
        window.reset();
        dm.connection.trace().setFile(QString());
    }

    // The session user is set and the trace is pointed at the file before the window is built.
    // Statements sent while the window is constructed or shown are therefore captured; the first
    // test expects none. Calling it again replaces the previous window.
    void openWindow(int user = Demo::kAdmin)
    {
        session.userId = user;
        dm.connection.trace().setFile(mTracePath);
        window = std::make_unique<FillingScheduleWindow>(dm, session);
        window->resize(720, 640);
        window->show();
    }

    // The year is set before the half-year because a new year clears the half-year. The statements
    // this causes are drained, so later checks see only what follows.
    void choose(int year, int halfYear)
    {
        window->yearBox->setKeyValue(year);
        window->halfYearBox->setKeyValue(halfYear);
        takeStatements();
    }

    // Returns only the statements traced since the previous call, because the read offset in
    // mTraceRead moves forward each time. Tests rely on this to drain a step's statements before
    // checking the next one.
    QStringList takeStatements() { return tracedStatements(mTracePath, &mTraceRead); }

    // Collects the text each row of the grid's model shows in one column, top to bottom, as the
    // user reads it.
    QStringList shownColumn(int column) const
    {
        QStringList texts;
        ResultSetModel *model = window->scheduleGrid->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->index(row, column).data().toString();
        return texts;
    }

    // Reads one column of every row of the year and half-year straight from the server, ordered by
    // id_kafedra rather than in the window's order. The parameter named column hides the base
    // helper of the same name, hence this->column.
    QVariantList datesOf(int year, int halfYear, const char *column)
    {
        return this->column(QStringLiteral("SELECT %1 FROM zelkPermiss WHERE id_a_year = %2 AND "
                                           "id_ws = %3 ORDER BY id_kafedra")
                                .arg(QLatin1String(column))
                                .arg(year)
                                .arg(halfYear),
                            QLatin1String(column));
    }

    // The dates of the department's row of the year and half-year on the server, day first,
    // "-" for none.
    QString storedDates(int year, int halfYear, int department)
    {
        // CONVERT style 104 writes a date day first with dots. A row whose begin was set and whose
        // end is empty gives "20.08.2027 -".
        return value(QStringLiteral("SELECT ISNULL(CONVERT(varchar(10), begDate, 104), '-') + ' ' "
                                    "+ ISNULL(CONVERT(varchar(10), endDate, 104), '-') AS d "
                                    "FROM zelkPermiss WHERE id_a_year = %1 AND id_ws = %2 AND "
                                    "id_kafedra = %3")
                         .arg(year)
                         .arg(halfYear)
                         .arg(department),
                     QStringLiteral("d"))
            .toString();
    }

    // Another administrator's change to the department's row, through a connection of its own.
    void changeRow(int year, int halfYear, int department, const QString &assignments)
    {
        // The assignments are pasted into the SET clause as they stand, for example "endDate =
        // CONVERT(DATE, '31.10.2027')". The change goes through connection(), not dm.connection,
        // so it never appears in takeStatements.
        connection().execute(QStringLiteral("UPDATE zelkPermiss SET %1 WHERE id_a_year = %2 AND "
                                            "id_ws = %3 AND id_kafedra = %4")
                                 .arg(assignments)
                                 .arg(year)
                                 .arg(halfYear)
                                 .arg(department));
    }

    // The data module whose connection the window uses and whose statements are traced.
    DataModule dm;
    // Holds the user id and current year that the window reads when it is built.
    Session session;
    std::unique_ptr<FillingScheduleWindow> window;
    // Captures every message the window would show; tests read its kind, caption and text and
    // clear it between cases.
    MessageRecorder messages;
    // Runs the handler a test sets for any dialog the window opens, instead of waiting for a user.
    ScriptedDialogs dialogs;

private:
    TestDir mTraceDir;
    QString mTracePath;
    // Byte offset into the trace file up to which statements have been taken; it starts at zero
    // for each test.
    qint64 mTraceRead = 0;
};

} // namespace

TEST_F(FillingScheduleTest, ShowPresetsTheCurrentYearAndListsNothing)
{
    // On opening, the year is preset, the half-year is empty and nothing is listed. No statement
    // reaches the server, and the date editors stay disabled while no row is shown.
    openWindow();
    EXPECT_EQ(window->yearBox->keyValue().toInt(), Demo::kCurrentYear);
    EXPECT_TRUE(window->halfYearBox->isEmpty());
    EXPECT_FALSE(window->schedule.isActive());
    EXPECT_TRUE(takeStatements().isEmpty());
    EXPECT_FALSE(window->beginEdit->isEnabled());
}

TEST_F(FillingScheduleTest, HalfYearCreatesTheMissingRowsBeforeListingThem)
{
    openWindow();
    // Year 27 has no rows yet, so the half-year choice below has to create them.
    ASSERT_EQ(
        rowCount(QStringLiteral("SELECT id_zelkPermiss FROM zelkPermiss WHERE id_a_year = 27")), 0);
    window->yearBox->setKeyValue(Demo::kNextYear);
    window->halfYearBox->setKeyValue(Demo::kFirstHalf);

    // The order is required: rows are created first, then department names are read, then the
    // listing runs, so the listing already includes the new rows.
    EXPECT_EQ(takeStatements(),
              QStringList({creation(27, 1), kDepartmentNames, listing(27, 1, Demo::kAdmin)}));
    // Rows appear sorted by department name, not by id.
    EXPECT_EQ(shownColumn(0), kDepartmentsByName);
    // The footer of the first column counts the listed rows; here there are six departments.
    EXPECT_EQ(window->scheduleGrid->footerTotals()->text(0), QStringLiteral("6"));
    EXPECT_EQ(window->focusWidget(), window->scheduleGrid->view());

    // The department list is read once; choosing again creates nothing new and lists again.
    window->halfYearBox->setKeyValue(Demo::kSecondHalf);
    // The second choice calls the creation procedure again but does not read the department names
    // again.
    EXPECT_EQ(takeStatements(), QStringList({creation(27, 2), listing(27, 2, Demo::kAdmin)}));
}

TEST_F(FillingScheduleTest, AnotherYearClearsTheHalfYearAndEmptiesTheList)
{
    openWindow();
    choose(Demo::kCurrentYear, Demo::kFirstHalf);
    ASSERT_TRUE(window->schedule.isActive());

    // Changing the year empties the half-year and closes the listing without sending anything. No
    // listing is sent for a year that has no half-year chosen.
    window->yearBox->setKeyValue(Demo::kPastYear);
    EXPECT_TRUE(window->halfYearBox->isEmpty());
    EXPECT_FALSE(window->schedule.isActive());
    EXPECT_EQ(window->scheduleGrid->model()->rowCount(), 0);
    EXPECT_TRUE(takeStatements().isEmpty());
}

TEST_F(FillingScheduleTest, EditorsShowTheCurrentRowAndSavingListsAgain)
{
    openWindow();
    choose(Demo::kNextYear, Demo::kFirstHalf);
    ResultSet &rows = window->schedule;
    // locate makes that department's row current, so the date editors show its values.
    ASSERT_TRUE(rows.locate(QStringLiteral("id_kafedra"), Demo::kEconomics));
    EXPECT_EQ(window->beginEdit->text().trimmed(), QString()) << "a new row has no dates";

    window->beginEdit->setDate(QDate(2027, 9, 1));
    window->endEdit->setDate(QDate(2027, 10, 15));
    // Setting a date in an editor puts the current row into modified state; the save button posts
    // it.
    EXPECT_TRUE(rows.isModified());
    window->saveButton->click();

    // The row is named by year, half-year and department; each date must still be none.
    EXPECT_EQ(takeStatements(),
              QStringList({QStringLiteral("UPDATE [zelkPermiss] SET [begDate] = ?, [endDate] = ? "
                                          "WHERE [id_a_year] = ? AND [id_ws] = ? AND "
                                          "[id_kafedra] = ? AND [begDate] IS NULL AND [endDate] "
                                          "IS NULL"),
                           listing(27, 1, Demo::kAdmin)}));
    // The begin date is read back from the server, day first, to show it was stored as 1
    // September.
    EXPECT_EQ(
        value(QStringLiteral("SELECT CONVERT(varchar(10), begDate, 104) AS d FROM zelkPermiss "
                             "WHERE id_a_year = 27 AND id_ws = 1 AND id_kafedra = 3"),
              QStringLiteral("d"))
            .toString(),
        QStringLiteral("01.09.2027"));
    EXPECT_TRUE(messages.messages().isEmpty());

    // Nothing changed: the button sends nothing.
    window->saveButton->click();
    // After the save and the fresh listing the row is unmodified, so a second click sends nothing
    // at all.
    EXPECT_TRUE(takeStatements().isEmpty());
}

// The path of an administrator at the university, once embedded and once through FreeTDS to
// zelk-server: sign in with the credentials file, choose year and half-year, change a
// department's dates and "Сохранить запись"; the server holds whole days.
TEST_F(FillingScheduleTest, SignsInChangesADateAndSavesTheRecord)
{
    // Signs in through the credentials file as the admin user, so the session user comes from the
    // server.
    ASSERT_NO_FATAL_FAILURE(signInWithCredentialsFile(
        dm.connection, dm.scratch, session, QStringLiteral("admin"), QStringLiteral("Admin2026")));
    ASSERT_EQ(session.userId, Demo::kAdmin);
    openWindow(session.userId);
    window->yearBox->setKeyValue(Demo::kCurrentYear);
    window->halfYearBox->setKeyValue(Demo::kSecondHalf);
    ResultSet &rows = window->schedule;
    ASSERT_TRUE(rows.locate(QStringLiteral("id_kafedra"), Demo::kMathematics));
    // The row's id is read directly from the server so the same row can be looked up after the
    // window lists again.
    const int id = value(QStringLiteral("SELECT id_zelkPermiss FROM zelkPermiss WHERE id_a_year = "
                                        "26 AND id_ws = 2 AND id_kafedra = %1")
                             .arg(Demo::kMathematics),
                         QStringLiteral("id_zelkPermiss"))
                       .toInt();
    // The row already has an end date. Setting begin 20 days before it keeps begin before end, so
    // the rule that refuses a begin after the end does not fire.
    const QDate end = window->endEdit->date();
    ASSERT_TRUE(end.isValid());
    const QDate begin = end.addDays(-20);
    takeStatements();

    window->beginEdit->setDate(begin);
    window->saveButton->click();
    // Only the changed begDate is written and checked. Its check is "= ?" because the row was read
    // with a begin date, not "IS NULL".
    EXPECT_EQ(takeStatements(),
              QStringList({QStringLiteral("UPDATE [zelkPermiss] SET [begDate] = ? WHERE "
                                          "[id_a_year] = ? AND [id_ws] = ? AND [id_kafedra] = ? "
                                          "AND [begDate] = ?"),
                           listing(26, 2, Demo::kAdmin)}));
    EXPECT_TRUE(messages.messages().isEmpty());
    const auto stored =
        open(QStringLiteral("SELECT begDate, endDate FROM zelkPermiss WHERE id_zelkPermiss = %1")
                 .arg(id));
    ASSERT_EQ(stored->recordCount(), 1);
    // The stored begin carries midnight, meaning a whole day is written with no time part.
    EXPECT_EQ(stored->field(QStringLiteral("begDate")).value().toDateTime(),
              QDateTime(begin, QTime(0, 0)));
    EXPECT_EQ(stored->field(QStringLiteral("endDate")).value().toDateTime().date(), end);
    // The save lists again and rebuilds the rows, so the row is located afresh before the editor
    // is read.
    ASSERT_TRUE(rows.locate(QStringLiteral("id_kafedra"), Demo::kMathematics));
    EXPECT_EQ(window->beginEdit->date(), begin) << "the list shows the server's values";

    // Changed and saved again after it was listed anew: no conflict.
    window->endEdit->setDate(begin.addDays(40));
    // The value expected to be unchanged now comes from the new listing, so this second save
    // matches the row on the server.
    window->saveButton->click();
    EXPECT_EQ(value(QStringLiteral("SELECT CONVERT(varchar(10), endDate, 104) AS d FROM "
                                   "zelkPermiss WHERE id_zelkPermiss = %1")
                        .arg(id),
                    QStringLiteral("d"))
                  .toString(),
              begin.addDays(40).toString(QStringLiteral("dd.MM.yyyy")));
}

// The user types a date into the grid's "Конец" cell: a day-first date editor, a whole day
// written, the row listed again once the user leaves it.
TEST_F(FillingScheduleTest, RowPostedByTheGridIsListedAgain)
{
    openWindow();
    choose(Demo::kCurrentYear, Demo::kFirstHalf);
    ResultSetModel *model = window->scheduleGrid->model();
    QTableView *view = window->scheduleGrid->view();
    // Column 2 is the end-date cell of the first listed row.
    const QModelIndex end = model->index(0, 2);
    const QString before = end.data().toString();

    QStyleOptionViewItem option;
    // The delegate creates the editor the grid would open, parented to the viewport; the
    // unique_ptr deletes it when the test ends.
    std::unique_ptr<QWidget> editor(
        view->itemDelegate()->createEditor(view->viewport(), option, end));
    auto *dateEdit = qobject_cast<QDateEdit *>(editor.get());
    ASSERT_NE(dateEdit, nullptr);
    view->itemDelegate()->setEditorData(dateEdit, end);
    // The editor shows the same day-first text as the cell.
    EXPECT_EQ(dateEdit->text(), before);
    dateEdit->setDate(QDate(2027, 1, 30));
    // This writes only into the model; nothing is sent to the server yet.
    view->itemDelegate()->setModelData(dateEdit, model, end);
    // Moving the current index to another row is what posts the edited row.
    view->setCurrentIndex(model->index(1, 2)); // leaving the row posts it

    // Only endDate is written, with "= ?" because the row had an end date when listed. The listing
    // follows the write.
    EXPECT_EQ(takeStatements(),
              QStringList({writeBack({QStringLiteral("endDate")}, {QStringLiteral("= ?")}),
                           listing(26, 1, Demo::kAdmin)}));
    // After listing again, the cell shows the server's value, day first: 30.01.2027.
    EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral("30.01.2027"));
}

// Two administrators edit the same rows: the other one changes a row between this one's listing
// and saving. A date that the other changed is not overwritten: the save is refused with the
// standard message and the typed date stays in the row; a change to the other date is kept
// beside this one's.
TEST_F(FillingScheduleTest, ADateChangedByAnotherAdministratorIsNotOverwritten)
{
    // One case per way the other administrator's change can interleave with this one's edit. It
    // records the SQL text used to prepare the row, the date typed, the other's SQL, the condition
    // expected for the typed column, whether a refusal is expected, and the row read back
    // afterwards.
    struct Case
    {
        const char *name;
        int department;
        const char *before; // the row's dates when listed, none when empty
        const char *field;  // the date typed here
        QDate typed;
        const char *theirs; // the other administrator's change
        const char *heldBefore;
        bool refused;
        const char *stored; // the row on the server afterwards
    };
    // First case: begin was empty when listed and is set by the other, so "IS NULL" no longer
    // holds and the save is refused. Second case: both the typed column and the other's change are
    // endDate, so "= ?" with the old value fails. Third case: the other changes endDate while
    // begDate is typed; only begDate is checked, so the write succeeds and both changes remain.
    const Case cases[] = {
        {"a begin set meanwhile", Demo::kEconomics, "", "begDate", QDate(2027, 9, 1),
         "begDate = CONVERT(DATE, '20.08.2027')", "IS NULL", true, "20.08.2027 -"},
        {"an end moved meanwhile", Demo::kMathematics,
         "begDate = CONVERT(DATE, '01.09.2027'), endDate = CONVERT(DATE, '15.10.2027')", "endDate",
         QDate(2027, 10, 20), "endDate = CONVERT(DATE, '31.10.2027')", "= ?", true,
         "01.09.2027 31.10.2027"},
        {"the other date changed meanwhile", Demo::kInformatics,
         "begDate = CONVERT(DATE, '01.09.2027'), endDate = CONVERT(DATE, '15.10.2027')", "begDate",
         QDate(2027, 9, 5), "endDate = CONVERT(DATE, '31.10.2027')", "= ?", false,
         "05.09.2027 31.10.2027"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // An empty before string leaves the row as creation made it, with no dates. Each case uses
        // a different department, so earlier cases do not affect it.
        if (*c.before)
            changeRow(27, 1, c.department, QString::fromLatin1(c.before));
        // Each case gets a new window, so no edit or editing state carries over from the previous
        // case.
        openWindow();
        choose(Demo::kNextYear, Demo::kFirstHalf);
        ASSERT_TRUE(window->schedule.locate(QStringLiteral("id_kafedra"), c.department));
        const QString field = QString::fromLatin1(c.field);
        QDateEdit *editor =
            field == QStringLiteral("begDate") ? window->beginEdit : window->endEdit;
        editor->setDate(c.typed);
        // The other administrator's change lands after the editor has been set but before the
        // save, so it falls between listing and writing.
        changeRow(27, 1, c.department, QString::fromLatin1(c.theirs));
        window->saveButton->click();

        // The write is sent even when it will be refused. A listing follows it only when the write
        // succeeds.
        QStringList expected = {writeBack({field}, {QString::fromLatin1(c.heldBefore)})};
        if (!c.refused)
            expected << listing(27, 1, Demo::kAdmin);
        EXPECT_EQ(takeStatements(), expected);
        EXPECT_EQ(storedDates(27, 1, c.department), QString::fromLatin1(c.stored));
        if (c.refused) {
            ASSERT_EQ(messages.messages().size(), 1);
            EXPECT_EQ(messages.messages()[0].kind, MessageKind::Error);
            EXPECT_EQ(messages.messages()[0].text, kChangedByAnother);
            // After a refusal the row stays in editing state, so the user can still save or
            // correct it.
            EXPECT_TRUE(window->schedule.isEditing());
            EXPECT_EQ(editor->date(), c.typed) << "the typed date stays";
        } else {
            EXPECT_TRUE(messages.messages().isEmpty());
        }
    }
}

// A server whose SP_zelk_permiss_select returns only its described columns, with no row id:
// choosing a half-year lists every department, and a saved date reaches the department's row
// and no other.
TEST_F(FillingScheduleTest, ListsAndSavesWithTheDescribedColumnsOfTheListing)
{
    // The listing procedure is replaced with the fixture's version, which returns only its
    // described columns and no row id.
    connection().execute(QStringLiteral("DROP PROCEDURE SP_zelk_permiss_select"));
    connection().execute(readFixture(QStringLiteral("schedule/describedlisting.sql")));
    openWindow();
    window->yearBox->setKeyValue(Demo::kNextYear);
    window->halfYearBox->setKeyValue(Demo::kFirstHalf);

    // The statements sent are the same as with the usual procedure, and no error message appears.
    EXPECT_EQ(takeStatements(),
              QStringList({creation(27, 1), kDepartmentNames, listing(27, 1, Demo::kAdmin)}));
    EXPECT_TRUE(messages.messages().isEmpty());
    EXPECT_EQ(shownColumn(0), kDepartmentsByName);

    ASSERT_TRUE(window->schedule.locate(QStringLiteral("id_kafedra"), Demo::kEconomics));
    window->beginEdit->setDate(QDate(2027, 9, 1));
    window->endEdit->setDate(QDate(2027, 10, 15));
    window->saveButton->click();

    EXPECT_EQ(takeStatements(),
              QStringList({writeBack({QStringLiteral("begDate"), QStringLiteral("endDate")},
                                     {QStringLiteral("IS NULL"), QStringLiteral("IS NULL")}),
                           listing(27, 1, Demo::kAdmin)}));
    EXPECT_TRUE(messages.messages().isEmpty());
    // The server rows of several departments are read. Only economics gets the dates, which shows
    // the write matched by year, half-year and id_kafedra alone.
    QStringList stored;
    for (int department : {Demo::kInformatics, Demo::kMathematics, Demo::kEconomics,
                           Demo::kBuilding, Demo::kLanguages})
        stored << storedDates(27, 1, department);
    EXPECT_EQ(stored, QStringList({QStringLiteral("- -"), QStringLiteral("- -"),
                                   QStringLiteral("01.09.2027 15.10.2027"), QStringLiteral("- -"),
                                   QStringLiteral("- -")}));
    // The rows were listed again after the save, so the row is located afresh and its end date
    // comes from the server.
    ASSERT_TRUE(window->schedule.locate(QStringLiteral("id_kafedra"), Demo::kEconomics));
    EXPECT_EQ(window->endEdit->date(), QDate(2027, 10, 15)) << "listed again from the server";
}

// --- closing

namespace {

// The ways the user closes the window.
void closeByCloseBox(FillingScheduleWindow &window)
{
    // Closing programmatically, as the window's close box does.
    window.close();
}

void closeByEscape(FillingScheduleWindow &window)
{
    // Pressing Escape while the window has focus.
    QTest::keyClick(&window, Qt::Key_Escape);
}

} // namespace

// A date typed into "Начало:" and not yet saved is posted when the window closes, however it
// closes, as in the other work windows.
TEST_F(FillingScheduleTest, ClosingPostsATypedDate)
{
    // Each case pairs one way of closing with its own department. The second window of the same
    // year and half-year therefore finds a row whose begin is still empty, and its "IS NULL" check
    // holds.
    struct Case
    {
        const char *name;
        int department;
        void (*close)(FillingScheduleWindow &);
    };
    const Case cases[] = {{"close box", Demo::kEconomics, closeByCloseBox},
                          {"Escape", Demo::kLanguages, closeByEscape}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openWindow();
        choose(Demo::kNextYear, Demo::kFirstHalf);
        ASSERT_TRUE(window->schedule.locate(QStringLiteral("id_kafedra"), c.department));
        window->beginEdit->setDate(QDate(2027, 9, 1));
        // Only begin was typed; the close itself has to post it.
        c.close(*window);

        // The window is hidden once the post succeeds, and the post is followed by a listing.
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(takeStatements(),
                  QStringList({writeBack({QStringLiteral("begDate")}, {QStringLiteral("IS NULL")}),
                               listing(27, 1, Demo::kAdmin)}));
        EXPECT_EQ(storedDates(27, 1, c.department), QStringLiteral("01.09.2027 -"));
        EXPECT_TRUE(messages.messages().isEmpty());
    }
}

// A post refused on closing keeps the window open, with the typed dates and the error box.
TEST_F(FillingScheduleTest, ARefusedPostOnClosingKeepsTheWindowOpen)
{
    // Each case names a way to close, the dates typed, an optional change by another
    // administrator, the exact statements expected, the message kind and text, and the row read
    // back afterwards.
    struct Case
    {
        const char *name;
        void (*close)(FillingScheduleWindow &);
        QDate begin;
        QDate end;
        const char *theirs; // another administrator's change after listing, or none
        QStringList sent;
        MessageKind kind; // a rule's refusal informs; a failed write is an error
        QString message;
        const char *stored;
    };
    // First case: begin after end is refused by the window's rule, so nothing is sent and the
    // economics row stays empty. Second case: the row is still empty when listed, then the other
    // administrator sets its begin, so the write checking "IS NULL" for both dates is sent and
    // refused.
    const Case cases[] = {
        {"begin after end, close box",
         closeByCloseBox,
         QDate(2027, 10, 2),
         QDate(2027, 10, 1),
         nullptr,
         {},
         MessageKind::Information,
         kBeginAfterEnd,
         "- -"},
        {"changed by another administrator, Escape",
         closeByEscape,
         QDate(2027, 9, 1),
         QDate(2027, 10, 15),
         "begDate = CONVERT(DATE, '20.08.2027')",
         {writeBack({QStringLiteral("begDate"), QStringLiteral("endDate")},
                    {QStringLiteral("IS NULL"), QStringLiteral("IS NULL")})},
         MessageKind::Error,
         kChangedByAnother,
         "20.08.2027 -"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        openWindow();
        choose(Demo::kNextYear, Demo::kFirstHalf);
        ASSERT_TRUE(window->schedule.locate(QStringLiteral("id_kafedra"), Demo::kEconomics));
        window->beginEdit->setDate(c.begin);
        window->endEdit->setDate(c.end);
        // A null theirs means no other change is made before closing.
        if (c.theirs)
            changeRow(27, 1, Demo::kEconomics, QString::fromLatin1(c.theirs));
        c.close(*window);

        // A refused post cancels the close, so the window is still shown.
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(takeStatements(), c.sent);
        ASSERT_EQ(messages.messages().size(), 1);
        EXPECT_EQ(messages.messages()[0].kind, c.kind);
        EXPECT_EQ(messages.messages()[0].text, c.message);
        // The typed dates remain in the editors after the refusal.
        EXPECT_EQ(window->beginEdit->date(), c.begin);
        EXPECT_EQ(window->endEdit->date(), c.end);
        EXPECT_EQ(storedDates(27, 1, Demo::kEconomics), QString::fromLatin1(c.stored));
    }
}

TEST_F(FillingScheduleTest, BeginAfterEndIsRefusedBeforeAnythingIsWritten)
{
    openWindow();
    choose(Demo::kNextYear, Demo::kFirstHalf);
    window->beginEdit->setDate(QDate(2027, 10, 2));
    window->endEdit->setDate(QDate(2027, 10, 1));
    window->saveButton->click();

    // The rule is checked before any statement, so the trace stays empty.
    EXPECT_TRUE(takeStatements().isEmpty());
    // The same refusal, in the same box, as the dialog that sets every department's dates.
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages()[0].kind, MessageKind::Information);
    EXPECT_EQ(messages.messages()[0].caption, QStringLiteral("Информационное сообщение"));
    EXPECT_EQ(messages.messages()[0].text, kBeginAfterEnd);
    EXPECT_TRUE(window->schedule.isEditing()) << "the edited row stays, unsaved";
    // The row with the lowest id_kafedra still has no begin on the server.
    EXPECT_TRUE(datesOf(27, 1, "begDate").first().isNull());
}

TEST_F(FillingScheduleTest, HighlightedRowsKeepTheirColourWhenSelected)
{
    openWindow();
    choose(Demo::kCurrentYear, Demo::kFirstHalf); // open today for departments 1, 4 and 6
    ResultSet &rows = window->schedule;
    QTableView *view = window->scheduleGrid->view();

    struct Row
    {
        int department;
        bool selected;
        bool highlighted;
    };
    // Each entry pairs a department with whether its row is selected and whether the highlight
    // colour must be seen. Informatics is checked both unselected and selected, and mathematics
    // serves as a row without highlight.
    const Row cases[] = {{Demo::kInformatics, false, true},
                         {Demo::kInformatics, true, true},
                         {Demo::kMathematics, false, false},
                         {Demo::kLanguages, true, true}};
    for (const Row &c : cases) {
        ASSERT_TRUE(rows.locate(QStringLiteral("id_kafedra"), c.department));
        // The result set's record number is used as the view row, which holds because the grid
        // shows the rows in result-set order.
        const int row = int(rows.recNo());
        // Select some other row first when this one must not be selected.
        rows.moveTo(c.selected ? row : (row + 1) % int(rows.recordCount()));
        view->selectRow(int(rows.recNo()));
        // The viewport is rendered to an image so the colour actually painted can be checked, not
        // only what the model reports.
        const QImage shot = view->viewport()->grab().toImage();
        const QRect cell = view->visualRect(window->scheduleGrid->model()->index(row, 1));
        // The pixel is taken 3 pixels inside the cell's left edge, at the vertical middle of the
        // row, in column 1.
        const QColor seen = shot.pixelColor(cell.left() + 3, cell.center().y());
        EXPECT_EQ(seen == FillingScheduleWindow::highlightColor(), c.highlighted)
            << "department " << c.department << (c.selected ? " selected" : "") << ": "
            << seen.name().toStdString();
    }
    // rgb() carries alpha in its top byte; the mask keeps only the colour's three channels for the
    // comparison.
    EXPECT_EQ(FillingScheduleWindow::highlightColor().rgb() & 0xffffff, 0xedf3ecu);
}

TEST_F(FillingScheduleTest, SetDatesForAllAsksForYearAndHalfYearFirst)
{
    struct Case
    {
        QVariant year;
        QVariant halfYear;
        const char *message;
    };
    // The first case has neither choice, so the year is asked for. The second has a year but no
    // half-year, so the half-year is asked for.
    const Case cases[] = {{QVariant(), QVariant(), "Выберите учебный год"},
                          {Demo::kCurrentYear, QVariant(), "Выберите полугодие"}};
    openWindow();
    // This local counter hides the member named dialogs, so the member is reached through this->.
    int dialogs = 0;
    this->dialogs.setHandler([&dialogs](QDialog &) { ++dialogs; });
    for (const Case &c : cases) {
        messages.clear();
        window->yearBox->setKeyValue(c.year);
        window->halfYearBox->setKeyValue(c.halfYear);
        window->setDatesButton->click();
        ASSERT_EQ(messages.messages().size(), 1);
        EXPECT_EQ(messages.messages()[0].kind, MessageKind::Notice);
        EXPECT_EQ(messages.messages()[0].text, QString::fromUtf8(c.message));
    }
    // Neither refusal opened the dialog.
    EXPECT_EQ(dialogs, 0);
}

// A user who sees only his own department sets the dates of every department of the year and
// half-year: the statement is limited by year and half-year alone.
TEST_F(FillingScheduleTest, SetDatesForAllWritesEveryRowThenListsAgain)
{
    // This user's listing shows a single row, but the set-dates statement must still reach every
    // row of the year and half-year.
    openWindow(Demo::kPetrova);
    choose(Demo::kCurrentYear, Demo::kSecondHalf);
    ASSERT_EQ(window->schedule.recordCount(), 1);

    bool accepted = false;
    // The handler plays the user in the dialog the window opens: it checks the dialog's defaults,
    // types both dates and saves.
    dialogs.setHandler([&](QDialog &dialog) {
        auto &setDates = dynamic_cast<SetDatesDialog &>(dialog);
        EXPECT_EQ(setDates.windowTitle(), QStringLiteral("Установить дату всем"));
        // The dialog proposes an end 30 days after its proposed begin.
        EXPECT_EQ(setDates.endEdit->date(), setDates.beginEdit->date().addDays(30));
        setDates.beginEdit->setDate(QDate(2027, 2, 5));
        setDates.endEdit->setDate(QDate(2027, 3, 9));
        setDates.saveButton->click();
        accepted = setDates.result() == QDialog::Accepted;
    });
    window->setDatesButton->click();

    // The order is fixed: the update comes first, then creation of any missing rows, then the
    // listing for this user. The update's WHERE has only year and half-year, not the user.
    EXPECT_EQ(takeStatements(),
              QStringList(
                  {QStringLiteral(
                       "UPDATE zelkPermiss  SET [begDate] = CONVERT(DATE, '05.02.2027'), "
                       "[endDate] = CONVERT(DATE, '09.03.2027') WHERE id_a_year =26 and id_ws =2"),
                   creation(26, 2), listing(26, 2, Demo::kPetrova)}));
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages()[0].kind, MessageKind::Notice);
    EXPECT_EQ(messages.messages()[0].text, QStringLiteral("Изменено"));
    EXPECT_TRUE(accepted);
    const QVariantList begins = datesOf(26, 2, "begDate");
    // All six rows got the begin date, not only the one row this user could see.
    ASSERT_EQ(begins.size(), 6);
    for (const QVariant &begin : begins)
        EXPECT_EQ(begin.toDateTime(), QDateTime(QDate(2027, 2, 5), QTime(0, 0)));
    EXPECT_EQ(window->beginEdit->date(), QDate(2027, 2, 5)) << "the list shows the server's values";
}

TEST_F(FillingScheduleTest, SetDatesDialogRefusesWithoutRowsOrWithDatesOutOfOrder)
{
    struct Case
    {
        const char *name;
        bool listHasRows;
        QDate begin;
        QDate end;
        const char *message;
    };
    const Case cases[] = {
        {"empty list", false, QDate(2027, 2, 5), QDate(2027, 3, 9), nullptr},
        {"begin after end", true, QDate(2027, 3, 10), QDate(2027, 3, 9), "refusal"}};
    openWindow();
    for (const Case &c : cases) {
        messages.clear();
        // The dialog is built with the scratch connection and a year, half-year and a flag that
        // says whether the list has rows.
        SetDatesDialog dialog(dm.scratch, {Demo::kCurrentYear, Demo::kFirstHalf, c.listHasRows});
        bool ranRule = false;
        // onDatesSet is the step that would run after saving. Both cases must stop before it.
        dialog.onDatesSet = [&ranRule] { ranRule = true; };
        dialog.show();
        dialog.beginEdit->setDate(c.begin);
        dialog.endEdit->setDate(c.end);
        dialog.saveButton->click();

        EXPECT_TRUE(takeStatements().isEmpty()) << c.name;
        EXPECT_FALSE(ranRule) << c.name;
        EXPECT_TRUE(dialog.isVisible()) << c.name << ": the dialog stays open";
        // With an empty list the dialog refuses silently: no message is shown, nothing is sent,
        // and it stays open.
        if (!c.message) {
            EXPECT_TRUE(messages.messages().isEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(messages.messages().size(), 1) << c.name;
        EXPECT_EQ(messages.messages()[0].caption, QStringLiteral("Информационное сообщение"));
        EXPECT_EQ(messages.messages()[0].text, kBeginAfterEnd);
    }
}

// Every control is reached by Tab in the order the window reads and is named by its caption.
TEST_F(FillingScheduleTest, ControlsAreReachedByTabAndNamedByTheirCaptions)
{
    openWindow();
    choose(Demo::kCurrentYear, Demo::kFirstHalf);
    SetDatesDialog dialog(dm.scratch, {Demo::kCurrentYear, Demo::kFirstHalf, true});
    dialog.show();
    // Walks the focus chain from the widget around back to itself and keeps the widgets that Tab
    // can stop at. Each is named by its accessible name.
    const auto tabOrder = [](QWidget *window) {
        QStringList names;
        for (QWidget *w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain())
            // A widget with a focus proxy hands its focus on: one stop, named by the proxy.
            if (w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
                !w->focusProxy())
                names << w->accessibleName();
        return names;
    };
    // Tab goes down the window: year, half-year, the set-dates button, the two date editors, the
    // save button and then the grid.
    EXPECT_EQ(tabOrder(window.get()),
              QStringList({QStringLiteral("Учебный год:"), QStringLiteral("Полугодие:"),
                           QStringLiteral("Установить дату всем"), QStringLiteral("Начало:"),
                           QStringLiteral("Конец:"), QStringLiteral("Сохранить запись"),
                           QStringLiteral("График распределения нагрузки")}));
    // The dialog has three stops: its two date editors and its save button.
    EXPECT_EQ(tabOrder(&dialog), QStringList({QStringLiteral("Начало:"), QStringLiteral("Конец:"),
                                              QStringLiteral("Сохранить")}));
}
