#include "fixedwindowfixture.h"

#include "widgets/dblookupcomboboxeh.h"
#include "widgets/lookuplistmodel.h"

#include <QComboBox>
#include <QFile>

void FixedWindowTest::SetUp()
{
    DemoServerTest::SetUp();
    dm.ADOCon.open(params(QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26")));
    dm.ADOCon.execute(QStringLiteral("SET DATEFORMAT dmy"));
    dm.setSession(this);
    session.OLM_User = QStringLiteral("admin");
    session.V_GetCurrentAcademicIdYear = Demo::kCurrentYear;
    messages = std::make_unique<MessageRecorder>();
    mTracePath = mTraceDir.path(QStringLiteral("trace.jsonl"));
}

void FixedWindowTest::TearDown()
{
    delete window.data();
    dm.ADOCon.trace().setFile(QString());
    messages.reset();
}

void FixedWindowTest::openWindow(int user)
{
    dm.ADOQ_Kafedra.close();
    dm.ADOQ_Kafedra.setSql(QStringLiteral("SELECT User_Kafedra.id_kafedra, Kafedra.f1 FROM User_Kafedra, Kafedra "
                                          "WHERE User_Kafedra.id_kafedra = Kafedra.id_kafedra  AND "
                                          "User_Kafedra.id_login =%1 ORDER BY Kafedra.f1")
                               .arg(user));
    dm.ADOQ_Kafedra.open();
    for (ResultSet *list : {&dm.ADOQ_year, &dm.ADOQ_WS, &dm.ADOQ_plan_fakt, &dm.ADOQ_TypeChasov})
        list->open();

    dm.ADOCon.trace().setFile(mTracePath);
    mTraceRead = 0;
    window = new TForm1(dm, session);
    Form1 = window;
    window->runDialog = [](QDialog &) {};
    window->resize(1400, 860);
    window->show();
}

QStringList FixedWindowTest::takeStatements()
{
    return tracedStatements(mTracePath, &mTraceRead);
}

void FixedWindowTest::userPicks(DBLookupComboboxEh *selector, int key)
{
    const int row = selector->listModel()->rowForKey(key);
    ASSERT_GE(row, 0) << selector->caption().toStdString() << " offers no " << key;
    emit selector->comboBox()->activated(row);
}

void FixedWindowTest::chooseInformaticsGroup()
{
    window->DBLookupComboboxEh1->setKeyValue(Demo::kInformatics);
    window->DBLookupComboboxEh3->setKeyValue(Demo::kFirstHalf);
    window->DBLookupComboboxEh4->setKeyValue(1);
    window->DBLookupComboboxEh5->setKeyValue(1);
    // The discipline of five credits; the list's key is the curriculum row.
    ResultSet &disciplines = dm.ADOQ_discipline;
    ASSERT_TRUE(disciplines.locate(QStringLiteral("Krdt"), 5));
    window->DBLookupComboboxEh6->setKeyValue(disciplines.field(QStringLiteral("row")).value());
    ASSERT_EQ(window->DBLookupComboboxEh8->keyValue().toInt(), 1) << "one control form, chosen by itself";
    window->DBLookupComboboxEh7->setKeyValue(5);
    ASSERT_TRUE(dm.ADOQ_ZELK.isActive());
}

int FixedWindowTest::educShOfGroup5()
{
    return value(QStringLiteral("exec SP_zelk_group  @id_a_year =26, @id_w_s = 1, @id_semester =1, @id_faculty =1, "
                                "@id_kafedra =1, @id_discipline =1, @Krdt =5, @id_examination =1"),
                 QStringLiteral("id_educ_sh"))
        .toInt();
}
