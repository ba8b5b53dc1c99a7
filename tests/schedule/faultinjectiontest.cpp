// Fault injection over the filling schedule window and its set-dates dialog: every user action
// is run once to count its statements, then once more for each of them with that statement
// failing. Each time nothing escapes the action's guard, the standard error box shows the
// server's text, and the dates typed are still there (in the row being edited, the dialog's
// boxes, or written to the server).

#include "faultinjection.h"
#include "userpicks.h"

#include "schedule/fillingschedulewindow.h"
#include "schedule/setdatesdialog.h"
#include "widgets/datagrid.h"
#include "widgets/lookupbox.h"
#include "widgets/resultsetmodel.h"

#include <QDateEdit>
#include <QPushButton>
#include <QTableView>

#include <functional>
#include <iostream>

namespace {

const QDate kTypedBegin(2027, 9, 1);
const QDate kTypedEnd(2027, 10, 15);

struct World : FaultyDemo
{
    explicit World(std::shared_ptr<FaultPlan> plan) : FaultyDemo(std::move(plan), Demo::kAdmin)
    {
        window = std::make_unique<FillingScheduleWindow>(dm, session);
        window->show();
    }

    // The next year's first half-year, and new dates typed for Economics, not yet posted.
    void typeDates()
    {
        window->yearBox->setKeyValue(Demo::kNextYear);
        window->halfYearBox->setKeyValue(Demo::kFirstHalf);
        window->schedule.locate(QStringLiteral("id_kafedra"), Demo::kEconomics);
        window->beginEdit->setDate(kTypedBegin);
        window->endEdit->setDate(kTypedEnd);
    }

    bool datesKept()
    {
        ResultSet &rows = window->schedule;
        const bool inRow =
            rows.isActive() && rows.isModified() &&
            rows.field(QStringLiteral("begDate")).asDateTime().date() == kTypedBegin &&
            rows.field(QStringLiteral("endDate")).asDateTime().date() == kTypedEnd;
        const QString stored =
            value(QStringLiteral("SELECT CONVERT(varchar(10), begDate, 104) + ' ' + "
                                 "CONVERT(varchar(10), endDate, 104) FROM zelkPermiss "
                                 "WHERE id_a_year = 27 AND id_ws = 1 AND id_kafedra = 3"))
                .toString();
        return inRow || stored == QStringLiteral("01.09.2027 15.10.2027");
    }

    std::unique_ptr<FillingScheduleWindow> window;
    bool kept = true;
};

QList<UserAction<World>> actions()
{
    const auto datesKept = [](World &w) { return w.datesKept(); };
    return {
        // Another half-year: the rows listed are always those of the half-year shown.
        {"Полугодие", [](World &w) { w.window->halfYearBox->setKeyValue(Demo::kSecondHalf); },
         [](World &w) { userPicks(w.window->halfYearBox, Demo::kFirstHalf); },
         [](World &w) {
             return rowsMatchChoice(w.window->schedule, {{"id_a_year", w.window->yearBox},
                                                         {"id_ws", w.window->halfYearBox}});
         }},
        {"Сохранить запись", [](World &w) { w.typeDates(); },
         [](World &w) { w.window->saveButton->click(); }, datesKept},
        // Leaving the row in the grid posts it.
        {"Другая строка", [](World &w) { w.typeDates(); },
         [](World &w) {
             const int other = w.window->schedule.recNo() == 0 ? 1 : 0;
             w.window->scheduleGrid->view()->setCurrentIndex(
                 w.window->scheduleGrid->model()->index(other, 1));
         },
         datesKept},
        // "Установить дату всем": the dialog's dates written for every department; a failure
        // keeps the dialog open with them.
        {"Установить дату всем",
         [](World &w) {
             w.window->halfYearBox->setKeyValue(Demo::kSecondHalf);
             w.inDialog = [&w](QDialog &dialog) {
                 auto &setDates = dynamic_cast<SetDatesDialog &>(dialog);
                 setDates.beginEdit->setDate(kTypedBegin);
                 setDates.endEdit->setDate(kTypedEnd);
                 setDates.saveButton->click();
                 const bool accepted = setDates.result() == QDialog::Accepted;
                 const bool stored =
                     w
                         .value(QStringLiteral(
                             "SELECT COUNT(*) FROM zelkPermiss WHERE id_a_year = 26 AND id_ws = 2 "
                             "AND CONVERT(varchar(10), begDate, 104) <> '01.09.2027'"))
                         .toInt() == 0;
                 w.kept = setDates.beginEdit->date() == kTypedBegin &&
                          setDates.endEdit->date() == kTypedEnd && (!accepted || stored);
             };
         },
         [](World &w) { w.window->setDatesButton->click(); }, [](World &w) { return w.kept; }},
    };
}

TEST(ScheduleFaultInjectionTest, EveryStatementOfEveryFillingScheduleActionFailsCleanly)
{
    injectActions("filling schedule window", actions());
}

} // namespace
