// The fixed-discipline load window on the demo university: what the user sees after each choice
// and each click, and every statement the server receives, byte for byte and in order.

#include "accessibilitywalk.h"
#include "fixedwindowfixture.h"
#include "qtprinters.h"

#include "app/mainwindow.h"
#include "fixed/addgroupdialog.h"
#include "fixed/lecturehoursdialog.h"
#include "fixed/streamgroupsdialog.h"
#include "widgets/datagrid.h"
#include "widgets/gridcolumn.h"
#include "widgets/gridfinddialog.h"
#include "widgets/griditemdelegate.h"
#include "widgets/lookupbox.h"
#include "widgets/resultsetmodel.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionTitleBar>
#include <QTableView>
#include <QTest>

#include <functional>
#include <ostream>

namespace {

// Builds a QString from a UTF-8 literal, for the Cyrillic captions.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Collects the texts of the first count labels of a C array; count must not exceed the array's
// length.
QStringList labelTexts(QLabel *const *labels, int count)
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << labels[i]->text();
    return texts;
}

// The deletion question; the test appends the record's teacher name after its trailing space.
const QString kDeleteQuestion =
    text("Вы предпринимаете попытку удалить выделенную запись. После подтверждения "
         "отмена будет не возможна. Продолжить удаление? ");

// The column setup read when the window opens. Every ShowCase expects it first.
const QString kColumnSetup = QStringLiteral("SELECT *\nFROM  zelk_elements\nORDER BY order_pole");

} // namespace

// --- show

struct ShowCase
{
    // A show case: the user who opens the window, the department expected to be preset (null if
    // none) and the statements expected while the window opens.
    const char *name;
    int user;
    QVariant department;
    QStringList statements;
};

// gtest prints a case by its name rather than by its bytes.
void PrintTo(const ShowCase &c, std::ostream *os)
{
    *os << c.name;
}

class FixedShowTest : public FixedWindowTest, public ::testing::WithParamInterface<ShowCase>
{
};

TEST_P(FixedShowTest, PresetsDepartmentOnlyWhenThereIsOneAndAlwaysTheYear)
{
    const ShowCase &c = GetParam();
    openWindow(c.user);
    EXPECT_EQ(window->departmentBox->keyValue(), c.department);
    EXPECT_EQ(window->yearBox->keyValue().toInt(), Demo::kCurrentYear);
    EXPECT_TRUE(window->halfYearBox->isEmpty()) << "the half-year is the user's choice";
    EXPECT_EQ(window->fillingPeriod.from->text(), QString());
    EXPECT_EQ(window->fillingPeriod.to->text(), QString());
    // The column setup is always sent; the teacher list follows only when a department was preset.
    EXPECT_EQ(takeStatements(), c.statements);
    // The teacher list is open exactly when a department is preset.
    EXPECT_EQ(dm.teachers.isActive(), !c.department.isNull());
}

// A user with one department gets it preset along with its teacher list; the admin, who has
// several, gets neither.
INSTANTIATE_TEST_SUITE_P(
    Users, FixedShowTest,
    ::testing::Values(
        ShowCase{"OneDepartment",
                 Demo::kPetrova,
                 QVariant(1),
                 {kColumnSetup,
                  QStringLiteral("SELECT id_teacher, t_fio FROM dbo.GetTFIO_with_pps(4, 1)")}},
        ShowCase{"SeveralDepartments", Demo::kAdmin, QVariant(), {kColumnSetup}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FixedWindowTest, CreatedWithItsCaptionAndDesignLayout)
{
    openWindow();
    EXPECT_EQ(window->windowTitle(), text("Расчет распределение нагрузки"));
    // Before any choice, all seven plan-hour labels show 0 and the student panels show only their
    // headings.
    EXPECT_EQ(labelTexts(window->planHours, 7), QStringList(7, QStringLiteral("0")));
    EXPECT_EQ(labelTexts(window->currentStudents, 3),
              (QStringList{text("Б"), text("К"), text("В")}));
    EXPECT_EQ(labelTexts(window->plannedStudents, 3),
              (QStringList{text("Б"), text("К"), text("В")}));
    // The grid starts with activeGrid 0 before any half-year has been chosen.
    EXPECT_EQ(window->activeGrid, 0);
    const QStringList captions = {text("Кафедра:"),
                                  text("Учебный год:"),
                                  text("Полугодие:"),
                                  text("Семестр:"),
                                  text("Структурное подразделение:"),
                                  text("Дисциплина:"),
                                  text("Форма контроля:"),
                                  text("Список групп:")};
    const LookupBox *selectors[] = {
        window->departmentBox, window->yearBox,       window->halfYearBox,    window->semesterBox,
        window->facultyBox,    window->disciplineBox, window->controlFormBox, window->groupBox};
    // Selectors and captions are paired by position, eight of each.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(selectors[i]->accessibleName(), captions[i]);
    EXPECT_TRUE(window->disciplineBox->twoLineRows());
    EXPECT_EQ(window->disciplineBox->visibleRows(), 10);
    EXPECT_EQ(window->groupBox->rowHeight(), 24);
    EXPECT_EQ(window->newRecordButton->accessibleName(), text("Новая запись"));
    EXPECT_EQ(window->addGroupsAction->text(), text("Добавить группы/у в поток"));
    EXPECT_EQ(window->changeLectureHoursAction->text(), text("Изменить часы лекций потока"));
}

// --- the cascade

TEST_F(FixedWindowTest, CascadeSendsEachStepsStatementInOrder)
{
    openWindow();
    // educSh is read before takeStatements, so its own statement is not part of the cascade's
    // list.
    const int educSh = educShOfGroup5();
    takeStatements();
    chooseInformaticsGroup();
    // One statement per step, in cascade order: teacher list, filling period, semesters,
    // faculties, disciplines, control forms, groups, planned student counts, and finally the
    // group's records.
    EXPECT_EQ(
        takeStatements(),
        (QStringList{
            QStringLiteral("SELECT id_teacher, t_fio FROM dbo.GetTFIO_with_pps(4, 1)"),
            QStringLiteral("exec SP_zelkPermiss_date  @id_year = 26, @id_ws = 1, @id_kafedra = 1"),
            QStringLiteral("exec SP_zelk_semester  @id_a_year = 26, @id_w_s = 1, @id_kafedra = 1"),
            QStringLiteral("exec SP_zelk_faculty @id_a_year =26, @id_w_s =1,\t@id_semester =1, "
                           "@id_kafedra =1"),
            QStringLiteral("exec SP_zelk_discipline @id_a_year = 26, @id_w_s =1, @id_semester = 1, "
                           "@id_faculty =1, @id_kafedra =1 ,@isSelect =0"),
            QStringLiteral(
                "exec SP_zelk_examination  @id_a_year =  26, @id_w_s = 1, @id_semester = 1, "
                "@id_faculty = 1, @id_kafedra = 1, @id_discipline = 1, @Krdt = 5, @isSelect=0"),
            QStringLiteral(
                "exec SP_zelk_group  @id_a_year =26, @id_w_s = 1, @id_semester =1, @id_faculty =1, "
                "@id_kafedra =1, @id_discipline =1, @Krdt =5, @id_examination =1"),
            QStringLiteral("SELECT dbo.ZELK_gr_kolst.kol_b , dbo.ZELK_gr_kolst.kol_k, "
                           "(dbo.ZELK_gr_kolst.kol_b+dbo.ZELK_gr_kolst.kol_k) As kol_vsego_plan, "
                           "dbo.ZELK_gr_kolst.id_group, dbo.g_r_y.id_a_year FROM dbo.ZELK_gr_kolst "
                           "INNER JOIN   "
                           "dbo.g_r_y  ON dbo.ZELK_gr_kolst.id_rate = dbo.g_r_y.id_rate AND "
                           "dbo.ZELK_gr_kolst.id_group = dbo.g_r_y.id_group WHERE "
                           "dbo.g_r_y.id_a_year =26 AND  "
                           "dbo.ZELK_gr_kolst.id_group =5"),
            QStringLiteral("Select * From zelk Where id_educ_sh=%1 AND id_group =5").arg(educSh),
        }));

    // What the group's choice shows: its curriculum hours and both student counts.
    ResultSet &group = dm.groups;
    // The columns are listed in the order of the seven plan-hour labels.
    QStringList hours;
    for (const char *column : {"p51", "p52", "p53", "seminar", "interactive", "srs", "p54"})
        hours << group.field(QLatin1String(column)).asString();
    EXPECT_EQ(labelTexts(window->planHours, 7), hours);
    // Guards against a comparison that would pass with labels that were never filled.
    EXPECT_NE(hours, QStringList(7, QStringLiteral("0")));
    EXPECT_EQ(labelTexts(window->currentStudents, 3),
              (QStringList{group.field(QStringLiteral("b_st")).asString(),
                           group.field(QStringLiteral("k_st")).asString(),
                           group.field(QStringLiteral("all_st")).asString()}));
    EXPECT_FALSE(window->plannedStudents[2]->text().isEmpty());
    EXPECT_EQ(window->activeGrid, 1) << "informatics may still plan";
    // The period's end shows the procedure's endDate formatted as dd.MM.yyyy.
    EXPECT_EQ(window->fillingPeriod.to->text(),
              value(QStringLiteral(
                        "exec SP_zelkPermiss_date  @id_year = 26, @id_ws = 1, @id_kafedra = 1"),
                    QStringLiteral("endDate"))
                  .toDateTime()
                  .toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_GT(window->loadGrid->model()->rowCount(), 0);
}

// active is the activeGrid value expected after the department and half-year have been chosen.
struct ScheduleCase
{
    const char *name;
    int department;
    int halfYear;
    int active;
};

void PrintTo(const ScheduleCase &c, std::ostream *os)
{
    *os << c.name;
}

class FixedScheduleTest : public FixedWindowTest, public ::testing::WithParamInterface<ScheduleCase>
{
};

TEST_P(FixedScheduleTest, HalfYearReadsWhetherPlanningIsOpen)
{
    const ScheduleCase &c = GetParam();
    openWindow();
    // A value no case expects, so a half-year step that leaves activeGrid untouched fails the
    // check.
    window->activeGrid = 7;
    window->departmentBox->setKeyValue(c.department);
    window->halfYearBox->setKeyValue(c.halfYear);
    EXPECT_EQ(window->activeGrid, c.active);
    // The department's change keeps the last reading.
    window->departmentBox->setKeyValue(c.department == 1 ? 4 : 1);
    EXPECT_EQ(window->activeGrid, c.active);
}

INSTANTIATE_TEST_SUITE_P(
    Departments, FixedScheduleTest,
    ::testing::Values(ScheduleCase{"InformaticsOpen", Demo::kInformatics, 1, 1},
                      ScheduleCase{"MathematicsClosed", Demo::kMathematics, 1, 0},
                      ScheduleCase{"EconomicsClosedFirstHalf", Demo::kEconomics, 1, 0},
                      ScheduleCase{"EconomicsOpenSecondHalf", Demo::kEconomics, 2, 1}),
    [](const auto &info) { return std::string(info.param.name); });

struct GuardCase
{
    const char *name;
    // Runs after openWindow and before the statements are discarded.
    std::function<void(FixedLoadWindow &)> prepare; // after the department and half-year are set
    std::function<void(FixedLoadWindow &)> act;
};

void PrintTo(const GuardCase &c, std::ostream *os)
{
    *os << c.name;
}

class FixedGuardTest : public FixedWindowTest, public ::testing::WithParamInterface<GuardCase>
{
};

// Setting a selector whose required selector above it is empty must send nothing and reset
// nothing.
TEST_P(FixedGuardTest, HandlerWithAnEmptyRequiredSelectorDoesNothing)
{
    const GuardCase &c = GetParam();
    openWindow();
    c.prepare(*window);
    takeStatements();
    // A marker that any reset of the plan hours would overwrite.
    window->planHours[0]->setText(QStringLiteral("9"));
    const QString from = window->fillingPeriod.from->text();
    const bool semesters = dm.semesters.isActive();
    c.act(*window);
    EXPECT_EQ(takeStatements(), QStringList());
    EXPECT_EQ(window->planHours[0]->text(), QStringLiteral("9")) << "nothing reset";
    EXPECT_EQ(window->fillingPeriod.from->text(), from);
    EXPECT_EQ(dm.semesters.isActive(), semesters);
}

INSTANTIATE_TEST_SUITE_P(
    Guards, FixedGuardTest,
    ::testing::Values(GuardCase{"HalfYearWithoutDepartment", [](FixedLoadWindow &) {},
                                [](FixedLoadWindow &w) { w.halfYearBox->setKeyValue(1); }},
                      GuardCase{"SemesterWithoutHalfYear",
                                [](FixedLoadWindow &w) { w.departmentBox->setKeyValue(1); },
                                [](FixedLoadWindow &w) { w.semesterBox->setKeyValue(1); }},
                      GuardCase{"FacultyWithoutSemester",
                                [](FixedLoadWindow &w) { w.departmentBox->setKeyValue(1); },
                                [](FixedLoadWindow &w) { w.facultyBox->setKeyValue(1); }},
                      GuardCase{"DisciplineWithoutFaculty",
                                [](FixedLoadWindow &w) {
                                    w.departmentBox->setKeyValue(1);
                                    w.halfYearBox->setKeyValue(1);
                                    // Choosing the half-year opened the semester drop-down,
                                    // because there are several semesters; it is closed here.
                                    w.semesterBox->hidePopup();
                                },
                                [](FixedLoadWindow &w) { w.disciplineBox->setKeyValue(1); }},
                      GuardCase{"GroupCleared", [](FixedLoadWindow &) {},
                                [](FixedLoadWindow &w) { w.groupBox->clear(); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FixedWindowTest, ListOfOneRowIsChosenAndItsStepRuns)
{
    openWindow();
    window->departmentBox->setKeyValue(Demo::kInformatics);
    window->halfYearBox->setKeyValue(Demo::kFirstHalf);
    takeStatements();
    // Only one faculty studies in the third semester, so it is chosen by itself and the discipline
    // step runs.
    window->semesterBox->setKeyValue(3); // one faculty studies in the third semester
    EXPECT_EQ(window->facultyBox->keyValue().toInt(), 1);
    const QStringList sent = takeStatements();
    // Two statements: the faculty list, then the disciplines of the faculty chosen by itself.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1], QStringLiteral(
                           "exec SP_zelk_discipline @id_a_year = 26, @id_w_s =1, @id_semester = 3, "
                           "@id_faculty =1, @id_kafedra =1 ,@isSelect =0"));
    EXPECT_TRUE(dm.disciplines.isActive());
}

TEST_F(FixedWindowTest, ListOfSeveralRowsOpensItsDropDown)
{
    openWindow();
    window->departmentBox->setKeyValue(Demo::kInformatics);
    // popupShown counts the drop-downs opened because a list had several rows.
    QSignalSpy semesters(window->semesterBox, &LookupBox::popupShown);
    window->halfYearBox->setKeyValue(Demo::kFirstHalf);
    // Several semesters: the drop-down opens once and nothing is chosen.
    EXPECT_EQ(semesters.count(), 1);
    EXPECT_TRUE(window->semesterBox->isEmpty());
    EXPECT_EQ(dm.semesters.recordCount(), 3);
    window->semesterBox->hidePopup();

    QSignalSpy faculties(window->facultyBox, &LookupBox::popupShown);
    window->semesterBox->setKeyValue(1);
    EXPECT_EQ(faculties.count(), 1);
    EXPECT_TRUE(window->facultyBox->isEmpty());
    window->facultyBox->hidePopup();
}

// A new semester lists its own disciplines: the faculty is chosen anew even where it is the same
// one, so the discipline list never keeps the previous semester's.
TEST_F(FixedWindowTest, TheDisciplineListFollowsTheSemester)
{
    openWindow();
    chooseInformaticsGroup();
    takeStatements();
    // The faculty's key stays 1, yet both the faculty and the discipline statements are sent
    // again.
    window->semesterBox->setKeyValue(3); // the same faculty, the only one of the third semester
    EXPECT_EQ(window->facultyBox->keyValue().toInt(), 1);
    EXPECT_EQ(
        takeStatements(),
        (QStringList{
            QStringLiteral("exec SP_zelk_faculty @id_a_year =26, @id_w_s =1,\t@id_semester "
                           "=3, @id_kafedra =1"),
            QStringLiteral("exec SP_zelk_discipline @id_a_year = 26, @id_w_s =1, "
                           "@id_semester = 3, @id_faculty =1, @id_kafedra =1 ,@isSelect =0")}));
    EXPECT_TRUE(dm.disciplines.isActive());

    // Several faculties: the list waits for the user's choice, without the old disciplines.
    window->semesterBox->setKeyValue(1);
    EXPECT_TRUE(window->facultyBox->isEmpty());
    EXPECT_FALSE(dm.disciplines.isActive());
    window->facultyBox->hidePopup();
}

// What each step clears, closes and leaves.
struct ClearCase
{
    const char *name;
    std::function<void(FixedLoadWindow &)> change;
    // Set either because it was kept or because the steps below chose it again.
    bool controlFormSet; // kept, or chosen again by the steps that ran below
    // Whether the seven plan-hour labels are back at 0.
    bool planHoursReset;
};

void PrintTo(const ClearCase &c, std::ostream *os)
{
    *os << c.name;
}

class FixedClearTest : public FixedWindowTest, public ::testing::WithParamInterface<ClearCase>
{
};

// Changing a selector above the group clears the group and closes its records, but leaves both
// student-count panels as they were.
TEST_P(FixedClearTest, ChangeAboveTheGroupClosesTheRecordsAndKeepsStudentCounts)
{
    const ClearCase &c = GetParam();
    openWindow();
    chooseInformaticsGroup();
    const QStringList current = labelTexts(window->currentStudents, 3);
    const QStringList planned = labelTexts(window->plannedStudents, 3);
    const QStringList hours = labelTexts(window->planHours, 7);

    c.change(*window);

    EXPECT_TRUE(window->groupBox->isEmpty());
    EXPECT_FALSE(dm.loadRecords.isActive());
    EXPECT_EQ(window->loadGrid->model()->rowCount(), 0);
    EXPECT_EQ(window->controlFormBox->keyValue().isNull(), !c.controlFormSet);
    EXPECT_EQ(labelTexts(window->planHours, 7),
              c.planHoursReset ? QStringList(7, QStringLiteral("0")) : hours);
    EXPECT_EQ(labelTexts(window->currentStudents, 3), current);
    EXPECT_EQ(labelTexts(window->plannedStudents, 3), planned);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FixedClearTest,
    ::testing::Values(
        ClearCase{"Semester", [](FixedLoadWindow &w) { w.semesterBox->setKeyValue(5); }, false,
                  true},
        // The economists' one discipline and its one control form come by themselves.
        ClearCase{"Faculty", [](FixedLoadWindow &w) { w.facultyBox->setKeyValue(2); }, true, true},
        ClearCase{"ControlForm", [](FixedLoadWindow &w) { w.controlFormBox->setKeyValue(2); }, true,
                  true}),
    [](const auto &info) { return std::string(info.param.name); });

struct TopClearCase
{
    const char *name;
    std::function<void(FixedLoadWindow &)> change;
    // The statements expected from the change alone.
    QStringList statements;
};

void PrintTo(const TopClearCase &c, std::ostream *os)
{
    *os << c.name;
}

class FixedTopClearTest : public FixedWindowTest, public ::testing::WithParamInterface<TopClearCase>
{
};

// Department and year clear everything from the half-year to the group, but the control form and
// its list stay as they were.
TEST_P(FixedTopClearTest, DepartmentOrYearClearsHalfYearToGroupButNotTheControlForm)
{
    const TopClearCase &c = GetParam();
    openWindow();
    chooseInformaticsGroup();
    takeStatements();
    c.change(*window);
    EXPECT_EQ(takeStatements(), c.statements);
    for (LookupBox *cleared : {window->halfYearBox, window->semesterBox, window->facultyBox,
                               window->disciplineBox, window->groupBox})
        EXPECT_TRUE(cleared->isEmpty()) << cleared->caption().toStdString();
    for (ResultSet *closed :
         {&dm.semesters, &dm.faculties, &dm.disciplines, &dm.groups, &dm.loadRecords})
        EXPECT_FALSE(closed->isActive()) << closed->name().toStdString();
    EXPECT_EQ(window->controlFormBox->keyValue().toInt(), 1);
    EXPECT_TRUE(dm.controlForms.isActive());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FixedTopClearTest,
    ::testing::Values(
        TopClearCase{"Department",
                     [](FixedLoadWindow &w) { w.departmentBox->setKeyValue(4); },
                     {QStringLiteral("SELECT id_teacher, t_fio FROM dbo.GetTFIO_with_pps(4, 4)")}},
        TopClearCase{
            "Year", [](FixedLoadWindow &w) { w.yearBox->setKeyValue(Demo::kPastYear); }, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// --- the grid

TEST_F(FixedWindowTest, GridHasItsColumnsTitlesFootersAndColours)
{
    openWindow();
    DataGrid *grid = window->loadGrid;
    // Thirty-one columns. The tests below rely on fixed positions: 25 is the total hours, 28 the
    // plan/fact column, 30 the delete button.
    ASSERT_EQ(grid->columnCount(), 31);
    EXPECT_EQ(grid->column(0).fieldName(), QStringLiteral("tfio"));
    EXPECT_EQ(grid->column(0).footer(), GridColumn::Footer::Text);
    EXPECT_EQ(grid->column(0).footerText(), text("Всего:  "));
    EXPECT_EQ(grid->column(9).footer(), GridColumn::Footer::None);
    EXPECT_EQ(grid->column(24).footer(), GridColumn::Footer::Sum);
    EXPECT_EQ(grid->column(25).fieldName(), QStringLiteral("vsegoChasov"));
    EXPECT_EQ(grid->column(25).title(), text(" Всего часов"));
    EXPECT_EQ(grid->column(25).background(), QColor(166, 255, 188));
    EXPECT_TRUE(grid->column(25).isBold());
    for (int c : {1, 3, 5})
        EXPECT_EQ(grid->column(c).background(), QColor(227, 236, 244));
    EXPECT_EQ(grid->column(26).background(), QColor(255, 232, 243));
    EXPECT_EQ(grid->column(29).background(), QColor(237, 240, 213));
    EXPECT_TRUE(grid->column(30).hasButton());
    EXPECT_EQ(grid->column(30).title(), text("Удалить запись"));
    EXPECT_EQ(grid->column(1).contextMenu(), window->lectureMenu);
    EXPECT_TRUE(grid->recordNumbers());
    EXPECT_TRUE(grid->fitColumns());
}

TEST_F(FixedWindowTest, ColumnSetupHidesRetitlesAndLeavesUnlistedColumns)
{
    // The column setup is read when the window opens, so these changes are made before openWindow.
    connection().execute(
        QStringLiteral("UPDATE zelk_elements SET visible = 0 WHERE r_element = 'n_lb'"));
    connection().execute(
        text("UPDATE zelk_elements SET n_element = 'Лекции' WHERE r_element = 'N_LK'"));
    connection().execute(QStringLiteral("DELETE FROM zelk_elements WHERE r_element = 'irs'"));
    connection().execute(
        text("UPDATE zelk_elements SET n_element = 'Ничей' WHERE r_element = 'gr_kons'"));
    openWindow();
    DataGrid *grid = window->loadGrid;
    // Column 2 is n_lb.
    EXPECT_TRUE(grid->view()->isColumnHidden(2)) << "n_lb listed as not visible";
    // The setup row names 'N_LK' and still matches column 1.
    EXPECT_EQ(grid->column(1).title(), text("Лекции")) << "field names compared without case";
    // irs has no setup row, so it keeps its design title and stays visible.
    EXPECT_EQ(grid->column(6).title(), text("ИРС")) << "not listed: design title";
    EXPECT_FALSE(grid->view()->isColumnHidden(6));
    // gr_kons matches no grid column, so its title appears nowhere.
    for (int c = 0; c < grid->columnCount(); ++c)
        EXPECT_NE(grid->column(c).title(), text("Ничей"));
    // The setup list is closed once it has been applied.
    EXPECT_FALSE(dm.loadElements.isActive());
}

// One click case: the schedule (active), the records' plan_fakt, the expected read-only state of
// the grid and of column 28, and whether the click is refused with a message.
struct ClickCase
{
    const char *name;
    int active;
    int planFakt;
    bool gridReadOnly;
    bool planFaktReadOnly;
    bool refused;
};

void PrintTo(const ClickCase &c, std::ostream *os)
{
    *os << c.name;
}

class FixedClickTest : public FixedWindowTest, public ::testing::WithParamInterface<ClickCase>
{
};

TEST_P(FixedClickTest, CellClickAllowsEditingByScheduleAndPlanFact)
{
    const ClickCase &c = GetParam();
    openWindow();
    chooseInformaticsGroup();
    // Every ZELK row gets the plan_fakt value, and the refresh rereads the records.
    connection().execute(QStringLiteral("UPDATE ZELK SET plan_fakt = %1").arg(c.planFakt));
    window->refreshButton->click();
    window->activeGrid = c.active;
    DataGrid *grid = window->loadGrid;
    // Starts opposite to the expected result, so only the click can make the check pass.
    grid->setReadOnly(!c.gridReadOnly); // the click decides, whatever came before
    // The clicked signal is emitted directly on row 0, column 2.
    emit grid->view()->clicked(grid->model()->index(0, 2));

    EXPECT_EQ(grid->isReadOnly(), c.gridReadOnly);
    // Column 28's state is checked only when the click was allowed.
    if (!c.refused) {
        EXPECT_EQ(grid->column(28).isReadOnly(), c.planFaktReadOnly);
    }
    QList<RecordedMessage> expected;
    if (c.refused)
        expected << RecordedMessage{
            MessageKind::Information, text("Сообщение"),
            text("Время составления расчета плановой нагрузки окончено по графику"),
            QMessageBox::Information, QMessageBox::Ok};
    EXPECT_EQ(messages->messages(), expected);
}

// Closed schedule with plan records: refused and the grid locked. Closed schedule with fact
// records: the grid is editable but the plan/fact column is locked. Open schedule: everything
// editable.
INSTANTIATE_TEST_SUITE_P(Rules, FixedClickTest,
                         ::testing::Values(ClickCase{"ClosedPlan", 0, 0, true, false, true},
                                           ClickCase{"ClosedFact", 0, 1, false, true, false},
                                           ClickCase{"OpenPlan", 1, 0, false, false, false},
                                           ClickCase{"OpenFact", 1, 1, false, false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Deletion by the button of the last column.
struct DeleteCase
{
    const char *name;
    int active;
    int planFakt;
    bool withTeacher;
    bool withMarks;
    // Also decides whether an answer is scripted for the question.
    QMessageBox::StandardButton answer; // NoButton: no question expected
    bool deleted;
    QString message; // the refusal, or empty
    bool checked;    // SP_zelk_check ran
};

void PrintTo(const DeleteCase &c, std::ostream *os)
{
    *os << c.name;
}

class FixedDeleteTest : public FixedWindowTest, public ::testing::WithParamInterface<DeleteCase>
{
};

TEST_P(FixedDeleteTest, DeletionButtonFollowsScheduleMarksAndConfirmation)
{
    const DeleteCase &c = GetParam();
    openWindow();
    chooseInformaticsGroup();
    ResultSet &records = dm.loadRecords;
    // The record under test is the first of the group.
    const int id = records.field(QStringLiteral("id_zelk")).asInteger();
    const int teacher = records.field(QStringLiteral("id_teacher")).asInteger();
    connection().execute(QStringLiteral("UPDATE ZELK SET plan_fakt = %1 WHERE id_zelk = %2")
                             .arg(c.planFakt)
                             .arg(id));
    // Without a teacher, the record's id_teacher is set to NULL.
    if (!c.withTeacher)
        connection().execute(
            QStringLiteral("UPDATE ZELK SET id_teacher = NULL WHERE id_zelk = %1").arg(id));
    if (c.withMarks) {
        // Some active student of group 5, if any, whose mark is inserted below.
        const int student =
            value(
                QStringLiteral("SELECT id_student FROM student WHERE id_group = 5 AND status = 1"),
                QStringLiteral("id_student"))
                .toInt();
        // A mark with the record's teacher and the same year, semester, discipline, examination
        // and credits as the check statement below.
        connection().execute(
            QStringLiteral(
                "INSERT INTO st_ocenka (id_student, id_a_year, id_semester, id_discipline, "
                "id_examination, kredit, id_teacher, ocenka, date_ocenka) VALUES "
                "(%1, 26, 1, 1, 1, 5, %2, 5, '2026-12-10 00:00:00.000')")
                .arg(student)
                .arg(teacher));
    }
    // The refresh rereads the changes made above; locate then makes the record under test current
    // again.
    window->refreshButton->click();
    ASSERT_TRUE(records.locate(QStringLiteral("id_zelk"), id));
    const QString name = records.field(QStringLiteral("tfio")).asString();
    window->activeGrid = c.active;
    // An answer is scripted only when a question is expected. unusedAnswers 0 below shows that it
    // was used.
    if (c.answer != QMessageBox::NoButton)
        messages->script(c.answer);
    takeStatements();

    // A real click on the row's deletion button: only the deletion rule runs, not the
    // cell-click rule as well (which would add its own message and lock the grid).
    DataGrid *grid = window->loadGrid;
    const bool readOnlyBefore = grid->isReadOnly();
    // Column 30 holds the deletion button.
    const QModelIndex button = grid->model()->index(int(records.recNo()), 30);
    grid->view()->scrollTo(button);
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {},
                      grid->view()->visualRect(button).center());
    // An unchanged read-only state shows that the cell-click rule did not run.
    EXPECT_EQ(grid->isReadOnly(), readOnlyBefore);

    const QString exists = QStringLiteral("SELECT id_zelk FROM ZELK WHERE id_zelk = %1").arg(id);
    EXPECT_EQ(rowCount(exists), c.deleted ? 0 : 1);
    EXPECT_EQ(messages->unusedAnswers(), 0);
    // Messages in order: the refusal, then the question with the teacher's name, then the deletion
    // notice, which is shown only if the record had a teacher.
    QList<RecordedMessage> expected;
    if (!c.message.isEmpty())
        expected << RecordedMessage{MessageKind::Information, text("Информационное сообщение"),
                                    c.message, QMessageBox::Information, QMessageBox::Ok};
    if (c.answer != QMessageBox::NoButton)
        expected << RecordedMessage{MessageKind::OkCancel, text("Внимание!!!"),
                                    kDeleteQuestion + name, QMessageBox::Warning,
                                    QMessageBox::Ok | QMessageBox::Cancel};
    if (c.deleted && c.withTeacher)
        expected << RecordedMessage{MessageKind::Notice, QString(), text("Удалено"),
                                    QMessageBox::NoIcon, QMessageBox::Ok};
    EXPECT_EQ(messages->messages(), expected);

    const QStringList sent = takeStatements();
    // The check that looks for marks, carrying the record's teacher id.
    const QString check =
        QStringLiteral("exec SP_zelk_check   @id_a_year=26 ,@id_semester =1 ,@id_group = 5 "
                       ",@id_examination = 1 ,@id_discipline  = 1 ,@kredits = 5 ,@id_teacher = %1 "
                       ",@isSelect =0")
            .arg(teacher);
    EXPECT_EQ(sent.contains(check), c.checked) << sent.join(QLatin1Char('\n')).toStdString();
    // One statement for the check and one for the delete. For example, OpenPlanConfirmed expects
    // 2, NoTeacherGoesAtOnceEvenClosedPlan 1 and ClosedPlanRefused 0.
    EXPECT_EQ(sent.size(), (c.checked ? 1 : 0) + (c.deleted ? 1 : 0))
        << sent.join(QLatin1Char('\n')).toStdString();
}

// A record without a teacher is deleted without check or question. Marks always refuse, after the
// check. Closed plan records are refused before the check. The other cases ask, and delete only on
// Ok.
INSTANTIATE_TEST_SUITE_P(
    Rules, FixedDeleteTest,
    ::testing::Values(
        DeleteCase{"NoTeacherGoesAtOnceEvenClosedPlan",
                   0,
                   0,
                   false,
                   false,
                   QMessageBox::NoButton,
                   true,
                   {},
                   false},
        DeleteCase{"ClosedPlanRefused", 0, 0, true, false, QMessageBox::NoButton, false,
                   text("Нельзя удалять плановую нагрузку"), false},
        DeleteCase{"MarksNeverDeleted", 1, 0, true, true, QMessageBox::NoButton, false,
                   text("Нельзя удалять запись, выставлены оценки студентам "), true},
        DeleteCase{"ClosedFactWithMarksRefused", 0, 1, true, true, QMessageBox::NoButton, false,
                   text("Нельзя удалять запись, выставлены оценки студентам "), true},
        DeleteCase{"OpenPlanCancelled", 1, 0, true, false, QMessageBox::Cancel, false, {}, true},
        DeleteCase{"OpenPlanConfirmed", 1, 0, true, false, QMessageBox::Ok, true, {}, true},
        DeleteCase{"ClosedFactConfirmed", 0, 1, true, false, QMessageBox::Ok, true, {}, true}),
    [](const auto &info) { return std::string(info.param.name); });

struct KeyCase
{
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool fromLastRow;
    // Expected movement of recNo relative to the starting row.
    int expectedRecNoOffset; // from the starting row
};

void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class FixedKeyTest : public FixedWindowTest, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(FixedKeyTest, KeysNeverInsertDeleteOrAppend)
{
    const KeyCase &c = GetParam();
    openWindow();
    chooseInformaticsGroup();
    ResultSet &records = dm.loadRecords;
    const qsizetype count = records.recordCount();
    ASSERT_GE(count, 2);
    // The first row, or the last row for the case testing Down at the end.
    const qsizetype start = c.fromLastRow ? count - 1 : 0;
    records.moveTo(start);
    takeStatements();

    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
    // The key goes straight to the view, bypassing any focus handling.
    QApplication::sendEvent(window->loadGrid->view(), &press);

    EXPECT_EQ(records.recordCount(), count);
    EXPECT_EQ(records.state(), ResultSet::State::Browse);
    EXPECT_EQ(records.recNo(), start + c.expectedRecNoOffset);
    EXPECT_EQ(takeStatements(), QStringList());
    EXPECT_TRUE(messages->messages().isEmpty());
}

// Insert, Shift+Insert and Ctrl+Delete do nothing. Down moves by one row but does not append past
// the last.
INSTANTIATE_TEST_SUITE_P(
    Keys, FixedKeyTest,
    ::testing::Values(KeyCase{"CtrlDelete", Qt::Key_Delete, Qt::ControlModifier, false, 0},
                      KeyCase{"Insert", Qt::Key_Insert, Qt::NoModifier, false, 0},
                      KeyCase{"ShiftInsert", Qt::Key_Insert, Qt::ShiftModifier, false, 0},
                      KeyCase{"DownMovesNext", Qt::Key_Down, Qt::NoModifier, false, 1},
                      KeyCase{"DownOnLastRowStays", Qt::Key_Down, Qt::NoModifier, true, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// --- buttons and menu

TEST_F(FixedWindowTest, NewRecordOnlyWhenTheGroupHasOne)
{
    openWindow();
    chooseInformaticsGroup();
    const int educSh = educShOfGroup5();
    // With records present, a new record starts in Insert with plan_fakt 0, since planning is
    // open.
    window->newRecordButton->click();
    EXPECT_EQ(dm.loadRecords.state(), ResultSet::State::Insert);
    EXPECT_EQ(dm.loadRecords.field(QStringLiteral("plan_fakt")).asInteger(), 0)
        << "planning is open";
    // Cancel leaves the insert before the group is emptied.
    dm.loadRecords.cancel();

    connection().execute(
        QStringLiteral("DELETE FROM ZELK WHERE id_group = 5 AND id_educ_sh = %1").arg(educSh));
    window->refreshButton->click();
    ASSERT_TRUE(dm.loadRecords.isEmpty());
    takeStatements();
    // The group now has no records: the button does nothing and sends no statement.
    window->newRecordButton->click();
    EXPECT_EQ(dm.loadRecords.state(), ResultSet::State::Browse);
    EXPECT_EQ(takeStatements(), QStringList());
}

TEST_F(FixedWindowTest, SaveOnlyWhenChangedAndSaysSo)
{
    openWindow();
    chooseInformaticsGroup();
    ResultSet &records = dm.loadRecords;
    const int id = records.field(QStringLiteral("id_zelk")).asInteger();
    // An unchanged record: the save shows no message.
    window->saveButton->click();
    EXPECT_TRUE(messages->messages().isEmpty());

    records.edit();
    records.field(QStringLiteral("n_lb")).setValue(11.5);
    window->saveButton->click();
    EXPECT_EQ(records.state(), ResultSet::State::Browse);
    EXPECT_EQ(value(QStringLiteral("SELECT n_lb FROM ZELK WHERE id_zelk = %1").arg(id),
                    QStringLiteral("n_lb"))
                  .toDouble(),
              11.5);
    EXPECT_EQ(messages->messages(),
              (QList<RecordedMessage>{{MessageKind::Notice, QString(), text("Сохранено"),
                                       QMessageBox::NoIcon, QMessageBox::Ok}}));
}

// The whole path a department takes, run once on the embedded server and once over FreeTDS to
// zelk-server: sign in with the credentials file, walk the cascade, add a record and save it.
TEST_F(FixedWindowTest, SignsInWalksTheCascadeAndSavesANewRecord)
{
    // A failed sign-in stops the test here.
    ASSERT_NO_FATAL_FAILURE(signInWithCredentialsFile(
        dm.connection, dm.scratch, session, QStringLiteral("admin"), QStringLiteral("Admin2026")));

    openWindow();
    chooseInformaticsGroup();
    ResultSet &records = dm.loadRecords;
    const qsizetype before = records.recordCount();
    window->newRecordButton->click();
    ASSERT_EQ(records.state(), ResultSet::State::Insert);
    records.field(QStringLiteral("n_lb")).setValue(7.5);
    window->saveButton->click();
    EXPECT_EQ(records.state(), ResultSet::State::Browse);
    EXPECT_EQ(records.recordCount(), before + 1);
    // The new record's key is read back after the post, so it must be positive.
    const int id = records.field(QStringLiteral("id_zelk")).asInteger();
    EXPECT_GT(id, 0) << "the new key is read back";
    EXPECT_EQ(value(QStringLiteral("SELECT n_lb FROM ZELK WHERE id_zelk = %1").arg(id),
                    QStringLiteral("n_lb"))
                  .toDouble(),
              7.5);
    EXPECT_EQ(value(QStringLiteral("SELECT id_group FROM ZELK WHERE id_zelk = %1").arg(id),
                    QStringLiteral("id_group"))
                  .toInt(),
              5);

    // Saving the same record again after it was read back is no conflict.
    records.edit();
    records.field(QStringLiteral("n_lb")).setValue(8.0);
    window->saveButton->click();
    EXPECT_EQ(records.state(), ResultSet::State::Browse);
    EXPECT_EQ(value(QStringLiteral("SELECT n_lb FROM ZELK WHERE id_zelk = %1").arg(id),
                    QStringLiteral("n_lb"))
                  .toDouble(),
              8.0);
}

TEST_F(FixedWindowTest, RefreshReadsTheGroupsRecordsAgain)
{
    openWindow();
    takeStatements();
    window->refreshButton->click();
    // No group chosen means no records open, so the refresh sends nothing.
    EXPECT_EQ(takeStatements(), QStringList()) << "no records open: nothing";
    chooseInformaticsGroup();
    const int educSh = educShOfGroup5();
    takeStatements();
    window->refreshButton->click();
    // The refresh sends only the records statement, not the cascade.
    EXPECT_EQ(
        takeStatements(),
        QStringList{
            QStringLiteral("Select * From zelk Where id_educ_sh=%1 AND id_group =5").arg(educSh)});
}

TEST_F(FixedWindowTest, DialogsOpenOnlyWithRecordsToWorkOn)
{
    openWindow();
    QStringList opened;
    // The handler only records each dialog's class name; the dialogs themselves are left alone.
    dialogs.setHandler(
        [&](QDialog &dialog) { opened << QString::fromLatin1(dialog.metaObject()->className()); });

    window->addGroupButton->click();
    window->addGroupsAction->trigger();
    window->changeLectureHoursAction->trigger(); // no test at all
    // Before any choice only the lecture-hours dialog opens, and the two other clicks give one
    // notice between them.
    EXPECT_EQ(opened, QStringList{QStringLiteral("LectureHoursDialog")});
    EXPECT_EQ(messages->messages(),
              (QList<RecordedMessage>{{MessageKind::Notice, QString(), text("Выберите все позиции"),
                                       QMessageBox::NoIcon, QMessageBox::Ok}}));

    chooseInformaticsGroup();
    opened.clear();
    messages->clear();
    window->addGroupButton->click();
    window->addGroupsAction->trigger();
    // With records open, both dialogs open in the order they were clicked.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("AddGroupDialog"),
                                   QStringLiteral("StreamGroupsDialog")}));

    connection().execute(QStringLiteral("DELETE FROM ZELK WHERE id_group = 5"));
    window->refreshButton->click();
    opened.clear();
    window->addGroupButton->click();
    window->addGroupsAction->trigger();
    // With no records, neither dialog opens and there is one notice between the two clicks.
    EXPECT_EQ(opened, QStringList());
    EXPECT_EQ(
        messages->messages(),
        (QList<RecordedMessage>{{MessageKind::Notice, QString(), text("Нет записи для добавления"),
                                 QMessageBox::NoIcon, QMessageBox::Ok}}));
}

// --- typed hours are never lost

TEST_F(FixedWindowTest, TypedHoursArePostedBeforeTheUsersSelectorChange)
{
    openWindow();
    chooseInformaticsGroup();
    ResultSet &records = dm.loadRecords;
    const int id = records.field(QStringLiteral("id_zelk")).asInteger();
    connection().execute(QStringLiteral("UPDATE ZELK SET id_group = 5 WHERE id_zelk = %1").arg(id));
    records.edit();
    records.field(QStringLiteral("n_lb")).setValue(13.0);
    takeStatements();

    // The user's pick posts the pending edit first, then runs the semester's cascade step.
    userPicks(window->semesterBox, 3);

    EXPECT_EQ(window->semesterBox->keyValue().toInt(), 3);
    EXPECT_FALSE(records.isActive());
    const QStringList sent = takeStatements();
    ASSERT_GE(sent.size(), 2);
    // The UPDATE comes before the faculty statement.
    EXPECT_TRUE(sent[0].startsWith(QStringLiteral("UPDATE"))) << sent[0].toStdString();
    EXPECT_TRUE(sent[1].startsWith(QStringLiteral("exec SP_zelk_faculty")))
        << sent[1].toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT n_lb FROM ZELK WHERE id_zelk = %1").arg(id),
                    QStringLiteral("n_lb"))
                  .toDouble(),
              13.0);
    // The group key on the server is still 5, showing the post ran before the group was cleared.
    EXPECT_EQ(value(QStringLiteral("SELECT id_group FROM ZELK WHERE id_zelk = %1").arg(id),
                    QStringLiteral("id_group"))
                  .toInt(),
              5)
        << "posted while the old group still held";
    EXPECT_TRUE(messages->messages().isEmpty());
}

TEST_F(FixedWindowTest, FailedPostKeepsTheOldChoice)
{
    openWindow();
    chooseInformaticsGroup();
    ResultSet &records = dm.loadRecords;
    const int id = records.field(QStringLiteral("id_zelk")).asInteger();
    records.edit();
    records.field(QStringLiteral("n_lb")).setValue(13.0);
    // Someone else removes the record meanwhile: the post cannot find it.
    connection().execute(QStringLiteral("DELETE FROM ZELK WHERE id_zelk = %1").arg(id));
    takeStatements();

    userPicks(window->semesterBox, 3);

    // The pick is undone: the semester stays 1 and the combo shows the same text as the box.
    EXPECT_EQ(window->semesterBox->keyValue().toInt(), 1);
    EXPECT_EQ(window->semesterBox->comboBox()->currentText(), window->semesterBox->text());
    EXPECT_EQ(window->groupBox->keyValue().toInt(), 5);
    EXPECT_TRUE(records.isEditing()) << "the typed hours are still there";
    EXPECT_EQ(records.field(QStringLiteral("n_lb")).asFloat(), 13.0);
    const QStringList sent = takeStatements();
    // Only the failed UPDATE is sent, followed by one error message.
    ASSERT_EQ(sent.size(), 1) << "no step of the cascade ran";
    EXPECT_TRUE(sent[0].startsWith(QStringLiteral("UPDATE")));
    ASSERT_EQ(messages->messages().size(), 1);
    EXPECT_EQ(messages->messages()[0].kind, MessageKind::Error);
}

TEST_F(FixedWindowTest, UnchangedRecordNeedsNoPostBeforeAChange)
{
    openWindow();
    chooseInformaticsGroup();
    // The record is put in edit but not changed.
    dm.loadRecords.edit();
    takeStatements();
    userPicks(window->facultyBox, 2);
    const QStringList sent = takeStatements();
    // The first statement belongs to the discipline step: an unchanged record sends no UPDATE.
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_TRUE(sent[0].startsWith(QStringLiteral("exec SP_zelk_discipline")))
        << sent[0].toStdString();
}

// --- closing

TEST_F(FixedWindowTest, ClosingPostsPendingEditsAndFreesTheWindow)
{
    openWindow();
    chooseInformaticsGroup();
    ResultSet &records = dm.loadRecords;
    const int id = records.field(QStringLiteral("id_zelk")).asInteger();
    records.edit();
    records.field(QStringLiteral("n_pr")).setValue(21.0);

    // close returns true after posting the pending n_pr.
    EXPECT_TRUE(window->close());

    EXPECT_EQ(value(QStringLiteral("SELECT n_pr FROM ZELK WHERE id_zelk = %1").arg(id),
                    QStringLiteral("n_pr"))
                  .toDouble(),
              21.0);
    EXPECT_TRUE(messages->messages().isEmpty());
    // The window is freed by a deferred delete, which the QPointer then shows as null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(FixedWindowTest, FailedPostOnClosingKeepsTheWindowOpen)
{
    openWindow();
    chooseInformaticsGroup();
    ResultSet &records = dm.loadRecords;
    const int id = records.field(QStringLiteral("id_zelk")).asInteger();
    records.edit();
    records.field(QStringLiteral("n_pr")).setValue(21.0);
    connection().execute(QStringLiteral("DELETE FROM ZELK WHERE id_zelk = %1").arg(id));

    // close returns false when the post fails, and the edit is kept.
    EXPECT_FALSE(window->close());

    EXPECT_TRUE(records.isEditing());
    ASSERT_EQ(messages->messages().size(), 1);
    EXPECT_EQ(messages->messages()[0].kind, MessageKind::Error);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window.isNull());
    // Ends the edit that is still pending once the test is over.
    records.cancel();
}

// --- the main window's button

TEST_F(FixedWindowTest, MainWindowOpensTheWindowOnceWithTheButtonsCaption)
{
    // The main window gets its own data module through this callback, with a department list
    // limited to department 1.
    MainWindow main([this](MainWindow &w) {
        DataModule &own = w.dataModule();
        own.connection.open(params(QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26")));
        own.departments.setSql(
            QStringLiteral("SELECT id_kafedra, f1 FROM Kafedra WHERE id_kafedra = 1"));
        own.departments.open();
        return true;
    });
    main.session().currentYear = Demo::kCurrentYear;
    const QString caption = text("Нагрузка на дисциплины \n(фиксированные предметы)");

    main.fixedLoadButton->click();
    ASSERT_NE(main.fixedLoadWindow(), nullptr);
    QPointer<FixedLoadWindow> first = main.fixedLoadWindow();
    EXPECT_EQ(first->windowTitle(), caption);
    EXPECT_EQ(main.mdiArea->subWindowList().size(), 1);

    // The title is spoiled so that the second click can be seen to restore the caption on the same
    // window.
    first->setWindowTitle(QStringLiteral("x"));
    main.fixedLoadButton->click();
    // The second click brings back the same window and opens no second frame.
    EXPECT_EQ(main.fixedLoadWindow(), first.data());
    EXPECT_EQ(first->windowTitle(), caption);
    EXPECT_EQ(main.mdiArea->subWindowList().size(), 1);

    // Closing the frame frees the window, and the next click opens a new one.
    EXPECT_TRUE(main.mdiArea->subWindowList().first()->close());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main.fixedLoadWindow(), nullptr);
    EXPECT_TRUE(first.isNull());

    main.fixedLoadButton->click();
    EXPECT_NE(main.fixedLoadWindow(), nullptr);
}

// The keyboard alone: Tab leaves the grid, Ctrl+Tab goes from one work window to the other,
// Ctrl+W and Ctrl+F4 close the one in front.
TEST_F(FixedWindowTest, TheKeyboardLeavesTheGridMovesBetweenAndClosesWorkWindows)
{
    MainWindow main([this](MainWindow &w) {
        w.dataModule().connection.open(
            params(QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26")));
        return true;
    });
    main.session().currentYear = Demo::kCurrentYear;
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    EXPECT_EQ(QApplication::focusWidget(), main.fixedLoadButton)
        << "the keyboard starts at the first button";

    main.fixedLoadButton->click();
    QPointer<FixedLoadWindow> fixed = main.fixedLoadWindow();
    ASSERT_NE(fixed, nullptr);
    fixed->loadGrid->view()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), fixed->loadGrid->view());
    // Tab takes focus out of the grid, and Backtab brings it back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), fixed->loadGrid->view()) << "Tab stays in the grid";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), fixed->loadGrid->view());

    main.electiveLoadButton->click();
    ASSERT_NE(main.electiveLoadWindow(), nullptr);
    QMdiSubWindow *front = main.mdiArea->activeSubWindow();
    ASSERT_NE(front, nullptr);
    // Ctrl+Tab brings the other work window to the front.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_NE(main.mdiArea->activeSubWindow(), front) << "Ctrl+Tab keeps the same window in front";

    // Each key sequence closes the work window that has focus, one window per sequence.
    for (const QKeySequence keys :
         {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_F4)}) {
        SCOPED_TRACE(keys.toString().toStdString());
        const qsizetype open = main.mdiArea->subWindowList().size();
        ASSERT_GT(open, 0);
        main.mdiArea->subWindowList().first()->widget()->setFocus();
        QTest::keySequence(QApplication::focusWidget(), keys);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(main.mdiArea->subWindowList().size(), open - 1);
    }
    // Both work windows are closed, the fixed-discipline one among them.
    EXPECT_TRUE(fixed.isNull());
}

// A screen reader names every control and reads every value: the drop-downs by their captions,
// the figures of the panels by theirs, and the grid's button and yes/no cells by what they are.
TEST_F(FixedWindowTest, AScreenReaderFindsEveryControlNamedAndEveryValueRead)
{
    openWindow();
    chooseInformaticsGroup();
    // Drop-downs opened by the cascade are closed before the controls are walked.
    for (LookupBox *selector : window->findChildren<LookupBox *>())
        selector->hidePopup();
    EXPECT_EQ(silentControls(window), QStringList());

    // A plan-hours label is read by its value and labelled by its caption, among the other labels.
    QAccessibleInterface *lectures = QAccessible::queryAccessibleInterface(window->planHours[0]);
    ASSERT_NE(lectures, nullptr);
    EXPECT_EQ(lectures->text(QAccessible::Name), window->planHours[0]->text());
    QStringList captions; // its own caption, and the panel's title
    for (const auto &label : lectures->relations(QAccessible::Label))
        captions << label.first->text(QAccessible::Name);
    EXPECT_TRUE(captions.contains(text("Лекц."))) << captions.join(QLatin1Char('|')).toStdString();

    ResultSetModel *model = window->loadGrid->model();
    ASSERT_GT(model->rowCount(), 0);
    // The delete button column and the yes/no sheet column give readable text instead of raw
    // values.
    EXPECT_EQ(
        model->index(0, window->loadGrid->deleteColumn()).data(Qt::AccessibleTextRole).toString(),
        text("Удалить запись"));
    const QString sheet =
        model->index(0, window->loadGrid->sheetColumn()).data(Qt::AccessibleTextRole).toString();
    EXPECT_TRUE(sheet == text("Да") || sheet == text("Нет")) << sheet.toStdString();
}

// The frame in the main window's area: the button's two-line caption on one line of its title
// bar, and a close box that a click closes the window with.
TEST_F(FixedWindowTest, TheFrameShowsTheCaptionOnOneLineAndClosesByItsCloseBox)
{
    MainWindow main([this](MainWindow &w) {
        w.dataModule().connection.open(
            params(QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26")));
        return true;
    });
    main.resize(1200, 800);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.fixedLoadButton->click();
    QPointer<FixedLoadWindow> fixed = main.fixedLoadWindow();
    ASSERT_NE(fixed, nullptr);
    QMdiSubWindow *frame = main.mdiArea->subWindowList().first();
    EXPECT_EQ(fixed->windowTitle(), main.fixedLoadButton->text()) << "the caption stays whole";
    // The frame's title replaces the caption's line break with a space, while the window keeps the
    // two-line caption.
    EXPECT_EQ(frame->windowTitle(),
              QStringLiteral("Нагрузка на дисциплины (фиксированные предметы)"));

    // The close box's rectangle is found from the frame's style through a title-bar style option
    // built from the frame.
    QStyleOptionTitleBar bar;
    bar.initFrom(frame);
    bar.titleBarFlags = frame->windowFlags();
    bar.titleBarState = int(frame->windowState());
    bar.rect = QRect(0, 0, frame->width(),
                     frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, frame));
    bar.subControls = QStyle::SC_TitleBarCloseButton;
    const QRect closeBox = frame->style()->subControlRect(QStyle::CC_TitleBar, &bar,
                                                          QStyle::SC_TitleBarCloseButton, frame);
    ASSERT_TRUE(closeBox.isValid());
    // The mouse is moved over the close box before the click.
    QTest::mouseMove(frame, closeBox.center());
    QTest::mouseClick(frame, Qt::LeftButton, {}, closeBox.center());
    // The deferred delete is processed so the QPointer can show that the window was freed.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(fixed.isNull()) << "the close box did not close the window";
    EXPECT_TRUE(main.mdiArea->subWindowList().isEmpty());
}

// --- a picture of the window, for the eye

TEST_F(FixedWindowTest, RendersAGroupsLoad)
{
    openWindow();
    chooseInformaticsGroup();
    // The drop-downs that opened on the way would be closed by the user's picks.
    for (LookupBox *selector : window->findChildren<LookupBox *>())
        selector->hidePopup();
    // Lets pending events (the closed drop-downs and the layout) settle before the grab.
    QApplication::processEvents();
    const QImage image = window->grab().toImage();
    EXPECT_FALSE(image.isNull());
    // The picture is written to a file only when ZELK_FIXED_SCREENSHOT names one.
    const QString path = qEnvironmentVariable("ZELK_FIXED_SCREENSHOT");
    if (!path.isEmpty()) {
        EXPECT_TRUE(image.save(path));
    }
}
