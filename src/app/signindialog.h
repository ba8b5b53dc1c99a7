#pragma once

#include "credentialsfile.h"

#include <QDialog>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class BlinkingLabel;
class Connection;
class ResultSet;
class Session;

// Where the sign-in dialog finds the program's files and how it reads them. The defaults are
// the running program's; tests point them elsewhere.
struct SignInEnvironment
{
    QString programDir; // holds Data/OLM and, perhaps, "OLM 6.bat"
    // Where the credentials file is looked for, in order (see credentialsFileCandidates); none:
    // programDir's Data/OLM alone.
    QStringList credentialsFiles;
    // Where the demo database is made when the user asks for it (see UserDemo); none: the
    // dialog does not offer it.
    QString demoFolder;
    QString programPath; // the program file, for the build time stamp
    int shift = 1;       // character offset of the credentials file and the working login
    QByteArray codePage = "windows-1251";
    QString localAddress;
    QString computerName;
    // Waits before the program ends on a demand for a newer version, then ends it.
    std::function<void(int ms)> sleep;
    std::function<void()> halt;

    static SignInEnvironment current();
};

// The sign-in dialog (Form7). It turns a typed login and password into the program's open
// working connection in two stages: a first connection with the technical login of the
// credentials file, on which the user check GET_USER answers with the working login, the user's
// id and what the server demands (a new password, a newer program, a refusal); then the working
// connection. It also lets the user set a new password when the server asks for one.
class SignInDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kVersion = 28;

    SignInDialog(Connection &connection, ResultSet &scratch, Session &session,
                 SignInEnvironment environment = SignInEnvironment::current(),
                 QWidget *parent = nullptr);
    ~SignInDialog() override;

    // One sign-in attempt: true when the working connection is open. NewPassword is "NULL" for a
    // plain sign-in, else the new password in clear.
    bool attemptSignIn(Connection &connection, const QString &NewPassword);

    void signIn(); // "Вход"
    void cancel(); // "Отмена"
    void
    toggleNewPasswordPanel(); // the hidden "Дополнительно": shows or hides the new-password panel
    void makeDemo(); // "Демо-база"
    // The credentials file the dialog signs in with.
    QString credentialsPath() const;

    quint8 RepeatCount = 0;
    bool ChangePassword = false;
    FirstConnectInfo info;

    QLabel *versionLabel = nullptr;       // version and build date
    BlinkingLabel *statusLabel = nullptr; // status
    QLineEdit *loginEdit = nullptr;
    QLineEdit *passwordEdit = nullptr;
    QLineEdit *newPasswordEdit = nullptr;     // new password
    QLineEdit *confirmPasswordEdit = nullptr; // its confirmation
    QPushButton *cancelButton = nullptr;
    QPushButton *signInButton = nullptr;
    QPushButton *moreButton = nullptr;
    // "Демо-база": shown when no credentials file is found; makes the demo database in the
    // user's data folder and signs in to it from then on.
    QPushButton *demoButton = nullptr;
    QGroupBox *newPasswordPanel = nullptr;

    QString statusText() const;

signals:
    // Each text the status label is given, in order, also one a later step replaces at once;
    // screen readers announce it.
    void statusShown(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void readCredentials();
    void onConnected();
    void setStatus(const QString &text);
    void demandNewPassword(bool disableToggle);
    QString userCheckStatement(const QString &newPasswordArgument) const;

    Connection &mConnection;
    ResultSet &mScratch;
    Session &mSession;
    SignInEnvironment mEnv;
};
