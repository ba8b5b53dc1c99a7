// Fault injection over the sign-in dialog and the main window: each action is run once to
// count its statements, then once per statement with that one failing. Nothing escapes the
// action, the failure is shown (the sign-in in a plain message box, its status line or the
// error box; the main window in the error box), and what the user typed stays in the dialog.

#include "app/credentialsfile.h"
#include "app/mainwindow.h"
#include "app/signindialog.h"
#include "data/datamodule.h"
#include "data/sessioncontext.h"
#include "failingbackend.h"
#include "testbackends.h"
#include "testdb.h"
#include "widgets/actionguard.h"
#include "widgets/messageservice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

namespace {

struct Figures
{
    int actions = 0;
    int failed = 0;
    int escaped = 0;
    int lost = 0;
};

// Runs `once(plan)` to count, then once per statement with it failing; `once` returns whether
// the failure was shown and the typed values kept.
void injectEach(const char *name, const std::function<bool(FaultPlan &)> &once, Figures *figures)
{
    SCOPED_TRACE(name);
    FaultPlan counting;
    counting.arm(0);
    EXPECT_TRUE(once(counting));
    const int statements = counting.count;
    EXPECT_GT(statements, 0);
    std::cout << name << ": " << statements << " statements" << std::endl;
    ++figures->actions;
    for (int n = 1; n <= statements; ++n) {
        SCOPED_TRACE(n);
        FaultPlan plan;
        plan.arm(n);
        bool fine = false;
        try {
            fine = once(plan);
        } catch (...) {
            ++figures->escaped;
            ADD_FAILURE() << "an exception left the action";
            continue;
        }
        if (!plan.failed)
            continue;
        ++figures->failed;
        if (!fine) {
            ++figures->lost;
            ADD_FAILURE() << "the failure was not shown or a typed value was lost";
        }
    }
}

bool showsFailure(const MessageRecorder &messages, const QStringList &statuses = {})
{
    for (const RecordedMessage &m : messages.messages())
        if ((m.kind == MessageKind::Error || m.kind == MessageKind::Plain) && m.text.contains(FailingBackend::kFailure))
            return true;
    for (const QString &status : statuses)
        if (status.contains(FailingBackend::kFailure))
            return true;
    return false;
}

TEST(AppFaultsTest, SignInAndMainWindowFailEachStatementCleanly)
{
    Figures figures;

    // Sign-in: the user check on the technical login, then the working connection.
    injectEach("Вход", [](FaultPlan &plan) {
        TestDir dir;
        const QString path = dir.path(QStringLiteral("olm.db"));
        createTestDatabase(BackendKind::Embedded, path, readFixture(QStringLiteral("app/signin.sql")));
        {
            Connection admin;
            admin.open(TestDatabase{BackendKind::Embedded, path}.backend(),
                       {QStringLiteral("embedded"), QStringLiteral("OLM"), QStringLiteral("zelk_tech"), QStringLiteral("tech_pw")});
            admin.execute(QStringLiteral("INSERT INTO user_check_answer VALUES (?, ?, 42, 100, NULL, 28)"),
                          {shift(QStringLiteral("work_user"), 1), shift(QStringLiteral("work_pw"), 1)});
        }
        qputenv("ZELK_EMBEDDED_DB", path.toUtf8());
        QDir(dir.path(QString())).mkpath(QStringLiteral("Data"));
        QFile credentials(dir.path(QStringLiteral("Data/OLM")));
        credentials.open(QIODevice::WriteOnly);
        credentials.write(encodeCredentials({QStringLiteral("zelk_tech"), QStringLiteral("tech_pw"), QStringLiteral("OLM"),
                                             QStringLiteral("embedded")}));
        credentials.close();

        MessageRecorder messages;
        DataModule dm;
        auto shared = std::shared_ptr<FaultPlan>(&plan, [](FaultPlan *) {});
        dm.connection.makeBackendFor = [shared](const ConnectParams &params) -> std::unique_ptr<Backend> {
            return std::make_unique<FailingBackend>(makeBackend(params), shared);
        };
        SessionContext session;
        SignInEnvironment env;
        env.programDir = dir.path(QString());
        env.programPath = QCoreApplication::applicationFilePath();
        env.localAddress = QStringLiteral("10.0.0.5");
        env.computerName = QStringLiteral("pc-01");
        env.sleep = [](int) {};
        env.halt = [] {};
        SignInDialog dialog(dm.connection, dm.scratch, session, env);
        QStringList statuses;
        QObject::connect(&dialog, &SignInDialog::statusShown, [&](const QString &text) { statuses << text; });
        dialog.loginEdit->setText(QStringLiteral("o'neil"));
        dialog.passwordEdit->setText(QStringLiteral("Secret_1"));
        guarded(&dialog, [&dialog] { dialog.signIn(); });
        qunsetenv("ZELK_EMBEDDED_DB");

        const bool kept = dialog.loginEdit->text() == QLatin1String("o'neil")
            && dialog.passwordEdit->text() == QLatin1String("Secret_1");
        if (!plan.failed)
            return dialog.result() == QDialog::Accepted && kept;
        return dialog.result() != QDialog::Accepted && kept && showsFailure(messages, statuses);
    }, &figures);

    // The main window's first show: the session context and the lists.
    injectEach("Главное окно", [](FaultPlan &plan) {
        TestDir dir;
        const TestDatabase db = createTestDatabase(BackendKind::Embedded, dir.path(QStringLiteral("olm.db")),
                                                   readFixture(QStringLiteral("app/mainwindow.sql")));
        auto shared = std::shared_ptr<FaultPlan>(&plan, [](FaultPlan *) {});
        MessageRecorder messages;
        MainWindow window([&](MainWindow &w) {
            w.dataModule().connection.open(std::make_unique<FailingBackend>(db.backend(), shared), db.params());
            w.id_olm_user = 42;
            w.OLM_User = QStringLiteral("ivanov");
            return true;
        });
        window.show();
        return !plan.failed || showsFailure(messages);
    }, &figures);

    // The main window's button that opens the fixed-discipline window.
    injectEach("Нагрузка на дисциплины (фиксированные предметы)", [](FaultPlan &plan) {
        TestDir dir;
        const TestDatabase db = createTestDatabase(BackendKind::Embedded, dir.path(QStringLiteral("olm.db")),
                                                   readFixture(QStringLiteral("app/mainwindow.sql")));
        auto shared = std::shared_ptr<FaultPlan>(&plan, [](FaultPlan *) {});
        MessageRecorder messages;
        MainWindow window([&](MainWindow &w) {
            w.dataModule().connection.open(std::make_unique<FailingBackend>(db.backend(), shared), db.params());
            w.id_olm_user = 42;
            w.OLM_User = QStringLiteral("ivanov");
            return true;
        });
        const int failAt = plan.failAt;
        plan.arm(0);
        window.show();
        if (showsFailure(messages))
            return false;
        plan.arm(failAt);
        window.fixedLoadButton->click();
        return !plan.failed || showsFailure(messages);
    }, &figures);

    std::cout << "fault injection: " << figures.actions << " actions, " << figures.failed << " statements failed, "
              << figures.escaped << " crashes, " << figures.lost << " failures unshown or typed values lost" << std::endl;
    EXPECT_EQ(figures.escaped, 0);
    EXPECT_EQ(figures.lost, 0);
}

} // namespace
