#pragma once

#include "demoserver.h"
#include "userpicks.h"

#include "data/datamodule.h"
#include "data/session.h"
#include "fixed/fixedloadwindow.h"
#include "widgets/dialogrunner.h"
#include "widgets/messageservice.h"
#include "work/loadgrid.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class LookupBox;

// The fixed-discipline window on a fresh copy of the demo university: the shared data module
// connected to it as after sign-in, the shared lists opened as the main window opens them, and
// every statement the window sends caught in the connection's trace.
class FixedWindowTest : public DemoServerTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the user's departments as the main window does, then creates and shows the window.
    void openWindow(int user = Demo::kAdmin);

    // Statements sent since the last call (or since the window was opened).
    QStringList takeStatements();

    // Department 1, 2026/2027, first half-year, first semester, the faculty of information
    // technology, the five-credit discipline (its control form comes by itself), group 5.
    void chooseInformaticsGroup();
    int educShOfGroup5();

    DataModule dm;
    Session session;
    QPointer<FixedLoadWindow> window;
    std::unique_ptr<MessageRecorder> messages;
    // Dialogs the window opens are handed here; nothing is done with them unless a test says.
    ScriptedDialogs dialogs;

private:
    TestDir mTraceDir;
    QString mTracePath;
    qint64 mTraceRead = 0;
};
