// Rights as SQL Server grants them in the demo database: the technical login of the
// credentials file runs the user check only, a department's working login reads and writes
// the data, the administrator's login owns the database.

#include "demoserver.h"

#include "base/dberror.h"

namespace {

class PermissionsTest : public DemoServerTest
{
protected:
    QString errorAs(const QString &login, const QString &password, const QString &sql)
    {
        Connection as;
        as.open(params(login, password));
        try {
            as.execute(sql);
        } catch (const DbError &e) {
            return e.message();
        }
        return QString();
    }
};

QString denied(const char *permission, const char *object)
{
    return QStringLiteral(
               "The %1 permission was denied on the object '%2', database 'OLM', schema 'dbo'.")
        .arg(QLatin1String(permission), QLatin1String(object));
}

TEST_F(PermissionsTest, EachLoginMayDoWhatItIsGrantedAndNothingElse)
{
    const QString technical = QStringLiteral("olm_connect");
    const QString department = QStringLiteral("zelk_petrova");
    const QString owner = QStringLiteral("zelk_admin");
    const QHash<QString, QString> passwords = {{technical, QStringLiteral("Olm6Connect")},
                                               {department, QStringLiteral("Kaf1Pass26")},
                                               {owner, QStringLiteral("AdmPass26")}};
    const QString notAllowed =
        QStringLiteral("User does not have permission to perform this action.");
    struct Case
    {
        QString login;
        QString sql;
        QString error; // empty: allowed
    };
    const QString userCheck = QStringLiteral(
        "EXEC GET_USER 'petrova','x',NULL, 'OLM 6', '10.0.0.1', 'PC', 'petrova','0','4'");
    const QString readLogins = QStringLiteral("SELECT login, pass_md5 FROM OLMLogin");
    const QString readDepartments = QStringLiteral("SELECT count(*) FROM kafedra");
    const QString zeroHours = QStringLiteral("UPDATE ZELK SET n_lk = 0 WHERE id_zelk = -1");
    const QString dropAssignment = QStringLiteral("DELETE FROM User_Kafedra WHERE id_login = 6");
    const QString semesters =
        QStringLiteral("exec SP_zelk_semester  @id_a_year = 26, @id_w_s = 1, @id_kafedra = 1");
    const QString currentYear = QStringLiteral("SELECT id_a_year FROM V_GetCurrentAcademicIdYear");
    const QString teachers =
        QStringLiteral("SELECT id_teacher, t_fio FROM dbo.GetTFIO_with_pps(4, 1)");
    const QString alterLogin = QStringLiteral("ALTER LOGIN zelk_orlov WITH PASSWORD = 'Taken1'");
    const QString selfGrant = QStringLiteral("GRANT SELECT ON OLMLogin TO olm_connect");
    const QString dropCatalogue = QStringLiteral("DROP TABLE kafedra");
    const QString createTable = QStringLiteral("CREATE TABLE scratch (id int)");
    const Case cases[] = {
        {technical, userCheck, {}},
        {technical, readLogins, denied("SELECT", "OLMLogin")},
        {technical, readDepartments, denied("SELECT", "kafedra")},
        {technical, zeroHours, denied("UPDATE", "ZELK")},
        {technical, dropAssignment, denied("DELETE", "User_Kafedra")},
        {technical, semesters, denied("EXECUTE", "SP_zelk_semester")},
        {technical, currentYear, denied("SELECT", "V_GetCurrentAcademicIdYear")},
        {technical, teachers, denied("SELECT", "GetTFIO_with_pps")},
        {technical, alterLogin, notAllowed},
        {technical, selfGrant, notAllowed},
        {technical, dropCatalogue, notAllowed},
        {technical, createTable,
         QStringLiteral("CREATE TABLE permission denied in database 'OLM'.")},
        {department, userCheck, {}},
        {department, readLogins, denied("SELECT", "OLMLogin")},
        {department, readDepartments, {}},
        {department, zeroHours, {}},
        {department, semesters, {}},
        {department, currentYear, {}},
        {department, teachers, {}},
        {department, alterLogin, notAllowed},
        {department, selfGrant, notAllowed},
        {department, dropCatalogue, notAllowed},
        {department, createTable,
         QStringLiteral("CREATE TABLE permission denied in database 'OLM'.")},
        {owner, readLogins, {}},
        {owner, semesters, {}},
        {owner, alterLogin, {}},
        {owner, createTable, {}},
    };
    const int assignments =
        rowCount(QStringLiteral("SELECT * FROM User_Kafedra WHERE id_login = 6"));
    const int departments = rowCount(QStringLiteral("SELECT * FROM kafedra"));
    for (const Case &c : cases) {
        SCOPED_TRACE((c.login + QStringLiteral(": ") + c.sql).toStdString());
        EXPECT_EQ(errorAs(c.login, passwords.value(c.login), c.sql), c.error);
    }
    EXPECT_EQ(rowCount(QStringLiteral("SELECT * FROM User_Kafedra WHERE id_login = 6")),
              assignments);
    EXPECT_EQ(rowCount(QStringLiteral("SELECT * FROM kafedra")), departments);
    EXPECT_EQ(errorAs(QStringLiteral("zelk_orlov"), QStringLiteral("Taken1"), userCheck),
              QString());
}

TEST_F(PermissionsTest, GrantDenyAndRevokeTakeEffectAtOnce)
{
    const auto asTechnical = [&](const QString &sql) {
        return errorAs(QStringLiteral("olm_connect"), QStringLiteral("Olm6Connect"), sql);
    };
    const QString read = QStringLiteral("SELECT count(*) FROM kafedra");
    struct Step
    {
        QString ownerStatement;
        QString error;
    };
    const Step steps[] = {
        {QStringLiteral("GRANT SELECT ON kafedra TO olm_connect"), {}},
        {QStringLiteral("CREATE ROLE readers"), {}},
        {QStringLiteral("ALTER ROLE readers ADD MEMBER olm_connect"), {}},
        {QStringLiteral("DENY SELECT ON OBJECT::dbo.kafedra TO readers"),
         denied("SELECT", "kafedra")},
        {QStringLiteral("REVOKE SELECT ON kafedra FROM readers"), {}},
        {QStringLiteral("REVOKE SELECT ON kafedra FROM olm_connect"), denied("SELECT", "kafedra")},
        {QStringLiteral("GRANT SELECT ON SCHEMA::dbo TO readers"), {}},
        {QStringLiteral("ALTER ROLE readers DROP MEMBER olm_connect"), denied("SELECT", "kafedra")},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.ownerStatement.toStdString());
        connection().execute(s.ownerStatement);
        EXPECT_EQ(asTechnical(read), s.error);
    }
    EXPECT_THROW(connection().execute(QStringLiteral("GRANT SELECT ON nosuch TO olm_connect")),
                 DbError);
    EXPECT_THROW(connection().execute(QStringLiteral("GRANT SELECT ON kafedra TO nobody")),
                 DbError);
    EXPECT_THROW(connection().execute(QStringLiteral("GRANT ALTER ON kafedra TO olm_connect")),
                 DbError);
}

} // namespace
