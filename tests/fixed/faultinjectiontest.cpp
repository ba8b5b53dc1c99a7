// Fault injection over the fixed-discipline window and its dialogs: every user action is run
// once to count its statements, then once more for each of them with that statement failing.
// Each time: nothing escapes the action's guard, the standard error box shows the server's
// text, and what the user typed is still there (in the record being edited, the dialog's box,
// or written to the server).

#include "faultinjection.h"
#include "userpicks.h"

#include "fixed/addgroupdialog.h"
#include "fixed/fixedloadwindow.h"
#include "fixed/lecturehoursdialog.h"
#include "fixed/streamgroupsdialog.h"
#include "widgets/lookupbox.h"
#include "widgets/lookuplistmodel.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <iostream>

namespace {

// The window open on a fresh copy of the demo university.
struct World : FaultyDemo
{
    // Each run builds a new World on the fault plan handed in, which decides which statement
    // fails, with the window created and shown for the admin user.
    explicit World(std::shared_ptr<FaultPlan> plan) : FaultyDemo(std::move(plan), Demo::kAdmin)
    {
        window = std::make_unique<FixedLoadWindow>(dm, session);
        window->resize(1400, 860);
        window->show();
    }

    // locate makes the five-credit discipline the current record, and its "row" field is the
    // list's key. If no such discipline is found, a null QVariant is returned.
    QVariant disciplineOfFiveCredits()
    {
        return dm.disciplines.locate(QStringLiteral("Krdt"), 5)
                   ? dm.disciplines.field(QStringLiteral("row")).value()
                   : QVariant();
    }

    // The cascade set by code up to (not including) the step named.
    void chooseUpTo(int steps)
    {
        if (steps > 0)
            window->departmentBox->setKeyValue(Demo::kInformatics);
        if (steps > 1)
            window->halfYearBox->setKeyValue(Demo::kFirstHalf);
        if (steps > 2)
            window->semesterBox->setKeyValue(1);
        if (steps > 3)
            window->facultyBox->setKeyValue(1);
        if (steps > 4)
            window->disciplineBox->setKeyValue(disciplineOfFiveCredits());
        if (steps > 5)
            window->groupBox->setKeyValue(5);
    }

    // Owned by the World, so the window lives exactly as long as one run.
    std::unique_ptr<FixedLoadWindow> window;
    // Written by the lecture-hours dialog handler after its click, and read by that action's check
    // of what the user typed.
    bool typedKept = true;
};

using Action = UserAction<World>;

// Builds one entry per user action: its name, the code setup that comes before it, the user's own
// step, and for some entries a check that what was typed survived.
QList<Action> actions()
{
    QList<Action> list;
    // In each row steps equals the row's position, so everything above the picked selector is set
    // by code and only the picked one goes through the user.
    const struct
    {
        const char *name;
        int steps;
        std::function<void(World &)> pick;
    } cascade[] = {
        {"Кафедра", 0, [](World &w) { userPicks(w.window->departmentBox, Demo::kInformatics); }},
        {"Полугодие", 1, [](World &w) { userPicks(w.window->halfYearBox, Demo::kFirstHalf); }},
        {"Семестр", 2, [](World &w) { userPicks(w.window->semesterBox, 1); }},
        {"Факультет", 3, [](World &w) { userPicks(w.window->facultyBox, 1); }},
        {"Дисциплина", 4,
         [](World &w) { userPicks(w.window->disciplineBox, w.disciplineOfFiveCredits()); }},
        {"Группа", 5, [](World &w) { userPicks(w.window->groupBox, 5); }},
    };
    // steps is copied into the lambda by value because c refers into the local cascade array,
    // which no longer exists once actions() returns.
    for (const auto &c : cascade) {
        const int steps = c.steps;
        list.append({c.name, [steps](World &w) { w.chooseUpTo(steps); }, c.pick});
    }
    // All six selectors set by code, so that the group's records are open.
    const auto group = [](World &w) { w.chooseUpTo(6); };
    list.append({"Новая запись", group, [](World &w) { w.window->newRecordButton->click(); }});
    // Save: the setup puts the current record in edit with n_lb 11.5. The check passes if the
    // value is either still in the record (the post failed and the edit was kept) or on the server
    // (the post succeeded).
    list.append({"Сохранить",
                 [group](World &w) {
                     group(w);
                     w.dm.loadRecords.edit();
                     w.dm.loadRecords.field(QStringLiteral("n_lb")).setValue(11.5);
                 },
                 [](World &w) { w.window->saveButton->click(); },
                 [](World &w) {
                     // The id is taken from the current record, which is still the record that was
                     // edited.
                     const int id = w.dm.loadRecords.field(QStringLiteral("id_zelk")).asInteger();
                     return w.dm.loadRecords.field(QStringLiteral("n_lb")).asFloat() == 11.5 ||
                            w.value(
                                 QStringLiteral("SELECT n_lb FROM ZELK WHERE id_zelk = %1").arg(id))
                                    .toDouble() == 11.5;
                 }});
    list.append({"Обновить", group, [](World &w) { w.window->refreshButton->click(); }});
    // The handler runs when the dialog opens. It scripts Yes for the confirmation first, then
    // clicks, and finally records whether "40" is still in the box after the click, whether the
    // click failed or not.
    list.append({"Изменить часы лекций потока",
                 [group](World &w) {
                     group(w);
                     // w is captured by reference; the World outlives the dialog it handles.
                     w.inDialog = [&w](QDialog &dialog) {
                         auto *hours = qobject_cast<LectureHoursDialog *>(&dialog);
                         // A failed ASSERT here leaves only this lambda.
                         ASSERT_NE(hours, nullptr);
                         hours->newHoursEdit->setText(QStringLiteral("40"));
                         w.messages.script(QMessageBox::Yes);
                         QTest::mouseClick(hours->changeButton, Qt::LeftButton);
                         w.typedKept = hours->newHoursEdit->text() == QLatin1String("40");
                     };
                 },
                 [](World &w) { w.window->changeLectureHoursAction->trigger(); },
                 [](World &w) { return w.typedKept; }});
    // Scripts Yes for the confirmation and clicks add. This entry gives no check of typed text.
    list.append({"Добавить группы/у в поток",
                 [group](World &w) {
                     group(w);
                     w.inDialog = [&w](QDialog &dialog) {
                         auto *stream = qobject_cast<StreamGroupsDialog *>(&dialog);
                         ASSERT_NE(stream, nullptr);
                         w.messages.script(QMessageBox::Yes);
                         QTest::mouseClick(stream->addButton, Qt::LeftButton);
                     };
                 },
                 [](World &w) { w.window->addGroupsAction->trigger(); }});
    // The same pattern for the single-group dialog, which is opened by its own button rather than
    // by a menu action.
    list.append({"Добавить группу",
                 [group](World &w) {
                     group(w);
                     w.inDialog = [&w](QDialog &dialog) {
                         auto *add = qobject_cast<AddGroupDialog *>(&dialog);
                         ASSERT_NE(add, nullptr);
                         w.messages.script(QMessageBox::Yes);
                         QTest::mouseClick(add->addButton, Qt::LeftButton);
                     };
                 },
                 [](World &w) { w.window->addGroupButton->click(); }});
    return list;
}

TEST(FaultInjectionTest, EveryStatementOfEveryFixedWindowActionFailsCleanly)
{
    injectActions("fixed-discipline window", actions());
}

} // namespace
