// Sign-in: the user check as the server receives it, the decisions on its answer and their
// order, the new-password panel, and the credentials file's failures.

#include "app/signindialog.h"
#include "app/credentialsfile.h"
#include "app/md5.h"
#include "app/userdemo.h"
#include "data/datamodule.h"
#include "data/session.h"
#include "db/embeddedbackend.h"
#include "qtprinters.h"
#include "testbackends.h"
#include "testdb.h"
#include "widgets/actionguard.h"
#include "widgets/messageservice.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Compared character for character with the dialog's status, including its spelling.
const QString kDemand = QStringLiteral("Вы должны поменять пароль\nЭто делается для безопастности "
                                       "и сохранения данных от злоумышлеников");

// The embedded database comes from the signin fixture, and the environment variable points the
// backend at it. The credentials file under Data holds the technical login. A separate admin
// connection with the same login sets the server's answers and reads back the recorded calls,
// while the program's own connection is traced.
class SignInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dbPath = dir.path(QStringLiteral("olm.db"));
        createTestDatabase(BackendKind::Embedded, dbPath,
                           readFixture(QStringLiteral("app/signin.sql")));
        // Removed again in TearDown so later tests do not inherit it.
        qputenv("ZELK_EMBEDDED_DB", dbPath.toUtf8());
        QDir(dir.path(QString())).mkpath(QStringLiteral("Data"));
        writeCredentials(encodeCredentials({QStringLiteral("zelk_tech"), QStringLiteral("tech_pw"),
                                            QStringLiteral("OLM"), QStringLiteral("embedded")}));
        admin.open(std::make_unique<EmbeddedBackend>(dbPath),
                   {QStringLiteral("embedded"), QStringLiteral("OLM"), QStringLiteral("zelk_tech"),
                    QStringLiteral("tech_pw")});
        tracePath = dir.path(QStringLiteral("trace.jsonl"));
        dm.connection.trace().setFile(tracePath);
        // The default answer, with state 100, no refusal and version 28, is one the cases show
        // being accepted.
        answer(QStringLiteral("work_user"), QStringLiteral("work_pw"), 42, 100, QString(), 28);
    }

    void TearDown() override
    {
        qunsetenv("ZELK_EMBEDDED_DB");
        qunsetenv("ZELK_CREDENTIALS_FILE");
    }

    // Replaces the whole file each time it is called, so the tests can swap good and damaged
    // contents between dialogs.
    void writeCredentials(const QByteArray &bytes)
    {
        QFile f(dir.path(QStringLiteral("Data/OLM")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // What the user check answers next: the working login and password as given here,
    // shifted as the server sends them.
    void answer(const QString &login, const QString &password, int id, int state,
                const QString &refusal, int version)
    {
        // Cleared first so the user check finds exactly one answer row.
        admin.execute(QStringLiteral("DELETE FROM user_check_answer"));
        // Login and password are stored shifted by 1; the working connection only opens as
        // work_user if the dialog undoes that shift.
        admin.execute(QStringLiteral("INSERT INTO user_check_answer VALUES (?, ?, ?, ?, ?, ?)"),
                      {shift(login, 1), shift(password, 1), id, state, refusal, version});
    }

    std::unique_ptr<SignInDialog> dialog(const QString &login = QStringLiteral("ivanov"),
                                         const QString &password = QStringLiteral("Secret_1"))
    {
        // Fixed values stand in for the machine: the program directory is where Data/OLM and the
        // old start script are looked up, the address and computer name appear as arguments of
        // GET_USER, and sleep and halt are only recorded, so the version case neither waits nor
        // exits.
        SignInEnvironment env;
        env.programDir = dir.path(QString());
        env.programPath = QCoreApplication::applicationFilePath();
        env.localAddress = QStringLiteral("10.0.0.5");
        env.computerName = QStringLiteral("pc-01");
        env.sleep = [this](int ms) { slept += ms; };
        env.halt = [this] { halted = true; };
        auto d = std::make_unique<SignInDialog>(dm.connection, dm.scratch, session, env);
        d->loginEdit->setText(login);
        d->passwordEdit->setText(password);
        return d;
    }

    // Statements sent through the program's connection since the last call.
    QStringList sent() { return tracedStatements(tracePath, &seen); }

    // The arguments of the last user check, as the server received them.
    QStringList lastCall()
    {
        // The loop reads every recorded call but clears values on each row, so only the last row
        // is returned. A null cell becomes "<null>" to keep it apart from empty text.
        QStringList values;
        admin.run(QStringLiteral("SELECT * FROM user_check_call"), {}, [&](Cursor &c) {
            RowStore store(int(c.columns().size()));
            while (c.next()) {
                Cell *row = store.appendRow();
                RowWriter w(store, row);
                c.read(w);
                values.clear();
                for (int i = 0; i < c.columns().size(); ++i)
                    values << (row[i].isNull() ? QStringLiteral("<null>") : row[i].text());
            }
        });
        return values;
    }

    void click(SignInDialog &d)
    {
        guarded(&d, [&d] { d.signIn(); });
    }

    TestDir dir;
    QString dbPath;
    QString tracePath;
    // Offset into the trace file that sent() advances, so each call returns only what is new;
    // calling sent() and ignoring the result discards earlier statements.
    qint64 seen = 0;
    Connection admin;
    DataModule dm;
    Session session;
    MessageRecorder messages;
    // Sum of the milliseconds passed to env.sleep; halted is set by env.halt.
    int slept = 0;
    bool halted = false;
};

TEST_F(SignInTest, PlainSignInSendsTheUserCheckThenOpensTheWorkingConnection)
{
    // The apostrophe checks quoting. The traced call doubles it and masks the digests as '***',
    // while lastCall shows the server got the plain login and the digest, with NULL where no new
    // password was given. After acceptance the working connection sends its own two statements.
    auto d = dialog(QStringLiteral("o'neil"), QStringLiteral("Secret_1"));
    click(*d);

    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(sent(), (QStringList{
                          QStringLiteral("EXEC GET_USER 'o''neil','***',NULL, 'OLM 6', '10.0.0.5', "
                                         "'pc-01', 'o''neil','0','4'"),
                          QStringLiteral("SELECT GETDATE()"),
                          QStringLiteral("SET DATEFORMAT dmy"),
                      }));
    EXPECT_EQ(lastCall(),
              (QStringList{QStringLiteral("o'neil"), passwordDigest(QStringLiteral("Secret_1")),
                           QStringLiteral("<null>"), QStringLiteral("OLM 6"),
                           QStringLiteral("10.0.0.5"), QStringLiteral("pc-01"),
                           QStringLiteral("o'neil"), QStringLiteral("0"), QStringLiteral("4")}));
    EXPECT_EQ(session.userId, 42);
    EXPECT_EQ(session.login, QStringLiteral("o'neil"));
    EXPECT_TRUE(dm.connection.isOpen());
    EXPECT_EQ(dm.connection.params().login, QStringLiteral("work_user"));
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(SignInTest, DemandedPasswordChangeSendsBothDigests)
{
    // State -1 demands a new password: the first click is rejected, the panel opens with
    // moreButton disabled, and no working connection is opened.
    answer(QStringLiteral("work_user"), QStringLiteral("work_pw"), 42, -1, QString(), 28);
    auto d = dialog();
    click(*d);
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_TRUE(d->ChangePassword);
    EXPECT_FALSE(d->newPasswordPanel->isHidden());
    EXPECT_FALSE(d->moreButton->isEnabled());
    EXPECT_EQ(d->statusText(), kDemand);
    EXPECT_FALSE(dm.connection.isOpen());

    answer(QStringLiteral("work_user"), QStringLiteral("work_pw"), 42, 100, QString(), 28);
    d->passwordEdit->clear();
    d->newPasswordEdit->setText(QStringLiteral("New_pass7"));
    d->confirmPasswordEdit->setText(QStringLiteral("New_pass7"));
    // Discards the first attempt's statements, so value(0) below is the second GET_USER.
    sent();
    click(*d);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(sent().value(0),
              QStringLiteral("EXEC GET_USER 'ivanov','***','***', 'OLM 6', '10.0.0.5', "
                             "'pc-01', 'ivanov','0','34'"));
    const QStringList call = lastCall();
    EXPECT_EQ(call.value(1), passwordDigest(QString())); // the emptied password edit
    EXPECT_EQ(call.value(2), passwordDigest(QStringLiteral("New_pass7")));
    EXPECT_EQ(call.value(8), QStringLiteral("34"));
    // The digest is already uppercase.
    EXPECT_EQ(passwordDigest(QStringLiteral("New_pass7")),
              passwordDigest(QStringLiteral("New_pass7")).toUpper());
}

TEST_F(SignInTest, AnswersAreDecidedInOrder)
{
    struct Case
    {
        const char *name;
        int state;
        const char *refusal;
        int version;
        bool accepted;
        bool halted;
        const char *status; // nullptr: the demand for a new password
        bool panel;
    };
    // The rows follow precedence. Version 29 halts even with a refusal and state -1, leaving the
    // status empty and the panel closed. At version 28, a refusal outranks a low state. Without a
    // refusal, state 15 still demands a change while 20 signs in.
    const Case cases[] = {
        {"newer version wins over everything", -1, "Доступ закрыт", 29, false, true, "", false},
        {"version 28 goes on", 100, "", 28, true, false, "", false},
        {"refusal wins over password state", -1, "Доступ закрыт", 28, false, false, "Доступ закрыт",
         false},
        {"state below 0 demands a password", -5, "", 28, false, false, nullptr, true},
        {"state below 20 demands on the first click", 15, "", 28, false, false, nullptr, true},
        {"state 20 signs in", 20, "", 28, true, false, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        halted = false;
        answer(QStringLiteral("work_user"), QStringLiteral("work_pw"), 42, c.state,
               QString::fromUtf8(c.refusal), c.version);
        auto d = dialog();
        click(*d);
        EXPECT_EQ(d->result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(halted, c.halted);
        EXPECT_EQ(d->statusText(), c.status ? QString::fromUtf8(c.status) : kDemand);
        EXPECT_EQ(d->ChangePassword, c.panel);
        if (c.halted) {
            EXPECT_EQ(d->versionLabel->text(),
                      QStringLiteral("Пожалуйста, скачайте новую версию с портала OLM!"));
            EXPECT_EQ(slept, 5000);
        }
        // Each case builds a new dialog but shares dm, so the working connection is closed before
        // the next case.
        dm.connection.close();
    }
}

TEST_F(SignInTest, FirstClickRuleAppliesOnlyToTheFirstClick)
{
    // The first click is refused for another reason; the second, with a low password state,
    // signs in.
    answer(QStringLiteral("work_user"), QStringLiteral("work_pw"), 42, 15,
           QStringLiteral("Сервер занят"), 28);
    auto d = dialog();
    click(*d);
    EXPECT_EQ(d->statusText(), QStringLiteral("Сервер занят"));
    answer(QStringLiteral("work_user"), QStringLiteral("work_pw"), 42, 15, QString(), 28);
    click(*d);
    EXPECT_EQ(d->RepeatCount, 2);
    EXPECT_EQ(d->result(), QDialog::Accepted);

    // An empty working login never triggers it.
    answer(QString(), QString(), 0, 15, QString(), 28);
    auto other = dialog();
    click(*other);
    EXPECT_FALSE(other->ChangePassword);
    EXPECT_NE(other->result(), QDialog::Accepted);
}

TEST_F(SignInTest, StateFifteenDemandsOnceThenAcceptsTheChange)
{
    // Unlike state -1, state 15 leaves moreButton enabled. The second click, still answered with
    // state 15 but carrying a valid new password, is accepted.
    answer(QStringLiteral("work_user"), QStringLiteral("work_pw"), 42, 15, QString(), 28);
    auto d = dialog();
    click(*d);
    EXPECT_TRUE(d->ChangePassword);
    EXPECT_TRUE(d->moreButton->isEnabled());
    d->newPasswordEdit->setText(QStringLiteral("abcdef"));
    d->confirmPasswordEdit->setText(QStringLiteral("abcdef"));
    click(*d);
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

TEST_F(SignInTest, NewPasswordIsCheckedBeforeAnythingIsSent)
{
    struct Case
    {
        const char *password;
        const char *confirmation;
        const char *status;
    };
    // A mismatch is checked before length; "abc12" has 5 characters, one short of the minimum
    // named in the message. Either failure clears both edits and sends nothing.
    const Case cases[] = {
        {"abcdef1", "abcdef2", "Новый пароль подтвержден не верно!!!\nПодтвердите пароль заново."},
        {"abc12", "abc12",
         "Пароль должен состоять не менее чем из 6 символов!!!\nВведите новый пароль заново."},
    };
    auto d = dialog();
    // Opens the panel without any demand from the server.
    d->toggleNewPasswordPanel();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        d->newPasswordEdit->setText(QString::fromUtf8(c.password));
        d->confirmPasswordEdit->setText(QString::fromUtf8(c.confirmation));
        sent();
        click(*d);
        EXPECT_EQ(d->statusText(), QString::fromUtf8(c.status));
        EXPECT_TRUE(d->newPasswordEdit->text().isEmpty());
        EXPECT_TRUE(d->confirmPasswordEdit->text().isEmpty());
        EXPECT_TRUE(sent().isEmpty());
    }

    // Only Latin letters, digits and the underscore can be typed into the panel.
    for (const QChar ch : QStringLiteral("Пa b_Z9ё!")) {
        // Key_unknown with text means only the typed character decides. From "Пa b_Z9ё!" the
        // Cyrillic letters, the space and '!' are dropped, leaving "ab_Z9".
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(d->newPasswordEdit, &press);
    }
    EXPECT_EQ(d->newPasswordEdit->text(), QStringLiteral("ab_Z9"));
}

TEST_F(SignInTest, EnterInTheLoginEditSignsInDirectly)
{
    auto d = dialog();
    // Return in the login edit signs in without a click on any button.
    QTest::keyClick(d->loginEdit, Qt::Key_Return);
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

TEST_F(SignInTest, UnusableCredentialsFileShowsTheErrorAndKeepsTheDialogOpen)
{
    const QByteArray good =
        encodeCredentials({QStringLiteral("zelk_tech"), QStringLiteral("tech_pw"),
                           QStringLiteral("OLM"), QStringLiteral("embedded")});
    // A truncated file, an empty file and, after this loop, a missing file each produce exactly
    // one error message and leave the dialog unaccepted.
    for (const QByteArray &bytes : {good.left(83), QByteArray()}) {
        SCOPED_TRACE(bytes.size());
        writeCredentials(bytes);
        messages.clear();
        auto d = dialog();
        click(*d);
        ASSERT_EQ(messages.messages().size(), 1);
        EXPECT_EQ(messages.messages()[0].kind, MessageKind::Error);
        EXPECT_NE(d->result(), QDialog::Accepted);
    }
    QFile::remove(dir.path(QStringLiteral("Data/OLM")));
    messages.clear();
    auto d = dialog();
    click(*d);
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages()[0].kind, MessageKind::Error);
}

TEST_F(SignInTest, FailedFirstConnectionEndsInTheUserCheckFailure)
{
    // A wrong technical password fails the first connection, before any user check.
    writeCredentials(encodeCredentials({QStringLiteral("zelk_tech"), QStringLiteral("wrong"),
                                        QStringLiteral("OLM"), QStringLiteral("embedded")}));
    auto d = dialog();
    QSignalSpy statuses(d.get(), &SignInDialog::statusShown);
    click(*d);
    // The connection's error is shown first, without the file's login in it.
    ASSERT_EQ(statuses.count(), 2);
    EXPECT_EQ(statuses[0][0].toString(), QStringLiteral("Login failed for user ''."));
    EXPECT_NE(d->result(), QDialog::Accepted);
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages()[0].kind, MessageKind::Plain);
    EXPECT_EQ(d->statusText(), QStringLiteral("Неверно ввели логин или пароль"));
    EXPECT_FALSE(dm.connection.isOpen());
}

TEST_F(SignInTest, WorkingLoginTheServerRefusesIsReportedAndTheStatusCleared)
{
    // The user check succeeds but the working password is wrong; the server's refusal is shown as
    // a message, the status is cleared and the connection stays closed.
    answer(QStringLiteral("work_user"), QStringLiteral("not_its_password"), 42, 100, QString(), 28);
    auto d = dialog();
    click(*d);
    EXPECT_NE(d->result(), QDialog::Accepted);
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages()[0].text, QStringLiteral("Login failed for user 'work_user'."));
    EXPECT_EQ(d->statusText(), QString());
    EXPECT_FALSE(dm.connection.isOpen());
}

TEST_F(SignInTest, DemoButtonOnlyWithoutACredentialsFileMakesTheDemoInTheDataFolder)
{
    TestDir program;
    TestDir data;
    // Each dialog gets its own list of candidate credentials files and a demo folder apart from
    // the program directory.
    const auto demoDialog = [&](const QStringList &candidates) {
        SignInEnvironment env;
        env.programDir = program.path(QString());
        env.credentialsFiles = candidates;
        env.demoFolder = data.path(QStringLiteral("ZELK"));
        env.sleep = [](int) {};
        env.halt = [] {};
        return std::make_unique<SignInDialog>(dm.connection, dm.scratch, session, env);
    };
    // A credentials file found anywhere: no demo on offer.
    EXPECT_TRUE(
        demoDialog({program.path(QStringLiteral("Data/OLM")), dir.path(QStringLiteral("Data/OLM"))})
            ->demoButton->isHidden());

    // Neither candidate exists, so the demo button is offered. Clicking it writes the credentials
    // file and the database under the demo folder, hides the button and shows no message.
    auto d = demoDialog(
        {program.path(QStringLiteral("Data/OLM")), program.path(QStringLiteral("etc/OLM"))});
    ASSERT_FALSE(d->demoButton->isHidden());
    EXPECT_EQ(d->demoButton->accessibleName(), QStringLiteral("Демо-база"));
    QTest::mouseClick(d->demoButton, Qt::LeftButton);
    EXPECT_EQ(messages.messages(), QList<RecordedMessage>());
    EXPECT_TRUE(d->demoButton->isHidden());
    EXPECT_TRUE(QFile::exists(data.path(QStringLiteral("ZELK/Data/OLM"))));
    EXPECT_TRUE(QFile::exists(data.path(QStringLiteral("ZELK/Data/OLM.db"))));
    // Nothing beside the program.
    EXPECT_EQ(QDir(program.path(QString())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList());

    // The demo's own users sign in to it.
    d->loginEdit->setText(QStringLiteral("admin"));
    d->passwordEdit->setText(QStringLiteral("Admin2026"));
    // Signing in as the demo's administrator against the new database proves the generated
    // credentials work.
    click(*d);
    EXPECT_EQ(d->result(), QDialog::Accepted) << d->statusText().toStdString();
}

TEST_F(SignInTest, DeletesTheOldStartScriptAndShowsTheVersion)
{
    // An empty "OLM 6.bat" in the program directory; just constructing the dialog must delete it.
    QFile bat(dir.path(QStringLiteral("OLM 6.bat")));
    ASSERT_TRUE(bat.open(QIODevice::WriteOnly));
    bat.close();
    auto d = dialog();
    EXPECT_FALSE(QFile::exists(dir.path(QStringLiteral("OLM 6.bat"))));
    // The version label starts with the version number, both counters start at zero, and Cancel
    // rejects the dialog.
    EXPECT_TRUE(d->versionLabel->text().startsWith(QStringLiteral("V.28   [ ")));
    EXPECT_EQ(d->RepeatCount, 0);
    EXPECT_FALSE(d->ChangePassword);
    d->cancelButton->click();
    EXPECT_EQ(d->result(), QDialog::Rejected);
}

} // namespace
