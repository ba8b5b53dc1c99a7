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
    session.id_olm_user = user;
    session.OLM_User = QStringLiteral("admin");
    session.V_GetCurrentAcademicIdYear = Demo::kCurrentYear;
    session.V_GetCurrentAcademicIdWS = Demo::kFirstHalf;
    session.VuzDefaults60 = 1;
    session.T_Default_url = QStringLiteral("http://localhost");

    dm.departments.close();
    dm.departments.setSql(
        QStringLiteral("SELECT User_Kafedra.id_kafedra, Kafedra.f1 FROM User_Kafedra, Kafedra "
                       "WHERE User_Kafedra.id_kafedra = Kafedra.id_kafedra  AND "
                       "User_Kafedra.id_login =%1 ORDER BY Kafedra.f1")
            .arg(user));
    dm.departments.open();
    for (ResultSet *list :
         {&dm.years, &dm.halfYears, &dm.paymentForms, &dm.planFactStates, &dm.hourTypes})
        list->open();

    dm.connection.trace().setFile(mTracePath);
    mTraceRead = 0;
}

QStringList StaffWindowTest::takeStatements()
{
    return tracedStatements(mTracePath, &mTraceRead);
}

