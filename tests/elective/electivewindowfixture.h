#pragma once

#include "demoserver.h"
#include "userpicks.h"

#include "data/datamodule.h"
#include "data/electivedatamodule.h"
#include "data/session.h"
#include "elective/electiveloadwindow.h"
#include "widgets/dialogrunner.h"
#include "widgets/messageservice.h"
#include "work/loadgrid.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class Connection;
class LookupBox;

// The stream window's setting for Волков's exam of Машинное обучение (Informatics, the current
// year, the first half-year, full-time, 3 credits) while the planning window is open, with no
// record.
StreamSetting volkovExamSetting();

// Adds stream 5 of Волков's exam: a load record and two faculty rows but no students. Returns
// the record's id.
int addEmptyElectiveStream(Connection &connection);

// The elective load window on a fresh copy of the demo university: both data modules
// connected as after sign-in, the shared lists opened as the main window opens them, and
// every statement the window sends caught in the connection's trace.
class ElectiveWindowTest : public DemoServerTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the user's departments as the main window does, then creates and shows the window.
    void openWindow(int user = Demo::kAdmin);

    // Statements sent since the last call (or since the window was opened).
    QStringList takeStatements();

    // Informatics, the current year, the first half-year, Волков, full-time, Машинное обучение
    // (3 credits, chosen by itself), the exam; the stream list then offers streams 1 and 2.
    void chooseMachineLearningExam(int teacher = kVolkov, int controlForm = kExam);
    // ... and its stream, whose record is then in the grid.
    void chooseStream(int stream);

public:
    static constexpr int kVolkov = 2;
    static constexpr int kSokolova = 3;
    static constexpr int kMachineLearning = 25;
    static constexpr int kExam = 1;
    static constexpr int kCredit = 2;

protected:
    DataModule dm;
    std::unique_ptr<ElectiveDataModule> elective;
    Session session;
    QPointer<ElectiveLoadWindow> window;
    // Dialogs the window opens are handed here; nothing is done with them unless a test says.
    ScriptedDialogs dialogs;
    std::unique_ptr<MessageRecorder> messages;

private:
    TestDir mTraceDir;
    QString mTracePath;
    qint64 mTraceRead = 0;
};
