/*
 * Gives each staff-window test a demo connection with day-month-year dates and a fresh message
 * recorder. Once signIn has run, it traces every statement to a file that takeStatements reads
 * piece by piece.
 */
#include "staffwindowfixture.h"

#include "widgets/lookupbox.h"
#include "widgets/lookuplistmodel.h"

#include <QComboBox>

void StaffWindowTest::SetUp()
{
    DemoServerTest::SetUp();
    dm.connection.open(params(QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26")));
    dm.connection.execute(QStringLiteral("SET DATEFORMAT dmy"));
    messages = std::make_unique<MessageRecorder>();
    mTracePath = mTraceDir.path(QStringLiteral("trace.jsonl"));
}

void StaffWindowTest::TearDown()
{
    dm.connection.trace().setFile(QString());
    messages.reset();
}

void StaffWindowTest::signIn(int user)
{
    signInAsMainWindowDoes(dm, session, user);

    // The trace starts only after sign-in, so the sign-in statements never reach the file.
    dm.connection.trace().setFile(mTracePath);
    // The read offset goes back to the start because the trace file begins anew.
    mTraceRead = 0;
}

QStringList StaffWindowTest::takeStatements()
{
    return tracedStatements(mTracePath, &mTraceRead);
}
