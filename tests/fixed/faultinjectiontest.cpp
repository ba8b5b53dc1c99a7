// Fault injection over the fixed-discipline window and its dialogs: every user action is run
// once to count its statements, then once more for each of them with that statement failing.
// Each time: nothing escapes the action's guard, the standard error box shows the server's
// text, and what the user typed is still there (in the record being edited, the dialog's box,
// or written to the server).

#include "demoserver.h"
#include "failingbackend.h"
#include "userpicks.h"

#include "data/datamodule.h"
#include "data/sessioncontext.h"
#include "db/embeddedbackend.h"
#include "fixed/addgroupdialog.h"
#include "fixed/fixedloadwindow.h"
#include "fixed/lecturehoursdialog.h"
#include "fixed/streamgroupsdialog.h"
#include "widgets/lookupbox.h"
#include "widgets/lookuplistmodel.h"
#include "widgets/messageservice.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <iostream>

namespace {

// A fresh copy of the demo database with the window open on it, its connection going through
// a FailingBackend.
struct World
{
    World()
    {
        path = dir.path(QStringLiteral("olm.db"));
        QFile::copy(demoDatabaseTemplate(), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        dm.connection.open(std::make_unique<FailingBackend>(std::make_unique<EmbeddedBackend>(path), backend), {QStringLiteral("embedded:") + path, QStringLiteral("OLM"),
                                                QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26")});
        dm.connection.execute(QStringLiteral("SET DATEFORMAT dmy"));
        session.OLM_User = QStringLiteral("admin");
        session.V_GetCurrentAcademicIdYear = Demo::kCurrentYear;
        dm.departments.setSql(QStringLiteral("SELECT User_Kafedra.id_kafedra, Kafedra.f1 FROM User_Kafedra, Kafedra "
                                              "WHERE User_Kafedra.id_kafedra = Kafedra.id_kafedra  AND "
                                              "User_Kafedra.id_login =%1 ORDER BY Kafedra.f1")
                                   .arg(Demo::kAdmin));
        dm.departments.open();
        for (ResultSet *list : {&dm.years, &dm.halfYears, &dm.planFactStates, &dm.hourTypes})
            list->open();
        window = std::make_unique<FixedLoadWindow>(dm, session);
        window->runDialog = [this](QDialog &dialog) {
            dialog.show();
            if (inDialog)
                inDialog(dialog);
        };
        window->resize(1400, 860);
        window->show();
    }

    QVariant disciplineOfFiveCredits()
    {
        return dm.disciplines.locate(QStringLiteral("Krdt"), 5) ? dm.disciplines.field(QStringLiteral("row")).value()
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

    MessageRecorder messages;
    TestDir dir;
    QString path;
    DataModule dm;
    SessionContext session;
    std::shared_ptr<FaultPlan> backend = std::make_shared<FaultPlan>();
    std::unique_ptr<FixedLoadWindow> window;
    std::function<void(QDialog &)> inDialog;
    bool typedKept = true;
};

struct Action
{
    const char *name;
    std::function<void(World &)> prepare; // runs before counting starts
    std::function<void(World &)> act;     // what the user does
    std::function<bool(World &)> typedKept = [](World &w) { return w.typedKept; };
};

bool hasErrorBox(const MessageRecorder &messages)
{
    for (const RecordedMessage &m : messages.messages())
        if (m.kind == MessageKind::Error && m.text.contains(FailingBackend::kFailure))
            return true;
    return false;
}

QList<Action> actions()
{
    QList<Action> list;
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
        {"Дисциплина", 4, [](World &w) { userPicks(w.window->disciplineBox, w.disciplineOfFiveCredits()); }},
        {"Группа", 5, [](World &w) { userPicks(w.window->groupBox, 5); }},
    };
    for (const auto &c : cascade) {
        const int steps = c.steps;
        list.append({c.name, [steps](World &w) { w.chooseUpTo(steps); }, c.pick});
    }
    const auto group = [](World &w) { w.chooseUpTo(6); };
    list.append({"Новая запись", group, [](World &w) { w.window->newRecordButton->click(); }});
    list.append({"Сохранить",
                 [group](World &w) {
                     group(w);
                     w.dm.loadRecords.edit();
                     w.dm.loadRecords.field(QStringLiteral("n_lb")).setValue(11.5);
                 },
                 [](World &w) { w.window->saveButton->click(); },
                 [](World &w) {
                     const int id = w.dm.loadRecords.field(QStringLiteral("id_zelk")).asInteger();
                     return w.dm.loadRecords.field(QStringLiteral("n_lb")).asFloat() == 11.5
                         || w.dm.connection.scalar(QStringLiteral("SELECT n_lb FROM ZELK WHERE id_zelk = %1").arg(id)).toDouble()
                         == 11.5;
                 }});
    list.append({"Обновить", group, [](World &w) { w.window->refreshButton->click(); }});
    list.append({"Изменить часы лекций потока",
                 [group](World &w) {
                     group(w);
                     w.inDialog = [&w](QDialog &dialog) {
                         auto *hours = qobject_cast<LectureHoursDialog *>(&dialog);
                         ASSERT_NE(hours, nullptr);
                         hours->newHoursEdit->setText(QStringLiteral("40"));
                         w.messages.script(QMessageBox::Yes);
                         QTest::mouseClick(hours->changeButton, Qt::LeftButton);
                         w.typedKept = hours->newHoursEdit->text() == QLatin1String("40");
                     };
                 },
                 [](World &w) { w.window->changeLectureHoursAction->trigger(); }});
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
    int actionCount = 0;
    int failedStatements = 0;
    int escaped = 0;
    int lost = 0;
    for (const Action &action : actions()) {
        SCOPED_TRACE(action.name);
        int statements = 0;
        {
            World clean;
            action.prepare(clean);
            clean.backend->arm(0);
            action.act(clean);
            statements = clean.backend->count;
            EXPECT_FALSE(hasErrorBox(clean.messages));
        }
        EXPECT_GT(statements, 0);
        std::cout << action.name << ": " << statements << " statements" << std::endl;
        ++actionCount;
        for (int n = 1; n <= statements; ++n) {
            SCOPED_TRACE(n);
            World world;
            action.prepare(world);
            world.messages.clear();
            world.backend->arm(n);
            try {
                action.act(world);
            } catch (...) {
                ++escaped;
                ADD_FAILURE() << "an exception left the action";
                continue;
            }
            if (!world.backend->failed)
                continue; // an earlier failure ended the action before statement n
            ++failedStatements;
            EXPECT_TRUE(hasErrorBox(world.messages));
            world.backend->arm(0);
            if (!action.typedKept(world)) {
                ++lost;
                ADD_FAILURE() << "the typed value was lost";
            }
        }
    }
    std::cout << "fault injection: " << actionCount << " actions, " << failedStatements << " statements failed, "
              << escaped << " crashes, " << lost << " typed values lost" << std::endl;
    EXPECT_EQ(escaped, 0);
    EXPECT_EQ(lost, 0);
}

} // namespace
