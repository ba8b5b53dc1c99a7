/*
 * Builds the texts of the start-up statements. The user's id goes in through QString::arg as a
 * decimal number, so each text differs only in that number.
 */
#include "sessionstatements.h"

// The texts keep the server's spacing exactly as it has always been sent (the double blanks,
// "=%1" without a blank); the statement trace and the server's plan cache see them as they are.

namespace SessionStatements {

QString scheduleRights(int userId)
{
    // For userId 42 this gives "exec SP_user_prog  @id_OLM_user=42, @id_prog_list=29", with the
    // double blank kept.
    return QStringLiteral("exec SP_user_prog  @id_OLM_user=%1, @id_prog_list=29").arg(userId);
}

QString userName(int userId)
{
    // The inner join yields no row when the login has no teacher, or when the teacher has no name.
    return QStringLiteral("SELECT dbo.t_fio.s_t_fio FROM dbo.OLMTeacher INNER JOIN dbo.t_fio ON "
                          "dbo.OLMTeacher.id_teacher = dbo.t_fio.id_teacher WHERE "
                          "dbo.OLMTeacher.id_olm_login =%1")
        .arg(userId);
}

QString defaultReportUrl()
{
    return QStringLiteral("SELECT  n_field FROM  VuzDefaults WHERE  id_vuz_defaults = 22");
}

QString formOfStudySetting()
{
    return QStringLiteral("SELECT id_field FROM VuzDefaults WHERE id_vuz_defaults = 60");
}

QString currentYear()
{
    return QStringLiteral("SELECT id_a_year FROM V_GetCurrentAcademicIdYear");
}

QString currentHalfYear()
{
    return QStringLiteral("SELECT id_ws FROM V_GetCurrentAcademicIdWS");
}

QString userDepartments(int userId)
{
    // Rows come back sorted by the department name f1.
    return QStringLiteral("SELECT User_Kafedra.id_kafedra, Kafedra.f1 FROM User_Kafedra, Kafedra "
                          "WHERE User_Kafedra.id_kafedra = Kafedra.id_kafedra  AND "
                          "User_Kafedra.id_login =%1 ORDER BY Kafedra.f1")
        .arg(userId);
}

QString userPhoto(int userId)
{
    // The teacher join is inner and the photo join is outer: a teacher without a photo still gives
    // one row with photo NULL, and a login without a teacher gives none.
    return QStringLiteral(
               "SELECT dbo.OLMTeacher.id_olm_login, dbo.teacher.p26, dbo.teacher.p27, "
               "dbo.teacher.p28, dbo.Photo.photo FROM dbo.OLMTeacher INNER JOIN "
               "dbo.teacher ON dbo.OLMTeacher.id_teacher = dbo.teacher.id_teacher LEFT "
               "OUTER JOIN dbo.Photo ON dbo.OLMTeacher.id_teacher = dbo.Photo.id_teacher "
               "WHERE dbo.OLMTeacher.id_olm_login =%1")
        .arg(userId);
}

} // namespace SessionStatements
