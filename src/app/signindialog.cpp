/*
 * Signs the user in with two connections: the first uses the account read from the credentials
 * file, runs GET_USER with the typed login and the password digest, and gets back a working login
 * and password, which are unshifted and used to reconnect. SignInEnvironment::current gathers the
 * file locations, shift, code page, workstation identity and the sleep and halt functions the
 * dialog calls. Each press of the sign-in button or Enter goes through signIn, which counts
 * attempts in RepeatCount and, while the new-password panel is open, sends a new password digest
 * along. Server answers can refuse the user, demand a new password, or stop the program when a
 * newer version is required.
 */
#include "signindialog.h"

#include "blinkinglabel.h"
#include "buildstamp.h"
#include "data/session.h"
#include "md5.h"
#include "userdemo.h"
#include "workstation.h"

#include "base/dberror.h"
#include "db/connection.h"
#include "db/resultset.h"
#include "db/settings.h"
#include "db/sqltext.h"
#include "widgets/actionguard.h"
#include "widgets/messageservice.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

// Shown by demandNewPassword whenever the server's answer requires a password change.
const QString kNewPasswordDemand =
    QStringLiteral("Вы должны поменять пароль\nЭто делается для безопастности и сохранения данных "
                   "от злоумышлеников");

// The icon comes from the parent's style, so the parent must not be null.
QLabel *picture(QStyle::StandardPixmap which, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(parent->style()->standardIcon(which).pixmap(48, 48));
    label->setAccessibleName(QStringLiteral("Рисунок"));
    return label;
}

QLineEdit *edit(const QString &accessibleName, bool masked, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setAccessibleName(accessibleName);
    if (masked)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

} // namespace

// Each Settings::value call takes a variable name, a settings key and a default, in that order.
SignInEnvironment SignInEnvironment::current()
{
    SignInEnvironment env;
    env.programDir = QCoreApplication::applicationDirPath();
    env.programPath = QCoreApplication::applicationFilePath();
    const QString chosen =
        Settings::value("ZELK_CREDENTIALS_FILE", QStringLiteral("Credentials/File"), QString());
    // A configured file replaces the whole candidate list; only when none is set are candidates
    // derived from the program directory.
    env.credentialsFiles =
        chosen.isEmpty() ? credentialsFileCandidates(env.programDir) : QStringList{chosen};
    env.demoFolder = UserDemo::folder();
    bool ok = false;
    const int shift = Settings::value("ZELK_CREDENTIALS_SHIFT", QStringLiteral("SignIn/Shift"),
                                      QStringLiteral("1"))
                          .toInt(&ok);
    // A shift that does not parse as an integer falls back to 1, the same as the default.
    env.shift = ok ? shift : 1;
    env.codePage = Settings::value("ZELK_CODE_PAGE", QStringLiteral("SignIn/CodePage"),
                                   QStringLiteral("windows-1251"))
                       .toLatin1();
    env.localAddress = Workstation::localAddress();
    env.computerName = Workstation::computerName();
    // Waiting and exiting go through these functions so the version check in attemptSignIn does
    // not call the thread or the process directly; halt ends the process with status 0.
    env.sleep = [](int ms) { QThread::msleep(ulong(ms)); };
    env.halt = [] { std::exit(0); };
    return env;
}

// The dialog keeps references to the connection, the scratch result set and the session, so all
// three must outlive it.
SignInDialog::SignInDialog(Connection &connection, ResultSet &scratch, Session &session,
                           SignInEnvironment environment, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      mConnection(connection), mScratch(scratch), mSession(session), mEnv(std::move(environment))
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Расчет распределение часов"));

    auto *title = new QLabel(QStringLiteral("Нагрузка"), this);
    auto *title2 = new QLabel(QStringLiteral("КАФЕДРЫ"), this);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    title->setFont(big);
    title2->setFont(big);

    loginEdit = edit(QStringLiteral("Логин"), false, this);
    passwordEdit = edit(QStringLiteral("Пароль"), true, this);
    auto *credentials = new QFormLayout;
    auto *loginLabel = new QLabel(QStringLiteral("         Логин:    "), this);
    auto *passwordLabel = new QLabel(QStringLiteral("       Пароль:    "), this);
    loginLabel->setBuddy(loginEdit);
    passwordLabel->setBuddy(passwordEdit);
    credentials->addRow(loginLabel, loginEdit);
    credentials->addRow(passwordLabel, passwordEdit);

    signInButton = new QPushButton(QStringLiteral("Вход"), this);
    cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    moreButton = new QPushButton(QStringLiteral("Дополнительно"), this);
    moreButton->hide();
    demoButton = new QPushButton(QStringLiteral("Демо-база"), this);
    // The demo button appears only when a demo folder is known and no file exists at the
    // credentials path resolved now.
    demoButton->setVisible(!mEnv.demoFolder.isEmpty() && !QFileInfo(credentialsPath()).isFile());
    // With autoDefault off no button takes Enter; Enter is handled in eventFilter instead.
    for (QPushButton *b : {cancelButton, signInButton, moreButton, demoButton}) {
        b->setAutoDefault(false);
        b->setAccessibleName(b->text());
    }
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(demoButton);
    buttons->addStretch();
    buttons->addWidget(signInButton);
    buttons->addWidget(cancelButton);

    newPasswordPanel = new QGroupBox(QStringLiteral("Замена пароля"), this);
    newPasswordPanel->setAccessibleName(newPasswordPanel->title());
    newPasswordEdit = edit(QStringLiteral("Новый пароль"), true, newPasswordPanel);
    confirmPasswordEdit = edit(QStringLiteral("Подтверждение"), true, newPasswordPanel);
    // Only ASCII letters, digits and underscore are accepted, each of which is one byte in
    // Windows-1251.
    static const QRegularExpression allowed(QStringLiteral("[0-9A-Za-z_]*"));
    for (QLineEdit *e : {newPasswordEdit, confirmPasswordEdit})
        e->setValidator(new QRegularExpressionValidator(allowed, e));
    auto *panel = new QHBoxLayout(newPasswordPanel);
    auto *newPassword = new QFormLayout;
    auto *newLabel = new QLabel(QStringLiteral("Новый пароль:"), newPasswordPanel);
    auto *confirmLabel = new QLabel(QStringLiteral("Подтверждение:"), newPasswordPanel);
    newLabel->setBuddy(newPasswordEdit);
    confirmLabel->setBuddy(confirmPasswordEdit);
    newPassword->addRow(newLabel, newPasswordEdit);
    newPassword->addRow(confirmLabel, confirmPasswordEdit);
    panel->addLayout(newPassword);
    panel->addWidget(picture(QStyle::SP_DialogResetButton, newPasswordPanel));
    newPasswordPanel->hide();

    versionLabel = new QLabel(this);
    versionLabel->setAccessibleName(QStringLiteral("Версия"));
    statusLabel = new BlinkingLabel(this);
    statusLabel->setWordWrap(true);
    statusLabel->setAlignment(Qt::AlignCenter);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->addWidget(title);
    titles->addWidget(title2);
    header->addLayout(titles);
    header->addStretch();
    header->addWidget(picture(QStyle::SP_ComputerIcon, this));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(credentials);
    layout->addLayout(buttons);
    layout->addWidget(newPasswordPanel);
    layout->addWidget(statusLabel);
    layout->addStretch();
    layout->addWidget(versionLabel);
    layout->addWidget(moreButton);

    // The filter gives all four fields the same Enter behaviour; see eventFilter.
    for (QLineEdit *e : {loginEdit, passwordEdit, newPasswordEdit, confirmPasswordEdit})
        e->installEventFilter(this);

    // Sign-in and demo creation run through connectGuarded, like the guarded call eventFilter uses
    // for Enter; cancel and the panel toggle are plain connections.
    connectGuarded(signInButton, this, [this] { signIn(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(moreButton, &QPushButton::clicked, this, [this] { toggleNewPasswordPanel(); });
    connectGuarded(demoButton, this, [this] { makeDemo(); });

    // 250 is the collapsed height that toggleNewPasswordPanel returns to; readCredentials runs
    // last so the counters start at zero once every widget exists.
    setFixedSize(420, 250);
    readCredentials();
}

SignInDialog::~SignInDialog() = default;

void SignInDialog::showEvent(QShowEvent *event)
{
    // Centred on the screen, also where no window manager places dialogs.
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

void SignInDialog::readCredentials()
{
    // The batch file is removed from the program directory every time the dialog is built, whether
    // or not it exists.
    QFile::remove(mEnv.programDir + QStringLiteral("/OLM 6.bat"));
    versionLabel->setText(versionLabelText(kVersion, buildTimeStamp(mEnv.programPath),
                                           QLocale(QLocale::Russian, QLocale::Russia)));
    // RepeatCount counts sign-in presses since construction and ChangePassword records whether the
    // new-password panel is open; both start fresh here.
    RepeatCount = 0;
    ChangePassword = false;
}

QString SignInDialog::credentialsPath() const
{
    // With no candidates the fixed path Data/OLM under the program directory is used; otherwise
    // findCredentialsFile chooses among them.
    if (mEnv.credentialsFiles.isEmpty())
        return mEnv.programDir + QStringLiteral("/Data/OLM");
    return findCredentialsFile(mEnv.credentialsFiles);
}

void SignInDialog::makeDemo()
{
    // The repaint makes the status visible before UserDemo::make, which runs on this thread.
    setStatus(QStringLiteral("Создаётся демонстрационная база…"));
    repaint();
    UserDemo::make(mEnv.demoFolder);
    UserDemo::use(mEnv.demoFolder);
    // Narrowing the list to the demo file means the next credentialsPath, and so the next
    // attemptSignIn, reads the demo credentials.
    mEnv.credentialsFiles = {UserDemo::credentialsFile(mEnv.demoFolder)};
    demoButton->hide();
    setStatus(QStringLiteral("Демонстрационная база готова. Войдите, например, как admin с "
                             "паролем Admin2026."));
    loginEdit->setFocus();
}

QString SignInDialog::statusText() const
{
    return statusLabel->text();
}

void SignInDialog::setStatus(const QString &text)
{
    statusLabel->setText(text);
    // Raising a name-changed event lets assistive tools announce the new status; statusShown then
    // reports the same text to any listener.
    QAccessibleEvent announce(statusLabel, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&announce);
    emit statusShown(text);
}

QString SignInDialog::userCheckStatement(const QString &newPasswordArgument) const
{
    // The login is escaped and appears twice; the digest is hexadecimal only and inserted without
    // escaping.
    const QString login = sqlEscape(loginEdit->text());
    const QString digest = passwordDigest(passwordEdit->text(), mEnv.codePage);
    return QStringLiteral("EXEC GET_USER '") + login + QStringLiteral("','") + digest +
           QStringLiteral("',") + newPasswordArgument + QStringLiteral(", 'OLM 6', '") +
           sqlEscape(mEnv.localAddress) + QStringLiteral("', '") + sqlEscape(mEnv.computerName) +
           QStringLiteral("', '") + login + QStringLiteral("','0','") +
           QString::number(newPasswordArgument.size()) + QStringLiteral("'");
}

void SignInDialog::demandNewPassword(bool disableToggle)
{
    setStatus(kNewPasswordDemand);
    // Toggling flips the panel, so it opens only if it was closed; with disableToggle the more
    // button is disabled so it cannot close the panel again.
    toggleNewPasswordPanel();
    if (disableToggle)
        moreButton->setEnabled(false);
}

bool SignInDialog::attemptSignIn(Connection &connection, const QString &NewPassword)
{
    // info is refreshed from the file on every attempt; file keeps the first-stage account because
    // info's login and password are overwritten below.
    info = readCredentialsFile(credentialsPath(), mEnv.shift, mEnv.codePage);
    const FirstConnectInfo file = info;

    // Closing first means no connection from an earlier attempt stays open; an open failure only
    // shows the server message with the file's login removed from the text.
    connection.close();
    try {
        connection.open({file.SQL, file.DB, file.Login, file.Password});
    } catch (const DbError &e) {
        QString text = e.message();
        if (!file.Login.isEmpty())
            text.remove(file.Login, Qt::CaseSensitive);
        setStatus(text);
    }

    QString newPasswordArgument = QStringLiteral("NULL");
    // The literal NULL means no password change; any other value is hashed and passed quoted.
    if (NewPassword != QLatin1String("NULL")) {
        const QString newDigest = passwordDigest(NewPassword, mEnv.codePage);
        // Both digests are passed to trace().addSecret before the statement that contains them
        // runs.
        connection.trace().addSecret(newDigest);
        newPasswordArgument = QLatin1Char('\'') + newDigest + QLatin1Char('\'');
    }
    connection.trace().addSecret(passwordDigest(passwordEdit->text(), mEnv.codePage));

    QString workingLogin;
    QString workingPassword;
    int userId = 0;
    int passwordState = 0;
    QString refusal;
    int demandedVersion = 0;
    try {
        ResultSet check(connection, QStringLiteral("userCheck"));
        check.setSql(userCheckStatement(newPasswordArgument));
        check.open();
        // Too few columns raises DbError so the same handler reports it: message box, wrong-login
        // status, connection closed.
        if (check.fieldCount() < 6)
            throw DbError(QStringLiteral("Проверка пользователя вернула %1 столбцов вместо 6.")
                              .arg(check.fieldCount()));
        // Columns in order: working login, working password (still shifted), user id, password
        // state, refusal text, demanded version.
        workingLogin = check.field(0).asString();
        workingPassword = check.field(1).asString();
        userId = check.field(2).asInteger();
        passwordState = check.field(3).asInteger();
        refusal = check.field(4).asString();
        demandedVersion = check.field(5).asInteger();
    } catch (const DbError &e) {
        MessageService::instance().plain(this, e.message());
        setStatus(QStringLiteral("Неверно ввели логин или пароль"));
        connection.close();
        return false;
    }

    if (demandedVersion > kVersion) {
        // The label is redrawn and events processed so the message is on screen during the
        // five-second sleep; return false is reached only if halt returns.
        versionLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        versionLabel->setIndent(14);
        versionLabel->setText(QStringLiteral("Пожалуйста, скачайте новую версию с портала OLM!"));
        repaint();
        QCoreApplication::processEvents();
        mEnv.sleep(5000);
        mEnv.halt();
        return false;
    }
    if (!refusal.isEmpty()) {
        setStatus(refusal);
        return false;
    }
    // A negative state forces the panel open with its button disabled.
    if (passwordState < 0) {
        connection.close();
        demandNewPassword(true);
        return false;
    }
    // On the first press only, a working login with a state below 20 also opens the panel, leaving
    // its button usable: state 15 stops the first press, and the next press goes on to sign in.
    if (RepeatCount == 1 && !workingLogin.isEmpty() && passwordState < 20) {
        connection.close();
        demandNewPassword(false);
        return false;
    }

    // Reconnecting uses the file's server and database with the unshifted working account; the
    // session keeps the login as typed, not the working one.
    info.Login = unshift(workingLogin, mEnv.shift);
    info.Password = unshift(workingPassword, mEnv.shift);
    mSession.userId = userId;
    connection.close();
    try {
        connection.open({file.SQL, file.DB, info.Login, info.Password});
        mSession.login = loginEdit->text();
        onConnected();
        return true;
    } catch (const DbError &e) {
        MessageService::instance().plain(this, e.message());
        setStatus(QString());
        connection.close();
        return false;
    }
}

void SignInDialog::onConnected()
{
    // Runs only after the working connection opened, so the scratch query goes through the working
    // account.
    mScratch.reopen(QStringLiteral("SELECT GETDATE()"));
}

void SignInDialog::signIn()
{
    // The count rises before the attempt, so the first press is seen as 1 in attemptSignIn.
    ++RepeatCount;
    if (!ChangePassword) {
        if (attemptSignIn(mConnection, QStringLiteral("NULL"))) {
            // The date format is set on the working connection only after a successful attempt and
            // before the dialog is accepted.
            mConnection.execute(QStringLiteral("SET DATEFORMAT dmy"));
            accept();
        }
        return;
    }
    // Both checks run before any server contact and clear both fields on failure: mismatched
    // entries, or a five-character password such as abc12, never reach GET_USER.
    if (newPasswordEdit->text() != confirmPasswordEdit->text()) {
        newPasswordEdit->clear();
        confirmPasswordEdit->clear();
        setStatus(
            QStringLiteral("Новый пароль подтвержден не верно!!!\nПодтвердите пароль заново."));
        return;
    }
    if (newPasswordEdit->text().size() < 6) {
        newPasswordEdit->clear();
        confirmPasswordEdit->clear();
        setStatus(QStringLiteral(
            "Пароль должен состоять не менее чем из 6 символов!!!\nВведите новый пароль заново."));
        return;
    }
    if (attemptSignIn(mConnection, newPasswordEdit->text())) {
        mConnection.execute(QStringLiteral("SET DATEFORMAT dmy"));
        accept();
    }
}

void SignInDialog::cancel()
{
    reject();
}

void SignInDialog::toggleNewPasswordPanel()
{
    // ChangePassword selects which branch signIn takes; the height grows to 380 before the panel
    // is shown and returns to 250 after it is hidden.
    ChangePassword = !ChangePassword;
    if (!ChangePassword) {
        newPasswordPanel->hide();
        setFixedHeight(250);
    } else {
        setFixedHeight(380);
        newPasswordPanel->show();
    }
}

bool SignInDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Return or Enter in any filtered field runs signIn under the guard and is consumed, so
        // the field never sees it.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            guarded(this, [this] { signIn(); });
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress &&
               (watched == loginEdit || watched == passwordEdit)) {
        // A mouse press in the login or password field clears a non-empty status; the press itself
        // still passes on to the base filter.
        if (!statusText().isEmpty())
            setStatus(QString());
    }
    return QDialog::eventFilter(watched, event);
}
