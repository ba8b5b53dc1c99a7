// The user check of the sign-in dialog and what the main window reads for a signed-in user.

#include "demoserver.h"

#include "app/credentialsfile.h"
#include "app/md5.h"
#include "base/dberror.h"
#include "builder/demodatabase.h"

#include <QFile>

namespace {

// check sends GET_USER as the sign-in dialog would, and expectWorkingLogin proves that the login
// it hands back can open a second connection.
class SignInTest : public DemoServerTest
{
protected:
    // Holds GET_USER's six result fields in the order check reads them by position.
    struct Answer
    {
        QString workLogin; // unshifted
        QString workPassword;
        int userId = 0;
        int passwordState = 0;
        QString message;
        int version = 0;
    };

    // The user check exactly as the dialog sends it; the row is read by position.
    Answer check(const QString &login, const QString &password, const QString &newPassword = {})
    {
        // Without a new password the sixth argument is the bare word NULL. Otherwise it is the new
        // password's digest in quotes.
        const QString fresh =
            newPassword.isEmpty()
                ? QStringLiteral("NULL")
                : QLatin1Char('\'') + passwordDigest(newPassword) + QLatin1Char('\'');
        // %1 is used twice, so the login goes both as the first argument and as the seventh. %4 is
        // the length of fresh as sent, quotes included, so it is 4 when no new password is given.
        const auto row = open(
            QStringLiteral(
                "EXEC GET_USER '%1','%2',%3, 'OLM 6', '192.168.10.24', 'KAF-IIP-03', '%1','0','%4'")
                .arg(login, passwordDigest(password), fresh, QString::number(fresh.size())));
        // EXPECT rather than ASSERT, so a wrong shape is reported and the fields below are still
        // read.
        EXPECT_EQ(row->recordCount(), 1);
        EXPECT_EQ(row->fieldCount(), 6);
        // The first two fields pass through unshift(…, 1) before they are compared or used to
        // connect.
        return {unshift(row->field(0).asString(), 1),
                unshift(row->field(1).asString(), 1),
                row->field(2).asInteger(),
                row->field(3).asInteger(),
                row->field(4).asString(),
                row->field(5).asInteger()};
    }

    // The new Connection is separate from the fixture's, so success shows the server itself
    // accepts the returned login and password.
    void expectWorkingLogin(const Answer &answer)
    {
        Connection working;
        EXPECT_NO_THROW(working.open(params(answer.workLogin, answer.workPassword)));
    }
};

struct UserCase
{
    const char *login;
    const char *password;
    int userId;
    int passwordState;
};

// The last case shows the login matches whatever its case, while every known user gets version 28
// and a work login starting with zelk_.
TEST_F(SignInTest, KnownUsersGetTheirIdStateAndAWorkingLogin)
{
    const UserCase cases[] = {
        {"petrova", "Petrova2026", Demo::kPetrova, 100},
        {"sidorov", "Sidorov2026", Demo::kSidorov, 100},
        {"admin", "Admin2026", Demo::kAdmin, 100},
        {"novikov", "Novikov2026", Demo::kNovikov, -1},
        {"kozlova", "Kozlova2026", Demo::kKozlova, 15},
        {"Petrova", "Petrova2026", Demo::kPetrova, 100},
    };
    for (const UserCase &c : cases) {
        SCOPED_TRACE(c.login);
        const Answer answer = check(QString::fromUtf8(c.login), QString::fromUtf8(c.password));
        EXPECT_EQ(answer.userId, c.userId);
        EXPECT_EQ(answer.passwordState, c.passwordState);
        EXPECT_EQ(answer.message, QString());
        EXPECT_EQ(answer.version, 28);
        EXPECT_TRUE(answer.workLogin.startsWith(QLatin1String("zelk_")));
        expectWorkingLogin(answer);
    }
}

// petrova2026 differs from the real password only in case and is refused. The password is compared
// as a digest, so unlike the login its case counts.
TEST_F(SignInTest, RefusesWrongPasswordsUnknownAndBlockedUsers)
{
    const struct
    {
        const char *login;
        const char *password;
        const char *message;
    } cases[] = {
        {"petrova", "petrova2026", "Неверно ввели логин или пароль"},
        {"petrova", "", "Неверно ввели логин или пароль"},
        {"ivanov", "Ivanov2026", "Неверно ввели логин или пароль"},
        {"orlov", "Orlov2026", "Учётная запись заблокирована. Обратитесь к администратору"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.login);
        const Answer answer = check(QString::fromUtf8(c.login), QString::fromUtf8(c.password));
        // Unknown users and wrong passwords get the same text, and only a blocked account gets a
        // text of its own.
        EXPECT_EQ(answer.message, QString::fromUtf8(c.message));
        EXPECT_EQ(answer.userId, 0);
        EXPECT_EQ(answer.workLogin, QString());
        EXPECT_EQ(answer.workPassword, QString());
    }
}

// Novikov starts in state -1. After the change the stored digest is the new one, the old password
// is refused, and the new one signs in with state 100.
TEST_F(SignInTest, PasswordChangeStoresTheNewDigestAndResetsTheState)
{
    const Answer changed = check(QStringLiteral("novikov"), QStringLiteral("Novikov2026"),
                                 QStringLiteral("Beton2027"));
    EXPECT_EQ(changed.message, QString());
    EXPECT_EQ(changed.userId, Demo::kNovikov);
    EXPECT_EQ(changed.passwordState, 100);
    expectWorkingLogin(changed);

    EXPECT_EQ(value(QStringLiteral("SELECT pass_md5 FROM OLMLogin WHERE login = 'novikov'"),
                    QStringLiteral("pass_md5"))
                  .toString(),
              passwordDigest(QStringLiteral("Beton2027")));
    EXPECT_EQ(check(QStringLiteral("novikov"), QStringLiteral("Novikov2026")).message,
              QStringLiteral("Неверно ввели логин или пароль"));
    const Answer again = check(QStringLiteral("novikov"), QStringLiteral("Beton2027"));
    EXPECT_EQ(again.message, QString());
    EXPECT_EQ(again.passwordState, 100);
}

// The wrong current password gets the general refusal, and reusing the same password as the new
// one gets its own text. The closing check shows Kozlova's state stays 15, so neither attempt
// changed her row.
TEST_F(SignInTest, PasswordChangeNeedsTheRightCurrentPasswordAndANewOne)
{
    EXPECT_EQ(
        check(QStringLiteral("kozlova"), QStringLiteral("wrong"), QStringLiteral("Lingua2027"))
            .message,
        QStringLiteral("Неверно ввели логин или пароль"));
    EXPECT_EQ(check(QStringLiteral("kozlova"), QStringLiteral("Kozlova2026"),
                    QStringLiteral("Kozlova2026"))
                  .message,
              QStringLiteral("Новый пароль должен отличаться от старого"));
    const Answer unchanged = check(QStringLiteral("kozlova"), QStringLiteral("Kozlova2026"));
    EXPECT_EQ(unchanged.message, QString());
    EXPECT_EQ(unchanged.passwordState, 15);
}

// Each call to check adds one log row, accepted or not, carrying the address and computer name
// that check always sends.
TEST_F(SignInTest, EveryAttemptIsLoggedWithTheWorkstation)
{
    check(QStringLiteral("petrova"), QStringLiteral("Petrova2026"));
    check(QStringLiteral("petrova"), QStringLiteral("nope"));
    const auto log = open(QStringLiteral(
        "SELECT login, ip, computer, accepted FROM OLMLoginLog ORDER BY id_olm_login_log"));
    // Exactly two rows means the log held none before these two calls.
    ASSERT_EQ(log->recordCount(), 2);
    EXPECT_EQ(log->field(QStringLiteral("ip")).asString(), QStringLiteral("192.168.10.24"));
    EXPECT_EQ(log->field(QStringLiteral("computer")).asString(), QStringLiteral("KAF-IIP-03"));
    EXPECT_EQ(log->field(QStringLiteral("accepted")).asInteger(), 1);
    // Ordered by id, the last row is the refused attempt with "nope".
    log->last();
    EXPECT_EQ(log->field(QStringLiteral("accepted")).asInteger(), 0);
}

// Writes the technical login to a credentials file, reads it back, and signs in with what was
// read. The extra character on the password shows the login is really checked.
TEST_F(SignInTest, TheCredentialsFileSignsInWithTheTechnicalLogin)
{
    const QString file = databasePath() + QStringLiteral(".credentials");
    const DemoTechnicalLogin demo = demoTechnicalLogin();
    writeCredentialsFile(file, {demo.login, demo.password, demo.database, demo.server});
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file's length in bytes is fixed here, so any change to how it is written shows up.
    EXPECT_EQ(written.size(), 84);
    const FirstConnectInfo info = readCredentialsFile(file);
    EXPECT_EQ(info.SQL, QStringLiteral("embedded"));
    EXPECT_EQ(info.DB, QStringLiteral("OLM"));
    Connection first;
    EXPECT_NO_THROW(first.open(params(info.Login, info.Password)));
    EXPECT_THROW(first.open(params(info.Login, info.Password + QLatin1Char('x'))), DbError);
}

// SP_user_prog answers securitys for one user and one program list. Admin has both lists, Petrova
// only 20, and Sidorov and Orlov neither.
TEST_F(SignInTest, RightsOfEachKindOfUser)
{
    const struct
    {
        int user;
        int list;
        int securitys;
    } cases[] = {
        {Demo::kAdmin, 29, 1},   {Demo::kAdmin, 20, 1},   {Demo::kPetrova, 29, 0},
        {Demo::kPetrova, 20, 1}, {Demo::kSidorov, 29, 0}, {Demo::kSidorov, 20, 0},
        {Demo::kOrlov, 29, 0},
    };
    for (const auto &c : cases) {
        // Joins user and list into one traced number, so user 1 with list 29 traces as 129.
        SCOPED_TRACE(c.user * 100 + c.list);
        EXPECT_EQ(value(QStringLiteral("exec SP_user_prog  @id_OLM_user=%1, @id_prog_list=%2")
                            .arg(c.user)
                            .arg(c.list),
                        QStringLiteral("securitys"))
                      .toInt(),
                  c.securitys);
    }
}

TEST_F(SignInTest, MainWindowFindsNameDepartmentsAndPhoto)
{
    // An old-style comma join; %1 is the signed-in user's id.
    const QString departments =
        QStringLiteral("SELECT User_Kafedra.id_kafedra, Kafedra.f1 FROM User_Kafedra, Kafedra "
                       "WHERE User_Kafedra.id_kafedra = "
                       "Kafedra.id_kafedra  AND User_Kafedra.id_login =%1 ORDER BY Kafedra.f1");
    EXPECT_EQ(keys(departments.arg(Demo::kPetrova), QStringLiteral("id_kafedra")),
              QList<int>{Demo::kInformatics});
    EXPECT_EQ(rowCount(departments.arg(Demo::kSidorov)), 2);
    EXPECT_EQ(rowCount(departments.arg(Demo::kAdmin)), 6);

    // The user id is written into the text as 1, not taken from a Demo constant.
    EXPECT_EQ(
        value(QStringLiteral("SELECT dbo.t_fio.s_t_fio FROM dbo.OLMTeacher INNER JOIN dbo.t_fio ON "
                             "dbo.OLMTeacher.id_teacher = dbo.t_fio.id_teacher WHERE "
                             "dbo.OLMTeacher.id_olm_login =1"),
              QStringLiteral("s_t_fio"))
            .toString(),
        QStringLiteral("Петрова Анна Сергеевна"));

    // The LEFT OUTER JOIN to Photo keeps a teacher who has no photo, giving one row with a NULL
    // photo, as Novikov's case checks below.
    const QString photo =
        QStringLiteral("SELECT dbo.OLMTeacher.id_olm_login, dbo.teacher.p26, dbo.teacher.p27, "
                       "dbo.teacher.p28, dbo.Photo.photo FROM "
                       "dbo.OLMTeacher INNER JOIN dbo.teacher ON dbo.OLMTeacher.id_teacher = "
                       "dbo.teacher.id_teacher LEFT OUTER JOIN "
                       "dbo.Photo ON dbo.OLMTeacher.id_teacher = dbo.Photo.id_teacher WHERE "
                       "dbo.OLMTeacher.id_olm_login =%1");
    // Petrova's photo must be PNG data, checked by the file's opening signature.
    EXPECT_TRUE(value(photo.arg(Demo::kPetrova), QStringLiteral("photo"))
                    .toByteArray()
                    .startsWith("\x89PNG"));
    const auto novikov = open(photo.arg(Demo::kNovikov));
    ASSERT_EQ(novikov->recordCount(), 1);
    EXPECT_TRUE(novikov->field(QStringLiteral("photo")).isNull());
}

} // namespace
