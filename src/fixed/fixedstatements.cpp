/*
 * Builds the text of each SQL statement that the fixed-discipline load window and its stream-group
 * dialogs send, with one stateless function per statement and no database access of its own. The
 * cascade functions read ids out of a FixedChoice and fill numbered placeholders with
 * QString::arg, so each selector's key lands in its procedure parameter. The stream functions take
 * ids, hours and login as text and join them between literal pieces. Callers send the returned
 * text as it stands, so the values a function fills in and their order must stay in step with the
 * procedure or table it addresses.
 */
#include "fixedstatements.h"

namespace FixedStatements {

QString teachersOfDepartment(const FixedChoice &c)
{
    return QStringLiteral("SELECT id_teacher, t_fio FROM dbo.GetTFIO_with_pps(4, %1)")
        .arg(c.department);
}

// The multi-argument arg fills %1 to %3 in a single pass. With year "12", half-year "1" and
// department "7", the text reads "@id_year = 12, @id_ws = 1, @id_kafedra = 7". An empty key leaves
// "@id_year = ," for the server to refuse.
QString fillingPeriod(const FixedChoice &c)
{
    return QStringLiteral("exec SP_zelkPermiss_date  @id_year = %1, @id_ws = %2, @id_kafedra = %3")
        .arg(c.year, c.halfYear, c.department);
}

QString semesters(const FixedChoice &c)
{
    return QStringLiteral("exec SP_zelk_semester  @id_a_year = %1, @id_w_s = %2, @id_kafedra = %3")
        .arg(c.year, c.halfYear, c.department);
}

// Each level of the cascade adds the key chosen just above it: semesters needs year, half-year and
// department, and faculties adds the semester. The arg values must follow the %1 to %4 marks in
// order.
QString faculties(const FixedChoice &c)
{
    return QStringLiteral("exec SP_zelk_faculty @id_a_year =%1, @id_w_s =%2,\t@id_semester =%3, "
                          "@id_kafedra =%4")
        .arg(c.year, c.halfYear, c.semester, c.department);
}

// The same fixed @isSelect =0 goes out in controlForms and marksCheck, and firstRecordOfTeacher
// filters on e.isSelect = 0 as well.
QString disciplines(const FixedChoice &c)
{
    return QStringLiteral(
               "exec SP_zelk_discipline @id_a_year = %1, @id_w_s =%2, @id_semester = %3, "
               "@id_faculty =%4, @id_kafedra =%5 ,@isSelect =0")
        .arg(c.year, c.halfYear, c.semester, c.faculty, c.department);
}

// @Krdt gets wholeCredits here, while groups and marksCheck pass credits as read. Changing either
// field therefore affects different statements.
QString controlForms(const FixedChoice &c)
{
    return QStringLiteral(
               "exec SP_zelk_examination  @id_a_year =  %1, @id_w_s = %2, @id_semester = %3, "
               "@id_faculty = %4, @id_kafedra = %5, @id_discipline = %6, @Krdt = %7, @isSelect=0")
        .arg(c.year, c.halfYear, c.semester, c.faculty, c.department, c.discipline, c.wholeCredits);
}

// Eight values fill %1 to %8, so the group list depends on every selector above it, down to the
// control form.
QString groups(const FixedChoice &c)
{
    return QStringLiteral("exec SP_zelk_group  @id_a_year =%1, @id_w_s = %2, @id_semester =%3, "
                          "@id_faculty =%4, "
                          "@id_kafedra =%5, @id_discipline =%6, @Krdt =%7, @id_examination =%8")
        .arg(c.year, c.halfYear, c.semester, c.faculty, c.department, c.discipline, c.credits,
             c.controlForm);
}

// Returns the three counts in the order of the planned-students labels; the third is kol_b plus
// kol_k. The join matches on both id_rate and id_group, so only rates of this group in the chosen
// year count, and several such rates would give several rows.
QString plannedStudents(const FixedChoice &c)
{
    return QStringLiteral(
               "SELECT dbo.ZELK_gr_kolst.kol_b , dbo.ZELK_gr_kolst.kol_k, "
               "(dbo.ZELK_gr_kolst.kol_b+dbo.ZELK_gr_kolst.kol_k) As kol_vsego_plan, "
               "dbo.ZELK_gr_kolst.id_group, dbo.g_r_y.id_a_year FROM dbo.ZELK_gr_kolst INNER JOIN  "
               " "
               "dbo.g_r_y  ON dbo.ZELK_gr_kolst.id_rate = dbo.g_r_y.id_rate AND "
               "dbo.ZELK_gr_kolst.id_group = dbo.g_r_y.id_group WHERE dbo.g_r_y.id_a_year =%1 AND  "
               "dbo.ZELK_gr_kolst.id_group =%2")
        .arg(c.year, c.group);
}

// Records are keyed by the group's curriculum row and the group together, so other groups on the
// same row stay out.
QString loadRecords(const FixedChoice &c)
{
    return QStringLiteral("Select * From zelk Where id_educ_sh=%1 AND id_group =%2")
        .arg(c.groupCurriculumRow, c.group);
}

// Both values are needed because deleting a record that is not the newest leaves max(OLM_update)
// unchanged but lowers the count. On an empty set the count is 0 and the max is NULL.
QString loadRecordsChange(const FixedChoice &c)
{
    return QStringLiteral("Select max(OLM_update) AS newest, count(*) AS records From zelk Where "
                          "id_educ_sh=%1 AND id_group =%2")
        .arg(c.groupCurriculumRow, c.group);
}

// The arguments are ints, so each chained arg inserts plain digits and no inserted text can carry
// a %n for a later call to replace. TOP 1 after ORDER BY e.id_semester, z.id_zelk picks the lowest
// semester id, and within it the lowest record id. The joins through semester and speciality
// supply id_w_s and id_faculty for the selectors.
QString firstRecordOfTeacher(int year, int department, int teacher)
{
    return QStringLiteral(
               "SELECT TOP 1 z.id_zelk, z.id_group, s.id_w_s, e.id_semester, sp.id_faculty, "
               "e.id_discipline, e.krdt AS Krdt, e.id_examination FROM ZELK z INNER JOIN educ_sh e "
               "ON e.id_educ_sh = z.id_educ_sh INNER JOIN semester s ON s.id_semester = "
               "e.id_semester INNER JOIN speciality sp ON sp.id_speciality = e.id_speciality WHERE "
               "e.id_a_year = %1 AND e.id_kafedra = %2 AND z.id_teacher = %3 AND e.isSelect = 0 "
               "ORDER BY e.id_semester, z.id_zelk")
        .arg(year)
        .arg(department)
        .arg(teacher);
}

// The teacher id comes separately from the choice, as text.
QString marksCheck(const FixedChoice &c, const QString &teacher)
{
    return QStringLiteral(
               "exec SP_zelk_check   @id_a_year=%1 ,@id_semester =%2 ,@id_group = %3 "
               ",@id_examination = %4 ,@id_discipline  = %5 ,@kredits = %6 ,@id_teacher = %7 "
               ",@isSelect =0")
        .arg(c.year, c.semester, c.group, c.controlForm, c.discipline, c.credits, teacher);
}

// Here the pieces are joined with + and no placeholders, so each id lands right after its "=". For
// row 15 and teacher 3 the text reads "EXEC [dbo].[SP_Group_all]  @id_educ_sh =15 ,@id_teacher=3".
QString streamCandidates(const QString &curriculumRow, const QString &teacher)
{
    return QStringLiteral("EXEC [dbo].[SP_Group_all]  @id_educ_sh =") + curriculumRow +
           QStringLiteral(" ,@id_teacher=") + teacher;
}

// GROUP BY folds several records of the teacher in one group into a single row. It also carries
// id_sub_group_int, which lets the ORDER BY use that column.
QString streamGroups(const QString &curriculumRow, const QString &teacher)
{
    return QStringLiteral("SELECT dbo.ZELK.id_group, dbo.[group].p20 FROM dbo.ZELK "
                          "INNER JOIN dbo.[group] ON dbo.ZELK.id_group = "
                          "dbo.[group].id_group WHERE dbo.ZELK.id_educ_sh =") +
           curriculumRow + QStringLiteral(" AND dbo.ZELK.id_teacher =") + teacher +
           QStringLiteral(" GROUP BY dbo.ZELK.id_group, "
                          "dbo.[group].id_sub_group_int, dbo.[group].p20 "
                          "ORDER BY dbo.[group].id_sub_group_int");
}

// Only the login is quoted, and it must arrive escaped already; the ids go in bare.
QString addToStream(const QString &curriculumRow, const QString &teacher, const QString &group,
                    const QString &login)
{
    return QStringLiteral("EXEC [CreateGroupsZELK]  @id_educ_sh =") + curriculumRow +
           QStringLiteral(" ,@id_teacher =") + teacher + QStringLiteral(" ,@id_group =") + group +
           QStringLiteral(" ,@OLM_user='") + login + QStringLiteral("'");
}

// Lists only the groups whose record of this teacher has n_lk equal to the given hours. The hours
// text therefore has to compare equal to the column as sqlHours writes it.
QString streamGroupsWithLectureHours(const QString &curriculumRow, const QString &teacher,
                                     const QString &lectureHours)
{
    return QStringLiteral("SELECT ZELK.id_educ_sh, ZELK.id_teacher, ZELK.id_group, "
                          "[group].p20, ZELK.n_lk FROM ZELK INNER JOIN [group] ON "
                          "ZELK.id_group = [group].id_group WHERE ZELK.id_educ_sh =") +
           curriculumRow + QStringLiteral(" AND ZELK.id_teacher =") + teacher +
           QStringLiteral(" AND ZELK.n_lk=") + lectureHours;
}

// The new hours go in bare after @n_lk, while the login sits between quotes.
QString changeLectureHours(const QString &curriculumRow, const QString &teacher,
                           const QString &group, const QString &login, const QString &hours)
{
    return QStringLiteral("EXEC [UpdateGroupsZELK_n_lk]  @id_educ_sh =") + curriculumRow +
           QStringLiteral(" ,@id_teacher =") + teacher + QStringLiteral(" ,@id_group =") + group +
           QStringLiteral(" ,@OLM_user='") + login + QStringLiteral("' ,@n_lk=") + hours;
}

// The call has no EXEC keyword, which T-SQL accepts only when it is the first statement of its
// batch.
QString groupsWithoutTheTeacher(const QString &curriculumRow, const QString &teacher)
{
    return QStringLiteral("SP_zelk_group_educ_sh_select @id_educ_sh =") + curriculumRow +
           QStringLiteral(", @id_teacher =") + teacher;
}

// Without GROUP BY, a group with two records of the teacher comes back twice. order is appended
// straight after the WHERE clause, so an empty one leaves the rows unordered.
QString groupsWithTheTeacher(const QString &curriculumRow, const QString &teacher,
                             const QString &order)
{
    return QStringLiteral("SELECT [group].id_group, [group].p20 FROM ZELK INNER JOIN [group] "
                          "ON ZELK.id_group = [group].id_group WHERE ZELK.id_educ_sh =") +
           curriculumRow + QStringLiteral(" AND ZELK.id_teacher =") + teacher + order;
}

// The INSERT column list and the SELECT list pair up by position. The third value is the quoted
// target group, the irs slot gets the literal '0', and OLM_user and OLM_update get login and now.
// Every other column copies from row id_zelk. n_lk is in neither list, so the new row takes
// whatever the table gives an unlisted column. A column added to one list must be added to the
// other at the same place.
QString copyRecord(const QString &group, const QString &login, const QString &now,
                   const QString &zelkId)
{
    return QStringLiteral(
               "INSERT INTO [OLM].[dbo].[ZELK]([id_educ_sh],[id_teacher],[id_group],[n_lb],[n_pr],"
               "[n_sem],[manual_kp],[gr_kons] ,[ind_zan],[ind_kons],[recenth_reyt],[recenth_kr],"
               "[rukov_uch_pr],[rukov_pr_pr] ,[rukov_pd_pr],[rukov_d_proj],[konsul_dl],"
               "[recenth_dp],[uchastie_v_gak],[irs],[prochie] ,[OLM_user],[OLM_update],"
               "[rec_ruk_kontrrab],[isKPV],[id_type_chasov],[recenth],[rucov] ,[plan_fakt],"
               "[indivKonsult],[groupKonsult],[srsPriemKontrol],[id_ebe_var],[interactive] ,"
               "[online],[offline],[beg_nedel],[end_nedel],[Vedomost]) SELECT id_educ_sh, "
               "id_teacher,'") +
           group +
           QStringLiteral("', n_lb, n_pr, n_sem, manual_kp, gr_kons, "
                          "ind_zan, ind_kons, recenth_reyt, recenth_kr, rukov_uch_pr, rukov_pr_pr, "
                          "rukov_pd_pr, rukov_d_proj, konsul_dl, recenth_dp, uchastie_v_gak,'"
                          "0" // irs
                          "', prochie, '") +
           login + QStringLiteral("','") + now +
           QStringLiteral("',rec_ruk_kontrrab, isKPV, id_type_chasov, recenth, rucov, "
                          "plan_fakt, indivKonsult,groupKonsult, srsPriemKontrol, id_ebe_var, "
                          "interactive, "
                          "[online], [offline], beg_nedel, end_nedel,Vedomost "
                          "FROM dbo.ZELK "
                          "WHERE id_zelk =") +
           zelkId;
}

} // namespace FixedStatements
