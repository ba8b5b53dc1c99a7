// Report launching on the demo university: the addresses of every report with their keys in
// order, the stored addresses read once per run (again while empty), the two report windows
// with the conditions that open nothing, and the refusal of anything but a web address.

#include "demoserver.h"
#include "qtprinters.h"

#include "app/mainwindow.h"
#include "data/datamodule.h"
#include "data/session.h"
#include "reports/departmentreportswindow.h"
#include "reports/individualplanwindow.h"
#include "reports/reportaddresses.h"
#include "reports/reportlauncher.h"
#include "schedule/fillingschedulewindow.h"
#include "widgets/datagrid.h"
#include "widgets/dialogrunner.h"
#include "widgets/footertotals.h"
#include "widgets/gridfinddialog.h"
#include "widgets/lookupbox.h"
#include "widgets/messageservice.h"
#include "widgets/resultsetmodel.h"

#include <QPushButton>

#include <memory>

using ReportAddresses::StoredReport;

namespace {

// The four stored report addresses that the demo server holds under ids 1 to 4, in that order:
// individual plan, department reports list, actual load, curriculum load. Tests expect them
// verbatim, with the report's keys appended after.
const QString kStored1 = QStringLiteral("http://127.0.0.1:8765/ReportServer/Pages/"
                                        "ReportViewer.aspx?%2fVUZ%2fpps_1_1&rs:Command=Render");
const QString kStored2 = QStringLiteral(
    "http://127.0.0.1:8765/Reports/Pages/Folder.aspx?ItemPath=%2fVUZ%2fKafedra&ViewMode=List");
const QString kStored3 = QStringLiteral("http://127.0.0.1:8765/ReportServer/Pages/"
                                        "ReportViewer.aspx?%2fVUZ%2fsv_zelk_2&rs:Command=Render");
const QString kStored4 =
    QStringLiteral("http://127.0.0.1:8765/ReportServer/Pages/"
                   "ReportViewer.aspx?%2fVUZ%2fzelk_educ_sh_RS&rs:Command=Render");

// The exact statement text that reads one stored address, as it appears in the trace. For example,
// lookup(3) ends in "id_report_url = 3".
QString lookup(int id)
{
    return QStringLiteral("SELECT report_url FROM Report_url WHERE report_prog = 'kafedra' and "
                          "id_report_url = %1")
        .arg(id);
}

// Connects as the administrator account, fixes the current year, opens the years list, then traces
// every statement to a file in a test directory. Each test can then compare exactly what reached
// the server.
class ReportsTest : public DemoServerTest
{
protected:
    void SetUp() override
    {
        DemoServerTest::SetUp();
        dm.connection.open(params(QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26")));
        session.currentYear = Demo::kCurrentYear;
        dm.years.open();
        // Tracing starts only after the years list is opened, so that query never appears in
        // takeStatements.
        mTracePath = mTraceDir.path(QStringLiteral("trace.jsonl"));
        dm.connection.trace().setFile(mTracePath);
    }

    // An empty path switches the trace off before the members are destroyed, the trace directory
    // among them.
    void TearDown() override { dm.connection.trace().setFile(QString()); }

    // The user's departments, as the main window lists them.
    void signInAs(int user)
    {
        session.userId = user;
        openUserDepartments(dm.departments, user);
        // Drains what loading the departments traced, so later takeStatements calls see only the
        // window's own statements.
        takeStatements();
    }

    // Returns only the statements traced since the previous call; mTraceRead holds the offset
    // consumed so far.
    QStringList takeStatements() { return tracedStatements(mTracePath, &mTraceRead); }

    DataModule dm;
    Session session;
    MessageRecorder messages;
    ReportOpenRecorder browser;

private:
    TestDir mTraceDir;
    QString mTracePath;
    // Starts at zero, so the first read takes the whole trace.
    qint64 mTraceRead = 0;
};

} // namespace

TEST(ReportAddressTest, EveryReportAppendsItsKeysInOrder)
{
    struct Case
    {
        QString address;
        QString expected;
    };
    const Case cases[] = {
        {ReportAddresses::actualLoad(QStringLiteral("http://r/x?a"), 26, 3),
         QStringLiteral("http://r/x?a&year=26&kaf=3")},
        {ReportAddresses::curriculumLoad(QStringLiteral("http://r/x?a"), 26, 3),
         QStringLiteral("http://r/x?a&id_a_year=26&id_kafedra=3")},
        {ReportAddresses::individualPlan(QStringLiteral("http://r/x?a"), 26, 3, 14),
         QStringLiteral("http://r/x?a&year=26&kaf=3&teacher=14")},
        {ReportAddresses::additionalLoad(QStringLiteral("http://r"), 26, 3),
         QStringLiteral(
             "http://r/ReportServer/Pages/"
             "ReportViewer.aspx?%2fVUZ%2fsv_zelk_2_1_kaf&rs:Command=Render&year=26&id_kafedra=3")},
        // A missing stored address leaves only the keys.
        {ReportAddresses::actualLoad(QString(), 25, 1), QStringLiteral("&year=25&kaf=1")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.address, c.expected);
    // The statement built for StoredReport(id) must match lookup(id) for ids 1 to 4, so each
    // StoredReport value is the server's row id.
    for (int id = 1; id <= 4; ++id)
        EXPECT_EQ(ReportAddresses::lookupStatement(StoredReport(id)), lookup(id));
}

// Only web addresses reach the browser; anything else is refused with a message.
TEST(ReportLauncherTest, OnlyWebAddressesAreOpened)
{
    struct Case
    {
        const char *address;
        bool opened;
    };
    // Only http and https addresses with a host pass, in either letter case. A missing host, other
    // schemes, local paths, bare keys and empty text are all refused.
    const Case cases[] = {
        {"http://localhost:8090/ReportServer/Pages/"
         "ReportViewer.aspx?%2fVUZ%2fsv_zelk_2&rs:Command=Render&year=26",
         true},
        {"HTTPS://reports.example.org/x?a=1", true},
        {"file:///etc/passwd", false},
        {"C:\\Windows\\System32\\calc.exe", false},
        {"calc.exe", false},
        {"javascript:alert(1)", false},
        {"ftp://reports.example.org/x", false},
        {"http:///no-host", false},
        {"&year=26&kaf=1", false},
        {"", false},
    };
    for (const Case &c : cases) {
        // Fresh recorders per case, so each case's opened addresses and messages are counted
        // alone.
        MessageRecorder messages;
        ReportOpenRecorder browser;
        const QString address = QString::fromUtf8(c.address);
        // openReportAddress returns whether it handed the address to the browser; no parent window
        // is given here.
        EXPECT_EQ(openReportAddress(nullptr, address), c.opened) << c.address;
        EXPECT_EQ(browser.opened(), c.opened ? QStringList{address} : QStringList{}) << c.address;
        // A refused address yields exactly one message, captioned as information, with the text
        // refusedReportAddressText builds from that address.
        ASSERT_EQ(messages.messages().size(), c.opened ? 0 : 1) << c.address;
        if (!c.opened) {
            EXPECT_EQ(messages.messages()[0].caption, QStringLiteral("Информационное сообщение"));
            EXPECT_EQ(messages.messages()[0].text, refusedReportAddressText(address));
        }
    }
}

TEST_F(ReportsTest, StoredAddressIsReadOnceAndAgainWhileEmpty)
{
    // Two requests cost one statement: a non-empty address is kept in the session after the first
    // read.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(ReportAddresses::storedAddress(session, dm.scratch, StoredReport::ActualLoad),
                  kStored3);
    // The cached actual-load address lives in session.actualLoadAddress.
    EXPECT_EQ(session.actualLoadAddress, kStored3);
    EXPECT_EQ(takeStatements(), QStringList({lookup(3)}));

    // A change on the server is not seen during the run.
    connection().execute(QStringLiteral(
        "UPDATE Report_url SET report_url = 'http://elsewhere/x?a' WHERE id_report_url = 3"));
    // Still the cached value, and no new statement, even though the row now differs on the server.
    EXPECT_EQ(ReportAddresses::storedAddress(session, dm.scratch, StoredReport::ActualLoad),
              kStored3);

    // Stored empty: looked up on every request.
    connection().execute(
        QStringLiteral("UPDATE Report_url SET report_url = '' WHERE id_report_url = 1"));
    // An empty stored value is not cached, so each of the two calls reads the row again, giving
    // two identical lookups.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(ReportAddresses::storedAddress(session, dm.scratch, StoredReport::IndividualPlan),
                  QString());
    EXPECT_EQ(takeStatements(), QStringList({lookup(1), lookup(1)}));
}

TEST_F(ReportsTest, DepartmentReportsOpenOnlyWithYearAndDepartment)
{
    // With a single department, showing the window presets both the current year and that
    // department.
    signInAs(Demo::kPetrova); // one department: preset on show
    DepartmentReportsWindow window(dm, session);
    window.show();
    EXPECT_EQ(window.yearBox->keyValue().toInt(), Demo::kCurrentYear);
    EXPECT_EQ(window.departmentBox->keyValue().toInt(), Demo::kInformatics);

    // Four clicks but three lookups: the second actual-load click reuses the cached address. The
    // keys are the current year 26 and department 1, and the reports list gets no keys at all.
    window.reportsListButton->click();
    window.actualLoadButton->click();
    window.curriculumLoadButton->click();
    window.actualLoadButton->click();
    EXPECT_EQ(browser.opened(),
              QStringList({kStored2, kStored3 + QStringLiteral("&year=26&kaf=1"),
                           kStored4 + QStringLiteral("&id_a_year=26&id_kafedra=1"),
                           kStored3 + QStringLiteral("&year=26&kaf=1")}));
    EXPECT_EQ(takeStatements(), QStringList({lookup(2), lookup(3), lookup(4)}));

    // Without a year or a department the two load reports open nothing and say nothing; the
    // list of reports needs neither.
    browser.clear();
    // The cleared year blocks actual load, then the cleared department blocks curriculum load. The
    // list still opens with the year cleared too.
    window.yearBox->clear();
    window.actualLoadButton->click();
    window.yearBox->setKeyValue(Demo::kPastYear);
    window.departmentBox->clear();
    window.curriculumLoadButton->click();
    window.yearBox->clear();
    window.reportsListButton->click();
    EXPECT_EQ(browser.opened(), QStringList({kStored2}));
    EXPECT_TRUE(messages.messages().isEmpty());
    // The accessible name keeps the caption's line breaks as they are.
    EXPECT_EQ(window.curriculumLoadButton->accessibleName(),
              QStringLiteral("Отчет нагруженности \nкафедры \nпо учебному плану"));
}

TEST_F(ReportsTest, DepartmentIsLeftToChooseWhenTheUserHasSeveral)
{
    // A user with several departments gets no preset department, though the year is still filled
    // in.
    signInAs(Demo::kSidorov);
    DepartmentReportsWindow window(dm, session);
    window.show();
    EXPECT_TRUE(window.departmentBox->isEmpty());
    EXPECT_EQ(window.yearBox->keyValue().toInt(), Demo::kCurrentYear);
}

TEST_F(ReportsTest, IndividualPlanPassesTheTeacherUnderTheCursor)
{
    signInAs(Demo::kPetrova);
    IndividualPlanWindow window(dm, session);
    window.show();
    EXPECT_EQ(window.departmentBox->keyValue().toInt(), Demo::kInformatics)
        << "one department: chosen with the year";
    // Showing the window runs the teacher procedure once, for the current year and the preset
    // department.
    EXPECT_EQ(takeStatements(),
              QStringList(
                  {QStringLiteral("exec SP_ZELK_teacher_select @id_a_year =26, @id_kafedra =1")}));
    // The grid footer's first total reads 6 for the demo department's teachers.
    EXPECT_EQ(window.teacherGrid->footerTotals()->text(0), QStringLiteral("6"));
    EXPECT_EQ(window.teacherGrid->model()->index(0, 0).data().toString(),
              QStringLiteral("Васильев С.М."));

    // With no row chosen, the first row's teacher (id 8) is used. Row 4 is teacher 1.
    window.viewLoadButton->click(); // nobody clicked: the first row
    window.teachers.moveTo(4);      // Петрова А.С.
    window.viewLoadButton->click();
    EXPECT_EQ(browser.opened(),
              QStringList({kStored1 + QStringLiteral("&year=26&kaf=1&teacher=8"),
                           kStored1 + QStringLiteral("&year=26&kaf=1&teacher=1")}));
    // Two clicks cost one lookup, since the individual-plan address is cached after the first.
    EXPECT_EQ(takeStatements(), QStringList({lookup(1)}));
    // The view button is the default button, so Enter opens the report.
    EXPECT_TRUE(window.viewLoadButton->isDefault());
}

TEST_F(ReportsTest, IndividualPlanSeveralDepartmentsDropTheListDown)
{
    signInAs(Demo::kSidorov);
    IndividualPlanWindow window(dm, session);
    window.show();
    // Several departments: none is chosen, the list drops down for the user, and the teacher list
    // stays closed until a choice.
    EXPECT_TRUE(window.departmentBox->isEmpty());
    EXPECT_TRUE(window.departmentBox->isPopupVisible());
    EXPECT_FALSE(window.teachers.isActive());
    // Closes the popup so it does not outlive the window.
    window.departmentBox->hidePopup();
}

TEST_F(ReportsTest, IndividualPlanMessages)
{
    signInAs(Demo::kPetrova);
    IndividualPlanWindow window(dm, session);
    window.show();
    // Removes department 1's teacher links for year 25, so the third case's switch to the past
    // year can find no teachers.
    connection().execute(
        QStringLiteral("DELETE FROM teacher_kafedra WHERE id_a_year = 25 AND id_kafedra = 1"));

    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        const char *message;
    };
    // The cases run in order on one window, each building on the state the last left. A missing
    // department is silent, a missing year asks for all positions, and an empty teacher list
    // reports no record. None of them opens anything.
    const Case cases[] = {
        {"no department", [&] { window.departmentBox->clear(); }, nullptr},
        {"no teacher list",
         [&] {
             window.yearBox->clear();
             window.departmentBox->setKeyValue(Demo::kInformatics);
         },
         "Выберите все позиции"},
        {"no teachers", [&] { window.yearBox->setKeyValue(Demo::kPastYear); }, "Нет записи"},
    };
    for (const Case &c : cases) {
        messages.clear();
        c.arrange();
        window.viewLoadButton->click();
        EXPECT_TRUE(browser.opened().isEmpty()) << c.name;
        if (!c.message) {
            EXPECT_TRUE(messages.messages().isEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(messages.messages().size(), 1) << c.name;
        EXPECT_EQ(messages.messages()[0].kind, MessageKind::Notice) << c.name;
        EXPECT_EQ(messages.messages()[0].text, QString::fromUtf8(c.message)) << c.name;
    }
}

// The main window's buttons open a new modal window each time, captioned as the button.
TEST_F(ReportsTest, MainWindowButtonsOpenTheirWindows)
{
    // The callback stands in for signing in: it opens the connection as the administrator and sets
    // the session's user, and returning true lets the main window continue.
    MainWindow main([this](MainWindow &w) {
        w.dataModule().connection.open(
            params(QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26")));
        w.session().userId = Demo::kAdmin;
        w.session().login = QStringLiteral("admin");
        return true;
    });
    main.show();
    // The schedule button is shown only to a user with schedule rights; the loop below clicks it.
    ASSERT_TRUE(main.scheduleButton->isVisible()) << "the administrator has the schedule rights";

    struct Case
    {
        QPushButton *button;
        const char *className;
    };
    const Case cases[] = {{main.scheduleButton, "FillingScheduleWindow"},
                          {main.departmentReportsButton, "DepartmentReportsWindow"},
                          {main.individualPlanButton, "IndividualPlanWindow"}};
    for (const Case &c : cases) {
        QStringList opened;
        // Records each modal dialog's class name and title as it is shown, so clicks return
        // instead of waiting on the dialog.
        ScriptedDialogs dialogs([&opened](QDialog &dialog) {
            opened << QString::fromLatin1(dialog.metaObject()->className()) + QLatin1Char('|') +
                          dialog.windowTitle();
        });
        // Two clicks must give two separate windows, each titled with the button's own caption.
        c.button->click();
        c.button->click();
        const QString expected =
            QString::fromLatin1(c.className) + QLatin1Char('|') + c.button->text();
        EXPECT_EQ(opened, QStringList({expected, expected}));
    }
    EXPECT_TRUE(messages.messages().isEmpty());
}

// Every control is reached by Tab in the order the window reads and is named by its caption.
TEST_F(ReportsTest, ControlsAreReachedByTabAndNamedByTheirCaptions)
{
    signInAs(Demo::kPetrova);
    // Walks the focus chain from the window back to itself, keeping widgets that Tab can stop on,
    // named by their accessible names.
    const auto tabOrder = [](QWidget *window) {
        QStringList names;
        for (QWidget *w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain())
            // A widget with a focus proxy hands its focus on: one stop, named by the proxy.
            if (w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
                !w->focusProxy())
                names << w->accessibleName();
        return names;
    };
    DepartmentReportsWindow reports(dm, session);
    reports.show();
    EXPECT_EQ(tabOrder(&reports),
              QStringList({QStringLiteral("Учебный год:"), QStringLiteral("Кафедра:"),
                           QStringLiteral("Отчеты кафедры"),
                           QStringLiteral("Отчет нагруженности \nкафедры \nпо учебному плану"),
                           QStringLiteral("Отчет фактической нагруженности кафедры")}));
    IndividualPlanWindow plan(dm, session);
    plan.show();
    EXPECT_EQ(
        tabOrder(&plan),
        QStringList({QStringLiteral("Учебный год:"), QStringLiteral("Кафедра:"),
                     QStringLiteral("Ф.И.О. преподавателя"), QStringLiteral("Просмотр нагрузки")}));
}
