// The stream-group dialogs of the fixed-discipline window, opened for the grid's current record
// on the demo university: informatics, 2026/2027, first half-year, 3 семестр, «Базы данных», group
// ИВТ-25-1, whose lectures Соколова reads. ИВТ-25-2 has no lectures of hers yet, and a third group
// of the same year, ИВТ-25-0, is added for these tests: last by its place in the year
// (id_sub_group_int 3), first by name.

#include "accessibilitywalk.h"
#include "data/datamodule.h"
#include "data/session.h"
#include "demoserver.h"
#include "fixed/addgroupdialog.h"
#include "fixed/fixedloadwindow.h"
#include "fixed/fixedstatements.h"
#include "fixed/lecturehoursdialog.h"
#include "fixed/streamgroupsdialog.h"
#include "qtprinters.h"
#include "widgets/dialogrunner.h"
#include "widgets/lookupbox.h"
#include "widgets/messageservice.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

// Teacher id of the demo's lecturer; the statement texts below write id_teacher =3 literally, so
// this value and those texts have to change together.
constexpr int kSokolova = 3;
// The grid's group: refreshGrid() writes id_group =3 literally, and the lecture-hours dialog is
// expected to report group ids "3" and "4", so this value is tied to those texts as well.
constexpr int kIvt251 = 3; // the grid's group
constexpr int kIvt252 = 4;
// Must match the id_group inserted in SetUp and the id_group = 90 used by the lecture-hours case
// that sets this group apart with 18 hours.
constexpr int kIvt250 = 90; // added below

// Default session login, the same name params() connects with; the tests expect it written into
// OLM_user by every statement the dialogs send.
const QString kLogin = QStringLiteral("zelk_admin");
// A login holding one apostrophe, so the cases can check that the quote is doubled inside the
// statements and read back from OLM_user unchanged.
const QString kQuotedLogin = QStringLiteral("o'hara");

// Item texts in the order the list shows them, top to bottom.
QStringList items(const QListWidget &list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

// Only Qt::Checked counts as ticked; a partially checked item reads as false.
QList<bool> ticks(const QListWidget &list)
{
    QList<bool> states;
    for (int i = 0; i < list.count(); ++i)
        states << (list.item(i)->checkState() == Qt::Checked);
    return states;
}

// Rows are positions in the list, not group ids; for example {0} in the add-groups cases unticks
// the first candidate, ИВТ-25-2.
void setTicks(QListWidget &list, const QList<int> &rows, Qt::CheckState state)
{
    for (int row : rows)
        list.item(row)->setCheckState(state);
}

// Types the text key by key, as the keyboard would.
void type(QWidget *widget, const QString &text)
{
    // ASCII characters, including '\b', go through keyClick, which turns them into their keys, so
    // "\b\b" presses Backspace twice. Other characters, such as the Cyrillic letter in the key
    // cases, go as a key event with Key_unknown and the character as its text, so the line edit's
    // validator still judges them.
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80)
            QTest::keyClick(widget, char(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Label texts in the order given, for comparing a dialog's header in one expectation.
QStringList texts(std::initializer_list<const QLabel *> labels)
{
    QStringList result;
    for (const QLabel *label : labels)
        result << label->text();
    return result;
}

// Builds QStrings from UTF-8 literals, which is how the Cyrillic group names and headers in these
// expectations are written.
QStringList utf8(std::initializer_list<const char *> texts)
{
    QStringList result;
    for (const char *text : texts)
        result << QString::fromUtf8(text);
    return result;
}

// Each test starts on its own copy of the demo database, with one extra group, a window chosen
// down to the lecturer's record of ИВТ-25-1, and a statement trace whose earlier lines sent() has
// already consumed.
class StreamDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // QFile::copy keeps the template's permissions, so the copy is then made writable for its
        // owner before either connection opens it.
        mPath = mDir.path(QStringLiteral("olm.db"));
        ASSERT_TRUE(QFile::copy(demoDatabaseTemplate(), mPath));
        QFile::setPermissions(mPath, QFile::ReadOwner | QFile::WriteOwner);

        // The checker connection is opened first, so that the third group exists before the window
        // loads its lists.
        checker.open(params());
        checker.execute(QStringLiteral("SET DATEFORMAT dmy"));
        // Group 90 gets place 3 in its year (id_sub_group_int) and a name that sorts before
        // ИВТ-25-1, so ordering by place puts it last and ordering by name puts it first.
        checker.execute(
            QStringLiteral("INSERT INTO [group] (id_group, p20, id_speciality, god_post, "
                           "id_sub_group_int) VALUES (90, 'ИВТ-25-0', 1, 2025, 3)"));
        checker.execute(
            QStringLiteral("INSERT INTO g_r_y (id_group, id_a_year, id_rate) VALUES (90, 26, 2)"));

        // The trace file is set before the program's connection opens, so every statement it sends
        // is recorded; the sent() call at the end of SetUp discards what the setup itself
        // produced.
        mTracePath = mDir.path(QStringLiteral("trace.jsonl"));
        dm.connection.trace().setFile(mTracePath);
        dm.connection.open(params());
        dm.connection.execute(QStringLiteral("SET DATEFORMAT dmy"));
        // Login and current year go into the session before the window is built, because the
        // window and its dialogs read the session.
        session.login = kLogin;
        session.currentYear = Demo::kCurrentYear;
        dm.departments.setSql(QStringLiteral("SELECT id_kafedra, f1 FROM Kafedra ORDER BY f1"));
        dm.departments.open();
        dm.years.open();
        dm.halfYears.open();
        dm.planFactStates.open();
        dm.hourTypes.open();

        // onShow fills the window's boxes from the opened lists; the choices below then narrow one
        // another in order: department, half-year, semester, discipline, group.
        form = std::make_unique<FixedLoadWindow>(dm, session);
        form->onShow();
        form->departmentBox->setKeyValue(Demo::kInformatics);
        form->halfYearBox->setKeyValue(Demo::kFirstHalf);
        // Choosing the semester fills the faculty box by itself; the assertion that follows checks
        // that this happened.
        form->semesterBox->setKeyValue(3); // the faculty follows: ФИТ is the only one
        ASSERT_EQ(form->facultyBox->keyValue().toInt(), 1);
        // The discipline box is keyed by the discipline's "row" field, not by id_discipline, so
        // the record is located first and its row value is passed to the box.
        ASSERT_TRUE(dm.disciplines.locate(QStringLiteral("id_discipline"), 2));
        form->disciplineBox->setKeyValue(dm.disciplines.field(QStringLiteral("row")).value());
        // Nothing sets the control form: the box must have filled itself with its single entry
        // before a group can be chosen.
        ASSERT_FALSE(form->controlFormBox->isEmpty()); // the only control form
        form->groupBox->setKeyValue(kIvt251);
        // Choosing the group loads the grid's records; chooseSokolova then makes the lecturer's
        // record current.
        ASSERT_TRUE(dm.loadRecords.isActive());
        chooseSokolova();

        // The discipline box key and the group's id_educ_sh are one value; the statements below
        // use educ for it, and the asserts use row.
        row = form->disciplineBox->keyValue().toInt();
        educ = dm.groups.field(QStringLiteral("id_educ_sh")).asInteger();
        ASSERT_EQ(row, educ); // ИВТ's row of the discipline is the list's key
        // Id of the lecturer's record, which the copy statement uses as its source.
        zelk = dm.loadRecords.field(QStringLiteral("id_zelk")).asInteger();
        // Moves the trace position past everything the setup sent.
        sent();
    }

    // The embedded prefix makes the connection open the copied file instead of a server.
    ConnectParams params() const
    {
        return {QStringLiteral("embedded:") + mPath, QStringLiteral("OLM"),
                QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26")};
    }

    // The dialogs are built from form->chosenLoadRecord(), so the lecturer's record has to be
    // current first; after form->refresh() reloads the grid, it has to be located again.
    void chooseSokolova()
    {
        ASSERT_TRUE(dm.loadRecords.locate(QStringLiteral("id_teacher"), kSokolova));
    }

    // Соколова's share for another group, as the server makes it (the stream's lecture hours).
    void joinStream(int group)
    {
        // Runs through the checker, so the program's trace does not see it. It records a user
        // other than the session's login, which lets the OLM_user checks tell the dialogs' own
        // writes apart.
        checker.execute(QStringLiteral("EXEC [CreateGroupsZELK]  @id_educ_sh =%1 ,@id_teacher =3 "
                                       ",@id_group =%2 ,@OLM_user='petrova'")
                            .arg(educ)
                            .arg(group));
    }

    QVariant stored(const QString &column, int group)
    {
        // One column of the lecturer's record for the given group. The column name is pasted into
        // the query text, so only literal column names are passed in.
        return checker.scalar(QStringLiteral("SELECT %1 FROM ZELK WHERE id_educ_sh = %2 AND "
                                             "id_teacher = 3 AND id_group = %3")
                                  .arg(column)
                                  .arg(educ)
                                  .arg(group));
    }

    // Statements sent by the program since the last call.
    QStringList sent() { return tracedStatements(mTracePath, &mSeen); }

    // The query the window sends to reload its grid after the lecture hours change; it is filtered
    // on the grid's group, 3.
    QString refreshGrid() const
    {
        return QStringLiteral("Select * From zelk Where id_educ_sh=%1 AND id_group =3").arg(educ);
    }

    // Temporary directory that holds the database copy and the trace file for one test.
    TestDir mDir;
    QString mPath;
    QString mTracePath;
    // Trace position handed to tracedStatements, so that each sent() call returns only the
    // statements written after the previous call.
    qint64 mSeen = 0;

    // Records the message boxes the dialogs show and answers them with the button scripted
    // beforehand.
    MessageRecorder messages;
    // Lets a test handle a dialog that the window opens itself, in place of running it modally.
    ScriptedDialogs dialogs;
    Connection checker; // reads and prepares the database behind the program's back
    DataModule dm;
    Session session;
    std::unique_ptr<FixedLoadWindow> form;
    // Set in SetUp and equal to educ; used to build the query texts the dialogs are expected to
    // send.
    int row = 0;
    int educ = 0;
    int zelk = 0;
};

// The five header values that all three dialogs show: department, year with semester, faculty,
// discipline with credits, and teacher.
const QStringList kHeaderValues =
    utf8({"Кафедра информатики и программирования", "2026/2027     3 семестр",
          "Факультет информационных технологий", "Базы данных (5 кр.)", "Соколова М.А."});

// --- "Добавить группы"

QString groupsOfTheStream(int row)
{
    // The stream's member list, which lists each group once and orders the groups by their place
    // in the year. After a creation, ИВТ-25-0 (place 3) therefore comes after ИВТ-25-1 and
    // ИВТ-25-2.
    return QStringLiteral(
               "SELECT dbo.ZELK.id_group, dbo.[group].p20 FROM dbo.ZELK INNER JOIN dbo.[group] ON "
               "dbo.ZELK.id_group = dbo.[group].id_group WHERE dbo.ZELK.id_educ_sh =%1 AND "
               "dbo.ZELK.id_teacher =3 GROUP BY dbo.ZELK.id_group, dbo.[group].id_sub_group_int, "
               "dbo.[group].p20 ORDER BY dbo.[group].id_sub_group_int")
        .arg(row);
}

// The candidate list: groups that can still join the lecturer's stream for this discipline.
QString candidatesOfTheStream(int row)
{
    return QStringLiteral("EXEC [dbo].[SP_Group_all]  @id_educ_sh =%1 ,@id_teacher=3").arg(row);
}

// The dialog opens with every candidate ticked and the select-all box checked.
TEST_F(StreamDialogsTest, AddGroupsOpensWithEveryCandidateTicked)
{
    StreamGroupsDialog dialog(dm, form->chosenLoadRecord(), form.get());
    dialog.show();

    // On show the dialog sends the candidate query first and the member query second, and nothing
    // else.
    EXPECT_EQ(sent(), (QStringList{candidatesOfTheStream(row), groupsOfTheStream(row)}));
    EXPECT_EQ(texts({dialog.departmentLabel, dialog.yearLabel, dialog.facultyLabel,
                     dialog.disciplineLabel, dialog.teacherLabel, dialog.lecturesLabel}),
              kHeaderValues + QStringList{QStringLiteral("36")});
    // ИВТ-25-1 already belongs to the stream, so only the two other groups are candidates, in the
    // order the procedure returns them.
    EXPECT_EQ(items(*dialog.groupCheckList), utf8({"ИВТ-25-2", "ИВТ-25-0"}));
    EXPECT_EQ(ticks(*dialog.groupCheckList), (QList<bool>{true, true}));
    // groupIds runs parallel to the list rows and holds the ids as text; row 0 is group 4 and row
    // 1 is group 90.
    EXPECT_EQ(dialog.groupIds, (QStringList{QStringLiteral("4"), QStringLiteral("90")}));
    EXPECT_TRUE(dialog.selectAllBox->isChecked());
    // The member list holds only the grid's own group until other groups are created.
    EXPECT_EQ(items(*dialog.memberList), utf8({"ИВТ-25-1"}));
    EXPECT_TRUE(messages.messages().isEmpty());
}

// One add-groups case: rows to untick, the answer given to the confirmation, the session login,
// the groups expected in creation order, and both lists afterwards.
struct AddGroupsCase
{
    const char *name;
    QList<int> untick;
    QMessageBox::StandardButton answer;
    QString login;
    QList<int> created; // groups, in the order of the statements
    QStringList candidatesAfter;
    QStringList streamAfter;
};

// Makes googletest print the case by its name rather than as raw bytes.
void PrintTo(const AddGroupsCase &c, std::ostream *os)
{
    *os << c.name;
}

class AddGroupsTest : public StreamDialogsTest, public ::testing::WithParamInterface<AddGroupsCase>
{
};

// Ticks are changed after show, since showing reloads the list with every candidate ticked; sent()
// then drops the two opening queries.
TEST_P(AddGroupsTest, CreatesTheTickedGroupsAfterConfirmation)
{
    const AddGroupsCase &c = GetParam();
    session.login = c.login;
    StreamGroupsDialog dialog(dm, form->chosenLoadRecord(), form.get());
    dialog.show();
    setTicks(*dialog.groupCheckList, c.untick, Qt::Unchecked);
    sent();

    // The answer has to be scripted before the click, because the confirmation is asked during the
    // click.
    messages.script(c.answer);
    QTest::mouseClick(dialog.addButton, Qt::LeftButton);

    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages()[0],
              (RecordedMessage{MessageKind::YesNo, QStringLiteral("Уведомление"),
                               QStringLiteral("Вы действительно хотите добавить группы?"),
                               QMessageBox::Question, QMessageBox::Yes | QMessageBox::No}));
    QStringList expected;
    // Doubles each apostrophe, as the dialog has to do for the login inside the statement text; a
    // login without one stays as it is.
    const QString escaped = QString(c.login).replace(QLatin1Char('\''), QStringLiteral("''"));
    for (int group : c.created)
        expected << QStringLiteral("EXEC [CreateGroupsZELK]  @id_educ_sh =%1 ,@id_teacher =3 "
                                   ",@id_group =%2 ,@OLM_user='%3'")
                        .arg(educ)
                        .arg(group)
                        .arg(escaped);
    // A Yes reloads both lists, even when no group was ticked (the NoneTicked case); a No sends
    // nothing at all.
    if (c.answer == QMessageBox::Yes)
        expected << candidatesOfTheStream(row) << groupsOfTheStream(row);
    EXPECT_EQ(sent(), expected); // the grid is not refreshed

    // Each created record carries the session login, not the user that joinStream writes.
    for (int group : c.created)
        EXPECT_EQ(stored(QStringLiteral("OLM_user"), group).toString(), c.login);
    EXPECT_EQ(items(*dialog.groupCheckList), c.candidatesAfter);
    // After the reload, every remaining candidate is ticked again and select-all is checked once
    // more.
    if (c.answer == QMessageBox::Yes) {
        EXPECT_EQ(ticks(*dialog.groupCheckList), QList<bool>(c.candidatesAfter.size(), true));
        EXPECT_TRUE(dialog.selectAllBox->isChecked());
    }
    EXPECT_EQ(items(*dialog.memberList), c.streamAfter);
    // The dialog stays open after adding, whatever the answer was.
    EXPECT_TRUE(dialog.isVisible());
}

// AllTicked creates group 4 and then group 90, in list order, and leaves no candidates.
// QuoteInLogin unticks row 0, so only group 90 joins and ИВТ-25-2 stays a candidate. NoneTicked
// and AnsweredNo change nothing.
INSTANTIATE_TEST_SUITE_P(Cases, AddGroupsTest,
                         ::testing::Values(AddGroupsCase{"AllTicked",
                                                         {},
                                                         QMessageBox::Yes,
                                                         kLogin,
                                                         {kIvt252, kIvt250},
                                                         {},
                                                         utf8({"ИВТ-25-1", "ИВТ-25-2",
                                                               "ИВТ-25-0"})},
                                           AddGroupsCase{"QuoteInLogin",
                                                         {0},
                                                         QMessageBox::Yes,
                                                         kQuotedLogin,
                                                         {kIvt250},
                                                         utf8({"ИВТ-25-2"}),
                                                         utf8({"ИВТ-25-1", "ИВТ-25-0"})},
                                           AddGroupsCase{"NoneTicked",
                                                         {0, 1},
                                                         QMessageBox::Yes,
                                                         kLogin,
                                                         {},
                                                         utf8({"ИВТ-25-2", "ИВТ-25-0"}),
                                                         utf8({"ИВТ-25-1"})},
                                           AddGroupsCase{"AnsweredNo",
                                                         {},
                                                         QMessageBox::No,
                                                         kLogin,
                                                         {},
                                                         utf8({"ИВТ-25-2", "ИВТ-25-0"}),
                                                         utf8({"ИВТ-25-1"})}),
                         [](const auto &info) { return std::string(info.param.name); });

// Clicking six pixels from the left edge hits the box's indicator. The first click unchecks,
// because the dialog opens with everything ticked, and each click sets every row to match the box.
TEST_F(StreamDialogsTest, SelectAllTicksOrUnticksEveryGroup)
{
    StreamGroupsDialog dialog(dm, form->chosenLoadRecord(), form.get());
    dialog.show();
    QTest::mouseClick(dialog.selectAllBox, Qt::LeftButton, {},
                      QPoint(6, dialog.selectAllBox->height() / 2));
    EXPECT_EQ(ticks(*dialog.groupCheckList), (QList<bool>{false, false}));
    QTest::mouseClick(dialog.selectAllBox, Qt::LeftButton, {},
                      QPoint(6, dialog.selectAllBox->height() / 2));
    EXPECT_EQ(ticks(*dialog.groupCheckList), (QList<bool>{true, true}));
}

// --- "Изменить лекционные часы"

struct LectureHoursShowCase
{
    // streamHours is the SQL literal stored for both stream groups, and written is the text that
    // the dialog puts into its query and shows as the current hours.
    const char *name;
    const char *streamHours; // of ИВТ-25-1 and ИВТ-25-2; ИВТ-25-0 has 18
    const char *written;
};

void PrintTo(const LectureHoursShowCase &c, std::ostream *os)
{
    *os << c.name;
}

class LectureHoursShowTest : public StreamDialogsTest,
                             public ::testing::WithParamInterface<LectureHoursShowCase>
{
};

// Both other groups join the stream, all of its records get the same hours, and then group 90
// alone is set to 18, so a group with different hours is present and must be left out.
TEST_P(LectureHoursShowTest, ListsTheGroupsWithTheSameLectureHoursTicked)
{
    const LectureHoursShowCase &c = GetParam();
    joinStream(kIvt252);
    joinStream(kIvt250);
    checker.execute(
        QStringLiteral("UPDATE ZELK SET n_lk = %1 WHERE id_educ_sh = %2 AND id_teacher = 3")
            .arg(QLatin1String(c.streamHours))
            .arg(educ));
    checker.execute(
        QStringLiteral(
            "UPDATE ZELK SET n_lk = 18 WHERE id_educ_sh = %1 AND id_teacher = 3 AND id_group = 90")
            .arg(educ));
    // The grid is reloaded so that the current record carries the hours just stored; the record is
    // then located again and the trace is cleared.
    form->refresh();
    chooseSokolova();
    sent();

    LectureHoursDialog dialog(dm, form->chosenLoadRecord(), form.get());
    dialog.show();

    // Opening the dialog sends exactly one query, which selects the stream's records whose n_lk
    // equals the current hours, written with a point, for example 1.5.
    EXPECT_EQ(sent(), QStringList{QStringLiteral(
                                      "SELECT ZELK.id_educ_sh, ZELK.id_teacher, ZELK.id_group, "
                                      "[group].p20, ZELK.n_lk FROM ZELK INNER JOIN [group] ON "
                                      "ZELK.id_group = [group].id_group WHERE ZELK.id_educ_sh =%1 "
                                      "AND ZELK.id_teacher =3 AND ZELK.n_lk=%2")
                                      .arg(educ)
                                      .arg(QLatin1String(c.written))});
    EXPECT_EQ(texts({dialog.departmentLabel, dialog.yearLabel, dialog.facultyLabel,
                     dialog.disciplineLabel, dialog.teacherLabel}),
              kHeaderValues);
    EXPECT_EQ(dialog.currentHoursEdit->text(), QLatin1String(c.written));
    // Current hours can only be read; new hours start at "0".
    EXPECT_TRUE(dialog.currentHoursEdit->isReadOnly());
    EXPECT_EQ(dialog.newHoursEdit->text(), QStringLiteral("0"));
    // Group 90, with 18 hours, is absent; the two groups with equal hours are listed ticked, with
    // ids "3" and "4".
    EXPECT_EQ(items(*dialog.groupCheckList), utf8({"ИВТ-25-1", "ИВТ-25-2"}));
    EXPECT_EQ(ticks(*dialog.groupCheckList), (QList<bool>{true, true}));
    EXPECT_EQ(dialog.groupIds, (QStringList{QStringLiteral("3"), QStringLiteral("4")}));
    EXPECT_TRUE(dialog.selectAllBox->isChecked());
}

INSTANTIATE_TEST_SUITE_P(Cases, LectureHoursShowTest,
                         ::testing::Values(LectureHoursShowCase{"WholeHours", "36", "36"},
                                           LectureHoursShowCase{"FractionalHours", "1.5", "1.5"}),
                         [](const auto &info) { return std::string(info.param.name); });

// One hours-change case: the keys typed, rows to untick, the answer, the login, the groups whose
// records are updated, the hours text the server receives, the stored hours of ИВТ-25-1 and
// ИВТ-25-2, and the current-hours text afterwards.
struct ChangeHoursCase
{
    const char *name;
    const char *typed;
    QList<int> untick;
    QMessageBox::StandardButton answer;
    QString login;
    QList<int> updated;
    const char *written;      // {new_hours} as the server receives it
    QList<double> hoursAfter; // of ИВТ-25-1 and ИВТ-25-2
    const char *currentAfter;
};

void PrintTo(const ChangeHoursCase &c, std::ostream *os)
{
    *os << c.name;
}

class ChangeHoursTest : public StreamDialogsTest,
                        public ::testing::WithParamInterface<ChangeHoursCase>
{
};

// The dialog is reached through the window's action. The handler runs when the window opens it,
// and the shown flag proves that it ran.
TEST_P(ChangeHoursTest, UpdatesTheTickedGroupsAndRefreshesTheGrid)
{
    const ChangeHoursCase &c = GetParam();
    session.login = c.login;
    joinStream(kIvt252);
    // Opened from the lecture column's menu, as the user does: the window refreshes its grid
    // when the dialog reports new hours.
    bool shown = false;
    dialogs.setHandler([&](QDialog &opened) {
        shown = true;
        auto &dialog = dynamic_cast<LectureHoursDialog &>(opened);
        dialog.show();
        setTicks(*dialog.groupCheckList, c.untick, Qt::Unchecked);
        // The field is cleared first, because typing appends to what is there; the Digits key case
        // turns "0" into "0129".
        dialog.newHoursEdit->clear();
        type(dialog.newHoursEdit, QString::fromUtf8(c.typed));
        sent();

        messages.script(c.answer);
        QTest::mouseClick(dialog.changeButton, Qt::LeftButton);

        ASSERT_EQ(messages.messages().size(), 1);
        EXPECT_EQ(
            messages.messages()[0],
            (RecordedMessage{MessageKind::YesNo, QStringLiteral("Уведомление"),
                             QStringLiteral("Вы действительно хотите изменить лекционные часы?"),
                             QMessageBox::Question, QMessageBox::Yes | QMessageBox::No}));
        QStringList expected;
        // The apostrophe is doubled as in the other statements; the two-argument arg() fills %3
        // and %4 in one pass, so text inserted for the login is not scanned again.
        const QString escaped = QString(c.login).replace(QLatin1Char('\''), QStringLiteral("''"));
        for (int group : c.updated)
            expected << QStringLiteral(
                            "EXEC [UpdateGroupsZELK_n_lk]  @id_educ_sh =%1 ,@id_teacher =3 "
                            ",@id_group =%2 ,@OLM_user='%3' ,@n_lk=%4")
                            .arg(educ)
                            .arg(group)
                            .arg(escaped, QLatin1String(c.written));
        // Only a Yes makes the window reload its grid, and it does so even when no group was
        // updated (NoneTicked).
        if (c.answer == QMessageBox::Yes)
            expected << refreshGrid();
        EXPECT_EQ(sent(), expected);

        // Unticked groups keep their 36 hours; OneUnticked unticks row 0, ИВТ-25-1, so only
        // ИВТ-25-2 gets 12.
        EXPECT_EQ((QList<double>{stored(QStringLiteral("n_lk"), kIvt251).toDouble(),
                                 stored(QStringLiteral("n_lk"), kIvt252).toDouble()}),
                  c.hoursAfter);
        for (int group : c.updated)
            EXPECT_EQ(stored(QStringLiteral("OLM_user"), group).toString(), c.login);
        // After a Yes the current-hours field takes the new value as typed ("1,5" with a comma),
        // even when nothing was updated; after a No it keeps "36".
        EXPECT_EQ(dialog.currentHoursEdit->text(), QString::fromUtf8(c.currentAfter));
        EXPECT_TRUE(dialog.isVisible());
        // The grid's records are open again after the reload, and the dialog is still open.
        EXPECT_TRUE(dm.loadRecords.isActive());
    });
    form->changeLectureHoursAction->trigger();
    EXPECT_TRUE(shown);
}

// DecimalComma shows the conversion: "1,5" is typed, the server receives 1.5 and stores 1.5, and
// the dialog keeps showing "1,5".
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeHoursTest,
    ::testing::Values(
        ChangeHoursCase{"WholeHours",
                        "40",
                        {},
                        QMessageBox::Yes,
                        kLogin,
                        {kIvt251, kIvt252},
                        "40",
                        {40, 40},
                        "40"},
        ChangeHoursCase{"DecimalComma",
                        "1,5",
                        {},
                        QMessageBox::Yes,
                        kQuotedLogin,
                        {kIvt251, kIvt252},
                        "1.5",
                        {1.5, 1.5},
                        "1,5"},
        ChangeHoursCase{
            "OneUnticked", "12", {0}, QMessageBox::Yes, kLogin, {kIvt252}, "12", {36, 12}, "12"},
        ChangeHoursCase{
            "NoneTicked", "12", {0, 1}, QMessageBox::Yes, kLogin, {}, "12", {36, 36}, "12"},
        ChangeHoursCase{"AnsweredNo", "12", {}, QMessageBox::No, kLogin, {}, "12", {36, 36}, "36"}),
    [](const auto &info) { return std::string(info.param.name); });

// Text already in the field, the keys typed, and the text expected afterwards.
struct KeyCase
{
    const char *name;
    const char *before;
    const char *typed;
    const char *after;
};

void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class NewHoursKeyTest : public StreamDialogsTest, public ::testing::WithParamInterface<KeyCase>
{
};

// The dialog is never shown; key events go straight to the field, and its validator decides which
// of them stay.
TEST_P(NewHoursKeyTest, TakesDigitsAndOneComma)
{
    const KeyCase &c = GetParam();
    LectureHoursDialog dialog(dm, form->chosenLoadRecord(), form.get());
    dialog.newHoursEdit->setText(QString::fromUtf8(c.before));
    type(dialog.newHoursEdit, QString::fromUtf8(c.typed));
    EXPECT_EQ(dialog.newHoursEdit->text(), QString::fromUtf8(c.after));
}

// Digits are appended; one comma is accepted and a second one is dropped; point, minus, letters
// and space are dropped, so "1" followed by ".5" becomes "15"; Backspace removes characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewHoursKeyTest,
    ::testing::Values(KeyCase{"Digits", "0", "129", "0129"}, KeyCase{"Comma", "", "1,5", "1,5"},
                      KeyCase{"SecondComma", "1,5", ",", "1,5"}, KeyCase{"Point", "1", ".5", "15"},
                      KeyCase{"Minus", "1", "-", "1"}, KeyCase{"Letters", "1", "aж ", "1"},
                      KeyCase{"Backspace", "12,", "\b\b", "1"}),
    [](const auto &info) { return std::string(info.param.name); });

// --- "Добавить группу"

QString groupsOfTheTeacher(int educ, const char *order)
{
    // The add-group dialog's member list. It is ordered by name when the dialog opens and by place
    // in the year when it reloads after a copy.
    return QStringLiteral("SELECT [group].id_group, [group].p20 FROM ZELK INNER JOIN [group] ON "
                          "ZELK.id_group = [group].id_group WHERE ZELK.id_educ_sh =%1 AND "
                          "ZELK.id_teacher =3 ORDER BY %2")
        .arg(educ)
        .arg(QLatin1String(order));
}

// The record's hours read as the grid shows them, with the Russian comma.
TEST_F(StreamDialogsTest, AddGroupShowsFractionalHoursWithAComma)
{
    // The lecture hours are a number and the laboratory hours are text, yet both are shown with a
    // comma.
    ChosenLoadRecord chosen = form->chosenLoadRecord();
    chosen.lectureHours = 40.5;
    chosen.laboratoryHours = QStringLiteral("2.5");
    AddGroupDialog dialog(dm, chosen, form.get());
    dialog.show();
    EXPECT_EQ(texts({dialog.lecturesLabel, dialog.practicalsLabel, dialog.laboratoryLabel}),
              utf8({" Лекций:       40,5", " Практические: 0", " Лабораторные: 2,5"}));
}

// Group 90 joins first, so the lecturer already has two groups and only ИВТ-25-2 is left to add.
TEST_F(StreamDialogsTest, AddGroupOpensWithNothingTickedAndTheGroupsByName)
{
    joinStream(kIvt250);
    AddGroupDialog dialog(dm, form->chosenLoadRecord(), form.get());
    // Before show, the teacher label holds its placeholder; the header is filled when the dialog
    // is shown.
    EXPECT_EQ(dialog.teacherLabel->text(), QStringLiteral("Ф.И.О."));
    dialog.show();

    // On show the dialog sends the candidate procedure first, then the member list ordered by
    // name.
    EXPECT_EQ(sent(), (QStringList{QStringLiteral("SP_zelk_group_educ_sh_select @id_educ_sh =%1, "
                                                  "@id_teacher =3")
                                       .arg(educ),
                                   groupsOfTheTeacher(educ, "[group].p20")}));
    EXPECT_EQ(texts({dialog.teacherLabel, dialog.disciplineLabel, dialog.yearLabel,
                     dialog.semesterLabel, dialog.facultyLabel}),
              utf8({"Соколова М.А.", "Базы данных (5 кр.)", "2026/2027", "3 семестр",
                    "Факультет информационных технологий"}));
    EXPECT_EQ(texts({dialog.lecturesLabel, dialog.practicalsLabel, dialog.laboratoryLabel}),
              utf8({" Лекций:       36", " Практические: 0", " Лабораторные: 0"}));
    // The candidate starts unticked here, unlike in "Добавить группы".
    EXPECT_EQ(items(*dialog.groupCheckList), utf8({"ИВТ-25-2"}));
    EXPECT_EQ(ticks(*dialog.groupCheckList), QList<bool>{false});
    EXPECT_EQ(dialog.groupIds, QStringList{QStringLiteral("4")});
    // Ordered by name, ИВТ-25-0 comes before ИВТ-25-1.
    EXPECT_EQ(items(*dialog.memberList), utf8({"ИВТ-25-0", "ИВТ-25-1"}));
}

// tickWithSpace holds the rows ticked by making each one current and pressing Space; the other
// fields give the answer, the login, the groups copied in order, and the member list afterwards.
struct CopyCase
{
    const char *name;
    QList<int> tickWithSpace; // rows of the check list
    QMessageBox::StandardButton answer;
    QString login;
    QList<int> copied;
    QStringList groupsAfter;
};

void PrintTo(const CopyCase &c, std::ostream *os)
{
    *os << c.name;
}

class AddGroupTest : public StreamDialogsTest, public ::testing::WithParamInterface<CopyCase>
{
};

TEST_P(AddGroupTest, CopiesTheRecordToTheTickedGroupsAndCloses)
{
    const CopyCase &c = GetParam();
    session.login = c.login;
    AddGroupDialog dialog(dm, form->chosenLoadRecord(), form.get());
    dialog.show();
    // Candidates are ordered by name, so row 0 is group 90 and row 1 is group 4.
    ASSERT_EQ(items(*dialog.groupCheckList), utf8({"ИВТ-25-0", "ИВТ-25-2"}));
    for (int row : c.tickWithSpace) {
        dialog.groupCheckList->setCurrentRow(row);
        QTest::keyClick(dialog.groupCheckList, Qt::Key_Space);
    }
    sent();

    messages.script(c.answer);
    QTest::mouseClick(dialog.addButton, Qt::LeftButton);

    const RecordedMessage question{MessageKind::YesNo, QStringLiteral("Уведомление"),
                                   QStringLiteral("Вы действительно хотите добавить группу(ы)?"),
                                   QMessageBox::Question, QMessageBox::Yes | QMessageBox::No};
    // The statements are read once, since each sent() call consumes them.
    const QStringList statements = sent();
    // A No shows only the question, sends nothing and leaves the dialog open.
    if (c.answer == QMessageBox::No) {
        EXPECT_EQ(messages.messages(), QList<RecordedMessage>{question});
        EXPECT_TRUE(statements.isEmpty());
        EXPECT_TRUE(dialog.isVisible());
        return;
    }
    // A Yes is followed by a plain "Добавлено" notice, even when nothing was ticked.
    EXPECT_EQ(messages.messages(),
              (QList<RecordedMessage>{question,
                                      {MessageKind::Notice, QString(), QStringLiteral("Добавлено"),
                                       QMessageBox::NoIcon, QMessageBox::Ok}}));
    // One INSERT for each ticked group, in list order, and then the reload of the member list.
    ASSERT_EQ(statements.size(), c.copied.size() + 1);
    const QString escaped = QString(c.login).replace(QLatin1Char('\''), QStringLiteral("''"));
    const QRegularExpression now(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}$"));
    for (qsizetype i = 0; i < c.copied.size(); ++i) {
        // The expected statement is built with a marker in place of the time and split at it; the
        // sent statement has to begin and end with the two parts, and what lies between has to be
        // a time in ISO form to the second.
        const QStringList parts =
            FixedStatements::copyRecord(QString::number(c.copied[i]), escaped,
                                        QStringLiteral("{now}"), QString::number(zelk))
                .split(QStringLiteral("{now}"));
        const QString &statement = statements[i];
        ASSERT_TRUE(statement.startsWith(parts[0]) && statement.endsWith(parts[1]))
            << statement.toStdString();
        const QString stamp =
            statement.mid(parts[0].size(), statement.size() - parts[0].size() - parts[1].size());
        EXPECT_TRUE(now.match(stamp).hasMatch()) << stamp.toStdString();
    }
    // After a copy the member list is reloaded ordered by place, so BothGroups ends with ИВТ-25-1,
    // ИВТ-25-2, ИВТ-25-0.
    EXPECT_EQ(statements.last(), groupsOfTheTeacher(educ, "id_sub_group_int"));
    EXPECT_EQ(items(*dialog.memberList), c.groupsAfter);
    for (int group : c.copied)
        EXPECT_EQ(stored(QStringLiteral("OLM_user"), group).toString(), c.login);
    // On a Yes the dialog closes as accepted.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// BothGroups copies to group 90 and then group 4, in list order, under the login with an
// apostrophe; NoneTicked copies nothing but still reloads; AnsweredNo stops at the question.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddGroupTest,
    ::testing::Values(CopyCase{"BothGroups",
                               {0, 1},
                               QMessageBox::Yes,
                               kQuotedLogin,
                               {kIvt250, kIvt252},
                               utf8({"ИВТ-25-1", "ИВТ-25-2", "ИВТ-25-0"})},
                      CopyCase{"NoneTicked", {}, QMessageBox::Yes, kLogin, {}, utf8({"ИВТ-25-1"})},
                      CopyCase{"AnsweredNo", {0}, QMessageBox::No, kLogin, {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// The copy statement as composed, byte for byte.
TEST(CopyStatement, IsTheFixedTextWithTheValues)
{
    // Arguments are the target group, the escaped login, the time and the source id_zelk. The
    // group and irs go in as quoted literals ('4' and '0'); n_lk and prov_reyt are not among the
    // columns inserted.
    EXPECT_EQ(
        FixedStatements::copyRecord(QStringLiteral("4"), QStringLiteral("o''hara"),
                                    QStringLiteral("2026-12-13T10:15:07"), QStringLiteral("517")),
        QStringLiteral(
            "INSERT INTO [OLM].[dbo].[ZELK]([id_educ_sh],[id_teacher],[id_group],[n_lb],[n_pr],"
            "[n_sem],[manual_kp],[gr_kons] ,[ind_zan],[ind_kons],[recenth_reyt],[recenth_kr],"
            "[rukov_uch_pr],[rukov_pr_pr] ,[rukov_pd_pr],[rukov_d_proj],[konsul_dl],[recenth_dp],"
            "[uchastie_v_gak],[irs],[prochie] ,[OLM_user],[OLM_update],[rec_ruk_kontrrab],[isKPV],"
            "[id_type_chasov],[recenth],[rucov] ,[plan_fakt],[indivKonsult],[groupKonsult],"
            "[srsPriemKontrol],[id_ebe_var],[interactive] ,[online],[offline],[beg_nedel],"
            "[end_nedel],[Vedomost]) SELECT id_educ_sh, id_teacher,'4', n_lb, n_pr, n_sem, "
            "manual_kp, gr_kons, ind_zan, ind_kons, recenth_reyt, recenth_kr, rukov_uch_pr, "
            "rukov_pr_pr, rukov_pd_pr, rukov_d_proj, konsul_dl, recenth_dp, uchastie_v_gak,'0', "
            "prochie, 'o''hara','2026-12-13T10:15:07',rec_ruk_kontrrab, isKPV, id_type_chasov, "
            "recenth, rucov, plan_fakt, indivKonsult,groupKonsult, srsPriemKontrol, id_ebe_var, "
            "interactive, [online], [offline], beg_nedel, end_nedel,Vedomost FROM dbo.ZELK WHERE "
            "id_zelk =517"));
}

// The source gets a nonzero irs, a fractional n_sem and a set rucov, so the copied values show
// what is carried over and what is replaced.
TEST_F(StreamDialogsTest, CopyTakesEverythingButLecturesAndCreditsWithZeroIrsAndTheUser)
{
    checker.execute(
        QStringLiteral("UPDATE ZELK SET irs = 5, n_sem = 2.5, rucov = 1 WHERE id_zelk = %1")
            .arg(zelk));
    session.login = kQuotedLogin;
    AddGroupDialog dialog(dm, form->chosenLoadRecord(), form.get());
    dialog.show();
    // Row 1 in the name-ordered list is ИВТ-25-2, group 4.
    setTicks(*dialog.groupCheckList, {1}, Qt::Checked); // ИВТ-25-2
    sent();
    messages.script(QMessageBox::Yes);
    QTest::mouseClick(dialog.addButton, Qt::LeftButton);
    // Takes the quoted ISO time from the first statement sent, which is the INSERT.
    const QRegularExpressionMatch stamp =
        QRegularExpression(QStringLiteral("'(\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2})'"))
            .match(sent().value(0));
    ASSERT_TRUE(stamp.hasMatch());

    // Ordered by group, the first row is the source record (group 3) and the second is the copy
    // (group 4).
    const QString both =
        QStringLiteral(
            "SELECT n_lk, prov_reyt, irs, n_sem, rucov, groupKonsult, plan_fakt, id_type_chasov, "
            "id_ebe_var, isKPV, beg_nedel, end_nedel, Vedomost, OLM_user, OLM_update FROM ZELK "
            "WHERE id_educ_sh = %1 AND id_teacher = 3 AND id_group IN (3, 4) ORDER BY id_group")
            .arg(educ);
    ResultSet records(checker, QStringLiteral("checkSet"));
    records.setSql(both);
    records.open();
    ASSERT_EQ(records.recordCount(), 2);
    records.first();
    QVariantList original;
    // The source row's values are kept by column position and looked up below through fieldIndex.
    for (int i = 0; i < records.fieldCount(); ++i)
        original << records.field(i).value();
    records.next();
    const auto copy = [&records](const char *column) {
        return records.field(QLatin1String(column)).value();
    };
    // Columns left out of the INSERT come back null; irs comes back as the 0 the statement writes,
    // and OLM_user as the session login.
    EXPECT_TRUE(copy("n_lk").isNull());
    EXPECT_TRUE(copy("prov_reyt").isNull());
    EXPECT_EQ(copy("irs").toDouble(), 0.0);
    EXPECT_EQ(copy("OLM_user").toString(), kQuotedLogin);
    // Each kept column is compared as text with the source row's value.
    for (const char *kept : {"n_sem", "rucov", "groupKonsult", "plan_fakt", "id_type_chasov",
                             "id_ebe_var", "isKPV", "beg_nedel", "end_nedel", "Vedomost"})
        EXPECT_EQ(copy(kept).toString(),
                  original[records.fieldIndex(QLatin1String(kept))].toString())
            << kept;

    // The time of the copy, written in a form that no date order can misread, is the moment
    // the statement named, to the server (under the session's day-first order) and to the
    // program reading it back.
    const QDateTime written = QDateTime::fromString(stamp.captured(1), Qt::ISODate);
    // Read back through the program, the stored time equals the one in the statement.
    EXPECT_EQ(records.field(QStringLiteral("OLM_update")).asDateTime(), written);
    // The server converts the same time with style 104 (day.month.year) and must find the copy's
    // OLM_update within the same second.
    EXPECT_EQ(checker
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM ZELK WHERE id_educ_sh = %1 AND "
                                         "id_group = 4 AND id_teacher = 3 AND DATEDIFF(second, "
                                         "CONVERT(datetime, '%2', 104), OLM_update) = 0")
                              .arg(educ)
                              .arg(written.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))))
                  .toInt(),
              1);
}

// --- the three windows

TEST_F(StreamDialogsTest, DialogsHaveOnlyACloseBoxAWhiteBackgroundAndSitInTheMiddle)
{
    // A factory for each dialog, keyed by its expected caption, so that every dialog runs through
    // the same checks.
    const std::pair<QString, std::function<QDialog *()>> dialogs[] = {
        {QStringLiteral("Добавить группы"),
         [this] { return new StreamGroupsDialog(dm, form->chosenLoadRecord(), form.get()); }},
        {QStringLiteral("Изменить лекционные часы"),
         [this] { return new LectureHoursDialog(dm, form->chosenLoadRecord(), form.get()); }},
        {QStringLiteral("Добавить группу"),
         [this] { return new AddGroupDialog(dm, form->chosenLoadRecord(), form.get()); }},
    };
    for (const auto &[caption, make] : dialogs) {
        SCOPED_TRACE(caption.toStdString());
        // The dialog is owned here and deleted at the end of each pass.
        std::unique_ptr<QDialog> dialog(make());
        dialog->show();
        EXPECT_EQ(dialog->windowTitle(), caption);
        const Qt::WindowFlags flags = dialog->windowFlags();
        // Only the close button may be offered: no minimize, maximize or context-help button.
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
        EXPECT_EQ(dialog->palette().color(QPalette::Window), QColor(Qt::white));
        // The frame's centre lies at most two pixels from the centre of the screen's available
        // area.
        const QPoint centre = dialog->screen()->availableGeometry().center();
        EXPECT_LE((dialog->frameGeometry().center() - centre).manhattanLength(), 2);
        // Every button's accessible name equals its visible text.
        for (const QPushButton *button : dialog->findChildren<QPushButton *>())
            EXPECT_EQ(button->accessibleName(), button->text());
        // A screen reader finds every control named and every header value read; Escape closes.
        EXPECT_EQ(silentControls(dialog.get()), QStringList());
        // Escape hides the dialog.
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
    }
}

} // namespace

// Hours that do not read as a number ("," or an empty box pass the validator; a paste may bring
// anything) are refused before any statement is sent, and no group's hours change.
TEST_F(StreamDialogsTest, HoursThatAreNoNumberAreRefusedBeforeAnythingIsSent)
{
    // The lecturer's records for ИВТ-25-1 and ИВТ-25-2 both start at 36 hours, and each attempt
    // must leave both unchanged.
    joinStream(kIvt252);
    LectureHoursDialog dialog(dm, form->chosenLoadRecord(), form.get());
    dialog.show();
    // setText goes around the validator, so each of these texts reaches the change button as it
    // is.
    for (const char *typed : {",", "", "  ", "1,5,5", "1e999", "-3", "12; DROP TABLE ZELK"}) {
        SCOPED_TRACE(typed);
        dialog.newHoursEdit->setText(QString::fromUtf8(typed));
        sent();
        // Messages are cleared on every pass, so each attempt must show exactly one information
        // box and nothing else.
        messages.clear();
        QTest::mouseClick(dialog.changeButton, Qt::LeftButton);
        EXPECT_EQ(messages.messages(),
                  (QList<RecordedMessage>{
                      {MessageKind::Information, QStringLiteral("Информационное сообщение"),
                       QStringLiteral("Введите количество лекционных часов числом"),
                       QMessageBox::Information, QMessageBox::Ok}}));
        // No statement is sent, not even one for reading.
        EXPECT_EQ(sent(), QStringList());
        EXPECT_EQ((QList<double>{stored(QStringLiteral("n_lk"), kIvt251).toDouble(),
                                 stored(QStringLiteral("n_lk"), kIvt252).toDouble()}),
                  (QList<double>{36, 36}));
        // The refused text stays in the field for the user to correct.
        EXPECT_EQ(dialog.newHoursEdit->text(), QString::fromUtf8(typed));
    }
}
