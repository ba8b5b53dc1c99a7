// Every window the main window opens, as a person without a mouse or with a screen reader meets
// it: every control named, every value exposed, Tab out of every grid, and the window closed
// from the keyboard.

#include "accessibilitywalk.h"
#include "demoserver.h"

#include "app/mainwindow.h"
#include "data/datamodule.h"
#include "data/session.h"
#include "widgets/datagrid.h"
#include "widgets/dialogrunner.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <functional>

namespace {

class EveryWindowTest : public DemoServerTest
{
protected:
    void SetUp() override
    {
        DemoServerTest::SetUp();
        main = std::make_unique<MainWindow>([this](MainWindow &w) {
            w.dataModule().connection.open(
                params(QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26")));
            w.session().userId = Demo::kAdmin;
            w.session().login = QStringLiteral("admin");
            return true;
        });
        main->resize(1400, 900);
        main->show();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        ASSERT_TRUE(messages.messages().isEmpty());
    }

    // What every window must offer the keyboard and a screen reader. Tab leaves each grid;
    // the closing keys close the window.
    void checkWindow(QWidget *window, const std::function<bool()> &closed)
    {
        QApplication::processEvents();
        EXPECT_EQ(silentControls(window), QStringList());
        // A list that opened by itself is closed, as the user closes it: with Escape.
        while (QWidget *popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
        // Without a window manager nobody hands the activation back from a closed list.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QApplication::setActiveWindow(window);
        for (DataGrid *dataGrid : window->findChildren<DataGrid *>()) {
            QTableView *grid = dataGrid->view();
            if (!grid->isVisibleTo(window))
                continue;
            grid->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), grid) << grid->accessibleName().toStdString();
            QTest::keyClick(grid, Qt::Key_Tab);
            EXPECT_NE(QApplication::focusWidget(), grid)
                << "Tab stays in " << grid->accessibleName().toStdString();
        }
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keySequence(focused, QKeySequence(Qt::CTRL | Qt::Key_W));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(closed()) << "Ctrl+W leaves the window open";
    }

    std::unique_ptr<MainWindow> main;
    MessageRecorder messages;
};

TEST_F(EveryWindowTest, EachDialogIsNamedLeavesItsGridsAndClosesByKeyboard)
{
    const struct
    {
        const char *name;
        QPushButton *MainWindow::*button;
    } windows[] = {
        {"staff", &MainWindow::staffButton},
        {"additional load", &MainWindow::additionalLoadButton},
        {"department reports", &MainWindow::departmentReportsButton},
        {"individual plan", &MainWindow::individualPlanButton},
        {"filling schedule", &MainWindow::scheduleButton},
    };
    for (const auto &w : windows) {
        SCOPED_TRACE(w.name);
        QPushButton *button = (*main).*w.button;
        ASSERT_TRUE(button->isVisible());
        bool ran = false;
        ScriptedDialogs dialogs([&](QDialog &dialog) {
            ran = true;
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            dialog.activateWindow();
            checkWindow(&dialog, [&dialog] { return !dialog.isVisible(); });
        });
        button->click();
        EXPECT_TRUE(ran);
        EXPECT_TRUE(messages.messages().isEmpty())
            << messages.messages().value(0).text.toStdString();
        messages.clear();
    }
}

TEST_F(EveryWindowTest, EachWorkWindowIsNamedLeavesItsGridAndClosesByKeyboard)
{
    for (QPushButton *button : {main->fixedLoadButton, main->electiveLoadButton}) {
        SCOPED_TRACE(button->text().toStdString());
        button->click();
        ASSERT_EQ(main->mdiArea->subWindowList().size(), 1);
        QWidget *window = main->mdiArea->subWindowList().first()->widget();
        checkWindow(window, [this] { return main->mdiArea->subWindowList().isEmpty(); });
        EXPECT_TRUE(messages.messages().isEmpty())
            << messages.messages().value(0).text.toStdString();
    }
}

} // namespace
