// The main window: what it reads when first shown, in order, the session it fills,
// and the buttons that depend on the user's rights.

#include "app/mainwindow.h"
#include "data/datamodule.h"
#include "data/electivedatamodule.h"
#include "qtprinters.h"
#include "testbackends.h"
#include "testdb.h"
#include "widgets/messageservice.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh embedded database built from the mainwindow fixture inside a temporary
// directory, plus a trace file that records every statement the window's connection sends, so the
// tests can assert the exact conversation with the server.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = createTestDatabase(BackendKind::Embedded, dir.path(QStringLiteral("olm.db")),
                                readFixture(QStringLiteral("app/mainwindow.sql")));
        tracePath = dir.path(QStringLiteral("trace.jsonl"));
    }

    // Builds a main window whose sign-in step, instead of asking the user, points the connection's
    // trace at tracePath, opens the test database and fills the session with the given user id;
    // returning true reports success. The window is left unshown because the tests check what it
    // reads on first show.
    std::unique_ptr<MainWindow> signIn(int userId)
    {
        auto window = std::make_unique<MainWindow>([&](MainWindow &w) {
            w.dataModule().connection.trace().setFile(tracePath);
            w.dataModule().connection.open(db.backend(), db.params());
            w.session().userId = userId;
            w.session().login = QStringLiteral("ivanov");
            return true;
        });
        return window;
    }

    // Returns every traced statement in order; the expected lists compare exact text, so spacing
    // and embedded line breaks in a query matter.
    QStringList sent() { return tracedStatements(tracePath); }

    TestDir dir;
    TestDatabase db{};
    QString tracePath;
    // Catches every message the window would show, so a test can require that none appeared.
    MessageRecorder messages;
};

TEST_F(MainWindowTest, FirstShowReadsTheSessionInOrder)
{
    {
        // A separate connection, closed at the end of this scope, writes the rights row and the
        // photo before the window exists; the row (42, 29, 1) is what later yields scheduleRights
        // 1 for user 42.
        Connection setup;
        setup.open(db.backend(), db.params());
        setup.execute(QStringLiteral("INSERT INTO prog_rights VALUES (42, 29, 1)"));
        // An 8x8 PNG stored in Photo; the last expected query reaches it through a LEFT OUTER
        // JOIN, and it ends up as the non-null pixmap checked at the end.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        QByteArray png;
        QBuffer buffer(&png);
        image.save(&buffer, "PNG");
        setup.execute(QStringLiteral("INSERT INTO Photo VALUES (7, ?)"), {png});
    }
    auto w = signIn(42);
    w->show();

    // The order is checked along with the text: rights first, then the user's name, the defaults,
    // the current year and half-year, the user's departments, the lookup lists, and last the
    // teacher's details with the photo.
    EXPECT_EQ(
        sent(),
        (QStringList{
            QStringLiteral("exec SP_user_prog  @id_OLM_user=42, @id_prog_list=29"),
            QStringLiteral("SELECT dbo.t_fio.s_t_fio FROM dbo.OLMTeacher INNER JOIN dbo.t_fio ON "
                           "dbo.OLMTeacher.id_teacher = dbo.t_fio.id_teacher WHERE "
                           "dbo.OLMTeacher.id_olm_login =42"),
            QStringLiteral("SELECT  n_field FROM  VuzDefaults WHERE  id_vuz_defaults = 22"),
            QStringLiteral("SELECT id_field FROM VuzDefaults WHERE id_vuz_defaults = 60"),
            QStringLiteral("SELECT id_a_year FROM V_GetCurrentAcademicIdYear"),
            QStringLiteral("SELECT id_ws FROM V_GetCurrentAcademicIdWS"),
            QStringLiteral(
                "SELECT User_Kafedra.id_kafedra, Kafedra.f1 FROM User_Kafedra, Kafedra WHERE "
                "User_Kafedra.id_kafedra = Kafedra.id_kafedra  AND User_Kafedra.id_login =42 "
                "ORDER BY Kafedra.f1"),
            QStringLiteral("SELECT  id_a_year, p32, sh_year, u_god\nFROM  a_year"),
            QStringLiteral("SELECT id_w_s, p42\nFROM w_s\nORDER BY ws_sort"),
            QStringLiteral("SELECT   id_bk, name FROM   dbo.bk"),
            QStringLiteral("Select 0 As id_plan_fakt, 'План' As plan_fakt\nUnion\nSelect 1 As "
                           "id_plan_fakt, 'Факт' As plan_fakt"),
            QStringLiteral("SELECT id_type_chasov, n_type_chasov\nFROM TypeChasov"),
            QStringLiteral("SELECT  id_vid_zaniatiy, name_vid_zaniatiy\nFROM  vid_zaniatiy"),
            QStringLiteral(
                "SELECT dbo.OLMTeacher.id_olm_login, dbo.teacher.p26, dbo.teacher.p27, "
                "dbo.teacher.p28, "
                "dbo.Photo.photo FROM dbo.OLMTeacher INNER JOIN dbo.teacher ON "
                "dbo.OLMTeacher.id_teacher = "
                "dbo.teacher.id_teacher LEFT OUTER JOIN dbo.Photo ON dbo.OLMTeacher.id_teacher = "
                "dbo.Photo.id_teacher WHERE dbo.OLMTeacher.id_olm_login =42"),
        }));
    EXPECT_TRUE(messages.messages().isEmpty());
    EXPECT_EQ(w->session().scheduleRights, 1);
    EXPECT_FALSE(w->scheduleButton->isHidden());
    EXPECT_EQ(w->userNameLabel->text(), QStringLiteral("Иванов Иван Иванович"));
    EXPECT_EQ(w->session().defaultReportUrl,
              QStringLiteral("http://reports.example/ReportServer?"));
    EXPECT_TRUE(w->session().showsFormOfStudy);
    EXPECT_EQ(w->session().currentYear, 7);
    EXPECT_EQ(w->session().currentHalfYear, 2);
    DataModule &dm = w->dataModule();
    ASSERT_EQ(dm.departments.recordCount(), 2);
    EXPECT_EQ(dm.departments.field(QStringLiteral("f1")).asString(),
              QStringLiteral("Кафедра высшей математики"));
    // Every lookup list, including the elective module's class kinds, must be open after the first
    // show; name() identifies the one that is not.
    for (ResultSet *list : {&dm.years, &dm.halfYears, &dm.paymentForms, &dm.planFactStates,
                            &dm.hourTypes, &w->electiveData()->classKinds})
        EXPECT_TRUE(list->isActive()) << qPrintable(list->name());
    EXPECT_FALSE(w->photoLabel->pixmap().isNull());
}

// A positive rights value shows the schedule button, while zero, a negative value or no row at all
// hide it. Each case rewrites prog_rights through its own closed connection before a fresh window
// signs in.
TEST_F(MainWindowTest, FillingScheduleButtonOnlyForPositiveRights)
{
    struct Case
    {
        const char *rights; // nullptr: no row at all
        bool visible;
    };
    for (const Case c : {Case{"1", true}, Case{"5", true}, Case{"0", false}, Case{"-3", false},
                         Case{nullptr, false}}) {
        SCOPED_TRACE(c.rights ? c.rights : "no row");
        {
            Connection setup;
            setup.open(db.backend(), db.params());
            setup.execute(QStringLiteral("DELETE FROM prog_rights"));
            if (c.rights)
                setup.execute(QStringLiteral("INSERT INTO prog_rights VALUES (42, 29, %1)")
                                  .arg(QLatin1String(c.rights)));
        }
        auto w = signIn(42);
        w->show();
        EXPECT_EQ(!w->scheduleButton->isHidden(), c.visible);
        w->hide();
    }
}

// User 43 gets no rows back from any read, so the window must fall back to zero rights, an empty
// name, no departments and no photo, and it must do so without showing an error.
TEST_F(MainWindowTest, AUserWithNothingGetsEmptyTextsAndZeros)
{
    auto w = signIn(43);
    w->show();
    EXPECT_TRUE(messages.messages().isEmpty());
    EXPECT_EQ(w->session().scheduleRights, 0);
    EXPECT_EQ(w->userNameLabel->text(), QString());
    EXPECT_TRUE(w->dataModule().departments.isEmpty());
    EXPECT_TRUE(w->photoLabel->pixmap().isNull());
}

TEST_F(MainWindowTest, CancelledSignInNeverShowsTheWindow)
{
    // A callback returning false stands for a cancelled sign-in: the window reports itself not
    // signed in, stays hidden and sends nothing.
    MainWindow w([](MainWindow &) { return false; });
    EXPECT_FALSE(w.isSignedIn());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(sent().isEmpty());
}

// The captions carry their own line breaks and a double space, and the fixed-load button's
// accessible name is its caption. All of this is set without the window being shown.
TEST_F(MainWindowTest, ButtonsCarryTheirMultiLineCaptions)
{
    auto w = signIn(42);
    EXPECT_EQ(w->fixedLoadButton->text(),
              QStringLiteral("Нагрузка на дисциплины \n(фиксированные предметы)"));
    EXPECT_EQ(w->electiveLoadButton->text(),
              QStringLiteral("Нагрузка на \nдисциплины по выбору\n(регистрируемые предметы)"));
    EXPECT_EQ(w->departmentReportsButton->text(), QStringLiteral("Отчеты  кафедры"));
    EXPECT_EQ(w->scheduleButton->text(), QStringLiteral("График распределения\nнагрузки кафедр"));
    EXPECT_EQ(w->fixedLoadButton->accessibleName(), w->fixedLoadButton->text());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Расчёт распределение нагрузки кафедры"));
}

} // namespace
