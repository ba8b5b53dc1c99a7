/*
 * Sets up the elective load window tests against the demo server. SetUp opens an admin connection
 * that reads dates day first, and builds the elective data module and a message recorder.
 * openWindow opens the lookup lists, starts tracing into a per-test file and shows the window.
 * chooseMachineLearningExam and chooseStream then pick values box by box in the order the window
 * needs, and takeStatements reads back what was sent. volkovExamSetting and addEmptyElectiveStream
 * supply a ready choice and a stream row to work on. TearDown deletes the window before it stops
 * the trace and releases the modules the window was built from.
 */
#include "electivewindowfixture.h"

#include "widgets/lookupbox.h"
#include "widgets/lookuplistmodel.h"

#include <QComboBox>

// Every field except the teacher equals the column inserted by addEmptyElectiveStream. The stream
// is left empty.
StreamSetting volkovExamSetting()
{
    StreamSetting setting;
    setting.choice.year = QStringLiteral("26");
    setting.choice.halfYear = QStringLiteral("1");
    setting.choice.department = QStringLiteral("1");
    setting.choice.teacher = QString::number(ElectiveWindowTest::kVolkov);
    setting.choice.formOfStudy = QStringLiteral("1");
    setting.choice.studyMode = QStringLiteral("1");
    setting.choice.discipline = QStringLiteral("25");
    setting.choice.credits = QStringLiteral("3");
    setting.choice.controlForm = QStringLiteral("1");
    setting.planningOpen = true;
    setting.login = QStringLiteral("admin");
    return setting;
}

// The new row's id is taken as the largest id in ZELKkrdt. Both faculty count rows, for faculties
// 1 and 2, point to it because %1 is replaced at both places.
int addEmptyElectiveStream(Connection &connection)
{
    connection.execute(QStringLiteral(
        "INSERT INTO ZELKkrdt (id_a_year, id_w_s, id_f_educ, id_o_z, id_kafedra, id_teacher, "
        "id_discipline, "
        "kredit, id_examination, subgroup, n_lk, plan_fakt, id_type_chasov, id_ebe_var) VALUES "
        "(26, 1, 1, 1, 1, 2, 25, 3, 1, 5, 10, 0, 1, 1)"));
    const int id =
        connection.scalar(QStringLiteral("SELECT MAX(id_zelkKrdt) AS id FROM ZELKkrdt")).toInt();
    connection.execute(
        QStringLiteral("INSERT INTO ZELK_krdt_kolst (id_zelkkrdt, id_faculty, kol_b, kol_k) VALUES "
                       "(%1, 1, 3, 1), (%1, 2, 2, 0)")
            .arg(id));
    return id;
}

void ElectiveWindowTest::SetUp()
{
    DemoServerTest::SetUp();
    dm.connection.open(params(QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26")));
    // Day-first date literals, as sqlDate writes them (dd.MM.yyyy), are read correctly by the
    // server only with this setting.
    dm.connection.execute(QStringLiteral("SET DATEFORMAT dmy"));
    elective = std::make_unique<ElectiveDataModule>(dm);
    session.login = QStringLiteral("admin");
    session.currentYear = Demo::kCurrentYear;
    messages = std::make_unique<MessageRecorder>();
    // Only the path is prepared here; tracing starts in openWindow.
    mTracePath = mTraceDir.path(QStringLiteral("trace.jsonl"));
}

void ElectiveWindowTest::TearDown()
{
    // The window is deleted first, while the connection and the modules it was built from still
    // exist.
    delete window.data();
    dm.connection.trace().setFile(QString());
    messages.reset();
    elective.reset();
}

void ElectiveWindowTest::openWindow(int user)
{
    openUserDepartments(dm.departments, user);
    // These lists are opened before the window is constructed.
    for (ResultSet *list :
         {&dm.years, &dm.halfYears, &dm.planFactStates, &dm.hourTypes, &elective->classKinds})
        list->open();

    // Tracing starts just before the window is built, so the statements it issues while opening
    // are captured. The read position starts again at zero.
    dm.connection.trace().setFile(mTracePath);
    mTraceRead = 0;
    window = new ElectiveLoadWindow(dm, *elective, session);
    window->resize(1400, 860);
    window->show();
}

QStringList ElectiveWindowTest::takeStatements()
{
    // The read position is passed by address, so each call can resume where the previous one
    // stopped.
    return tracedStatements(mTracePath, &mTraceRead);
}

// The boxes are set in this order: department, half-year, teacher, form of study. The discipline
// is then expected to be picked by itself as the only one. A failed ASSERT returns only from this
// helper.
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
    // Picking a stream must leave the load records open.
    ASSERT_TRUE(elective->electiveLoadRecords.isActive());
}
