/*
 * Runs the fault-injection harness. injectEach drives an action through one counting run and then
 * one failing run per counted statement, adding up the figures. showsFailure and rowsMatchChoice
 * are the checks an action's outcome is built from. FaultyDemo builds each run's world on a copy
 * of the demo database, behind a FailingBackend that shares one plan.
 */
#include "faultinjection.h"

#include "db/embeddedbackend.h"
#include "widgets/lookupbox.h"

#include <QDialog>
#include <QFile>

#include <gtest/gtest.h>

#include <iostream>

void injectEach(const char *name, const std::function<FaultOutcome(FaultPlan &)> &once,
                FaultFigures &figures)
{
    SCOPED_TRACE(name);
    // The counting run uses failAt 0, and its count sets how many failing runs follow: a count of
    // 5 gives runs with n = 1 to 5.
    FaultPlan counting;
    counting.arm(0);
    const FaultOutcome clean = once(counting);
    EXPECT_TRUE(clean.shown) << "an error was shown with nothing failing";
    EXPECT_TRUE(clean.intact) << "the action lost what was typed with nothing failing";
    const int statements = counting.count;
    EXPECT_GT(statements, 0);
    std::cout << name << ": " << statements << " statements" << std::endl;
    ++figures.actions;
    for (int n = 1; n <= statements; ++n) {
        SCOPED_TRACE(n);
        FaultPlan plan;
        plan.arm(n);
        FaultOutcome outcome;
        try {
            outcome = once(plan);
        } catch (...) {
            // A thrown exception is counted as an escape, and that run skips the shown and intact
            // checks.
            ++figures.escaped;
            ADD_FAILURE() << "an exception left the action";
            continue;
        }
        if (!plan.failed)
            continue; // an earlier step ended the action before statement n
        ++figures.failed;
        if (!outcome.shown) {
            ++figures.unshown;
            ADD_FAILURE() << "the failure was not shown";
        }
        if (!outcome.intact) {
            ++figures.lost;
            ADD_FAILURE() << "a typed value was lost or an atomic change left half done";
        }
    }
}

void printFigures(std::ostream &out, const char *scope, const FaultFigures &figures)
{
    out << "fault injection, " << scope << ": " << figures.actions << " actions, " << figures.failed
        << " statements failed, " << figures.escaped << " crashes, " << figures.unshown
        << " failures unshown, " << figures.lost << " typed values lost" << std::endl;
}

bool showsFailure(const MessageRecorder &messages, const QList<MessageKind> &kinds,
                  const QStringList &statuses)
{
    for (const RecordedMessage &m : messages.messages())
        if (kinds.contains(m.kind) && m.text.contains(FailingBackend::kFailure))
            return true;
    for (const QString &status : statuses)
        if (status.contains(FailingBackend::kFailure))
            return true;
    return false;
}

bool rowsMatchChoice(const ResultSet &rows,
                     const QList<std::pair<const char *, const LookupBox *>> &keys)
{
    if (!rows.isActive())
        return true;
    for (qsizetype row = 0; row < rows.recordCount(); ++row)
        for (const auto &[column, selector] : keys)
            if (selector->isEmpty() ||
                rows.value(row, rows.fieldIndex(QLatin1String(column))).toLongLong() !=
                    selector->keyValue().toLongLong())
                return false;
    return true;
}

FaultyDemo::FaultyDemo(std::shared_ptr<FaultPlan> faultPlan, int user) : plan(std::move(faultPlan))
{
    path = dir.path(QStringLiteral("olm.db"));
    QFile::copy(demoDatabaseTemplate(), path);
    // Sets owner read and write on the copy, so the run can write to it whatever permissions came
    // with the template.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    dm.connection.open(
        std::make_unique<FailingBackend>(std::make_unique<EmbeddedBackend>(path), plan),
        {QStringLiteral("embedded:") + path, QStringLiteral("OLM"), QStringLiteral("zelk_admin"),
         QStringLiteral("AdmPass26")});
    dm.connection.execute(QStringLiteral("SET DATEFORMAT dmy"));
    signInAsMainWindowDoes(dm, session, user);
    // The handler shows each dialog before handing it to inDialog; with no inDialog set, the
    // dialog is only shown.
    dialogs.setHandler([this](QDialog &dialog) {
        dialog.show();
        if (inDialog)
            inDialog(dialog);
    });
}

FaultyDemo::~FaultyDemo() = default;

QVariant FaultyDemo::value(const QString &sql)
{
    // A plan with failAt 0 still counts, so the whole plan is saved and then restored after the
    // read, leaving count and failed as they were before it.
    const FaultPlan held = *plan;
    plan->failAt = 0;
    const QVariant result = dm.connection.scalar(sql);
    *plan = held;
    return result;
}
