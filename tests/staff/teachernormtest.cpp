// The window of each teacher's load against the norm: its two statements byte for byte, the
// figures against a small department worked out by hand, the colours and the tolerance, the
// chart, printing and saving, and the double-click that walks the fixed-discipline window to
// the teacher's first record.

#include "accessibilitywalk.h"
#include "qtprinters.h"
#include "staffwindowfixture.h"

#include "app/mainwindow.h"
#include "fixed/fixedloadwindow.h"
#include "staff/teachernormstatements.h"
#include "staff/teachernormwindow.h"
#include "widgets/lookupbox.h"
#include "work/hoursbalance.h"
#include "work/loadgrid.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

// Wraps a UTF-8 literal in a QString, so the Cyrillic names and standings compare equal to the
// text the window puts in its model.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The norm sums each position row's hours times its rate. A NULL rate counts as a full rate of 1
// and NULL hours as 0. The LEFT JOIN on t_fio keeps a teacher who has no name row.
const QString kNorms = QStringLiteral(
    "SELECT p.id_teacher, f.t_fio, SUM(ISNULL(d.chasy, 0) * ISNULL(p.skor_stavka, 1)) AS norma "
    "FROM ZELK_pps p INNER JOIN ZELK_doljnost d ON d.id_zelk_doljnost = p.id_zelk_doljnost LEFT "
    "JOIN t_fio f ON f.id_teacher = p.id_teacher WHERE p.id_a_year = 27 AND p.id_kafedra = 2 "
    "GROUP BY p.id_teacher, f.t_fio");

// Fixed load reaches year and department only through the joined educ_sh row, because ZELK rows do
// not carry them. Grouping by plan_fakt gives each teacher one planned row and one actual row, and
// every hour column is summed with NULLs read as 0.
const QString kFixed = QStringLiteral(
    "SELECT z.id_teacher, f.t_fio, z.plan_fakt, SUM(ISNULL(z.n_lk, 0) + ISNULL(z.n_lb, 0) + "
    "ISNULL(z.n_pr, 0) + ISNULL(z.n_sem, 0) + ISNULL(z.manual_kp, 0) + ISNULL(z.gr_kons, 0) "
    "+ ISNULL(z.ind_zan, 0) + ISNULL(z.ind_kons, 0) + ISNULL(z.prov_reyt, 0) + "
    "ISNULL(z.recenth_reyt, 0) + ISNULL(z.recenth_kr, 0) + ISNULL(z.rukov_uch_pr, 0) + "
    "ISNULL(z.rukov_pr_pr, 0) + ISNULL(z.rukov_pd_pr, 0) + ISNULL(z.rukov_d_proj, 0) + "
    "ISNULL(z.konsul_dl, 0) + ISNULL(z.recenth_dp, 0) + ISNULL(z.uchastie_v_gak, 0) + "
    "ISNULL(z.irs, 0) + ISNULL(z.prochie, 0) + ISNULL(z.recenth, 0) + ISNULL(z.rucov, 0) + "
    "ISNULL(z.indivKonsult, 0) + ISNULL(z.groupKonsult, 0) + ISNULL(z.srsPriemKontrol, 0) + "
    "ISNULL(z.interactive, 0) + ISNULL(z.online, 0) + ISNULL(z.offline, 0) + "
    "ISNULL(z.rec_ruk_kontrrab, 0)) AS hours FROM ZELK z INNER JOIN educ_sh e ON "
    "e.id_educ_sh = z.id_educ_sh LEFT JOIN t_fio f ON f.id_teacher = z.id_teacher WHERE "
    "e.id_a_year = 27 AND e.id_kafedra = 2 GROUP BY z.id_teacher, f.t_fio, z.plan_fakt");

// Elective rows carry year and department themselves, so no educ_sh join is needed. The hour
// columns and the plan_fakt grouping match kFixed.
const QString kElective = QStringLiteral(
    "SELECT k.id_teacher, f.t_fio, k.plan_fakt, SUM(ISNULL(k.n_lk, 0) + ISNULL(k.n_lb, 0) + "
    "ISNULL(k.n_pr, 0) + ISNULL(k.n_sem, 0) + ISNULL(k.manual_kp, 0) + ISNULL(k.gr_kons, 0) "
    "+ ISNULL(k.ind_zan, 0) + ISNULL(k.ind_kons, 0) + ISNULL(k.prov_reyt, 0) + "
    "ISNULL(k.recenth_reyt, 0) + ISNULL(k.recenth_kr, 0) + ISNULL(k.rukov_uch_pr, 0) + "
    "ISNULL(k.rukov_pr_pr, 0) + ISNULL(k.rukov_pd_pr, 0) + ISNULL(k.rukov_d_proj, 0) + "
    "ISNULL(k.konsul_dl, 0) + ISNULL(k.recenth_dp, 0) + ISNULL(k.uchastie_v_gak, 0) + "
    "ISNULL(k.irs, 0) + ISNULL(k.prochie, 0) + ISNULL(k.recenth, 0) + ISNULL(k.rucov, 0) + "
    "ISNULL(k.indivKonsult, 0) + ISNULL(k.groupKonsult, 0) + ISNULL(k.srsPriemKontrol, 0) + "
    "ISNULL(k.interactive, 0) + ISNULL(k.online, 0) + ISNULL(k.offline, 0) + "
    "ISNULL(k.rec_ruk_kontrrab, 0)) AS hours FROM ZELKkrdt k LEFT JOIN t_fio f ON "
    "f.id_teacher = k.id_teacher WHERE k.id_a_year = 27 AND k.id_kafedra = 2 GROUP BY "
    "k.id_teacher, f.t_fio, k.plan_fakt");

// Additional load has a single hour column, summed per teacher and per plan_fakt value.
const QString kAdditional = QStringLiteral(
    "SELECT a.id_teacher, f.t_fio, a.plan_fakt, SUM(ISNULL(a.hour, 0)) AS hours FROM "
    "ZELKDop a LEFT JOIN t_fio f ON f.id_teacher = a.id_teacher WHERE a.id_a_year = 27 AND "
    "a.id_kafedra = 2 GROUP BY a.id_teacher, f.t_fio, a.plan_fakt");

// Collects the display text of every column in one row, in column order. In these tests that order
// is name, norm, fixed, elective, additional, total, balance and standing.
QStringList rowTexts(const QStandardItemModel *model, int row)
{
    QStringList cells;
    for (int c = 0; c < model->columnCount(); ++c)
        cells << model->index(row, c).data().toString();
    return cells;
}

} // namespace

// With year 27 and department 2, each statement must match its literal character for character,
// spacing included.
TEST(TeacherNormStatements, AreTheReadOnlySelectsAsSent)
{
    EXPECT_EQ(TeacherNormStatements::norms(27, 2), kNorms);
    EXPECT_EQ(TeacherNormStatements::fixedLoad(27, 2), kFixed);
    EXPECT_EQ(TeacherNormStatements::electiveLoad(27, 2), kElective);
    EXPECT_EQ(TeacherNormStatements::additionalLoad(27, 2), kAdditional);
}

// Shares the demo copy, the sign-in and the statement log of StaffWindowTest, and adds one norm
// window built on its dm and session.
class TeacherNormTest : public StaffWindowTest
{
protected:
    // Destroys the window before the base class tears down, so the window never outlives the data
    // module and session it was built on.
    void TearDown() override
    {
        window.reset();
        StaffWindowTest::TearDown();
    }

    // Mathematics in 2027/2028, empty in the demo, gets two teachers:
    //   Кузнецов В.Н. (6): a docent's row, 800 h at a full rate, and an assistant's row, 900 h at
    //     a quarter rate: norm 800 + 225 = 1025. Fixed load 600 + 475 = 1075 planned, 36 + 4 = 40
    //     actual.
    //   Попова О.В. (7): a professor's row, 750 h at half a rate: norm 375. An elective stream of
    //     100 + 50 + 4 = 154 planned hours, additional load 30 planned and 12 actual.
    void addMathematicsFixture()
    {
        // The first position row has a NULL rate, so it reaches the norm as 800 × 1 through
        // ISNULL.
        Connection &c = connection();
        c.execute(QStringLiteral(
            "INSERT INTO ZELK_pps (id_a_year, id_kafedra, id_teacher, id_zelk_doljnost, id_f_educ, "
            "skor_stavka, id_kassa) VALUES (27, 2, 6, 3, 1, NULL, 1), (27, 2, 6, 1, 2, 0.25, 1), "
            "(27, 2, 7, 4, 1, 0.5, 1)"));
        c.execute(QStringLiteral(
            "INSERT INTO educ_sh (id_a_year, id_semester, id_speciality, id_kafedra, "
            "id_discipline, "
            "id_examination, krdt, isSelect, p51, p52, p53, seminar, srs, interactive, ind_z, rzr, "
            "p54) VALUES (27, 1, 1, 2, 8, 1, 5, 0, 36, 0, 36, 0, 108, 0, 0, 0, 180)"));
        // Takes the largest educ_sh id as the row just inserted, so the ZELK rows below can point
        // at it.
        const int row =
            value(QStringLiteral("SELECT MAX(id_educ_sh) AS id FROM educ_sh"), QStringLiteral("id"))
                .toInt();
        // Each of the two rows leaves one column NULL, which ISNULL turns into 0. Planned is 600 +
        // 475 = 1075, and actual (plan_fakt 1) is 36 + 0 + 4 = 40.
        c.execute(QStringLiteral("INSERT INTO ZELK (id_educ_sh, id_teacher, id_group, n_lk, n_pr, "
                                 "prov_reyt, plan_fakt) VALUES (%1, 6, 5, 600, 475, NULL, 0), "
                                 "(%1, 6, 5, 36, NULL, 4, 1)")
                      .arg(row));
        // Planned elective row for teacher 7: 100 + 50 + 4 = 154 hours.
        c.execute(QStringLiteral(
            "INSERT INTO ZELKkrdt (id_a_year, id_kafedra, id_teacher, id_discipline, id_w_s, "
            "subgroup, n_lk, n_pr, prov_reyt, plan_fakt) VALUES (27, 2, 7, 25, 1, 1, 100, 50, 4, "
            "0)"));
        // Two additional rows for teacher 7: 30 hours with plan_fakt 0 and 12 hours with plan_fakt
        // 1, so each mode sees only one of them.
        c.execute(QStringLiteral(
            "INSERT INTO ZELKDop (id_a_year, id_ws, id_kafedra, id_bk, id_teacher, id_type_chasov, "
            "hour, plan_fakt, id_kassa, id_ZELK_naznachenie) VALUES (27, 1, 2, 1, 7, 1, 30, 0, 1, "
            "1), (27, 2, 2, 1, 7, 1, 12, 1, 1, 1)"));
    }

    // The size leaves room for every column and the chart, so cell rectangles and clicks land on
    // visible rows.
    void openWindow()
    {
        window = std::make_unique<TeacherNormWindow>(dm, session);
        window->resize(1200, 700);
        window->show();
    }

    // Choosing the year and then the department is what triggers the read that the tests check.
    void chooseMathematicsNextYear()
    {
        userPicks(window->yearBox, Demo::kNextYear);
        userPicks(window->departmentBox, Demo::kMathematics);
    }

    std::unique_ptr<TeacherNormWindow> window;
};

// Checks the table against the fixture's hand-worked sums, first in planned mode and then in
// actual mode, and checks the standing's text and colour as the tolerance changes.
TEST_F(TeacherNormTest, FiguresOfTheHandWorkedDepartment)
{
    addMathematicsFixture();
    signIn();
    openWindow();
    // Discards whatever was logged while the window opened, so the next check sees only the
    // statements sent after the choice.
    takeStatements();
    chooseMathematicsNextYear();
    // One read sends all four selects, in the order norms, fixed, elective and additional.
    EXPECT_EQ(takeStatements(), (QStringList{kNorms, kFixed, kElective, kAdditional}));

    const QStandardItemModel *model = window->model;
    // Only teachers 6 and 7 hold positions in this department and year, so there are exactly two
    // rows.
    ASSERT_EQ(model->rowCount(), 2);
    // Teacher 6: total 1075 + 0 + 0 = 1075, balance 1075 − 1025 = 50, which is within the default
    // tolerance.
    EXPECT_EQ(rowTexts(model, 0),
              (QStringList{text("Кузнецов В.Н."), QStringLiteral("1025"), QStringLiteral("1075"),
                           QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1075"),
                           QStringLiteral("50"), text("в пределах нормы")}));
    // Teacher 7: total 0 + 154 + 30 = 184, balance 184 − 375 = −191, which is underload.
    EXPECT_EQ(rowTexts(model, 1),
              (QStringList{text("Попова О.В."), QStringLiteral("375"), QStringLiteral("0"),
                           QStringLiteral("154"), QStringLiteral("30"), QStringLiteral("184"),
                           QStringLiteral("-191"), text("недогрузка")}));
    // The standing cell carries the matching HoursBalance colour as its background brush.
    EXPECT_EQ(model->index(0, 7).data(Qt::BackgroundRole).value<QBrush>().color(),
              HoursBalance::colour(HoursBalance::State::Done));
    EXPECT_EQ(model->index(1, 7).data(Qt::BackgroundRole).value<QBrush>().color(),
              HoursBalance::colour(HoursBalance::State::Left));

    // 50 hours over 1025 is within 5 % (51,25) but not within 4 % (41).
    window->toleranceBox->setValue(4);
    // Lowering the tolerance changes both the standing text and its colour for the same row.
    EXPECT_EQ(model->index(0, 7).data().toString(), text("перегрузка"));
    EXPECT_EQ(model->index(0, 7).data(Qt::BackgroundRole).value<QBrush>().color(),
              HoursBalance::colour(HoursBalance::State::Over));

    // The actual load, apart from the plan; nothing more is read.
    window->planFactBox->setCurrentIndex(1);
    // In actual mode teacher 6 has 40 − 1025 = −985, and teacher 7 has only the 12 actual
    // additional hours, so 12 − 375 = −363.
    EXPECT_EQ(rowTexts(model, 0),
              (QStringList{text("Кузнецов В.Н."), QStringLiteral("1025"), QStringLiteral("40"),
                           QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("40"),
                           QStringLiteral("-985"), text("недогрузка")}));
    EXPECT_EQ(rowTexts(model, 1),
              (QStringList{text("Попова О.В."), QStringLiteral("375"), QStringLiteral("0"),
                           QStringLiteral("0"), QStringLiteral("12"), QStringLiteral("12"),
                           QStringLiteral("-363"), text("недогрузка")}));
    // Switching mode sends no statement, which shows the window recomputes from rows already read
    // for both plan_fakt values.
    EXPECT_EQ(takeStatements(), QStringList());
}

// The chart has one bar series with a set per load kind, indexed by row, and one line series for
// the norm.
TEST_F(TeacherNormTest, ChartStacksTheKindsAndDrawsTheNormAsALine)
{
    addMathematicsFixture();
    signIn();
    openWindow();
    chooseMathematicsNextYear();

    QChart *chart = window->chartView->chart();
    ASSERT_EQ(chart->series().size(), 2);
    auto *bars = qobject_cast<QAbstractBarSeries *>(chart->series()[0]);
    ASSERT_TRUE(bars);
    // Three bar sets: fixed, elective and additional, each holding one value per teacher in row
    // order.
    ASSERT_EQ(bars->count(), 3);
    EXPECT_EQ(bars->barSets()[0]->label(), text("Фиксированные"));
    // Index 0 is teacher 6's fixed 1075. Index 1 is teacher 7's elective 154 and additional 30.
    EXPECT_EQ(bars->barSets()[0]->at(0), 1075);
    EXPECT_EQ(bars->barSets()[1]->at(1), 154);
    EXPECT_EQ(bars->barSets()[2]->at(1), 30);
    auto *norm = qobject_cast<QLineSeries *>(chart->series()[1]);
    ASSERT_TRUE(norm);
    EXPECT_EQ(norm->name(), text("Норма"));
    // Each norm point's x is the teacher's category index, so the line passes over that teacher's
    // bar.
    EXPECT_EQ(norm->points(), (QList<QPointF>{{0, 1025}, {1, 375}}));
    // The horizontal category axis lists the names in the same order as the model rows.
    auto *names = qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Horizontal).value(0));
    ASSERT_TRUE(names);
    EXPECT_EQ(names->categories(), (QStringList{text("Кузнецов В.Н."), text("Попова О.В.")}));
    // The chart's text alternative is the table beside it.
    EXPECT_FALSE(window->chartView->accessibleDescription().isEmpty());
}

// The askPrinter and askChartFile hooks stand in for the dialogs. askPrinter returns false when
// cancelled, and askChartFile returns the chosen path.
TEST_F(TeacherNormTest, PrintsAndSavesTheChartAsPngAndSvg)
{
    addMathematicsFixture();
    signIn();
    openWindow();
    chooseMathematicsNextYear();
    TestDir out;

    const QString pdf = out.path(QStringLiteral("print.pdf"));
    // Sets up the printer as a user would, here as a PDF file, and accepts.
    window->askPrinter = [&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    window->printButton->click();
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    // A written PDF begins with the %PDF header.
    EXPECT_TRUE(printed.readAll().startsWith("%PDF"));

    // Cancelled: nothing printed.
    const QString cancelled = out.path(QStringLiteral("cancelled.pdf"));
    // Returning false cancels, so the output name set here is never written.
    window->askPrinter = [&](QPrinter &printer) {
        printer.setOutputFileName(cancelled);
        return false;
    };
    window->printButton->click();
    EXPECT_FALSE(QFile::exists(cancelled));

    const QString png = out.path(QStringLiteral("chart.png"));
    const QString svg = out.path(QStringLiteral("chart.svg"));
    // The same button writes PNG or SVG, choosing the format from the path's extension.
    for (const QString &path : {png, svg}) {
        window->askChartFile = [path] { return path; };
        window->saveChartButton->click();
    }
    EXPECT_FALSE(QImage(png).isNull());
    QFile drawing(svg);
    ASSERT_TRUE(drawing.open(QIODevice::ReadOnly));
    EXPECT_TRUE(drawing.readAll().contains("<svg"));
    // Successful saves raise no message.
    EXPECT_TRUE(messages->messages().isEmpty());

    // A path inside a folder that does not exist cannot be written, so the save fails and must be
    // reported.
    window->askChartFile = [&] { return out.path(QStringLiteral("missing/folder/chart.png")); };
    window->saveChartButton->click();
    ASSERT_EQ(messages->messages().size(), 1);
    // Exactly one message, whose text starts with the failure phrase.
    EXPECT_TRUE(messages->messages()[0].text.startsWith(text("Не удалось сохранить диаграмму")));
}

// Walks the accessibility tree after the table is filled, so the data-dependent controls are named
// too.
TEST_F(TeacherNormTest, EveryControlIsNamedForScreenReaders)
{
    addMathematicsFixture();
    signIn();
    openWindow();
    chooseMathematicsNextYear();
    EXPECT_EQ(silentControls(window.get()), QStringList());
    EXPECT_EQ(window->toleranceBox->accessibleName(), text("Допуск, %:"));
    EXPECT_EQ(window->table->accessibleName(), text("Нагрузка преподавателей"));
}

// --- the double-click, through the main window that hosts both windows

class TeacherNormWalkTest : public DemoServerTest
{
protected:
    // MainWindow takes a sign-in callback, which here opens its own connection to this test's copy
    // instead of showing the dialog, and sets the user to kPetrova.
    void SetUp() override
    {
        DemoServerTest::SetUp();
        main = std::make_unique<MainWindow>([this](MainWindow &w) {
            w.dataModule().connection.open(
                params(QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26")));
            w.dataModule().connection.execute(QStringLiteral("SET DATEFORMAT dmy"));
            w.session().userId = Demo::kPetrova;
            w.session().login = QStringLiteral("petrova");
            return true;
        });
        main->resize(1400, 900);
        main->show();
        // Opening the norm window through its button is the path every test of this class walks
        // from.
        main->teacherNormButton->click();
        ASSERT_TRUE(main->teacherNormWindow());
    }

    void TearDown() override { main.reset(); }

    // Finds the teacher's cell by exact display text, clicks its centre and then double-clicks it.
    void doubleClickTeacher(const QString &name)
    {
        TeacherNormWindow *norms = main->teacherNormWindow();
        const QList<QStandardItem *> found = norms->model->findItems(name);
        // More or fewer than one match would make the click ambiguous, so the helper stops there.
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        const QModelIndex cell = found[0]->index();
        QTableView *table = norms->table;
        // The centre of the cell's visual rectangle, in viewport coordinates as the mouse events
        // expect.
        const QPoint point = table->visualRect(cell).center();
        // The second click of a double-click: a press on the row, then the double-click.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, point);
    }

    MessageRecorder messages;
    std::unique_ptr<MainWindow> main;
};

// The button's name spans two lines. The window opens on the signed-in user's department and the
// current year.
TEST_F(TeacherNormWalkTest, ButtonComesAfterTheOthersAndShowsTheUsersDepartment)
{
    EXPECT_EQ(main->teacherNormButton->accessibleName(), text("Нагрузка\nпреподавателей"));
    TeacherNormWindow *norms = main->teacherNormWindow();
    EXPECT_EQ(norms->departmentBox->keyValue().toInt(), Demo::kInformatics);
    EXPECT_EQ(norms->yearBox->keyValue().toInt(), Demo::kCurrentYear);
    // The demo's department shows every standing at once.
    QStringList standings;
    for (int r = 0; r < norms->model->rowCount(); ++r)
        standings << norms->model->index(r, 7).data().toString();
    // The demo's department has at least one teacher in each of the three standings.
    for (const char *standing : {"недогрузка", "в пределах нормы", "перегрузка"})
        EXPECT_TRUE(standings.contains(text(standing))) << standing;
}

// Works out the expected semester and record with the same rule the walk follows, then compares
// them with where the fixed window lands.
TEST_F(TeacherNormWalkTest, DoubleClickWalksTheFixedWindowToTheTeachersFirstRecord)
{
    // Соколова's first record of the year: the earliest semester, then the first record.
    const QString mine = QStringLiteral(
        "FROM ZELK z INNER JOIN educ_sh e ON e.id_educ_sh = z.id_educ_sh WHERE e.id_a_year = 26 "
        "AND e.id_kafedra = 1 AND e.isSelect = 0 AND z.id_teacher = 3");
    // Earliest semester of teacher 3's non-elective fixed records in the current year at
    // department 1.
    const int semester =
        value(QStringLiteral("SELECT MIN(e.id_semester) AS s ") + mine, QStringLiteral("s"))
            .toInt();
    // Lowest record id within that earliest semester.
    const int record = value(QStringLiteral("SELECT MIN(z.id_zelk) AS id ") + mine +
                                 QStringLiteral(" AND e.id_semester = %1").arg(semester),
                             QStringLiteral("id"))
                           .toInt();

    ASSERT_NO_FATAL_FAILURE(doubleClickTeacher(text("Соколова М.А.")));
    FixedLoadWindow *fixed = main->fixedLoadWindow();
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->departmentBox->keyValue().toInt(), Demo::kInformatics);
    EXPECT_EQ(fixed->yearBox->keyValue().toInt(), Demo::kCurrentYear);
    EXPECT_EQ(fixed->semesterBox->keyValue().toInt(), semester);
    // Landing on a record also fills the group list for that semester.
    EXPECT_FALSE(fixed->groupBox->isEmpty());
    ResultSet &records = main->dataModule().loadRecords;
    ASSERT_TRUE(records.isActive());
    EXPECT_EQ(records.field(QStringLiteral("id_zelk")).asInteger(), record);
    EXPECT_EQ(records.field(QStringLiteral("id_teacher")).asInteger(), 3);
    // The grid's selected row follows the shared record set's cursor.
    EXPECT_EQ(fixed->loadGrid->currentRow(), int(records.recNo()));
    EXPECT_TRUE(messages.messages().isEmpty());
}

// Teacher with no fixed records this year: the walk stops with one message and opens nothing.
TEST_F(TeacherNormWalkTest, ATeacherWithoutFixedLoadIsToldSo)
{
    ASSERT_NO_FATAL_FAILURE(doubleClickTeacher(text("Васильев С.М.")));
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(
        messages.messages()[0].text,
        text("У преподавателя нет нагрузки по фиксированным дисциплинам в этом учебном году"));
}
