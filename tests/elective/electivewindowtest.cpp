// The elective load window on the demo university: what the user sees after each choice and
// each click, and every statement the server receives, byte for byte and in order.

#include "accessibilitywalk.h"
#include "electivewindowfixture.h"
#include "qtprinters.h"

#include "app/mainwindow.h"
#include "elective/electivestreamswindow.h"
#include "widgets/datagrid.h"
#include "widgets/footertotals.h"
#include "widgets/gridcolumn.h"
#include "widgets/griditemdelegate.h"
#include "widgets/lookupbox.h"
#include "widgets/resultsetmodel.h"
#include "work/changewatch.h"
#include "work/hoursbalance.h"
#include "work/loadgrid.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

#include <ostream>

namespace {

// Converts a UTF-8 literal explicitly, so the Cyrillic captions and messages below compare equal
// to what the window shows.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Collects the texts of the first count labels in array order; the caller must not pass a count
// larger than the array, since nothing here checks it.
QStringList labelTexts(QLabel *const *labels, int count)
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << labels[i]->text();
    return texts;
}

// The eight curriculum-hour labels followed by the three registered-student labels, all of which a
// teacher change must set back to "0".
const QStringList kElevenZeros(11, QStringLiteral("0"));

// The window's delete question without its last part: the deletion tests append the teacher's name
// to it, so the trailing space must stay.
const QString kDeleteQuestion =
    text("Вы предпринимаете попытку удалить выделенную запись. После подтверждения "
         "отмена будет не возможна. Продолжить удаление? ");

// The first statement of the half-year step with department 1, half-year 1 and the preset current
// year, whose id appears here as 26.
const QString kPlanningWindow =
    QStringLiteral("exec SP_zelkPermiss_date  @id_year = 26, @id_ws = 1, @id_kafedra = 1");
const QString kTeachers = QStringLiteral("SELECT id_teacher, t_fio FROM GetTFIO_with_pps(4, 1)");

// Only the department varies; year 26 and half-year 1 are fixed, and the spacing must match the
// sent text exactly because statements are compared whole.
QString formsOfStudy(int dept)
{
    return QStringLiteral(
               "exec SP_ZELK_f_educ @id_a_year =26 ,@id_w_s =1 ,@id_kafedra =%1 ,@isSelect =1")
        .arg(dept);
}

// Discipline 25, credits 3, department 1 and form of study 1 are fixed, as chosen by
// chooseMachineLearningExam; only the teacher and the control form vary.
QString streamsOf(int teacher, int exam)
{
    return QStringLiteral(
               "EXEC GetKPVZELK   @id_a_year =26, @id_w_s =1, @id_kafedra =1, @id_discipline =25, "
               "@id_teacher =%1, @id_examination =%2, @id_o_z =1, @kredit =3, @id_f_educ =1")
        .arg(teacher)
        .arg(exam);
}

// The curriculum-hours query takes no teacher, so it is the same for every teacher of the
// discipline.
QString hoursOf(int exam)
{
    return QStringLiteral("exec SP_zelk_chas_educSh  @id_a_year =26, @id_w_s =1, @id_kafedra =1, "
                          "@id_discipline  =25, "
                          "@id_examination =%1, @kredit=3, @id_f_educ =1, @isSelect =1")
        .arg(exam);
}

// The stream number is sent as @subgroup; the three arg calls fill %1, %2 and %3 in that order.
QString studentsOf(int teacher, int stream, int exam)
{
    return QStringLiteral("exec SP_ZELK_kol_st   @id_a_year=26, @id_w_s=1, @id_teacher=%1, "
                          "@subgroup=%2, @id_f_educ=1, "
                          "@id_discipline=25, @id_examination=%3, @isSelect=1")
        .arg(teacher)
        .arg(stream)
        .arg(exam);
}

// The placeholders appear in the order %1, %3, %2, but QString::arg always fills the lowest number
// left, so the teacher goes to %1, the stream to %2 (subGroup) and the control form to %3;
// recordOf(2, 1, 1) ends with "id_examination =1 AND subGroup=1".
QString recordOf(int teacher, int stream, int exam)
{
    return QStringLiteral("SELECT * FROM ZELKkrdt Where id_a_year =26 AND id_w_s =1 AND id_f_educ "
                          "=1 AND id_o_z =1 AND "
                          "id_kafedra =1 AND id_teacher =%1 AND id_discipline =25 AND kredit =3 "
                          "AND id_examination =%3 "
                          "AND subGroup=%2")
        .arg(teacher)
        .arg(stream)
        .arg(exam);
}

// The inner grouping yields one row per registered student, so kol_vsego is the number of students
// in the stream; teacher 2, discipline 25, control form 1 and year 26 are fixed, so this matches
// only that teacher's exam streams.
QString registrationsOf(int stream)
{
    return QStringLiteral(
               "SELECT COUNT(*) AS kol_vsego, 0 AS kol_b, 0 AS kol_k FROM (SELECT TOP (100) "
               "PERCENT "
               "dbo.DisciplineForStudent.id_student FROM dbo.semester INNER JOIN "
               "dbo.DisciplineForStudent ON "
               "dbo.semester.id_semester = dbo.DisciplineForStudent.id_ins_semester GROUP BY "
               "dbo.DisciplineForStudent.subgroup, dbo.DisciplineForStudent.id_student, "
               "dbo.DisciplineForStudent.id_ins_year, dbo.DisciplineForStudent.id_discipline, "
               "dbo.DisciplineForStudent.id_teacher, dbo.DisciplineForStudent.id_examination, "
               "dbo.semester.id_w_s "
               "HAVING dbo.DisciplineForStudent.subgroup =%1 AND "
               "dbo.DisciplineForStudent.id_ins_year = 26 AND "
               "dbo.DisciplineForStudent.id_discipline =25 AND dbo.DisciplineForStudent.id_teacher "
               "=2 AND "
               "dbo.DisciplineForStudent.id_examination =1 AND dbo.semester.id_w_s =1 ORDER BY "
               "dbo.DisciplineForStudent.id_student) AS TT")
        .arg(stream);
}

// Sends only a key press, synchronously, to the grid's view rather than the grid, so the view's
// own key handling is what the test exercises.
void pressKey(DataGrid *grid, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(grid->view(), &press);
}

} // namespace

// --- show

struct ShowCase
{
    // Printed for the case and used as the instance's test-name suffix.
    const char *name;
    int user;
    // The key the department box must hold after opening; a null QVariant means no department is
    // preset.
    QVariant department;
};

// Lets googletest print a failing case by its name instead of by the struct's bytes.
void PrintTo(const ShowCase &c, std::ostream *os)
{
    *os << c.name;
}

class ElectiveShowTest : public ElectiveWindowTest, public ::testing::WithParamInterface<ShowCase>
{
};

// A user with one department gets it preset; the admin, who sees all departments, gets none.
TEST_P(ElectiveShowTest, PresetsTheYearAndADepartmentOnlyWhenThereIsOne)
{
    const ShowCase &c = GetParam();
    openWindow(c.user);
    EXPECT_EQ(window->departmentBox->keyValue(), c.department);
    EXPECT_EQ(window->yearBox->keyValue().toInt(), Demo::kCurrentYear);
    EXPECT_TRUE(window->halfYearBox->isEmpty()) << "the half-year is the user's choice";
    EXPECT_EQ(window->fillingPeriod.from->text(), QString());
    EXPECT_EQ(window->fillingPeriod.to->text(), QString());
    EXPECT_FALSE(window->teachers.isActive()) << "nothing is filled before the half-year";
    // Opening sends only the read of zelk_elements, which later tests show drives the grid's
    // column titles and visibility.
    EXPECT_EQ(takeStatements(),
              QStringList{QStringLiteral("SELECT *\nFROM  zelk_elements\nORDER BY order_pole")});
}

// The lambda names each instance after its case, giving readable test names.
INSTANTIATE_TEST_SUITE_P(Users, ElectiveShowTest,
                         ::testing::Values(ShowCase{"OneDepartment", Demo::kPetrova,
                                                    Demo::kInformatics},
                                           ShowCase{"AllDepartments", Demo::kAdmin, QVariant()}),
                         [](const auto &info) { return std::string(info.param.name); });

// --- the cascade

TEST_F(ElectiveWindowTest, EachStepSendsItsStatementsAndFillsThePanels)
{
    openWindow();
    // Discards the statements sent while opening, so each later comparison sees only the step just
    // taken.
    takeStatements();
    window->departmentBox->setKeyValue(Demo::kInformatics);
    // Choosing a department alone sends nothing: the cascade starts at the half-year.
    EXPECT_EQ(takeStatements(), QStringList());

    // The spy is made before the half-year step, so it counts only the drop-down that this step
    // opens.
    QSignalSpy teacherDropDown(window->teacherBox, &LookupBox::popupShown);
    window->halfYearBox->setKeyValue(Demo::kFirstHalf);
    EXPECT_EQ(takeStatements(), (QStringList{kPlanningWindow, kTeachers}));
    // A planning-window row switches activeGrid to 1; without a row it becomes 0, as the test with
    // the next year shows.
    EXPECT_EQ(window->activeGrid, 1);
    // Reads the same column by running the same statement through the fixture, so the expected
    // date follows the demo data instead of a fixed date.
    const QVariant begin = value(kPlanningWindow, QStringLiteral("begDate"));
    EXPECT_EQ(window->fillingPeriod.from->text(),
              begin.toDateTime().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_FALSE(window->fillingPeriod.to->text().isEmpty());
    EXPECT_EQ(teacherDropDown.count(), 1) << "seven teachers: the drop-down opens";
    EXPECT_TRUE(window->teacherBox->isEmpty());

    userPicks(window->teacherBox, kVolkov);
    // Picking a teacher sends only the forms-of-study query for department 1; the form is not
    // preset, so the cascade stops there.
    EXPECT_EQ(takeStatements(), QStringList{formsOfStudy(1)});
    EXPECT_TRUE(window->formOfStudyBox->isEmpty()) << "no automatic choice of the form of study";

    userPicks(window->formOfStudyBox, 1);
    EXPECT_EQ(
        takeStatements(),
        (QStringList{
            QStringLiteral("exec SP_zelk_discipline   @id_a_year =26 ,@id_w_s =1 ,@id_kafedra =1 "
                           ",@id_teacher =2 ,@id_f_educ  =1 ,@isSelect =1"),
            QStringLiteral(
                "exec SP_zelk_examination   @id_a_year =26, @id_w_s =1, @id_kafedra =1, "
                "@id_teacher =2, @id_f_educ  =1, @id_discipline =25, @Krdt =3, @isSelect= 1")}))
        << "the one discipline is chosen by itself and its control forms follow";
    // The discipline box shows the name with its credits, while disciplineId and credits keep the
    // two keys used in later statements.
    EXPECT_EQ(window->disciplineBox->text(), text("Машинное обучение (3 кр.)"));
    EXPECT_EQ(window->disciplineId, QStringLiteral("25"));
    EXPECT_EQ(window->credits, QStringLiteral("3"));
    EXPECT_TRUE(window->controlFormBox->isEmpty());

    QSignalSpy streamDropDown(window->streamBox, &LookupBox::popupShown);
    userPicks(window->controlFormBox, kExam);
    // The control form brings the stream list first, then the curriculum hours.
    EXPECT_EQ(takeStatements(), (QStringList{streamsOf(kVolkov, kExam), hoursOf(kExam)}));
    EXPECT_EQ(window->controlFormId, QStringLiteral("1"));
    // The eight curriculum-hour labels, read in order; the last one, 108, equals the sum of the
    // other seven.
    EXPECT_EQ(labelTexts(window->curriculumHours, 8),
              QStringLiteral("18 0 18 0 72 0 0 108").split(QLatin1Char(' ')));
    EXPECT_EQ(streamDropDown.count(), 1) << "two streams: the drop-down opens";
    EXPECT_TRUE(window->streamBox->isEmpty());
    // The load record is not opened until a stream is chosen.
    EXPECT_FALSE(elective->electiveLoadRecords.isActive());

    userPicks(window->streamBox, 1);
    EXPECT_EQ(takeStatements(),
              (QStringList{studentsOf(kVolkov, 1, kExam), recordOf(kVolkov, 1, kExam)}));
    // Two counts and their total, 5 + 2 = 7, for stream 1.
    EXPECT_EQ(labelTexts(window->registeredStudents, 3),
              QStringLiteral("5 2 7").split(QLatin1Char(' ')));
    // recordId holds the record's id as text; it is "0" when the stream has no record.
    EXPECT_EQ(window->recordId, QStringLiteral("1"));
    EXPECT_EQ(window->loadGrid->model()->rowCount(), 1);
    EXPECT_EQ(window->loadGrid->model()->index(0, 0).data().toString(), QStringLiteral("18"));

    // Refreshing re-runs only the record query, not the student counts.
    window->refreshButton->click();
    EXPECT_EQ(takeStatements(), QStringList{recordOf(kVolkov, 1, kExam)})
        << "Обновить runs the record query";
    EXPECT_TRUE(messages->messages().isEmpty());
}

TEST_F(ElectiveWindowTest, OneStreamIsChosenByItselfAndAStreamWithoutRecordLeavesIdZero)
{
    openWindow();
    chooseMachineLearningExam(kVolkov, kExam);
    chooseStream(1);
    ASSERT_EQ(window->recordId, QStringLiteral("1"));
    takeStatements();

    // Соколова has one stream of registered students and no load record for it.
    userPicks(window->teacherBox, kSokolova);
    EXPECT_EQ(labelTexts(window->curriculumHours, 8) + labelTexts(window->registeredStudents, 3),
              kElevenZeros);
    userPicks(window->formOfStudyBox, 1);
    userPicks(window->controlFormBox, kExam);
    // Seven statements: forms of study on the teacher pick, discipline and control forms on the
    // form pick, then the four compared below.
    const QStringList sent = takeStatements();
    ASSERT_EQ(sent.size(), 7);
    EXPECT_EQ(sent.mid(3),
              (QStringList{streamsOf(kSokolova, kExam), hoursOf(kExam),
                           studentsOf(kSokolova, 1, kExam), recordOf(kSokolova, 1, kExam)}));
    // The single stream is chosen without a pick, which is why the students and record queries
    // follow.
    EXPECT_EQ(window->streamBox->keyValue().toInt(), 1);
    // Focus is checked only when the window is active, since a window that is not active cannot
    // hold it.
    EXPECT_TRUE(window->streamBox->hasFocus() || !window->isActiveWindow())
        << "the chosen stream takes the focus";
    EXPECT_EQ(window->recordId, QStringLiteral("0"));
    EXPECT_EQ(window->loadGrid->model()->rowCount(), 0);
}

TEST_F(ElectiveWindowTest, ASingleTeacherIsChosenByItselfAndFillsTheFormsOfStudy)
{
    // Leaves teacher 27 as the only row for department 6, so the teacher list has one entry.
    connection().execute(
        QStringLiteral("DELETE FROM teacher_kafedra WHERE id_kafedra = 6 AND id_teacher <> 27"));
    openWindow();
    window->departmentBox->setKeyValue(Demo::kLanguages);
    takeStatements();
    window->halfYearBox->setKeyValue(Demo::kFirstHalf);
    EXPECT_EQ(window->teacherBox->keyValue().toInt(), 27);
    const QStringList sent = takeStatements();
    // Planning window, teachers, and the forms-of-study query set off by the teacher being chosen
    // by itself.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent.last(), formsOfStudy(Demo::kLanguages));
}

TEST_F(ElectiveWindowTest, ANewControlFormOrTeacherResetsTheElevenPanelValues)
{
    // A second stream of Волков's credit, so that choosing the credit leaves the stream open.
    connection().execute(
        QStringLiteral("INSERT INTO ZELKkrdt (id_a_year, id_w_s, id_f_educ, id_o_z, id_kafedra, "
                       "id_teacher, id_discipline, kredit, "
                       "id_examination, subgroup) VALUES (26, 1, 1, 1, 1, 2, 25, 3, 2, 4)"));
    openWindow();
    chooseMachineLearningExam();
    chooseStream(1);
    // The counts must be non-zero first, otherwise the reset below would prove nothing.
    ASSERT_NE(labelTexts(window->registeredStudents, 3), QStringList(3, QStringLiteral("0")));
    const QString schedule = window->fillingPeriod.from->text();

    // A control-form change zeroes the three student counts and closes the load record, but keeps
    // the filling dates.
    userPicks(window->controlFormBox, kCredit);
    EXPECT_EQ(labelTexts(window->registeredStudents, 3), QStringList(3, QStringLiteral("0")));
    EXPECT_EQ(window->fillingPeriod.from->text(), schedule)
        << "the dates stay until the next half-year reading";
    EXPECT_FALSE(elective->electiveLoadRecords.isActive());

    // A teacher change zeroes all eleven values and empties every selector below the teacher.
    userPicks(window->teacherBox, kSokolova);
    EXPECT_EQ(labelTexts(window->curriculumHours, 8) + labelTexts(window->registeredStudents, 3),
              kElevenZeros);
    EXPECT_TRUE(window->formOfStudyBox->isEmpty());
    EXPECT_TRUE(window->disciplineBox->isEmpty());
    EXPECT_TRUE(window->streamBox->isEmpty());
}

TEST_F(ElectiveWindowTest, ADepartmentChangeResetsTheYearToTheCurrentOne)
{
    openWindow();
    window->departmentBox->setKeyValue(Demo::kInformatics);
    // A past year is set before the half-year, so the reset to the current year below is
    // observable.
    window->yearBox->setKeyValue(Demo::kPastYear);
    window->halfYearBox->setKeyValue(Demo::kFirstHalf);
    takeStatements();

    // A department change puts the year back to the current one, clears the half-year and teacher,
    // and sends no statement.
    window->departmentBox->setKeyValue(Demo::kMathematics);
    EXPECT_EQ(window->yearBox->keyValue().toInt(), Demo::kCurrentYear);
    EXPECT_TRUE(window->halfYearBox->isEmpty());
    EXPECT_TRUE(window->teacherBox->isEmpty());
    EXPECT_EQ(takeStatements(), QStringList());
}

// A step stops silently at an empty selector it needs, the year of the half-year step included.
struct StopCase
{
    const char *name;
    // Whether the case sets a department before the half-year step.
    bool department;
    // Whether the preset year is kept; false clears the year box.
    bool year;
};

void PrintTo(const StopCase &c, std::ostream *os)
{
    *os << c.name;
}

class ElectiveStopTest : public ElectiveWindowTest, public ::testing::WithParamInterface<StopCase>
{
};

TEST_P(ElectiveStopTest, HalfYearStepStopsAtAnEmptyDepartmentOrYear)
{
    const StopCase &c = GetParam();
    openWindow();
    // Each case leaves exactly one of the two requirements empty.
    if (c.department)
        window->departmentBox->setKeyValue(Demo::kInformatics);
    if (!c.year)
        window->yearBox->clear();
    takeStatements();

    // The step stops before any statement, leaves the dates blank, opens no teacher list and shows
    // no error box.
    window->halfYearBox->setKeyValue(Demo::kFirstHalf);
    EXPECT_EQ(takeStatements(), QStringList());
    EXPECT_EQ(window->fillingPeriod.from->text(), QString());
    EXPECT_FALSE(window->teachers.isActive());
    EXPECT_TRUE(messages->messages().isEmpty()) << "no error box";
}

INSTANTIATE_TEST_SUITE_P(Requirements, ElectiveStopTest,
                         ::testing::Values(StopCase{"NoDepartment", false, true},
                                           StopCase{"NoYear", true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// --- the grid

TEST_F(ElectiveWindowTest,
       ColumnsAreRetitledAndHiddenByTheLoadElementsAndTheTotalCountsHiddenColumns)
{
    // The key is stored in upper case and the element made visible; column 0, the n_lk column,
    // still takes the new title.
    connection().execute(
        text("UPDATE zelk_elements SET r_element = 'N_LK', n_element = 'Лекции', visible = 1 "
             "WHERE r_element = 'n_lk'"));
    // Hiding the irs element must hide column 5.
    connection().execute(
        QStringLiteral("UPDATE zelk_elements SET visible = 0 WHERE r_element = 'irs'"));
    // Group consultations go into record 1 with no visible column, to check that the total column
    // still counts them.
    connection().execute(QStringLiteral("UPDATE ZELKkrdt SET gr_kons = 5 WHERE id_zelkKrdt = 1"));
    openWindow();
    DataGrid *grid = window->loadGrid;
    EXPECT_EQ(grid->column(0).title(), text("Лекции"));
    EXPECT_TRUE(grid->view()->isColumnHidden(5)) << "ИРС";
    EXPECT_EQ(grid->column(24).title(), text(" Всего часов"));
    // Column 29 holds the delete button that clickDelete presses.
    EXPECT_EQ(grid->column(29).title(), text("Удалить запись"));

    chooseMachineLearningExam();
    chooseStream(1);
    // 18 lectures, 18 practicals, 4 for the exam and 5 group consultations, which no column shows.
    EXPECT_EQ(grid->model()->index(0, 24).data().toDouble(), 45.0);
    // With one row, the footer total of a column equals that row's value.
    EXPECT_EQ(grid->footerTotals()->value(24), 45.0);
    EXPECT_EQ(grid->footerTotals()->value(0), 18.0);
}

TEST_F(ElectiveWindowTest, KeysNeitherAppendNorInsertRecords)
{
    openWindow();
    chooseMachineLearningExam();
    chooseStream(1);
    DataGrid *grid = window->loadGrid;
    ResultSet &records = elective->electiveLoadRecords;
    takeStatements();

    // Down on the last row, Insert, Ctrl+Insert and Ctrl+Delete are the keys that could append,
    // insert or delete a row; none of them may change the record set or send a statement.
    pressKey(grid, Qt::Key_Down);
    pressKey(grid, Qt::Key_Insert);
    pressKey(grid, Qt::Key_Insert, Qt::ControlModifier);
    pressKey(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(records.recordCount(), 1);
    EXPECT_EQ(records.state(), ResultSet::State::Browse);
    EXPECT_TRUE(messages->messages().isEmpty()) << "Ctrl+Delete asks nothing";
    EXPECT_EQ(takeStatements(), QStringList());
}

TEST_F(ElectiveWindowTest, TypedHoursArePostedBeforeTheUserChangesTheChoiceAndSavedByTheButton)
{
    openWindow();
    chooseMachineLearningExam();
    chooseStream(1);
    ResultSet &records = elective->electiveLoadRecords;
    DataGrid *grid = window->loadGrid;

    // Column 1 is n_lb, as the read-back query below shows.
    ASSERT_TRUE(grid->model()->setData(grid->model()->index(0, 1), 6));
    window->saveButton->click();
    EXPECT_EQ(value(QStringLiteral("SELECT n_lb FROM ZELKkrdt WHERE id_zelkKrdt = 1"),
                    QStringLiteral("n_lb"))
                  .toInt(),
              6);
    // A successful save shows one "Сохранено" notice with no title and no icon.
    EXPECT_EQ(messages->messages(),
              (QList<RecordedMessage>{{MessageKind::Notice, QString(), text("Сохранено"),
                                       QMessageBox::NoIcon, QMessageBox::Ok}}));
    messages->clear();
    // With nothing modified, saving posts nothing and shows nothing.
    window->saveButton->click();
    EXPECT_TRUE(messages->messages().isEmpty()) << "nothing to post, nothing shown";

    ASSERT_TRUE(grid->model()->setData(grid->model()->index(0, 1), 8));
    ASSERT_TRUE(records.isModified());
    takeStatements();
    // Choosing another stream while hours are unposted first posts them: the UPDATE comes before
    // the new stream's two queries.
    userPicks(window->streamBox, 2);
    const QStringList sent = takeStatements();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_TRUE(sent[0].startsWith(QStringLiteral("UPDATE"))) << sent[0].toStdString();
    EXPECT_EQ(sent.mid(1),
              (QStringList{studentsOf(kVolkov, 2, kExam), recordOf(kVolkov, 2, kExam)}));
    // The value is already stored by the time stream 2 is shown, so the post was written, not only
    // kept in the result set.
    EXPECT_EQ(value(QStringLiteral("SELECT n_lb FROM ZELKkrdt WHERE id_zelkKrdt = 1"),
                    QStringLiteral("n_lb"))
                  .toInt(),
              8);
}

// The path of a user at the university, once embedded and once through FreeTDS to
// zelk-server: sign in with the credentials file, walk the selectors down to a stream, type
// hours into its load record and save it.
TEST_F(ElectiveWindowTest, SignsInWalksTheSelectorsAndSavesTheLoadRecordOfAStream)
{
    // Signs in as the admin through the credentials file, filling the session as a real sign-in
    // would, before the window opens.
    ASSERT_NO_FATAL_FAILURE(signInWithCredentialsFile(
        dm.connection, dm.scratch, session, QStringLiteral("admin"), QStringLiteral("Admin2026")));
    openWindow();
    userPicks(window->departmentBox, Demo::kInformatics);
    userPicks(window->halfYearBox, Demo::kFirstHalf);
    userPicks(window->teacherBox, kVolkov);
    userPicks(window->formOfStudyBox, 1);
    // The discipline must have been chosen by itself after the form of study, because no pick is
    // made for it.
    ASSERT_EQ(window->disciplineId, QStringLiteral("25"));
    userPicks(window->controlFormBox, kExam);
    userPicks(window->streamBox, 2);
    ASSERT_TRUE(elective->electiveLoadRecords.isActive());
    ResultSet &records = elective->electiveLoadRecords;
    ASSERT_EQ(records.recordCount(), 1);
    // The record's id is read from the result set, because stream 2's record id is not fixed by
    // the test.
    const int id = records.field(QStringLiteral("id_zelkKrdt")).asInteger();
    EXPECT_EQ(window->recordId, QString::number(id));

    DataGrid *grid = window->loadGrid;
    ASSERT_TRUE(grid->model()->setData(grid->model()->index(0, 0), 12.5));
    ASSERT_TRUE(grid->model()->setData(grid->model()->index(0, 1), 7));
    takeStatements();
    window->saveButton->click();
    // The UPDATE names only the changed columns, and its WHERE repeats their old values, so a row
    // someone else changed in those columns matches nothing and the post is refused.
    EXPECT_EQ(takeStatements(),
              QStringList{QStringLiteral(
                  "UPDATE [ZELKkrdt] SET [n_lk] = ?, [n_lb] = ? WHERE [id_zelkKrdt] = ? AND "
                  "[n_lk] = ? AND [n_lb] = ?")});
    EXPECT_EQ(messages->messages(),
              (QList<RecordedMessage>{{MessageKind::Notice, QString(), text("Сохранено"),
                                       QMessageBox::NoIcon, QMessageBox::Ok}}));
    // A separate query reads the row back, independent of the window's result set.
    const auto stored =
        open(QStringLiteral("SELECT * FROM ZELKkrdt WHERE id_zelkKrdt = %1").arg(id));
    ASSERT_EQ(stored->recordCount(), 1);
    EXPECT_EQ(stored->field(QStringLiteral("n_lk")).asFloat(), 12.5);
    EXPECT_EQ(stored->field(QStringLiteral("n_lb")).asFloat(), 7.0);
    // The stream is stored in the subgroup column.
    EXPECT_EQ(stored->field(QStringLiteral("subgroup")).asInteger(), 2);
    EXPECT_EQ(stored->field(QStringLiteral("id_teacher")).asInteger(), kVolkov);

    // Saved again after it was read back: no conflict, the new value is stored.
    ASSERT_TRUE(grid->model()->setData(grid->model()->index(0, 1), 9));
    window->saveButton->click();
    EXPECT_EQ(value(QStringLiteral("SELECT n_lb FROM ZELKkrdt WHERE id_zelkKrdt = %1").arg(id),
                    QStringLiteral("n_lb"))
                  .toDouble(),
              9.0);
}

// --- deletion

struct DeleteCase
{
    const char *name;
    int stream; // 1 has registered students; 5 is made by the test and has none
    QMessageBox::StandardButton answer; // NoButton: no question expected
    // Whether the record and its faculty count rows must be gone afterwards.
    bool deleted;
};

void PrintTo(const DeleteCase &c, std::ostream *os)
{
    *os << c.name;
}

class ElectiveDeleteTest : public ElectiveWindowTest,
                           public ::testing::WithParamInterface<DeleteCase>
{
protected:
    // A stream of Волков's exam with a load record and two faculty rows but no students.
    int addEmptyStream() { return addEmptyElectiveStream(connection()); }

    // Emits the delegate's buttonClicked for row 0 of column 29, as a click on the delete button
    // would; a failed ASSERT here leaves only this helper, not the calling test.
    void clickDelete()
    {
        DataGrid *grid = window->loadGrid;
        auto *delegate = qobject_cast<GridItemDelegate *>(grid->view()->itemDelegate());
        ASSERT_NE(delegate, nullptr);
        emit delegate->buttonClicked(grid->model()->index(0, 29));
    }
};

TEST_P(ElectiveDeleteTest, RefusesWithStudentsAsksAndDeletesTheRecordWithItsCounts)
{
    const DeleteCase &c = GetParam();
    // The empty stream is added before opening, so the stream list offered later includes it.
    const int empty = addEmptyStream();
    openWindow();
    chooseMachineLearningExam();
    chooseStream(c.stream);
    const int id = window->recordId.toInt();
    // Stream 5 holds the record just added; stream 1 holds record 1.
    ASSERT_EQ(id, c.stream == 5 ? empty : 1);
    // The expected student count comes from the same query the window sends, so the refusal text
    // can be checked with the real number.
    const int students = value(registrationsOf(c.stream), QStringLiteral("kol_vsego")).toInt();
    ASSERT_EQ(students > 0, c.stream == 1);
    // An answer is scripted only when the window is expected to ask.
    if (c.answer != QMessageBox::NoButton)
        messages->script(c.answer);
    takeStatements();

    clickDelete();

    const QString counts =
        QStringLiteral("SELECT id_zelk_krdt_kolst FROM ZELK_krdt_kolst WHERE id_zelkkrdt = %1")
            .arg(id);
    EXPECT_EQ(
        rowCount(QStringLiteral("SELECT id_zelkKrdt FROM ZELKkrdt WHERE id_zelkKrdt = %1").arg(id)),
        c.deleted ? 0 : 1);
    EXPECT_EQ(rowCount(counts) == 0, c.deleted);
    // A scripted answer left unused would mean the question was never asked.
    EXPECT_EQ(messages->unusedAnswers(), 0);

    // Messages in the order shown: the refusal for a stream with students, the question with the
    // teacher's name appended, then the "Удалено" notice.
    QList<RecordedMessage> expected;
    if (c.stream == 1)
        expected << RecordedMessage{
            MessageKind::Information, text("Информационное сообщение"),
            text("Нельзя удалять запись, зарегистрированно %1 студентов.").arg(students),
            QMessageBox::Information, QMessageBox::Ok};
    if (c.answer != QMessageBox::NoButton)
        expected << RecordedMessage{MessageKind::OkCancel, text("Внимание!!!"),
                                    kDeleteQuestion + text("Волков Д.И."), QMessageBox::Warning,
                                    QMessageBox::Ok | QMessageBox::Cancel};
    if (c.deleted)
        expected << RecordedMessage{MessageKind::Notice, QString(), text("Удалено"),
                                    QMessageBox::NoIcon, QMessageBox::Ok};
    EXPECT_EQ(messages->messages(), expected);

    QStringList sent = takeStatements();
    ASSERT_FALSE(sent.isEmpty());
    // The registrations check is sent first in every case, before any question.
    EXPECT_EQ(sent.takeFirst(), registrationsOf(c.stream));
    if (!c.deleted) {
        EXPECT_EQ(sent, QStringList());
        return;
    }
    // The counts, the record, then the control-form step again.
    EXPECT_EQ(sent, (QStringList{
                        QStringLiteral("DELETE FROM ZELK_krdt_kolst WHERE id_zelkkrdt =%1").arg(id),
                        QStringLiteral("DELETE FROM [ZELKkrdt] WHERE [id_zelkKrdt] = ?"),
                        streamsOf(kVolkov, kExam), hoursOf(kExam)}));
    // After deletion the control-form step runs again and finds two streams, so none is chosen by
    // itself.
    EXPECT_TRUE(window->streamBox->isEmpty()) << "two streams remain: none is chosen";
    EXPECT_EQ(window->streams.recordCount(), 2);
    EXPECT_FALSE(elective->electiveLoadRecords.isActive());
}

// A stream with students is refused without a question; the empty stream is deleted only after Ok.
INSTANTIATE_TEST_SUITE_P(Rules, ElectiveDeleteTest,
                         ::testing::Values(DeleteCase{"RegisteredStudents", 1,
                                                      QMessageBox::NoButton, false},
                                           DeleteCase{"Cancelled", 5, QMessageBox::Cancel, false},
                                           DeleteCase{"Confirmed", 5, QMessageBox::Ok, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ElectiveDeleteTest, AFailedRecordDeletionKeepsTheFacultyCounts)
{
    const int id = addEmptyStream();
    openWindow();
    chooseMachineLearningExam();
    chooseStream(5);
    // Someone else removes the record meanwhile: the window's delete finds nothing.
    connection().execute(QStringLiteral("DELETE FROM ZELKkrdt WHERE id_zelkKrdt = %1").arg(id));
    messages->script(QMessageBox::Ok);

    clickDelete();

    // Both count rows are still there, although in the confirmed case the counts are deleted
    // before the record.
    EXPECT_EQ(rowCount(QStringLiteral(
                           "SELECT id_zelk_krdt_kolst FROM ZELK_krdt_kolst WHERE id_zelkkrdt = %1")
                           .arg(id)),
              2);
    // The question, then an error box for the failed deletion.
    ASSERT_EQ(messages->messages().size(), 2);
    EXPECT_EQ(messages->messages().last().kind, MessageKind::Error);
    EXPECT_EQ(window->streamBox->keyValue().toInt(), 5)
        << "the rule stopped before the control-form step";
}

TEST_F(ElectiveWindowTest, DeletionWithoutARecordSendsNothing)
{
    openWindow();
    // Teacher 3's exam has one stream without a record, so recordId is "0" and the grid has no row
    // to click.
    chooseMachineLearningExam(kSokolova, kExam);
    ASSERT_EQ(window->recordId, QStringLiteral("0"));
    takeStatements();
    // The slot is called directly because there is no delete button to press.
    window->onDeleteButtonClicked();
    EXPECT_EQ(takeStatements(), QStringList());
    EXPECT_TRUE(messages->messages().isEmpty());
}

// --- streams

struct StreamsCase
{
    const char *name;
    // The value given to activeGrid before the click.
    int active;
    // Whether the stream window is expected to open.
    bool opened;
};

void PrintTo(const StreamsCase &c, std::ostream *os)
{
    *os << c.name;
}

class ElectiveStreamsButtonTest : public ElectiveWindowTest,
                                  public ::testing::WithParamInterface<StreamsCase>
{
};

TEST_P(ElectiveStreamsButtonTest, OpensTheStreamWindowOnlyWhileThePlanningWindowIsOpen)
{
    const StreamsCase &c = GetParam();
    openWindow();
    chooseMachineLearningExam();
    // No stream is chosen, so the button depends only on activeGrid.
    ASSERT_TRUE(window->streamBox->isEmpty()) << "no stream is needed";
    window->activeGrid = c.active;
    int opened = 0;
    // Counts only dialogs that are the stream window; the handler does not run them.
    dialogs.setHandler([&](QDialog &dialog) {
        opened += qobject_cast<ElectiveStreamsWindow *>(&dialog) != nullptr;
    });

    window->streamsButton->click();

    EXPECT_EQ(opened, c.opened ? 1 : 0);
    QList<RecordedMessage> expected;
    // With activeGrid 0, the button shows an information box instead.
    if (!c.opened)
        expected << RecordedMessage{
            MessageKind::Information, text("Сообщение"),
            text("Время составления расчета плановой нагрузки окончено по графику"),
            QMessageBox::Information, QMessageBox::Ok};
    EXPECT_EQ(messages->messages(), expected);
}

INSTANTIATE_TEST_SUITE_P(Schedule, ElectiveStreamsButtonTest,
                         ::testing::Values(StreamsCase{"Closed", 0, false},
                                           StreamsCase{"Open", 1, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// --- the main window and the keyboard

TEST_F(ElectiveWindowTest, MainWindowOpensTheWindowOnce)
{
    // The sign-in callback opens the main window's own connection and limits its departments to
    // department 1; returning true lets the main window go on.
    MainWindow main([this](MainWindow &w) {
        DataModule &own = w.dataModule();
        own.connection.open(params(QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26")));
        own.departments.setSql(
            QStringLiteral("SELECT id_kafedra, f1 FROM Kafedra WHERE id_kafedra = 1"));
        own.departments.open();
        return true;
    });
    main.session().currentYear = Demo::kCurrentYear;

    main.electiveLoadButton->click();
    ASSERT_NE(main.electiveLoadWindow(), nullptr);
    QPointer<ElectiveLoadWindow> first = main.electiveLoadWindow();
    EXPECT_EQ(first->windowTitle(),
              text("Нагрузка на дисциплины по выбору (регистрируемые предметы)"));
    // A second click must reuse the window, leaving one subwindow.
    main.electiveLoadButton->click();
    EXPECT_EQ(main.electiveLoadWindow(), first.data());
    EXPECT_EQ(main.mdiArea->subWindowList().size(), 1);
    EXPECT_TRUE(main.mdiArea->subWindowList().first()->isMaximized());

    EXPECT_TRUE(main.mdiArea->subWindowList().first()->close());
    // Closing schedules deletion; flushing deferred deletes destroys the window now, so the main
    // window's pointer and the QPointer can be checked as null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main.electiveLoadWindow(), nullptr);
    EXPECT_TRUE(first.isNull());
}

TEST_F(ElectiveWindowTest, ControlsAreNamedByTheirCaptionsAndReachableByTab)
{
    openWindow(Demo::kPetrova);
    const QList<QPair<QWidget *, QString>> named = {
        {window->departmentBox, text("Кафедра:")},
        {window->yearBox, text("Учебный год:")},
        {window->halfYearBox, text("Полугодие:")},
        {window->teacherBox, text("Преподаватель:")},
        {window->formOfStudyBox, text("Форма обучения:")},
        {window->disciplineBox, text("Дисциплина:")},
        {window->controlFormBox, text("Форма контроля:")},
        {window->streamBox, text("Поток")},
        {window->streamsButton, text("Потоки")},
        {window->refreshButton, text("Обновить")},
        {window->saveButton, text("Сохранить данные")},
        {window->closeButton, text("Закрыть")},
    };
    // Each control's accessible name equals its caption, and each accepts Tab focus.
    for (const auto &[widget, caption] : named) {
        EXPECT_EQ(widget->accessibleName(), caption);
        EXPECT_NE(widget->focusPolicy() & Qt::TabFocus, 0) << caption.toStdString();
    }
    // The box's text is the chosen department, while its accessible name stays the caption.
    EXPECT_EQ(window->departmentBox->text(), text("Кафедра информатики и программирования"))
        << "the chosen value is shown, not announced as the name";
}

TEST_F(ElectiveWindowTest, TypingInTheTeacherBoxOpensItsDropDownWithoutChoosing)
{
    openWindow();
    window->departmentBox->setKeyValue(Demo::kInformatics);
    window->halfYearBox->setKeyValue(Demo::kFirstHalf);
    // The half-year step opened the teacher list by itself; it is closed so that only the
    // drop-down opened by typing is counted.
    window->teacherBox->hidePopup();
    takeStatements();
    QSignalSpy dropDown(window->teacherBox, &LookupBox::popupShown);

    // The key code is Latin S, but the event carries a Cyrillic letter as its text, as a Russian
    // layout would send.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, text("С"));
    // The event goes to the inner combo box, where typed keys arrive.
    QApplication::sendEvent(window->teacherBox->comboBox(), &typed);

    EXPECT_EQ(dropDown.count(), 1);
    EXPECT_TRUE(window->teacherBox->isEmpty()) << "typing looks, the user still chooses";
    EXPECT_EQ(takeStatements(), QStringList());
}

TEST_F(ElectiveWindowTest, APlanningWindowWithoutRowLeavesTheDatesEmptyAndClosesTheStreams)
{
    openWindow();
    window->departmentBox->setKeyValue(Demo::kInformatics);
    // The next year has no planning-window row, so the statement is sent with year 27 and returns
    // nothing.
    window->yearBox->setKeyValue(Demo::kNextYear);
    // A non-zero value is set first, so the reset to 0 is observable.
    window->activeGrid = 5;
    takeStatements();
    window->halfYearBox->setKeyValue(Demo::kFirstHalf);
    // value(0) yields an empty string when nothing was sent, so the comparison fails instead of
    // crashing.
    EXPECT_EQ(
        takeStatements().value(0),
        QStringLiteral("exec SP_zelkPermiss_date  @id_year = 27, @id_ws = 1, @id_kafedra = 1"));
    EXPECT_EQ(window->fillingPeriod.from->text(), QString());
    EXPECT_EQ(window->fillingPeriod.to->text(), QString());
    EXPECT_EQ(window->activeGrid, 0);
}

TEST_F(ElectiveWindowTest, AFailedPostOfTypedHoursKeepsTheOldStream)
{
    openWindow();
    chooseMachineLearningExam();
    chooseStream(1);
    DataGrid *grid = window->loadGrid;
    ASSERT_TRUE(grid->model()->setData(grid->model()->index(0, 1), 8));
    // Someone else changed the same hours meanwhile: the post is refused.
    connection().execute(QStringLiteral("UPDATE ZELKkrdt SET n_lb = 3 WHERE id_zelkKrdt = 1"));
    takeStatements();

    // The stream change triggers the post of the typed hours, which matches no row.
    userPicks(window->streamBox, 2);

    // On a failed post the stream box goes back to stream 1 and the other stream is not read.
    EXPECT_EQ(window->streamBox->keyValue().toInt(), 1);
    ASSERT_EQ(messages->messages().size(), 1);
    EXPECT_EQ(messages->messages().first().kind, MessageKind::Error);
    EXPECT_TRUE(elective->electiveLoadRecords.isModified()) << "the typed hours are still there";
    const QStringList sent = takeStatements();
    // Only the refused UPDATE was sent; no students or record queries followed.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent.first().startsWith(QStringLiteral("UPDATE")));
}

// A screen reader names every control of the elective window and reads every value.
TEST_F(ElectiveWindowTest, AScreenReaderFindsEveryControlNamedAndEveryValueRead)
{
    openWindow();
    chooseMachineLearningExam();
    // Open drop-downs are closed, so the walk reads the controls themselves and not their popups.
    for (LookupBox *selector : window->findChildren<LookupBox *>())
        selector->hidePopup();
    // silentControls lists controls a screen reader would find without a name or value; none may
    // remain.
    EXPECT_EQ(silentControls(window), QStringList());
}

// Others' changes to the stream's record without "Обновить": the check is the record query's
// filter under max(OLM_update) and count(*); a change to the record being edited keeps the
// user's hours over the new values and says so; a record deleted by someone else leaves the
// window without one.
TEST_F(ElectiveWindowTest, ChangeCheckReloadsTheStreamsRecordAnotherUserChanged)
{
    openWindow();
    chooseMachineLearningExam();
    chooseStream(1);
    ResultSet &records = elective->electiveLoadRecords;
    ASSERT_EQ(records.recordCount(), 1);
    const QString id = window->recordId;
    // The check is the record query with its select list replaced; "SELECT * FROM ZELKkrdt Where
    // ..." becomes "SELECT max(OLM_update) AS newest, count(*) AS records FROM ZELKkrdt Where
    // ...".
    QString check = records.sql();
    check.replace(QStringLiteral("SELECT * FROM"),
                  QStringLiteral("SELECT max(OLM_update) AS newest, count(*) AS records FROM"));
    takeStatements();
    // With no outside change, check() returns false and sends only the check query.
    EXPECT_FALSE(window->changeWatch->check());
    EXPECT_EQ(takeStatements(), QStringList{check});

    DataGrid *grid = window->loadGrid;
    ASSERT_TRUE(grid->model()->setData(grid->model()->index(0, 1), QStringLiteral("8")));
    // The other user changes n_pr and the time stamp, but not n_lb, the column being edited here.
    connection().execute(
        QStringLiteral(
            "UPDATE ZELKkrdt SET n_pr = 6, OLM_update = GETDATE() WHERE id_zelkKrdt = %1")
            .arg(id));
    // A detected change sends the check, then reloads the record with the unchanged query.
    EXPECT_TRUE(window->changeWatch->check());
    EXPECT_EQ(takeStatements(), (QStringList{check, records.sql()}));
    // The reloaded n_pr is 6, and the user's unsaved n_lb of 8 stays over it, still modified.
    EXPECT_EQ(records.field(QStringLiteral("n_pr")).asFloat(), 6.0);
    EXPECT_EQ(records.field(QStringLiteral("n_lb")).asFloat(), 8.0);
    EXPECT_TRUE(records.isModified());
    ASSERT_EQ(messages->messages().size(), 1);
    EXPECT_EQ(messages->messages().first().text,
              QStringLiteral("Запись №1 изменил другой пользователь. Показаны его значения, а ваша "
                             "несохранённая правка оставлена поверх них: сохраните её или "
                             "отмените клавишей Esc."));

    // The edit is cancelled first, so the deletion is seen without pending hours.
    records.cancel();
    connection().execute(QStringLiteral("DELETE FROM ZELKkrdt WHERE id_zelkKrdt = %1").arg(id));
    // A deleted record lowers count(*), so the check detects it, empties the set and sets recordId
    // back to "0".
    EXPECT_TRUE(window->changeWatch->check());
    EXPECT_TRUE(records.isEmpty());
    EXPECT_EQ(window->recordId, QStringLiteral("0"));
}

// --- "Распределено" and "Осталось" under the curriculum hours

TEST_F(ElectiveWindowTest, CurriculumHoursShowWhatTheStreamsRecordGivesAndWhatIsLeft)
{
    openWindow();
    chooseMachineLearningExam();
    chooseStream(1);
    HoursBalance &balance = *window->hoursBalance;
    // The stream's record gives 18 lecture hours and 18 practical ones.
    const double lectures = window->curriculumHours[0]->text().toDouble();
    ASSERT_GT(lectures, 0);
    EXPECT_EQ(balance.distributed(0), 18);
    EXPECT_EQ(balance.distributedLabels[0]->text(), QStringLiteral("18"));
    // With 18 curriculum lecture hours and 18 given by the record, nothing is left: 18 - 18 = 0.
    EXPECT_EQ(balance.remaining(0), lectures - 18);
    // Label 4, the 72 СРС hours, has no teacher's load kind, so its balance stays Unknown.
    EXPECT_EQ(balance.state(4), HoursBalance::State::Unknown) << "СРС has no teacher's kind";
    EXPECT_EQ(balance.remainingLabels[0]->accessibleName(), text("Осталось Лк."));
    takeStatements();

    LoadGrid *grid = window->loadGrid;
    // The column is looked up by field name, not by a fixed index.
    const QModelIndex cell = grid->model()->index(0, grid->columnOf(QStringLiteral("n_lk")));
    // Typing lectures + 2 (20 for 18 planned) makes the remainder -2 and the state Over at once,
    // before any save.
    ASSERT_TRUE(grid->model()->setData(cell, lectures + 2));
    EXPECT_EQ(balance.remainingLabels[0]->text(), QStringLiteral("-2"));
    EXPECT_EQ(balance.state(0), HoursBalance::State::Over);
    // Saving does not change the state, which follows the values, not whether they are stored.
    window->saveButton->click();
    EXPECT_EQ(balance.state(0), HoursBalance::State::Over);
    // Setting the cell back to the curriculum value makes the remainder 0, and the state becomes
    // Done.
    ASSERT_TRUE(grid->model()->setData(cell, lectures));
    EXPECT_EQ(balance.state(0), HoursBalance::State::Done);
    EXPECT_EQ(balance.remainingLabels[0]->accessibleDescription(),
              text("распределено полностью (план)"));

    // The record is planned load: counted as fact, nothing is given yet.
    balance.setCountsFact(true);
    EXPECT_EQ(balance.distributed(0), 0);
    EXPECT_EQ(balance.state(0), HoursBalance::State::Left);
    // Only the save's UPDATE was sent; the edits and the switch to fact counting sent nothing.
    const QStringList sent = takeStatements();
    ASSERT_EQ(sent.size(), 1) << "the save's post only";
    EXPECT_TRUE(sent[0].startsWith(QStringLiteral("UPDATE"))) << sent[0].toStdString();
}
