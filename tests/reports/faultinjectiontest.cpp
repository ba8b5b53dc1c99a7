// Fault injection over the two report windows: every user action is run once to count its
// statements, then once more for each of them with that statement failing. Each time nothing
// escapes the action's guard, the standard error box shows the server's text, and no address
// goes to the browser without the stored part that the failed statement was to read.

#include "faultinjection.h"
#include "userpicks.h"

#include "reports/departmentreportswindow.h"
#include "reports/individualplanwindow.h"
#include "reports/reportlauncher.h"
#include "widgets/lookupbox.h"

#include <QPushButton>

#include <algorithm>
#include <iostream>

namespace {

// A fresh copy of the demo university for Петрова, whose one department is chosen by itself,
// and the addresses that would go to the browser.
struct PetrovasWorld : FaultyDemo
{
    explicit PetrovasWorld(std::shared_ptr<FaultPlan> plan)
        : FaultyDemo(std::move(plan), Demo::kPetrova)
    {
    }

    bool onlyWholeAddresses() const
    {
        const QStringList &opened = browser.opened();
        return std::all_of(opened.begin(), opened.end(), [](const QString &address) {
            return address.startsWith(QLatin1String("http://127.0.0.1:8765/"));
        });
    }

    ReportOpenRecorder browser;
};

struct Reports : PetrovasWorld
{
    explicit Reports(std::shared_ptr<FaultPlan> plan)
        : PetrovasWorld(std::move(plan)), window(dm, session)
    {
        window.show();
    }

    DepartmentReportsWindow window;
};

struct Plan : PetrovasWorld
{
    explicit Plan(std::shared_ptr<FaultPlan> plan)
        : PetrovasWorld(std::move(plan)), window(dm, session)
    {
        window.show();
    }

    IndividualPlanWindow window;
};

TEST(ReportsFaultInjectionTest, EveryStatementOfEveryDepartmentReportsActionFailsCleanly)
{
    const auto none = [](Reports &) {};
    const auto whole = [](Reports &w) { return w.onlyWholeAddresses(); };
    const QList<UserAction<Reports>> actions = {
        {"Отчеты кафедры", none, [](Reports &w) { w.window.reportsListButton->click(); }, whole},
        {"Отчет нагруженности кафедры по учебному плану", none,
         [](Reports &w) { w.window.curriculumLoadButton->click(); }, whole},
        {"Отчет фактической нагруженности кафедры", none,
         [](Reports &w) { w.window.actualLoadButton->click(); }, whole},
    };
    injectActions("department reports window", actions);
}

TEST(ReportsFaultInjectionTest, EveryStatementOfEveryIndividualPlanActionFailsCleanly)
{
    const QList<UserAction<Plan>> actions = {
        {"Учебный год", [](Plan &) {},
         [](Plan &w) { userPicks(w.window.yearBox, Demo::kPastYear); }},
        {"Кафедра", [](Plan &w) { w.window.departmentBox->clear(); },
         [](Plan &w) { userPicks(w.window.departmentBox, Demo::kInformatics); }},
        {"Просмотр нагрузки", [](Plan &) {}, [](Plan &w) { w.window.viewLoadButton->click(); },
         [](Plan &w) { return w.onlyWholeAddresses(); }},
    };
    injectActions("individual plan window", actions);
}

} // namespace
