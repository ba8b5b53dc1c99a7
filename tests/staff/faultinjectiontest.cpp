// Fault injection over the teaching staff window, the additional-load window and its assignment
// dialog: every user action is run once to count its statements, then once more for each of
// them with that statement failing. Each time nothing escapes the action's guard, the standard
// error box shows the server's text, and the position, hours or assignment typed are still
// there (in the record being edited or written to the server).

#include "faultinjection.h"
#include "userpicks.h"

#include "staff/additionalloadwindow.h"
#include "staff/assignmentsdialog.h"
#include "staff/staffpositionswindow.h"
#include "widgets/datagrid.h"
#include "widgets/lookupbox.h"
#include "widgets/resultsetmodel.h"

#include <QPushButton>

#include <functional>
#include <iostream>

namespace {

const QString kTypedAssignment = QStringLiteral("Наставничество O'Neil");

// Whether a value typed into the current record of a list is still there, or else written to
// the server (`stored` reads it back).
bool typedKept(ResultSet &list, const char *field, const QVariant &typed, const QVariant &stored)
{
    const bool inRecord =
        list.isActive() && list.isModified() && list.field(QLatin1String(field)).value() == typed;
    return inRecord || stored == typed;
}

// --- the teaching staff window

struct PositionsWorld : FaultyDemo
{
    explicit PositionsWorld(std::shared_ptr<FaultPlan> plan)
        : FaultyDemo(std::move(plan), Demo::kAdmin)
    {
        window = std::make_unique<StaffPositionsWindow>(dm, session);
        window->show();
    }

    int storedPosition()
    {
        return value(QStringLiteral("SELECT id_zelk_doljnost FROM ZELK_pps WHERE id_zelk_pps = %1")
                         .arg(row))
            .toInt();
    }

    // Informatics, and another position picked in the first row, not yet posted.
    void pickPosition()
    {
        userPicks(window->departmentBox, Demo::kInformatics);
        row = window->staffRows.field(QStringLiteral("id_zelk_pps")).asInteger();
        picked = storedPosition() == 4 ? 3 : 4;
        ResultSetModel *model = window->staffGrid->model();
        model->setData(model->index(0, 2), picked, ResultSetModel::KeyRole);
    }

    bool rowsMatch()
    {
        return rowsMatchChoice(window->staffRows, {{"id_a_year", window->yearBox},
                                                   {"id_kafedra", window->departmentBox}});
    }

    bool positionKept()
    {
        return typedKept(window->staffRows, "id_zelk_doljnost", picked, storedPosition());
    }

    std::unique_ptr<StaffPositionsWindow> window;
    int row = 0;
    int picked = 0;
};

QList<UserAction<PositionsWorld>> positionActions()
{
    const auto pick = [](PositionsWorld &w) { w.pickPosition(); };
    const auto kept = [](PositionsWorld &w) { return w.positionKept() && w.rowsMatch(); };
    return {
        {"Учебный год", pick,
         [](PositionsWorld &w) { userPicks(w.window->yearBox, Demo::kPastYear); }, kept},
        {"Кафедра", pick,
         [](PositionsWorld &w) { userPicks(w.window->departmentBox, Demo::kMathematics); }, kept},
        {"Сохранить данные", pick, [](PositionsWorld &w) { w.window->saveButton->click(); }, kept},
        {"Закрыть", pick, [](PositionsWorld &w) { w.window->reject(); },
         [](PositionsWorld &w) {
             return w.positionKept() &&
                    (w.window->isVisible() || !w.window->staffRows.isModified());
         }},
    };
}

TEST(StaffFaultInjectionTest, EveryStatementOfEveryStaffPositionsActionFailsCleanly)
{
    injectActions("staff positions window", positionActions());
}

// --- the additional-load window and the assignment dialog

struct AdditionalWorld : FaultyDemo
{
    explicit AdditionalWorld(std::shared_ptr<FaultPlan> plan)
        : FaultyDemo(std::move(plan), Demo::kAdmin)
    {
        window = std::make_unique<AdditionalLoadWindow>(dm, session);
        window->show();
    }

    // Unit 1 and Informatics: its records are in the grid.
    void chooseInformatics()
    {
        userPicks(window->unitBox, 1);
        userPicks(window->departmentBox, Demo::kInformatics);
    }

    // ... and hours typed into the first record, not yet posted.
    void typeHours()
    {
        chooseInformatics();
        record = window->additionalLoad.field(QStringLiteral("id_zelk_dop")).asInteger();
        ResultSetModel *model = window->loadGrid->model();
        model->setData(model->index(0, 1), kTypedHours);
    }

    bool recordsMatchChoice()
    {
        return rowsMatchChoice(window->additionalLoad, {{"id_a_year", window->yearBox},
                                                        {"id_ws", window->halfYearBox},
                                                        {"id_kassa", window->unitBox},
                                                        {"id_kafedra", window->departmentBox}});
    }

    bool hoursKept()
    {
        return typedKept(
            window->additionalLoad, "hour", kTypedHours,
            value(QStringLiteral("SELECT hour FROM ZELKDop WHERE id_zelk_dop = %1").arg(record)));
    }

    // The assignment dialog over the window's list, as "Назначение" opens it, with an
    // assignment typed into a new row.
    void typeAssignment()
    {
        assignments = std::make_unique<AssignmentsDialog>(window->assignments);
        assignments->show();
        typeAssignmentInto(*assignments);
    }

    void typeAssignmentInto(AssignmentsDialog &dialog)
    {
        dialog.insertButton->click();
        ResultSetModel *model = dialog.assignmentGrid->model();
        model->setData(model->index(int(window->assignments.recNo()), 0), kTypedAssignment);
    }

    bool assignmentKept()
    {
        return typedKept(window->assignments, "ZELK_naznachenie", kTypedAssignment,
                         value(QStringLiteral("SELECT ZELK_naznachenie FROM ZELK_naznachenie WHERE "
                                              "ZELK_naznachenie = '%1'")
                                   .arg(QString(kTypedAssignment)
                                            .replace(QLatin1Char('\''), QStringLiteral("''")))));
    }

    static constexpr double kTypedHours = 21.5;

    std::unique_ptr<AdditionalLoadWindow> window;
    std::unique_ptr<AssignmentsDialog> assignments;
    int record = 0;
    bool kept = true;
};

QList<UserAction<AdditionalWorld>> additionalActions()
{
    QList<UserAction<AdditionalWorld>> list;
    const auto hoursKept = [](AdditionalWorld &w) { return w.hoursKept(); };
    const auto hoursKeptUnderTheChoice = [](AdditionalWorld &w) {
        return w.hoursKept() && w.recordsMatchChoice();
    };
    // Each selector changed with hours still being typed: they are posted first.
    appendPicks<AdditionalWorld, AdditionalLoadWindow>(
        list,
        {
            {"Учебный год", &AdditionalLoadWindow::yearBox, Demo::kPastYear},
            {"Полугодие", &AdditionalLoadWindow::halfYearBox, Demo::kSecondHalf},
            {"Структурное подразделение", &AdditionalLoadWindow::unitBox, 2},
            {"Кафедра", &AdditionalLoadWindow::departmentBox, Demo::kMathematics},
        },
        [](AdditionalWorld &w) { w.typeHours(); }, hoursKeptUnderTheChoice);
    const auto choose = [](AdditionalWorld &w) { w.chooseInformatics(); };
    list.append({"Добавить", choose, [](AdditionalWorld &w) { w.window->addButton->click(); }});
    list.append({"Сохранить", [](AdditionalWorld &w) { w.typeHours(); },
                 [](AdditionalWorld &w) { w.window->saveButton->click(); }, hoursKept});
    // The grid shows the records the server holds.
    list.append(
        {"Удалить", choose,
         [](AdditionalWorld &w) {
             w.messages.script(QMessageBox::Ok);
             w.window->deleteButton->click();
         },
         [](AdditionalWorld &w) {
             return w
                        .value(QStringLiteral(
                            "SELECT COUNT(*) FROM ZELKDop WHERE id_a_year = 26 AND id_ws = 1 AND "
                            "id_kassa = 1 AND id_kafedra = 1"))
                        .toInt() == w.window->additionalLoad.recordCount();
         }});
    list.append({"Обновить", choose, [](AdditionalWorld &w) { w.window->refreshButton->click(); }});
    // Closing posts the hours first; a refused post keeps the window open with them.
    list.append({"Закрыть", [](AdditionalWorld &w) { w.typeHours(); },
                 [](AdditionalWorld &w) { w.window->reject(); },
                 [](AdditionalWorld &w) {
                     return w.hoursKept() &&
                            (w.window->isVisible() || !w.window->additionalLoad.isModified());
                 }});
    // "Назначение": an assignment typed and the dialog closed, which posts it and reads the
    // list again; a refused post keeps the dialog open with the row.
    list.append({"Назначение",
                 [](AdditionalWorld &w) {
                     w.inDialog = [&w](QDialog &dialog) {
                         auto &assignments = dynamic_cast<AssignmentsDialog &>(dialog);
                         w.typeAssignmentInto(assignments);
                         assignments.reject();
                         w.kept = w.assignmentKept() &&
                                  (assignments.isVisible() || !w.window->assignments.isModified());
                     };
                 },
                 [](AdditionalWorld &w) { w.window->assignmentsButton->click(); },
                 [](AdditionalWorld &w) { return w.kept; }});
    const auto assignmentKept = [](AdditionalWorld &w) { return w.assignmentKept(); };
    list.append({"Назначение: Сохранить", [](AdditionalWorld &w) { w.typeAssignment(); },
                 [](AdditionalWorld &w) { w.assignments->postButton->click(); }, assignmentKept});
    list.append(
        {"Назначение: Удалить",
         [](AdditionalWorld &w) {
             w.typeAssignment();
             w.assignments->postButton->click();
         },
         [](AdditionalWorld &w) {
             w.messages.script(QMessageBox::Ok);
             w.assignments->deleteButton->click();
         },
         [](AdditionalWorld &w) {
             return w.value(QStringLiteral("SELECT COUNT(*) FROM ZELK_naznachenie")).toInt() ==
                    w.window->assignments.recordCount();
         }});
    return list;
}

TEST(StaffFaultInjectionTest, EveryStatementOfEveryAdditionalLoadActionFailsCleanly)
{
    injectActions("additional-load window", additionalActions());
}

} // namespace
