#pragma once

#include "demoserver.h"
#include "userpicks.h"

#include "data/datamodule.h"
#include "data/session.h"
#include "widgets/dialogrunner.h"
#include "widgets/messageservice.h"

#include <QStringList>

#include <memory>

class LookupBox;

// The staff windows on a fresh copy of the demo university: the shared data module connected
// as after sign-in, the shared lists opened as the main window opens them, the session of the
// given user, and every statement the windows send caught in the connection's trace.
class StaffWindowTest : public DemoServerTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the user's departments and the shared lists as the main window does, then starts
    // the trace.
    void signIn(int user = Demo::kAdmin);

    // Statements sent since the last call (or since sign-in).
    QStringList takeStatements();

    DataModule dm;
    Session session;
    std::unique_ptr<MessageRecorder> messages;
    ScriptedDialogs dialogs;

private:
    TestDir mTraceDir;
    QString mTracePath;
    qint64 mTraceRead = 0;
};
