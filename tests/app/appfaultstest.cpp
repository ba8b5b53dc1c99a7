// Fault injection over the sign-in dialog and the main window: each action is run once to
// count its statements, then once per statement with that one failing. Nothing escapes the
// action, the failure is shown (the sign-in in a plain message box, its status line or the
// error box; the main window in the error box), and what the user typed stays in the dialog.

#include "app/credentialsfile.h"
#include "app/mainwindow.h"
#include "app/signindialog.h"
#include "data/datamodule.h"
#include "data/session.h"
#include "faultinjection.h"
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

// The sign-in shows some failures in a plain message box or on its status line.
bool showsSignInFailure(const MessageRecorder &messages, const QStringList &statuses)
{
    return showsFailure(messages, {MessageKind::Error, MessageKind::Plain}, statuses);
}

// The main window signed in on the fixture database, its connection going through a
// FailingBackend with the plan.
struct MainWindowRun
{
    explicit MainWindowRun(FaultPlan &plan)
        : db(createTestDatabase(BackendKind::Embedded, dir.path(QStringLiteral("olm.db")),
                                readFixture(QStringLiteral("app/mainwindow.sql")))),
          window([this, &plan](MainWindow &w) {
              w.dataModule().connection.open(
                  std::make_unique<FailingBackend>(
                      db.backend(), std::shared_ptr<FaultPlan>(&plan, [](FaultPlan *) {})),
                  db.params());
              w.session().userId = 42;
              w.session().login = QStringLiteral("ivanov");
              return true;
          })
    {
    }

    TestDir dir;
    TestDatabase db;
    MessageRecorder messages;
    MainWindow window;
};

TEST(AppFaultsTest, SignInAndMainWindowFailEachStatementCleanly)
{
    FaultFigures figures;

    // Sign-in: the user check on the technical login, then the working connection.
    injectEach(
        "Вход",
        [](FaultPlan &plan) {
            TestDir dir;
            const QString path = dir.path(QStringLiteral("olm.db"));
            createTestDatabase(BackendKind::Embedded, path,
                               readFixture(QStringLiteral("app/signin.sql")));
            {
                Connection admin;
                admin.open(TestDatabase{BackendKind::Embedded, path}.backend(),
                           {QStringLiteral("embedded"), QStringLiteral("OLM"),
                            QStringLiteral("zelk_tech"), QStringLiteral("tech_pw")});
                admin.execute(
                    QStringLiteral(
                        "INSERT INTO user_check_answer VALUES (?, ?, 42, 100, NULL, 28)"),
                    {shift(QStringLiteral("work_user"), 1), shift(QStringLiteral("work_pw"), 1)});
            }
            qputenv("ZELK_EMBEDDED_DB", path.toUtf8());
            QDir(dir.path(QString())).mkpath(QStringLiteral("Data"));
            QFile credentials(dir.path(QStringLiteral("Data/OLM")));
            credentials.open(QIODevice::WriteOnly);
            credentials.write(
                encodeCredentials({QStringLiteral("zelk_tech"), QStringLiteral("tech_pw"),
                                   QStringLiteral("OLM"), QStringLiteral("embedded")}));
            credentials.close();

            MessageRecorder messages;
            DataModule dm;
            auto shared = std::shared_ptr<FaultPlan>(&plan, [](FaultPlan *) {});
            dm.connection.makeBackendFor =
                [shared](const ConnectParams &params) -> std::unique_ptr<Backend> {
                return std::make_unique<FailingBackend>(makeBackend(params), shared);
            };
            Session session;
            SignInEnvironment env;
            env.programDir = dir.path(QString());
            env.programPath = QCoreApplication::applicationFilePath();
            env.localAddress = QStringLiteral("10.0.0.5");
            env.computerName = QStringLiteral("pc-01");
            env.sleep = [](int) {};
            env.halt = [] {};
            SignInDialog dialog(dm.connection, dm.scratch, session, env);
            QStringList statuses;
            QObject::connect(&dialog, &SignInDialog::statusShown,
                             [&](const QString &text) { statuses << text; });
            dialog.loginEdit->setText(QStringLiteral("o'neil"));
            dialog.passwordEdit->setText(QStringLiteral("Secret_1"));
            guarded(&dialog, [&dialog] { dialog.signIn(); });
            qunsetenv("ZELK_EMBEDDED_DB");

            const bool kept = dialog.loginEdit->text() == QLatin1String("o'neil") &&
                              dialog.passwordEdit->text() == QLatin1String("Secret_1");
            if (!plan.failed)
                return FaultOutcome{!showsSignInFailure(messages, statuses),
                                    dialog.result() == QDialog::Accepted && kept};
            return FaultOutcome{showsSignInFailure(messages, statuses),
                                dialog.result() != QDialog::Accepted && kept};
        },
        figures);

    // The main window's first show: the session and the lists.
    injectEach(
        "Главное окно",
        [](FaultPlan &plan) {
            MainWindowRun run(plan);
            run.window.show();
            return FaultOutcome{showsFailure(run.messages) == plan.failed};
        },
        figures);

    // The main window's button that opens the fixed-discipline window.
    injectEach(
        "Нагрузка на дисциплины (фиксированные предметы)",
        [](FaultPlan &plan) {
            MainWindowRun run(plan);
            const int failAt = plan.failAt;
            plan.arm(0);
            run.window.show();
            if (showsFailure(run.messages))
                return FaultOutcome{false};
            plan.arm(failAt);
            run.window.fixedLoadButton->click();
            return FaultOutcome{showsFailure(run.messages) == plan.failed};
        },
        figures);

    printFigures(std::cout, "sign-in and main window", figures);
}

} // namespace
