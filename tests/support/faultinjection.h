#pragma once

#include "demoserver.h"
#include "failingbackend.h"
#include "userpicks.h"

#include "data/datamodule.h"
#include "data/session.h"
#include "widgets/dialogrunner.h"
#include "widgets/messageservice.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <iostream>
#include <memory>
#include <ostream>
#include <utility>

class LookupBox;
class QDialog;

// The fault-injection harness of the window tests: every user action is run once to count its
// statements, then once more for each of them with that statement failing. Each time nothing
// may escape the action's guard, the failure must reach the user, and what the user typed must
// still be there (in the record being edited, a dialog's box, or written to the server), with
// no change the action makes atomic left half done.

// How one run ended: whether the failure reached the user (with no failure: whether the user
// saw no error), and whether the typed input and the atomic changes are intact.
struct FaultOutcome
{
    bool shown = true;
    bool intact = true;
};

struct FaultFigures
{
    int actions = 0;
    int failed = 0;  // runs in which the statement planned to fail was reached and failed
    int escaped = 0; // exceptions that left the action
    int unshown = 0; // failures the user was not told of
    int lost = 0;    // typed values lost or atomic changes left half done
};

// Runs `once(plan)` with the plan only counting, then once per statement with it failing, and
// adds up the figures; every escape, unshown failure or loss fails the test.
void injectEach(const char *name, const std::function<FaultOutcome(FaultPlan &)> &once,
                FaultFigures &figures);

// Prints the figure line: "fault injection, <scope>: N actions, M statements failed, ...".
void printFigures(std::ostream &out, const char *scope, const FaultFigures &figures);

// Whether the injected failure's text reached the user in a message of one of these kinds (the
// standard error box unless told otherwise) or in one of the status lines.
bool showsFailure(const MessageRecorder &messages,
                  const QList<MessageKind> &kinds = {MessageKind::Error},
                  const QStringList &statuses = {});

// Whether every row of an open list holds the keys its selectors show (column and selector in
// pairs): after a failed rule no row of an earlier choice is left to be edited or deleted under
// the new one. A closed list matches any choice.
bool rowsMatchChoice(const ResultSet &rows,
                     const QList<std::pair<const char *, const LookupBox *>> &keys);

// A fresh copy of the demo university for one run, the shared data module connected through a
// FailingBackend under the administrator's working login in the day-first date order, the
// user's session and departments, and the shared lists opened as the main window opens them.
struct FaultyDemo
{
    FaultyDemo(std::shared_ptr<FaultPlan> plan, int user);
    virtual ~FaultyDemo();

    // The first column of the first row of a query (null without a row), read past the plan:
    // neither failed nor counted, so that a check may run in the middle of an action.
    QVariant value(const QString &sql);

    MessageRecorder messages;
    // Every dialog a window opens is shown and handed to inDialog, which acts as the user would.
    ScriptedDialogs dialogs;
    TestDir dir;
    QString path;
    std::shared_ptr<FaultPlan> plan;
    DataModule dm;
    Session session;
    std::function<void(QDialog &)> inDialog;
};

// One user action of a window, over a world W (a FaultyDemo with the window open on it).
template <class W> struct UserAction
{
    const char *name;
    std::function<void(W &)> prepare; // runs before counting starts
    std::function<void(W &)> act;     // what the user does
    // Read with no failure planned after the action: the typed input is still there and no
    // atomic change is half done. None for an action that types nothing.
    std::function<bool(W &)> intact;
};

// Runs each action in a fresh world W(plan) per run, as injectEach does, and prints the
// figure line of the scope.
template <class W> void injectActions(const char *scope, const QList<UserAction<W>> &actions)
{
    FaultFigures figures;
    for (const UserAction<W> &action : actions)
        injectEach(
            action.name,
            [&action](FaultPlan &plan) {
                const int failAt = plan.failAt;
                plan.arm(0);
                W world(std::shared_ptr<FaultPlan>(&plan, [](FaultPlan *) {}));
                action.prepare(world);
                if (showsFailure(world.messages))
                    return FaultOutcome{false, false};
                world.messages.clear();
                plan.arm(failAt);
                action.act(world);
                // What is read now neither fails nor counts; the plan still tells whether it did.
                const int count = plan.count;
                plan.failAt = 0;
                const FaultOutcome outcome{showsFailure(world.messages) == plan.failed,
                                           !action.intact || action.intact(world)};
                plan.count = count;
                return outcome;
            },
            figures);
    printFigures(std::cout, scope, figures);
}

// The user picks `key` in one selector of a window (W::window): one action of a table.
template <class Window> struct SelectorPick
{
    const char *name;
    LookupBox *Window::*selector;
    QVariant key;
};

// Adds the action of each pick, after the same preparation and with the same check.
template <class W, class Window>
void appendPicks(QList<UserAction<W>> &list, const QList<SelectorPick<Window>> &picks,
                 const std::function<void(W &)> &prepare, const std::function<bool(W &)> &intact)
{
    for (const SelectorPick<Window> &pick : picks)
        list.append({pick.name, prepare,
                     [pick](W &w) { userPicks(&*w.window->*pick.selector, pick.key); }, intact});
}
