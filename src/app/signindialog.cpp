#include "signindialog.h"

#include "blinkinglabel.h"
#include "buildstamp.h"
#include "md5.h"
#include "sessioncontext.h"
#include "workstation.h"

#include "db/connection.h"
#include "db/dberror.h"
#include "db/resultset.h"
#include "db/settings.h"
#include "db/sqltext.h"
#include "widgets/actionguard.h"
#include "widgets/messageservice.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFile>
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

const QString kNewPasswordDemand = QStringLiteral(
    "Вы должны поменять пароль\nЭто делается для безопастности и сохранения данных от злоумышлеников");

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

SignInEnvironment SignInEnvironment::current()
{
    SignInEnvironment env;
    env.programDir = QCoreApplication::applicationDirPath();
    env.programPath = QCoreApplication::applicationFilePath();
    bool ok = false;
    const int shift = Settings::value("ZELK_CREDENTIALS_SHIFT", QStringLiteral("SignIn/Shift"),
                                      QStringLiteral("1"))
                          .toInt(&ok);
    env.shift = ok ? shift : 1;
    env.codePage = Settings::value("ZELK_CODE_PAGE", QStringLiteral("SignIn/CodePage"),
                                   QStringLiteral("windows-1251"))
                       .toLatin1();
    env.localAddress = Workstation::localAddress();
    env.computerName = Workstation::computerName();
    env.sleep = [](int ms) { QThread::msleep(ulong(ms)); };
    env.halt = [] { std::exit(0); };
    return env;
}

TForm7::TForm7(Connection &connection, ResultSet &scratch, SessionContext &session,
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

    Login_Edit = edit(QStringLiteral("Логин"), false, this);
    Password_Edit = edit(QStringLiteral("Пароль"), true, this);
    auto *credentials = new QFormLayout;
    auto *loginLabel = new QLabel(QStringLiteral("         Логин:    "), this);
    auto *passwordLabel = new QLabel(QStringLiteral("       Пароль:    "), this);
    loginLabel->setBuddy(Login_Edit);
    passwordLabel->setBuddy(Password_Edit);
    credentials->addRow(loginLabel, Login_Edit);
    credentials->addRow(passwordLabel, Password_Edit);

    SpeedButton2 = new QPushButton(QStringLiteral("Вход"), this);
    SpeedButton1 = new QPushButton(QStringLiteral("Отмена"), this);
    SpeedButton3 = new QPushButton(QStringLiteral("Дополнительно"), this);
    SpeedButton3->hide();
    for (QPushButton *b : {SpeedButton1, SpeedButton2, SpeedButton3}) {
        b->setAutoDefault(false);
        b->setAccessibleName(b->text());
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SpeedButton2);
    buttons->addWidget(SpeedButton1);

    GroupBox2 = new QGroupBox(QStringLiteral("Замена пароля"), this);
    GroupBox2->setAccessibleName(GroupBox2->title());
    Edit1 = edit(QStringLiteral("Новый пароль"), true, GroupBox2);
    Edit2 = edit(QStringLiteral("Подтверждение"), true, GroupBox2);
    static const QRegularExpression allowed(QStringLiteral("[0-9A-Za-z_]*"));
    for (QLineEdit *e : {Edit1, Edit2})
        e->setValidator(new QRegularExpressionValidator(allowed, e));
    auto *panel = new QHBoxLayout(GroupBox2);
    auto *newPassword = new QFormLayout;
    auto *newLabel = new QLabel(QStringLiteral("Новый пароль:"), GroupBox2);
    auto *confirmLabel = new QLabel(QStringLiteral("Подтверждение:"), GroupBox2);
    newLabel->setBuddy(Edit1);
    confirmLabel->setBuddy(Edit2);
    newPassword->addRow(newLabel, Edit1);
    newPassword->addRow(confirmLabel, Edit2);
    panel->addLayout(newPassword);
    panel->addWidget(picture(QStyle::SP_DialogResetButton, GroupBox2));
    GroupBox2->hide();

    Label1 = new QLabel(this);
    Label1->setAccessibleName(QStringLiteral("Версия"));
    RzLabel1 = new BlinkingLabel(this);
    RzLabel1->setWordWrap(true);
    RzLabel1->setAlignment(Qt::AlignCenter);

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
    layout->addWidget(GroupBox2);
    layout->addWidget(RzLabel1);
    layout->addStretch();
    layout->addWidget(Label1);
    layout->addWidget(SpeedButton3);

    for (QLineEdit *e : {Login_Edit, Password_Edit, Edit1, Edit2})
        e->installEventFilter(this);

    connectGuarded(SpeedButton2, this, [this] { SpeedButton2Click(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { SpeedButton3Click(); });

    setFixedSize(420, 250);
    FormCreate();
}

TForm7::~TForm7() = default;

void TForm7::showEvent(QShowEvent *event)
{
    // Centred on the screen, also where no window manager places dialogs.
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TForm7::FormCreate()
{
    QFile::remove(mEnv.programDir + QStringLiteral("/OLM 6.bat"));
    Label1->setText(versionLabelText(kVersion, buildTimeStamp(mEnv.programPath), QLocale()));
    RepeatCount = 0;
    ChangePassword = false;
}

QString TForm7::statusText() const
{
    return RzLabel1->text();
}

void TForm7::setStatus(const QString &text)
{
    RzLabel1->setText(text);
    QAccessibleEvent announce(RzLabel1, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&announce);
    emit statusShown(text);
}

QString TForm7::userCheckStatement(const QString &newPasswordArgument) const
{
    const QString login = sqlEscape(Login_Edit->text());
    const QString digest = passwordDigest(Password_Edit->text(), mEnv.codePage);
    return QStringLiteral("EXEC GET_USER '") + login + QStringLiteral("','") + digest +
           QStringLiteral("',") + newPasswordArgument + QStringLiteral(", 'OLM 6', '") +
           sqlEscape(mEnv.localAddress) + QStringLiteral("', '") + sqlEscape(mEnv.computerName) +
           QStringLiteral("', '") + login + QStringLiteral("','0','") +
           QString::number(newPasswordArgument.size()) + QStringLiteral("'");
}

void TForm7::demandNewPassword(bool disableToggle)
{
    setStatus(kNewPasswordDemand);
    SpeedButton3Click();
    if (disableToggle)
        SpeedButton3->setEnabled(false);
}

bool TForm7::GetLoginPasswordDB(Connection &ADO_Conn, const QString &NewPassword)
{
    info = readCredentialsFile(mEnv.programDir + QStringLiteral("/Data/OLM"), mEnv.shift,
                               mEnv.codePage);
    const FirstConnectInfo file = info;

    ADO_Conn.close();
    try {
        ADO_Conn.open({file.SQL, file.DB, file.Login, file.Password});
    } catch (const DbError &e) {
        QString text = e.message();
        if (!file.Login.isEmpty())
            text.remove(file.Login, Qt::CaseSensitive);
        setStatus(text);
    }

    QString newPasswordArgument = QStringLiteral("NULL");
    if (NewPassword != QLatin1String("NULL")) {
        const QString newDigest = passwordDigest(NewPassword, mEnv.codePage);
        ADO_Conn.trace().addSecret(newDigest);
        newPasswordArgument = QLatin1Char('\'') + newDigest + QLatin1Char('\'');
    }
    ADO_Conn.trace().addSecret(passwordDigest(Password_Edit->text(), mEnv.codePage));

    QString workingLogin;
    QString workingPassword;
    int userId = 0;
    int passwordState = 0;
    QString refusal;
    int demandedVersion = 0;
    try {
        ResultSet check(ADO_Conn, QStringLiteral("ADOQ_GET_USER"));
        check.setSql(userCheckStatement(newPasswordArgument));
        check.open();
        if (check.fieldCount() < 6)
            throw DbError(QStringLiteral("Проверка пользователя вернула %1 столбцов вместо 6.")
                              .arg(check.fieldCount()));
        workingLogin = check.field(0).asString();
        workingPassword = check.field(1).asString();
        userId = check.field(2).asInteger();
        passwordState = check.field(3).asInteger();
        refusal = check.field(4).asString();
        demandedVersion = check.field(5).asInteger();
    } catch (const DbError &e) {
        MessageService::instance().plain(this, e.message());
        setStatus(QStringLiteral("Неверно ввели логин или пароль"));
        ADO_Conn.close();
        return false;
    }

    if (demandedVersion > kVersion) {
        Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        Label1->setIndent(14);
        Label1->setText(QStringLiteral("Пожалуйста, скачайте новую версию с портала OLM!"));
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
    if (passwordState < 0) {
        ADO_Conn.close();
        demandNewPassword(true);
        return false;
    }
    if (RepeatCount == 1 && !workingLogin.isEmpty() && passwordState < 20) {
        ADO_Conn.close();
        demandNewPassword(false);
        return false;
    }

    info.Login = unshift(workingLogin, mEnv.shift);
    info.Password = unshift(workingPassword, mEnv.shift);
    mSession.id_olm_user = userId;
    ADO_Conn.close();
    try {
        ADO_Conn.open({file.SQL, file.DB, info.Login, info.Password});
        mSession.OLM_User = Login_Edit->text();
        ConnectionSuccess();
        return true;
    } catch (const DbError &e) {
        MessageService::instance().plain(this, e.message());
        setStatus(QString());
        ADO_Conn.close();
        return false;
    }
}

void TForm7::ConnectionSuccess()
{
    mScratch.close();
    mScratch.setSql(QStringLiteral("SELECT GETDATE()"));
    mScratch.open();
}

void TForm7::SpeedButton2Click()
{
    ++RepeatCount;
    if (!ChangePassword) {
        if (GetLoginPasswordDB(mConnection, QStringLiteral("NULL"))) {
            mConnection.execute(QStringLiteral("SET DATEFORMAT dmy"));
            accept();
        }
        return;
    }
    if (Edit1->text() != Edit2->text()) {
        Edit1->clear();
        Edit2->clear();
        setStatus(QStringLiteral("Новый пароль подтвержден не верно!!!\nПодтвердите пароль заново."));
        return;
    }
    if (Edit1->text().size() < 6) {
        Edit1->clear();
        Edit2->clear();
        setStatus(QStringLiteral(
            "Пароль должен состоять не менее чем из 6 символов!!!\nВведите новый пароль заново."));
        return;
    }
    if (GetLoginPasswordDB(mConnection, Edit1->text())) {
        mConnection.execute(QStringLiteral("SET DATEFORMAT dmy"));
        accept();
    }
}

void TForm7::SpeedButton1Click()
{
    reject();
}

void TForm7::SpeedButton3Click()
{
    ChangePassword = !ChangePassword;
    if (!ChangePassword) {
        GroupBox2->hide();
        setFixedHeight(250);
    } else {
        setFixedHeight(380);
        GroupBox2->show();
    }
}

bool TForm7::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            guarded(this, [this] { SpeedButton2Click(); });
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress &&
               (watched == Login_Edit || watched == Password_Edit)) {
        if (!statusText().isEmpty())
            setStatus(QString());
    }
    return QDialog::eventFilter(watched, event);
}
