/*
 * Builds the exact statement texts sent to the server for the elective load window and its stream
 * windows, and runs none of them. Each function takes an ElectiveChoice, or a load record id, and
 * fills a fixed template. Most templates take their values through a single multi-value
 * QString::arg call. A few append a value by concatenation instead. Positions matter: %N takes the
 * Nth value passed to arg, not the Nth field of the choice. The literal spacing inside each
 * template is part of the output and must stay as it is.
 */
#include "electivestatements.h"

#include "db/sqltext.h"

// The texts below keep the server's spacing exactly as it has always been sent; the statement
// trace and the server's plan cache see the same text for the same choice. Values are joined
// with QString::arg's many-argument form, which never reads a value as a placeholder.

namespace ElectiveStatements {

QString planningWindow(const ElectiveChoice &c)
{
    // Year, half-year and department go to @id_year, @id_ws and @id_kafedra, in that order.
    return QStringLiteral("exec SP_zelkPermiss_date  @id_year = %1, @id_ws = %2, @id_kafedra = %3")
        .arg(c.year, c.halfYear, c.department);
}

QString teachers(const ElectiveChoice &c)
{
    return QStringLiteral("SELECT id_teacher, t_fio FROM GetTFIO_with_pps(4, %1)")
        .arg(c.department);
}

QString formsOfStudy(const ElectiveChoice &c)
{
    return QStringLiteral("exec SP_ZELK_f_educ @id_a_year =%1 ,@id_w_s =%2 ,@id_kafedra =%3 ,"
                          "@isSelect =1")
        .arg(c.year, c.halfYear, c.department);
}

QString disciplines(const ElectiveChoice &c)
{
    // The choice needs the teacher and form of study settled here. Empty keys would leave a
    // parameter with no value after its '='.
    return QStringLiteral("exec SP_zelk_discipline   @id_a_year =%1 ,@id_w_s =%2 ,@id_kafedra =%3 ,"
                          "@id_teacher =%4 ,@id_f_educ  =%5 ,@isSelect =1")
        .arg(c.year, c.halfYear, c.department, c.teacher, c.formOfStudy);
}

QString controlForms(const ElectiveChoice &c)
{
    // Credits come from the discipline step and go to @Krdt. This is the only one of the three
    // lower lists that needs them.
    return QStringLiteral("exec SP_zelk_examination   @id_a_year =%1, @id_w_s =%2, "
                          "@id_kafedra =%3, @id_teacher =%4, @id_f_educ  =%5, @id_discipline =%6, "
                          "@Krdt =%7, @isSelect= 1")
        .arg(c.year, c.halfYear, c.department, c.teacher, c.formOfStudy, c.discipline, c.credits);
}

QString streams(const ElectiveChoice &c)
{
    // The value order differs from the struct's field order. Discipline is %4 and teacher is %5,
    // studyMode fills @id_o_z as %7, and formOfStudy is last as %9.
    return QStringLiteral("EXEC GetKPVZELK   @id_a_year =%1, @id_w_s =%2, @id_kafedra =%3, "
                          "@id_discipline =%4, @id_teacher =%5, @id_examination =%6, @id_o_z =%7, "
                          "@kredit =%8, @id_f_educ =%9")
        .arg(c.year, c.halfYear, c.department, c.discipline, c.teacher, c.controlForm, c.studyMode,
             c.credits, c.formOfStudy);
}

QString curriculumHours(const ElectiveChoice &c)
{
    return QStringLiteral("exec SP_zelk_chas_educSh  @id_a_year =%1, @id_w_s =%2, @id_kafedra =%3, "
                          "@id_discipline  =%4, @id_examination =%5, @kredit=%6, @id_f_educ =%7, "
                          "@isSelect =1")
        .arg(c.year, c.halfYear, c.department, c.discipline, c.controlForm, c.credits,
             c.formOfStudy);
}

QString registeredStudents(const ElectiveChoice &c)
{
    // The stream key fills @subgroup. No department is passed to this procedure.
    return QStringLiteral("exec SP_ZELK_kol_st   @id_a_year=%1, @id_w_s=%2, @id_teacher=%3, "
                          "@subgroup=%4, @id_f_educ=%5, @id_discipline=%6, @id_examination=%7, "
                          "@isSelect=1")
        .arg(c.year, c.halfYear, c.teacher, c.stream, c.formOfStudy, c.discipline, c.controlForm);
}

QString loadRecord(const ElectiveChoice &c)
{
    // Nine keys go through arg. The tenth, the stream, is concatenated after the call, so its text
    // is never scanned for placeholders.
    return QStringLiteral("SELECT * FROM ZELKkrdt Where id_a_year =%1 AND id_w_s =%2 AND "
                          "id_f_educ =%3 AND id_o_z =%4 AND id_kafedra =%5 AND id_teacher =%6 AND "
                          "id_discipline =%7 AND kredit =%8 AND id_examination =%9 AND subGroup=")
               .arg(c.year, c.halfYear, c.formOfStudy, c.studyMode, c.department, c.teacher,
                    c.discipline, c.credits, c.controlForm) +
           c.stream;
}

QString loadRecordChange(const ElectiveChoice &c)
{
    // Same filter as loadRecord; keep the two identical, or the change check watches other rows
    // than the grid shows. The result is a newest change time plus a row count, so a deletion is
    // seen through the count even when the newest time stays the same.
    return QStringLiteral("SELECT max(OLM_update) AS newest, count(*) AS records FROM ZELKkrdt "
                          "Where id_a_year =%1 AND id_w_s =%2 AND id_f_educ =%3 AND id_o_z =%4 AND "
                          "id_kafedra =%5 AND id_teacher =%6 AND id_discipline =%7 AND kredit =%8 "
                          "AND id_examination =%9 AND subGroup=")
               .arg(c.year, c.halfYear, c.formOfStudy, c.studyMode, c.department, c.teacher,
                    c.discipline, c.credits, c.controlForm) +
           c.stream;
}

QString registrationCount(const ElectiveChoice &c)
{
    // The inner query groups by student among other columns, so the outer COUNT gives one row per
    // student group of the stream. kol_b and kol_k are constant zeros. The year is matched on
    // id_ins_year.
    return QStringLiteral(
               "SELECT COUNT(*) AS kol_vsego, 0 AS kol_b, "
               "0 AS kol_k FROM (SELECT TOP (100) PERCENT dbo.DisciplineForStudent.id_student FROM "
               "dbo.semester INNER JOIN dbo.DisciplineForStudent ON dbo.semester.id_semester = "
               "dbo.DisciplineForStudent.id_ins_semester GROUP BY "
               "dbo.DisciplineForStudent.subgroup, "
               "dbo.DisciplineForStudent.id_student, "
               "dbo.DisciplineForStudent.id_ins_year, "
               "dbo.DisciplineForStudent.id_discipline, "
               "dbo.DisciplineForStudent.id_teacher, "
               "dbo.DisciplineForStudent.id_examination, "
               "dbo.semester.id_w_s HAVING dbo.DisciplineForStudent.subgroup =%1 AND "
               "dbo.DisciplineForStudent.id_ins_year = %2 AND "
               "dbo.DisciplineForStudent.id_discipline =%3 AND "
               "dbo.DisciplineForStudent.id_teacher =%4 AND "
               "dbo.DisciplineForStudent.id_examination =%5 AND "
               "dbo.semester.id_w_s =%6 ORDER BY dbo.DisciplineForStudent.id_student) AS TT")
        .arg(c.stream, c.year, c.discipline, c.teacher, c.controlForm, c.halfYear);
}

QString deleteFacultyCounts(const QString &record)
{
    // The record id is appended as text. Every faculty-count row of that load record is deleted.
    return QStringLiteral("DELETE FROM ZELK_krdt_kolst WHERE id_zelkkrdt =") + record;
}

QString faculties(const ElectiveChoice &c)
{
    // There is no exec keyword; the text starts with the procedure name.
    return QStringLiteral("SP_ZELK_faculty_select @id_a_year =%1, @id_w_s =%2, @id_kafedra = %3, "
                          "@Krdt = %4, @id_discipline =%5, @isSelect = 1")
        .arg(c.year, c.halfYear, c.department, c.credits, c.discipline);
}

QString streamRecord(const QString &record)
{
    // The stream's number, record id, kind of class and extra name, read by record id.
    return QStringLiteral("SELECT subgroup,id_zelkKrdt, id_vid_zaniatiy,id_ebe_var, "
                          "dop_potokname FROM dbo.ZELKkrdt WHERE id_ZELKkrdt =") +
           record;
}

QString noFacultyCounts()
{
    // TOP(0) yields no rows but the table's full column set. A grid bound to it can add rows
    // before any record id exists.
    return QStringLiteral("SELECT top(0)*\nFROM ZELK_krdt_kolst");
}

QString facultyCounts(const QString &record)
{
    return QStringLiteral("SELECT * FROM ZELK_krdt_kolst WHERE id_ZELKkrdt =") + record;
}

QString classKinds(const ElectiveChoice &c)
{
    return QStringLiteral("Exec GetVidZaniatiyFromEducSH  @id_a_year=%1, @id_kafedra =%2, "
                          "@id_discipline=%3")
        .arg(c.year, c.department, c.discipline);
}

QString highestStreamNumber(const ElectiveChoice &c)
{
    // ISNULL turns the empty case into 0. Example: a teacher's discipline with streams 1, 2 and 3
    // in the year gives 3; with none it gives 0.
    return QStringLiteral(
               "SELECT ISNULL(subgroup_max, "
               "0) AS subgroup_max FROM (SELECT TOP (1) MAX(subgroup) AS subgroup_max FROM "
               "dbo.ZELKkrdt WHERE id_a_year =%1 and id_teacher =%2 and id_discipline =%3) AS TT")
        .arg(c.year, c.teacher, c.discipline);
}

QString createStream(const ElectiveChoice &c, const QString &number, const QString &name,
                     const QString &classKind, const QString &login, int planFact)
{
    // The key part reuses loadRecord's nine positions. A second template then adds the number,
    // name, class kind, login and plan flag. Only the name and login sit inside quotes, so only
    // they pass through sqlEscape; planFact is written as a decimal integer.
    return QStringLiteral("EXEC SP_ZELKkrdt_insert   @id_a_year =%1, @id_w_s =%2, @id_f_educ =%3, "
                          "@id_o_z = %4, @id_kafedra =%5, @id_teacher =%6, @id_discipline =%7, "
                          "@kredit =%8, @id_examination =%9")
               .arg(c.year, c.halfYear, c.formOfStudy, c.studyMode, c.department, c.teacher,
                    c.discipline, c.credits, c.controlForm) +
           QStringLiteral(", @subgroup =%1, @dop_potokname ='%2', @id_vid_zaniatiy =%3, "
                          "@OLM_user ='%4', @plan_fakt =%5")
               .arg(number, sqlEscape(name), classKind, sqlEscape(login),
                    QString::number(planFact));
}

} // namespace ElectiveStatements
