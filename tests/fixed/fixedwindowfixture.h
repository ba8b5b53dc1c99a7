#pragma once

#include "demoserver.h"

#include "app/sessioncontext.h"
#include "data/datamodule.h"
#include "data/fixedselection.h"
#include "fixed/fixedloadwindow.h"
#include "widgets/messageservice.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class DBLookupComboboxEh;

// The fixed-discipline window on a fresh copy of the demo university: the shared data module
// connected to it as after sign-in, the shared lists opened as the main window opens them, and
// every statement the window sends caught in the connection's trace.
class FixedWindowTest : public DemoServerTest, public SessionInfo
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString olmUser() const override { return QStringLiteral("admin"); }

    // Opens the user's departments as the main window does, then creates and shows the window.
    void openWindow(int user = Demo::kAdmin);

    // Statements sent since the last call (or since the window was opened).
    QStringList takeStatements();

    // The user picks the row of this key from the drop-down (the veto hook runs first).
    static void userPicks(DBLookupComboboxEh *selector, int key);

    // Department 1, 2026/2027, first half-year, first semester, the faculty of information
    // technology, the five-credit discipline (its control form comes by itself), group 5.
    void chooseInformaticsGroup();
    int educShOfGroup5();

    TDM dm;
    SessionContext session;
    QPointer<TForm1> window;
    std::unique_ptr<MessageRecorder> messages;

private:
    TestDir mTraceDir;
    QString mTracePath;
    qint64 mTraceRead = 0;
};
