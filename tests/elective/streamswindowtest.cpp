// The stream window and its two dialogs, opened from the elective load window on the demo
// university: what they show, the checks of their buttons, the statements they send and what
// closing the stream window does to the elective window.

#include "accessibilitywalk.h"
#include "electivewindowfixture.h"
#include "qtprinters.h"

#include "elective/addstreamdialog.h"
#include "elective/editstreamdialog.h"
#include "elective/electivestreamswindow.h"
#include "widgets/datagrid.h"
#include "widgets/footertotals.h"
#include "widgets/lookupbox.h"
#include "widgets/lookuplistmodel.h"
#include "widgets/resultsetmodel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <ostream>

namespace {

// Test strings hold Cyrillic as plain char literals, so every expected text goes through UTF-8
// decoding here before being compared with widget text or sent statements.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The expected record of a plain notice: no caption, no icon and only an Ok button, which is how
// the stream window's "Сначала создайте поток" and "Сохранено" messages are recorded.
RecordedMessage notice(const char *message)
{
    return {MessageKind::Notice, QString(), text(message), QMessageBox::NoIcon, QMessageBox::Ok};
}

// The expected record of an Information box with a caption; StreamCloseTest expects one of these
// whenever "Закрыть" refuses to close.
RecordedMessage refusal(const char *caption, const char *message)
{
    return {MessageKind::Information, text(caption), text(message), QMessageBox::Information,
            QMessageBox::Ok};
}

// Compared verbatim with the statement sent when the stream window opens, spacing included, so any
// change to the sent text fails the test even if the server would accept it.
const QString kFaculties =
    QStringLiteral("SP_ZELK_faculty_select @id_a_year =26, @id_w_s =1, @id_kafedra = 1, "
                   "@Krdt = 3, @id_discipline =25, @isSelect = 1");
const QString kClassKinds = QStringLiteral(
    "Exec GetVidZaniatiyFromEducSH  @id_a_year=26, @id_kafedra =1, @id_discipline=25");

// Reads one stream record by its key; with no stream chosen the window still sends it, with 0 as
// the key.
QString streamRecord(int record)
{
    return QStringLiteral("SELECT subgroup,id_zelkKrdt, id_vid_zaniatiy,id_ebe_var, dop_potokname "
                          "FROM dbo.ZELKkrdt "
                          "WHERE id_ZELKkrdt =%1")
        .arg(record);
}

QString facultyCounts(int record)
{
    return QStringLiteral("SELECT * FROM ZELK_krdt_kolst WHERE id_ZELKkrdt =%1").arg(record);
}

// ISNULL turns the MAX over no rows into 0, so a teacher without any stream gets 1 proposed (0 +
// 1); Волков, with streams 1 and 2, gets 3.
QString highestNumber(int teacher)
{
    return QStringLiteral("SELECT ISNULL(subgroup_max, 0) AS subgroup_max FROM (SELECT TOP (1) "
                          "MAX(subgroup) AS "
                          "subgroup_max FROM dbo.ZELKkrdt WHERE id_a_year =26 and id_teacher =%1 "
                          "and id_discipline =25) "
                          "AS TT")
        .arg(teacher);
}

} // namespace

// Tests that start from the elective load window and reach the stream window through its "Потоки"
// button, the way a user does.
class StreamsWindowTest : public ElectiveWindowTest
{
protected:
    // Clicks "Потоки" and runs `drive` while the stream window is shown; the stream window's
    // own dialogs go to `dialogs`.
    void openStreams(const std::function<void(ElectiveStreamsWindow &)> &drive,
                     const std::function<void(QDialog &)> &dialogs = {})
    {
        // `this->` is needed because the parameter `dialogs` shadows the member. The handler is
        // set before the click, because the stream window's dialog is handled from inside that
        // click.
        this->dialogs.setHandler([&](QDialog &dialog) {
            auto *streams = qobject_cast<ElectiveStreamsWindow *>(&dialog);
            ASSERT_NE(streams, nullptr);
            // Built inside the handler, so it exists only while `drive` runs; dialogs that the
            // stream window opens in that time go to this inner handler, not the outer one.
            ScriptedDialogs inner([&](QDialog &innerDialog) {
                // Showing the dialog before the callback lets later `isVisible()` checks tell
                // whether a button closed it. Without a callback the dialog is only shown.
                innerDialog.show();
                if (dialogs)
                    dialogs(innerDialog);
            });
            // Shown for the same reason: after "Закрыть" is clicked, `isVisible()` shows whether
            // the window actually closed.
            streams->show();
            drive(*streams);
        });
        // Everything `drive` does happens before this click returns, so flags it sets can be
        // checked right after `openStreams`.
        window->streamsButton->click();
    }

    StreamSetting volkovExam() { return volkovExamSetting(); }
};

TEST_F(StreamsWindowTest, WithoutAStreamTheWindowIsEmptyAndAsksForAStreamFirst)
{
    openWindow();
    chooseMachineLearningExam();
    takeStatements();
    // Set inside the lambda and read after `openStreams` returns, since assertions about closing
    // must be checked once the click has finished.
    bool closed = false;
    openStreams([&](ElectiveStreamsWindow &streams) {
        // With no stream chosen, the faculty list is still asked for, record 0 is read, and the
        // faculty rows come from a zero-row SELECT that only gives the grid its columns.
        EXPECT_EQ(takeStatements(),
                  (QStringList{kFaculties, streamRecord(0),
                               QStringLiteral("SELECT top(0)*\nFROM ZELK_krdt_kolst")}));
        EXPECT_EQ(streams.departmentText->text(), window->departmentBox->text());
        EXPECT_EQ(streams.disciplineText->text(), text("Машинное обучение (3 кр.)"));
        EXPECT_EQ(streams.teacherText->text(), text("Волков Д.И."));
        EXPECT_EQ(streams.streamNumberField->text(), QString());
        EXPECT_EQ(streams.streamNameField->text(), QString());
        EXPECT_EQ(streams.facultyGrid->model()->rowCount(), 0);

        // Every button except "Закрыть" refuses with a notice; "Сохранить" gives the same text as
        // "Изменить поток" when there is nothing to save.
        streams.addButton->click();
        streams.editStreamButton->click();
        streams.deleteButton->click();
        streams.saveButton->click();
        EXPECT_EQ(messages->messages(),
                  (QList<RecordedMessage>{
                      notice("Сначала создайте поток"), notice("Нет данных для изменения"),
                      notice("Нет данных для удаления"), notice("Нет данных для изменения")}));
        streams.closeButton->click();
        closed = !streams.isVisible();
    });
    EXPECT_TRUE(closed) << "with no stream the window closes at once";
    // This contrasts with StreamCloseTest, where closing over an existing stream chooses it again
    // in the elective window.
    EXPECT_EQ(takeStatements(), QStringList()) << "no stream to choose afterwards";
    EXPECT_EQ(window->recordId, QStringLiteral("0"));
}

// The proposed number is one more than the highest of the teacher's discipline in the year.
struct NumberCase
{
    const char *name;
    int teacher;
    // Kept as text because it is compared with the number field's text.
    const char *proposed;
};

// Lets gtest print a case by its name instead of dumping its raw bytes.
void PrintTo(const NumberCase &c, std::ostream *os)
{
    *os << c.name;
}

class StreamNumberTest : public StreamsWindowTest, public ::testing::WithParamInterface<NumberCase>
{
};

TEST_P(StreamNumberTest, ProposesTheNextStreamNumber)
{
    const NumberCase &c = GetParam();
    StreamSetting setting = volkovExam();
    setting.choice.teacher = QString::number(c.teacher);
    openWindow();
    // Drops the statements from opening the window, so only the dialog's two statements are
    // compared.
    takeStatements();
    // Built directly rather than through "Новый поток", because only the teacher in the setting
    // differs from case to case.
    AddStreamDialog dialog(dm, *elective, setting);
    dialog.show();
    EXPECT_EQ(dialog.numberField->text(), QString::fromUtf8(c.proposed));
    EXPECT_EQ(takeStatements(), (QStringList{kClassKinds, highestNumber(c.teacher)}));
    EXPECT_EQ(dialog.classKindBox->listModel()->rowCount(), 2) << "lectures and practicals";
}

INSTANTIATE_TEST_SUITE_P(Teachers, StreamNumberTest,
                         ::testing::Values(NumberCase{"StreamsOneAndTwo",
                                                      ElectiveWindowTest::kVolkov, "3"},
                                           NumberCase{"NoStreamYet", 4, "1"}),
                         [](const auto &info) { return std::string(info.param.name); });

// The dialog's own checks stop it before anything is created.
struct CheckCase
{
    const char *name;
    // With 0 the box is left untouched (see the `if` below), so no kind is chosen at all.
    int kind; // 0: none chosen
    const char *streamName;
    const char *message;
};

void PrintTo(const CheckCase &c, std::ostream *os)
{
    *os << c.name;
}

class AddStreamCheckTest : public StreamsWindowTest, public ::testing::WithParamInterface<CheckCase>
{
};

TEST_P(AddStreamCheckTest, RefusesAnIncompleteStream)
{
    const CheckCase &c = GetParam();
    openWindow();
    AddStreamDialog dialog(dm, *elective, volkovExam());
    dialog.show();
    if (c.kind)
        dialog.classKindBox->setKeyValue(c.kind);
    dialog.nameField->setText(text(c.streamName));
    // Taken after the setup, so the empty list expected below covers only what the create button
    // sends.
    takeStatements();

    dialog.createButton->click();

    EXPECT_EQ(messages->messages(), QList<RecordedMessage>{notice(c.message)});
    EXPECT_EQ(takeStatements(), QStringList());
    // An empty created id together with the still-visible dialog shows that the refusal happened
    // before any insert.
    EXPECT_EQ(dialog.createdRecordId(), QString());
    EXPECT_TRUE(dialog.isVisible());
}

// Each case leaves exactly one field incomplete: NoKind has a name but no kind, NoName has kind 1
// but an empty name.
INSTANTIATE_TEST_SUITE_P(
    Checks, AddStreamCheckTest,
    ::testing::Values(CheckCase{"NoKind", 0, "ИВТ-24-3", "Выберите поле «Вид занятий»"},
                      CheckCase{"NoName", 1, "", "Поле «Название потока» не должно быть пустым"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StreamsWindowTest, ANewStreamGetsItsRecordItsFacultyRowsAndIsChosenInTheElectiveWindow)
{
    openWindow();
    chooseMachineLearningExam();
    // The apostrophe checks quoting: the insert below must carry it doubled, as 'ИВТ-24-3
    // O''Neil'.
    const QString typed = text("ИВТ-24-3 O'Neil");
    int created = 0;
    openStreams(
        [&](ElectiveStreamsWindow &streams) {
            takeStatements();
            messages->clear();
            streams.newStreamButton->click();
            // The new record's key is read from the stream window after the dialog's callback has
            // run inside the button click.
            created = streams.recordId().toInt();
            ASSERT_GT(created, 0);
            EXPECT_EQ(
                takeStatements(),
                (QStringList{
                    kClassKinds, highestNumber(kVolkov),
                    text("EXEC SP_ZELKkrdt_insert   @id_a_year =26, @id_w_s =1, @id_f_educ =1, "
                         "@id_o_z = 1, "
                         "@id_kafedra =1, @id_teacher =2, @id_discipline =25, @kredit =3, "
                         "@id_examination =1, @subgroup =3, @dop_potokname ='ИВТ-24-3 O''Neil', "
                         "@id_vid_zaniatiy =3, @OLM_user ='admin', @plan_fakt =0"),
                    streamRecord(created), facultyCounts(created)}));
            EXPECT_EQ(messages->messages(), QList<RecordedMessage>{notice("Добавлено")});
            // 3 is the number proposed for Волков, whose streams 1 and 2 already exist.
            EXPECT_EQ(streams.streamNumberField->text(), QStringLiteral("3"));
            EXPECT_EQ(streams.classKindField->text(), text("Практические занятия"));
            EXPECT_EQ(streams.streamNameField->text(), typed);
            EXPECT_EQ(streams.facultyGrid->model()->rowCount(), 0);

            // Two faculty rows: 10 + 5 and 4 + 0.
            messages->clear();
            // Each row is {faculty, kol_b, kol_k}; both rows use faculty 1.
            const int rows[2][3] = {{1, 10, 5}, {1, 4, 0}};
            for (const auto &row : rows) {
                streams.addButton->click();
                ResultSet &counts = streams.facultyCounts;
                counts.field(QStringLiteral("id_faculty")).setValue(row[0]);
                counts.field(QStringLiteral("kol_b")).setValue(row[1]);
                counts.field(QStringLiteral("kol_k")).setValue(row[2]);
                streams.saveButton->click();
            }
            // Column 3 of the first row is its total, 10 + 5 = 15.
            EXPECT_EQ(streams.facultyGrid->model()->index(0, 3).data().toInt(), 15);
            EXPECT_EQ(streams.facultyGrid->model()->index(0, 0).data().toString(),
                      text("Факультет информационных технологий"));
            // Footer column 1 sums kol_b over both rows, 10 + 4 = 14; column 3 sums the row
            // totals, 15 + 4 = 19.
            EXPECT_EQ(streams.facultyGrid->footerTotals()->value(1), 14.0);
            EXPECT_EQ(streams.facultyGrid->footerTotals()->value(3), 19.0);
            EXPECT_EQ(messages->messages(),
                      (QList<RecordedMessage>{notice("Сохранено"), notice("Сохранено")}));
            // Clears the statements sent so far, so the list taken after `openStreams` holds only
            // what closing sent.
            takeStatements();
            streams.closeButton->click();
            EXPECT_FALSE(streams.isVisible());
        },
        [&](QDialog &dialog) {
            auto *add = qobject_cast<AddStreamDialog *>(&dialog);
            ASSERT_NE(add, nullptr);
            add->classKindBox->setKeyValue(3);
            add->nameField->setText(typed);
            add->createButton->click();
        });

    EXPECT_EQ(value(QStringLiteral("SELECT dop_potokname FROM ZELKkrdt WHERE id_zelkKrdt = %1")
                        .arg(created),
                    QStringLiteral("dop_potokname"))
                  .toString(),
              typed);
    // Ordering by kol_b descending puts the 10 + 5 row first, and that is the row whose keys are
    // checked.
    const auto stored = open(
        QStringLiteral("SELECT * FROM ZELK_krdt_kolst WHERE id_zelkkrdt = %1 ORDER BY kol_b DESC")
            .arg(created));
    ASSERT_EQ(stored->recordCount(), 2);
    QList<int> keys;
    for (const char *column :
         {"id_a_year", "id_w_s", "id_kafedra", "id_teacher", "id_discipline", "id_examination",
          "subgroup", "id_vid_zaniatiy", "id_faculty", "kol_b", "kol_k"})
        keys << stored->field(QLatin1String(column)).asInteger();
    // Year 26, half-year 1, department 1, Волков, discipline 25 and examination 1 come from the
    // choice; subgroup 3 is the new number, kind 3 the practicals picked in the dialog, and 1, 10,
    // 5 the first typed row.
    EXPECT_EQ(keys, (QList<int>{26, 1, 1, kVolkov, 25, 1, 3, 3, 1, 10, 5}))
        << "the choice's keys, the stream's number and its own kind of class";

    // Closing chose the new stream and showed its record.
    const QStringList sent = takeStatements();
    ASSERT_GE(sent.size(), 2);
    EXPECT_TRUE(sent.first().startsWith(QStringLiteral("EXEC GetKPVZELK")))
        << "the control-form step ran";
    EXPECT_EQ(window->streamBox->keyValue().toInt(), 3);
    EXPECT_EQ(window->recordId, QString::number(created));
    EXPECT_EQ(window->loadGrid->model()->rowCount(), 1);
}

// "Закрыть" looks at the current faculty row of an existing stream.
struct CloseCase
{
    const char *name;
    // An empty string means no change; the test checks only its first character.
    const char *change; // applied to the faculty rows of stream 1 first
    bool closes;
    const char *caption;
    const char *message;
};

void PrintTo(const CloseCase &c, std::ostream *os)
{
    *os << c.name;
}

class StreamCloseTest : public StreamsWindowTest, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(StreamCloseTest, ChecksTheCurrentFacultyRowBeforeClosing)
{
    const CloseCase &c = GetParam();
    // The change is applied before the window opens, so the stream window reads the altered
    // faculty rows.
    if (*c.change)
        connection().execute(QString::fromUtf8(c.change));
    openWindow();
    chooseMachineLearningExam();
    chooseStream(1);
    bool visible = true;
    openStreams([&](ElectiveStreamsWindow &streams) {
        ASSERT_EQ(streams.streamNumberField->text(), QStringLiteral("1"));
        messages->clear();
        takeStatements();
        streams.closeButton->click();
        visible = streams.isVisible();
        // A refused close leaves the window open and the click returns; `done` ends the window so
        // `openStreams` can return.
        if (visible)
            streams.done(QDialog::Rejected);
    });
    EXPECT_EQ(visible, !c.closes);
    QList<RecordedMessage> expected;
    if (!c.closes)
        expected << refusal(c.caption, c.message);
    EXPECT_EQ(messages->messages(), expected);
    // Whichever way it closed, the stream is chosen again in the elective window.
    const QStringList sent = takeStatements();
    ASSERT_FALSE(sent.isEmpty());
    // The elective window's re-read of the stream's record is the last statement sent, whether the
    // close was refused or not.
    EXPECT_TRUE(sent.last().startsWith(QStringLiteral("SELECT * FROM ZELKkrdt Where")))
        << sent.last().toStdString();
    EXPECT_EQ(window->streamBox->keyValue().toInt(), 1);
}

// FacultyZero is refused while FacultyEmpty closes: a NULL faculty passes the check and 0 does
// not. The refusal texts are compared with their trailing spaces.
INSTANTIATE_TEST_SUITE_P(
    Checks, StreamCloseTest,
    ::testing::Values(
        CloseCase{"Complete", "", true, "", ""},
        CloseCase{"NoRows", "DELETE FROM ZELK_krdt_kolst WHERE id_zelkkrdt = 1", false, "Внимание!",
                  "Выберите факультет и укажите количество студентов"},
        CloseCase{"FacultyZero", "UPDATE ZELK_krdt_kolst SET id_faculty = 0 WHERE id_zelkkrdt = 1",
                  false, "Сообщение", "Выберите факультет "},
        CloseCase{"FacultyEmpty",
                  "UPDATE ZELK_krdt_kolst SET id_faculty = NULL WHERE id_zelkkrdt = 1", true, "",
                  ""},
        CloseCase{"NoStudents",
                  "UPDATE ZELK_krdt_kolst SET kol_b = NULL, kol_k = NULL WHERE id_zelkkrdt = 1",
                  false, "Сообщение", "Укажите количество студентов "}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StreamsWindowTest, DeleteRemovesTheCurrentFacultyRowAndNothingWithoutOne)
{
    openWindow();
    chooseMachineLearningExam();
    chooseStream(1);
    openStreams([&](ElectiveStreamsWindow &streams) {
        // Stream 1 starts with exactly one faculty row, so a single delete leaves none.
        ASSERT_EQ(streams.facultyCounts.recordCount(), 1);
        messages->clear();
        // Answers the confirmation with Ok; the question ends with the faculty name of the current
        // row.
        messages->script(QMessageBox::Ok);
        takeStatements();
        streams.deleteButton->click();
        EXPECT_EQ(rowCount(QStringLiteral(
                      "SELECT id_zelk_krdt_kolst FROM ZELK_krdt_kolst WHERE id_zelkkrdt = 1")),
                  0);
        EXPECT_EQ(messages->messages(),
                  (QList<RecordedMessage>{
                      {MessageKind::OkCancel, text("Внимание!!!"),
                       text("Вы предпринимаете попытку удалить выделенную запись. После "
                            "подтверждения отмена будет не возможна. Продолжить удаление? "
                            "Факультет информационных технологий"),
                       QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel},
                      notice("Удалено")}));

        messages->clear();
        takeStatements();
        // With no row left, the button neither asks nor sends anything.
        streams.deleteButton->click();
        EXPECT_TRUE(messages->messages().isEmpty()) << "no row: nothing asked, nothing deleted";
        EXPECT_EQ(takeStatements(), QStringList());
        // Closed with `done`, because "Закрыть" would refuse a stream without faculty rows (see
        // NoRows).
        streams.done(QDialog::Rejected);
    });
}

TEST_F(StreamsWindowTest, EditingChangesTheStreamsKindAndName)
{
    openWindow();
    chooseMachineLearningExam();
    chooseStream(1);
    openStreams(
        [&](ElectiveStreamsWindow &streams) {
            messages->clear();
            streams.editStreamButton->click();
            EXPECT_EQ(messages->messages(), QList<RecordedMessage>{notice("Сохранено")});
            EXPECT_EQ(streams.streamNameField->text(), text("ИВТ-24-1 МО (практика)"));
            EXPECT_EQ(streams.classKindField->text(), text("Практические занятия"));
            streams.done(QDialog::Rejected);
        },
        [&](QDialog &dialog) {
            auto *edit = qobject_cast<EditStreamDialog *>(&dialog);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->numberField->text(), QStringLiteral("1"));
            // The dialog opens filled from record 1: number 1, kind 1 and the stored name.
            EXPECT_EQ(edit->classKindBox->keyValue().toInt(), 1);
            EXPECT_EQ(edit->nameField->text(), text("ИВТ-24-1 МО"));
            edit->classKindBox->setKeyValue(3);
            edit->nameField->setText(text("ИВТ-24-1 МО (практика)"));
            edit->saveButton->click();
            // A successful save closes the edit dialog itself; the stream window then shows the
            // new name and kind.
            EXPECT_FALSE(edit->isVisible());
        });
    const auto stored = open(QStringLiteral(
        "SELECT id_vid_zaniatiy, dop_potokname FROM ZELKkrdt WHERE id_zelkKrdt = 1"));
    EXPECT_EQ(stored->field(QStringLiteral("id_vid_zaniatiy")).asInteger(), 3);
    EXPECT_EQ(stored->field(QStringLiteral("dop_potokname")).asString(),
              text("ИВТ-24-1 МО (практика)"));
}

// A screen reader names every control of the stream window and of its dialogs, and reads every
// value; the window and its dialogs close from the keyboard.
TEST_F(StreamsWindowTest, AScreenReaderFindsTheStreamWindowAndItsDialogsNamed)
{
    openWindow();
    chooseMachineLearningExam();
    chooseStream(1);
    bool walkedEdit = false;
    openStreams(
        [&](ElectiveStreamsWindow &streams) {
            // An empty list means every control in the window has an accessible name.
            EXPECT_EQ(silentControls(&streams), QStringList());
            streams.editStreamButton->click();
            // The shortcut only reaches an active window, so the test waits until the stream
            // window is active before sending Ctrl+W.
            streams.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&streams));
            QTest::keySequence(&streams, QKeySequence(Qt::CTRL | Qt::Key_W));
            EXPECT_FALSE(streams.isVisible()) << "Ctrl+W leaves the stream window open";
        },
        [&](QDialog &dialog) {
            walkedEdit = true;
            EXPECT_EQ(silentControls(&dialog), QStringList());
            QTest::keyClick(&dialog, Qt::Key_Escape);
            EXPECT_FALSE(dialog.isVisible()) << "Escape leaves the dialog open";
        });
    // Shows that the edit dialog's callback actually ran, so its name check and the Escape check
    // were not skipped.
    EXPECT_TRUE(walkedEdit);

    // The add dialog is walked on its own, because the dialog callback above is used only for the
    // edit dialog.
    AddStreamDialog add(dm, *elective, volkovExam());
    add.show();
    EXPECT_EQ(silentControls(&add), QStringList());
}
