#include "electivewindowfixture.h"

#include "widgets/lookupbox.h"
#include "widgets/lookuplistmodel.h"

#include <QComboBox>

void ElectiveWindowTest::SetUp()
{
    DemoServerTest::SetUp();
    dm.connection.open(params(QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26")));
    dm.connection.execute(QStringLiteral("SET DATEFORMAT dmy"));
    elective = std::make_unique<ElectiveDataModule>(dm);
    session.OLM_User = QStringLiteral("admin");
    session.V_GetCurrentAcademicIdYear = Demo::kCurrentYear;
    messages = std::make_unique<MessageRecorder>();
    mTracePath = mTraceDir.path(QStringLiteral("trace.jsonl"));
}

void ElectiveWindowTest::TearDown()
{
    delete window.data();
    dm.connection.trace().setFile(QString());
    messages.reset();
    elective.reset();
}

void ElectiveWindowTest::openWindow(int user)
{
    dm.departments.close();
    dm.departments.setSql(
        QStringLiteral("SELECT User_Kafedra.id_kafedra, Kafedra.f1 FROM User_Kafedra, Kafedra "
                       "WHERE User_Kafedra.id_kafedra = Kafedra.id_kafedra  AND "
                       "User_Kafedra.id_login =%1 ORDER BY Kafedra.f1")
            .arg(user));
    dm.departments.open();
    for (ResultSet *list :
         {&dm.years, &dm.halfYears, &dm.planFactStates, &dm.hourTypes, &elective->classKinds})
        list->open();

    dm.connection.trace().setFile(mTracePath);
    mTraceRead = 0;
    window = new ElectiveLoadWindow(dm, *elective, session);
    window->runDialog = [](QDialog &) {};
    window->resize(1400, 860);
    window->show();
}

QStringList ElectiveWindowTest::takeStatements()
{
    return tracedStatements(mTracePath, &mTraceRead);
}

void ElectiveWindowTest::chooseMachineLearningExam(int teacher, int controlForm)
{
    window->departmentBox->setKeyValue(Demo::kInformatics);
    window->halfYearBox->setKeyValue(Demo::kFirstHalf);
    window->teacherBox->setKeyValue(teacher);
    window->formOfStudyBox->setKeyValue(1);
    ASSERT_EQ(window->disciplineId, QStringLiteral("25")) << "one discipline, chosen by itself";
    window->controlFormBox->setKeyValue(controlForm);
}

void ElectiveWindowTest::chooseStream(int stream)
{
    window->streamBox->setKeyValue(stream);
    ASSERT_TRUE(elective->electiveLoadRecords.isActive());
}
