/*
 * Brings up the fixed-discipline window over the demo server for each test. SetUp connects the
 * shared data module, sets the date format and the session, and names the trace file. openWindow
 * opens the shared lists first and only then points the connection's trace at that file, so
 * takeStatements returns only what the window sends. chooseInformaticsGroup walks the cascade by
 * code, and educShOfGroup5 reads the group's key with the group step's own procedure.
 */
#include "fixedwindowfixture.h"

#include "widgets/lookupbox.h"
#include "widgets/lookuplistmodel.h"

#include <QComboBox>
#include <QFile>

void FixedWindowTest::SetUp()
{
    DemoServerTest::SetUp();
    dm.connection.open(params(QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26")));
    // Date literals on this connection are read day first.
    dm.connection.execute(QStringLiteral("SET DATEFORMAT dmy"));
    session.login = QStringLiteral("admin");
    session.currentYear = Demo::kCurrentYear;
    messages = std::make_unique<MessageRecorder>();
    // The trace file lives in the test's own directory and is read incrementally from mTraceRead.
    mTracePath = mTraceDir.path(QStringLiteral("trace.jsonl"));
}

void FixedWindowTest::TearDown()
{
    // The QPointer is null if the window has already been freed, for example after a close, and
    // deleting null does nothing.
    delete window.data();
    dm.connection.trace().setFile(QString());
    messages.reset();
}

void FixedWindowTest::openWindow(int user)
{
    openUserDepartments(dm.departments, user);
    // These lists are opened before the trace file is set, so their statements never appear in
    // takeStatements.
    for (ResultSet *list : {&dm.years, &dm.halfYears, &dm.planFactStates, &dm.hourTypes})
        list->open();

    dm.connection.trace().setFile(mTracePath);
    // The read offset restarts at the beginning of the trace file when a window is opened.
    mTraceRead = 0;
    window = new FixedLoadWindow(dm, session);
    window->resize(1400, 860);
    window->show();
}

QStringList FixedWindowTest::takeStatements()
{
    // Returns the statements written after the offset and advances the offset, so each statement
    // is returned once.
    return tracedStatements(mTracePath, &mTraceRead);
}

void FixedWindowTest::chooseInformaticsGroup()
{
    window->departmentBox->setKeyValue(Demo::kInformatics);
    window->halfYearBox->setKeyValue(Demo::kFirstHalf);
    window->semesterBox->setKeyValue(1);
    window->facultyBox->setKeyValue(1);
    // The discipline of five credits; the list's key is the curriculum row.
    ResultSet &disciplines = dm.disciplines;
    ASSERT_TRUE(disciplines.locate(QStringLiteral("Krdt"), 5));
    window->disciplineBox->setKeyValue(disciplines.field(QStringLiteral("row")).value());
    // The control form list of this discipline has a single row, so it is chosen without a
    // setKeyValue call.
    ASSERT_EQ(window->controlFormBox->keyValue().toInt(), 1)
        << "one control form, chosen by itself";
    window->groupBox->setKeyValue(5);
    ASSERT_TRUE(dm.loadRecords.isActive());
}

int FixedWindowTest::educShOfGroup5()
{
    // The same procedure text as the cascade's group step, read directly for its id_educ_sh
    // column.
    return value(QStringLiteral("exec SP_zelk_group  @id_a_year =26, @id_w_s = 1, @id_semester =1, "
                                "@id_faculty =1, "
                                "@id_kafedra =1, @id_discipline =1, @Krdt =5, @id_examination =1"),
                 QStringLiteral("id_educ_sh"))
        .toInt();
}
