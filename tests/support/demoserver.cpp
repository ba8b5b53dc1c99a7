/*
 * Test harness over a demo database. The database is built once per binary, and each test works on
 * its own copy, optionally served over TDS and connected as the administrator's working login.
 * Helpers run queries through ResultSet and read columns or values from them. Sign-in can be done
 * the way the main window does it, or by driving the real dialog through a credentials file.
 */
#include "demoserver.h"

#include "app/credentialsfile.h"
#include "app/signindialog.h"
#include "builder/demodatabase.h"
#include "data/datamodule.h"
#include "data/session.h"
#include "tds/tdsserverthread.h"
#include "testbackends.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

// Both statics are built on the first call only, so the database is built once per test binary,
// and the temporary directory lives until the program exits.
QString demoDatabaseTemplate()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("demo.olm"));
        buildDemoDatabase(file);
        return file;
    }();
    return path;
}

void openUserDepartments(ResultSet &departments, int user)
{
    // Closes first, so the set can be reopened with a new statement for another user.
    departments.close();
    departments.setSql(
        QStringLiteral("SELECT User_Kafedra.id_kafedra, Kafedra.f1 FROM User_Kafedra, Kafedra "
                       "WHERE User_Kafedra.id_kafedra = Kafedra.id_kafedra  AND "
                       "User_Kafedra.id_login =%1 ORDER BY Kafedra.f1")
            .arg(user));
    departments.open();
}

void signInAsMainWindowDoes(DataModule &dm, Session &session, int user)
{
    // The login is always "admin", whatever user id is passed.
    session.userId = user;
    session.login = QStringLiteral("admin");
    session.currentYear = Demo::kCurrentYear;
    session.currentHalfYear = Demo::kFirstHalf;
    session.showsFormOfStudy = true;
    session.defaultReportUrl = QStringLiteral("http://localhost");
    openUserDepartments(dm.departments, user);
    // The shared lists are opened after the departments, as the windows read them.
    for (ResultSet *list :
         {&dm.years, &dm.halfYears, &dm.paymentForms, &dm.planFactStates, &dm.hourTypes})
        list->open();
}

bool demoOverTds()
{
    // An unset variable reads as empty, so the embedded back end is used. The comparison ignores
    // case.
    return qEnvironmentVariable("ZELK_TEST_BACKEND")
               .compare(QLatin1String("tds"), Qt::CaseInsensitive) == 0;
}

void DemoServerTest::SetUp()
{
    mPath = mDir.path(QStringLiteral("olm.db"));
    // Each test edits its own copy, so no change leaks from one test to the next.
    ASSERT_TRUE(QFile::copy(demoDatabaseTemplate(), mPath));
    // Makes the copy readable and writable by its owner, whatever permissions the copy carried
    // over.
    QFile::setPermissions(mPath, QFile::ReadOwner | QFile::WriteOwner);
    // The server starts before the connection opens, so params() names its address.
    if (demoOverTds())
        mServer = serveOverTds(mPath);
    mConnection.open(params(QStringLiteral("zelk_admin"), QStringLiteral("AdmPass26")));
    mConnection.execute(QStringLiteral("SET DATEFORMAT dmy"));
}

ConnectParams DemoServerTest::params(const QString &login, const QString &password) const
{
    return {serverName(), QStringLiteral("OLM"), login, password};
}

QString DemoServerTest::serverName() const
{
    // Without a server, the embedded back end is addressed through the copy's file path.
    return mServer ? mServer->serverName() : QStringLiteral("embedded:") + mPath;
}

void DemoServerTest::stopServer()
{
    if (mServer)
        mServer->stop();
}

void DemoServerTest::signInWithCredentialsFile(Connection &connection, ResultSet &scratch,
                                               Session &session, const QString &login,
                                               const QString &password)
{
    // A throwaway program folder whose Data/OLM credentials file names this copy's server.
    TestDir programDir;
    QDir(programDir.path(QString())).mkpath(QStringLiteral("Data"));
    const DemoTechnicalLogin technical = demoTechnicalLogin();
    writeCredentialsFile(programDir.path(QStringLiteral("Data/OLM")),
                         {technical.login, technical.password, technical.database,
                          mServer ? serverName() : QStringLiteral("embedded")});
    SignInEnvironment env;
    env.programDir = programDir.path(QString());
    env.programPath = QCoreApplication::applicationFilePath();
    env.localAddress = QStringLiteral("127.0.0.1");
    env.computerName = QStringLiteral("pc-01");
    // Stubbed so the dialog neither waits nor ends the program.
    env.sleep = [](int) {};
    env.halt = [] {};
    // Closed first, because the dialog opens this same connection itself.
    connection.close();
    // Lets the embedded back end find this copy. The variable is set only while the dialog exists.
    qputenv("ZELK_EMBEDDED_DB", mPath.toUtf8());
    QString status;
    bool signedIn = false;
    {
        SignInDialog signIn(connection, scratch, session, env);
        signIn.loginEdit->setText(login);
        signIn.passwordEdit->setText(password);
        signIn.signInButton->click();
        signedIn = signIn.result() == QDialog::Accepted;
        status = signIn.statusText();
    }
    qunsetenv("ZELK_EMBEDDED_DB");
    ASSERT_TRUE(signedIn) << status.toStdString();
    ASSERT_TRUE(connection.isOpen());
    // Over TDS the dialog goes through ODBC; otherwise it stays embedded.
    EXPECT_EQ(connection.backendName(),
              mServer ? QStringLiteral("odbc") : QStringLiteral("embedded"));
}

std::unique_ptr<ResultSet> DemoServerTest::open(const QString &sql)
{
    // Every helper query runs on the test's own connection.
    auto set = std::make_unique<ResultSet>(mConnection, QStringLiteral("testSet"));
    set->setSql(sql);
    set->open();
    return set;
}

QVariant DemoServerTest::value(const QString &sql, const QString &column)
{
    const auto set = open(sql);
    // An empty result gives a null QVariant, not an error.
    return set->isEmpty() ? QVariant() : set->field(column).value();
}

QVariantList DemoServerTest::column(const QString &sql, const QString &column)
{
    const auto set = open(sql);
    // The column index is looked up once and reused for every row.
    const int index = set->fieldIndex(column);
    QVariantList values;
    for (qsizetype row = 0; row < set->recordCount(); ++row)
        values.append(set->value(row, index));
    return values;
}

QList<int> DemoServerTest::keys(const QString &sql, const QString &column)
{
    QList<int> result;
    // Each value is converted with toInt.
    for (const QVariant &v : this->column(sql, column))
        result.append(v.toInt());
    return result;
}

int DemoServerTest::rowCount(const QString &sql)
{
    // Counts the records of the opened set.
    return int(open(sql)->recordCount());
}
