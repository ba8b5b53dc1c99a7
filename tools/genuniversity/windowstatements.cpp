/*
 * Holds the statement texts the client windows send, as a fixed table of names, kinds and
 * templates with {name} placeholders, and builds the values that fill them. fixedCase and
 * electiveCase read the highest record id from the engine, draw random ids until one names an
 * existing row, and turn that row into a Case, a map from placeholder name to text. fill then
 * substitutes a Case into any template taken from all(). Every name the Fixed templates use is
 * supplied by fixedCase, and every name the Elective templates use is supplied by electiveCase, so
 * pairing a template with a case of its own kind never reaches the fatal missing-value path in
 * fill.
 */
#include "windowstatements.h"

#include "seededrandom.h"

#include "base/cursor.h"
#include "base/rowstore.h"
#include "engine/olmengine.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>

namespace WindowStatements {

namespace {

// Texts as the windows compose them; {name} is filled from the case.
const Statement kStatements[] = {
    // main window and sign-in
    {"SP_user_prog 29", Kind::Fixed, "exec SP_user_prog  @id_OLM_user={user_id}, @id_prog_list=29"},
    {"user name", Kind::Fixed,
     "SELECT dbo.t_fio.s_t_fio FROM dbo.OLMTeacher INNER JOIN dbo.t_fio ON "
     "dbo.OLMTeacher.id_teacher = dbo.t_fio.id_teacher WHERE dbo.OLMTeacher.id_olm_login "
     "={user_id}"},
    {"user departments", Kind::Fixed,
     "SELECT User_Kafedra.id_kafedra, Kafedra.f1 FROM User_Kafedra, Kafedra WHERE "
     "User_Kafedra.id_kafedra = Kafedra.id_kafedra  AND User_Kafedra.id_login ={user_id} ORDER BY "
     "Kafedra.f1"},
    {"user photo", Kind::Fixed,
     "SELECT dbo.OLMTeacher.id_olm_login, dbo.teacher.p26, dbo.teacher.p27, dbo.teacher.p28, "
     "dbo.Photo.photo FROM dbo.OLMTeacher INNER JOIN dbo.teacher ON dbo.OLMTeacher.id_teacher = "
     "dbo.teacher.id_teacher LEFT OUTER JOIN dbo.Photo ON dbo.OLMTeacher.id_teacher = "
     "dbo.Photo.id_teacher WHERE dbo.OLMTeacher.id_olm_login ={user_id}"},
    {"current year", Kind::Fixed, "SELECT id_a_year FROM V_GetCurrentAcademicIdYear"},
    {"current half-year", Kind::Fixed, "SELECT id_ws FROM V_GetCurrentAcademicIdWS"},
    // fixed disciplines: cascade, records, checks
    {"GetTFIO_with_pps", Kind::Fixed,
     "SELECT id_teacher, t_fio FROM dbo.GetTFIO_with_pps(4, {dept})"},
    {"SP_zelkPermiss_date", Kind::Fixed,
     "exec SP_zelkPermiss_date  @id_year = {year}, @id_ws = {half_year}, @id_kafedra = {dept}"},
    {"SP_zelk_semester", Kind::Fixed,
     "exec SP_zelk_semester  @id_a_year = {year}, @id_w_s = {half_year}, @id_kafedra = {dept}"},
    {"SP_zelk_faculty", Kind::Fixed,
     "exec SP_zelk_faculty @id_a_year ={year}, @id_w_s ={half_year},\t@id_semester ={semester}, "
     "@id_kafedra ={dept}"},
    {"SP_zelk_discipline", Kind::Fixed,
     "exec SP_zelk_discipline @id_a_year = {year}, @id_w_s ={half_year}, @id_semester = "
     "{semester}, @id_faculty ={faculty}, @id_kafedra ={dept} ,@isSelect =0"},
    {"SP_zelk_examination", Kind::Fixed,
     "exec SP_zelk_examination  @id_a_year =  {year}, @id_w_s = {half_year}, @id_semester = "
     "{semester}, @id_faculty = {faculty}, @id_kafedra = {dept}, @id_discipline = {discipline}, "
     "@Krdt = {credits}, @isSelect=0"},
    {"SP_zelk_group", Kind::Fixed,
     "exec SP_zelk_group  @id_a_year ={year}, @id_w_s = {half_year}, @id_semester ={semester}, "
     "@id_faculty ={faculty}, @id_kafedra ={dept}, @id_discipline ={discipline}, @Krdt ={credits}, "
     "@id_examination ={control_form}"},
    {"planned students", Kind::Fixed,
     "SELECT dbo.ZELK_gr_kolst.kol_b , dbo.ZELK_gr_kolst.kol_k, "
     "(dbo.ZELK_gr_kolst.kol_b+dbo.ZELK_gr_kolst.kol_k) As kol_vsego_plan, "
     "dbo.ZELK_gr_kolst.id_group, dbo.g_r_y.id_a_year FROM dbo.ZELK_gr_kolst INNER JOIN   "
     "dbo.g_r_y  ON dbo.ZELK_gr_kolst.id_rate = dbo.g_r_y.id_rate AND dbo.ZELK_gr_kolst.id_group = "
     "dbo.g_r_y.id_group WHERE dbo.g_r_y.id_a_year ={year} AND  dbo.ZELK_gr_kolst.id_group "
     "={group}"},
    {"load records", Kind::Fixed,
     "Select * From zelk Where id_educ_sh={educ_sh} AND id_group ={group}"},
    {"load records change", Kind::Fixed,
     "Select max(OLM_update) AS newest, count(*) AS records From zelk Where "
     "id_educ_sh={educ_sh} AND id_group ={group}"},
    {"filling count", Kind::Fixed,
     "SELECT COUNT(id_zelkPermiss) AS zelkPermiss FROM zelkPermiss WHERE id_a_year = {year} AND "
     "id_kafedra = {dept} AND endDate >= GETDATE()"},
    {"grading scale", Kind::Fixed, "SELECT id_ebe_var FROM dbo.g_s WHERE id_group = {group}"},
    {"SP_zelk_check", Kind::Fixed,
     "exec SP_zelk_check   @id_a_year={year} ,@id_semester ={semester} ,@id_group = {group} "
     ",@id_examination = {control_form} ,@id_discipline  = {discipline} ,@kredits = {credits} "
     ",@id_teacher = {teacher} ,@isSelect =0"},
    {"SP_Group_all", Kind::Fixed,
     "EXEC [dbo].[SP_Group_all]  @id_educ_sh ={educ_sh} ,@id_teacher={teacher}"},
    {"stream groups", Kind::Fixed,
     "SELECT dbo.ZELK.id_group, dbo.[group].p20 FROM dbo.ZELK INNER JOIN dbo.[group] ON "
     "dbo.ZELK.id_group = dbo.[group].id_group WHERE dbo.ZELK.id_educ_sh ={educ_sh} AND "
     "dbo.ZELK.id_teacher ={teacher} GROUP BY dbo.ZELK.id_group, dbo.[group].id_sub_group_int, "
     "dbo.[group].p20 ORDER BY dbo.[group].id_sub_group_int"},
    {"stream by hours", Kind::Fixed,
     "SELECT ZELK.id_educ_sh, ZELK.id_teacher, ZELK.id_group, [group].p20, ZELK.n_lk FROM ZELK "
     "INNER JOIN [group] ON ZELK.id_group = [group].id_group WHERE ZELK.id_educ_sh ={educ_sh} AND "
     "ZELK.id_teacher ={teacher} AND ZELK.n_lk={n_lk}"},
    {"SP_zelk_group_educ_sh_select", Kind::Fixed,
     "SP_zelk_group_educ_sh_select @id_educ_sh ={educ_sh}, @id_teacher ={teacher}"},
    {"copy targets", Kind::Fixed,
     "SELECT [group].id_group, [group].p20 FROM ZELK INNER JOIN [group] ON ZELK.id_group = "
     "[group].id_group WHERE ZELK.id_educ_sh ={educ_sh} AND ZELK.id_teacher ={teacher} ORDER BY "
     "[group].p20"},
    // elective disciplines
    {"GetTFIO_with_pps (elective)", Kind::Elective,
     "SELECT id_teacher, t_fio FROM GetTFIO_with_pps(4, {dept})"},
    {"SP_ZELK_f_educ", Kind::Elective,
     "exec SP_ZELK_f_educ @id_a_year ={year} ,@id_w_s ={half_year} ,@id_kafedra ={dept} ,@isSelect "
     "=1"},
    {"SP_zelk_discipline (elective)", Kind::Elective,
     "exec SP_zelk_discipline   @id_a_year ={year} ,@id_w_s ={half_year} ,@id_kafedra ={dept} "
     ",@id_teacher ={teacher} ,@id_f_educ  ={f_educ} ,@isSelect =1"},
    {"SP_zelk_examination (elective)", Kind::Elective,
     "exec SP_zelk_examination   @id_a_year ={year}, @id_w_s ={half_year}, @id_kafedra ={dept}, "
     "@id_teacher ={teacher}, @id_f_educ  ={f_educ}, @id_discipline ={discipline}, @Krdt "
     "={credits}, @isSelect= 1"},
    {"GetKPVZELK", Kind::Elective,
     "EXEC GetKPVZELK   @id_a_year ={year}, @id_w_s ={half_year}, @id_kafedra ={dept}, "
     "@id_discipline ={discipline}, @id_teacher ={teacher}, @id_examination ={control_form}, "
     "@id_o_z ={o_z}, @kredit ={credits}, @id_f_educ ={f_educ}"},
    {"SP_zelk_chas_educSh", Kind::Elective,
     "exec SP_zelk_chas_educSh  @id_a_year ={year}, @id_w_s ={half_year}, @id_kafedra ={dept}, "
     "@id_discipline  ={discipline}, @id_examination ={control_form}, @kredit={credits}, "
     "@id_f_educ ={f_educ}, @isSelect =1"},
    {"SP_ZELK_kol_st", Kind::Elective,
     "exec SP_ZELK_kol_st   @id_a_year={year}, @id_w_s={half_year}, @id_teacher={teacher}, "
     "@subgroup={stream}, @id_f_educ={f_educ}, @id_discipline={discipline}, "
     "@id_examination={control_form}, @isSelect=1"},
    {"elective records", Kind::Elective,
     "SELECT * FROM ZELKkrdt Where id_a_year ={year} AND id_w_s ={half_year} AND id_f_educ "
     "={f_educ} AND id_o_z ={o_z} AND id_kafedra ={dept} AND id_teacher ={teacher} AND "
     "id_discipline ={discipline} AND kredit ={credits} AND id_examination ={control_form} AND "
     "subGroup={stream}"},
    {"elective records change", Kind::Elective,
     "SELECT max(OLM_update) AS newest, count(*) AS records FROM ZELKkrdt Where id_a_year "
     "={year} AND id_w_s ={half_year} AND id_f_educ ={f_educ} AND id_o_z ={o_z} AND id_kafedra "
     "={dept} AND id_teacher ={teacher} AND id_discipline ={discipline} AND kredit ={credits} AND "
     "id_examination ={control_form} AND subGroup={stream}"},
    {"registered in stream", Kind::Elective,
     "SELECT COUNT(*) AS kol_vsego, 0 AS kol_b, 0 AS kol_k FROM (SELECT TOP (100) PERCENT "
     "dbo.DisciplineForStudent.id_student FROM dbo.semester INNER JOIN dbo.DisciplineForStudent ON "
     "dbo.semester.id_semester = dbo.DisciplineForStudent.id_ins_semester GROUP BY "
     "dbo.DisciplineForStudent.subgroup, dbo.DisciplineForStudent.id_student, "
     "dbo.DisciplineForStudent.id_ins_year, dbo.DisciplineForStudent.id_discipline, "
     "dbo.DisciplineForStudent.id_teacher, dbo.DisciplineForStudent.id_examination, "
     "dbo.semester.id_w_s HAVING dbo.DisciplineForStudent.subgroup ={stream} AND "
     "dbo.DisciplineForStudent.id_ins_year = {year} AND dbo.DisciplineForStudent.id_discipline "
     "={discipline} AND dbo.DisciplineForStudent.id_teacher ={teacher} AND "
     "dbo.DisciplineForStudent.id_examination ={control_form} AND dbo.semester.id_w_s ={half_year} "
     "ORDER BY dbo.DisciplineForStudent.id_student) AS TT"},
    {"SP_ZELK_faculty_select", Kind::Elective,
     "SP_ZELK_faculty_select @id_a_year ={year}, @id_w_s ={half_year}, @id_kafedra = {dept}, @Krdt "
     "= {credits}, @id_discipline ={discipline}, @isSelect = 1"},
    {"stream record", Kind::Elective,
     "SELECT subgroup,id_zelkKrdt, id_vid_zaniatiy,id_ebe_var, dop_potokname FROM dbo.ZELKkrdt "
     "WHERE id_ZELKkrdt ={record}"},
    {"faculty counts", Kind::Elective, "SELECT * FROM ZELK_krdt_kolst WHERE id_ZELKkrdt ={record}"},
    {"GetVidZaniatiyFromEducSH", Kind::Elective,
     "Exec GetVidZaniatiyFromEducSH  @id_a_year={year}, @id_kafedra ={dept}, "
     "@id_discipline={discipline}"},
    {"next stream number", Kind::Elective,
     "SELECT ISNULL(subgroup_max, 0) AS subgroup_max FROM (SELECT TOP (1) MAX(subgroup) AS "
     "subgroup_max FROM dbo.ZELKkrdt WHERE id_a_year ={year} and id_teacher ={teacher} and "
     "id_discipline ={discipline}) AS TT"},
    // staff, additional load, schedule
    {"SP_ZELK_teacher_select", Kind::Fixed,
     "exec SP_ZELK_teacher_select @id_a_year ={year}, @id_kafedra ={dept}"},
    {"staff forms of study", Kind::Fixed,
     "SELECT dbo.f_educ.id_f_educ, dbo.f_educ.p108 FROM dbo.specialityV INNER JOIN dbo.f_educ ON "
     "dbo.specialityV.p108 = dbo.f_educ.p108 INNER JOIN dbo.educ_sh ON "
     "dbo.specialityV.id_speciality = dbo.educ_sh.id_speciality WHERE dbo.educ_sh.id_kafedra = "
     "{dept} AND dbo.educ_sh.id_a_year = {year} GROUP BY dbo.f_educ.id_f_educ, dbo.f_educ.p108"},
    {"positions", Kind::Fixed, "SELECT * FROM ZELK_doljnost  ORDER BY n_doljnost"},
    {"staff list", Kind::Fixed,
     "SELECT * FROM ZELK_pps WHERE  id_kafedra={dept} AND id_a_year ={year} AND id_kassa =1"},
    {"additional load", Kind::Fixed,
     "SELECT * FROM ZELKDop WHERE id_a_year ={year} and id_ws ={half_year} and id_kassa =1 and "
     "id_kafedra = {dept}"},
    {"SP_user_prog 20", Kind::Fixed, "exec SP_user_prog  @id_OLM_user={user_id}, @id_prog_list=20"},
    {"SP_zelk_permiss_select", Kind::Fixed,
     "SP_zelk_permiss_select @id_a_year={year},@id_w_s={half_year},@user={user_id}"},
    // writers, rolled back
    {"GET_USER", Kind::Fixed,
     "EXEC GET_USER '{login}','{password_digest}',NULL, 'OLM 6', '10.0.0.1', 'BENCH', "
     "'{login}','0','0'",
     true},
    {"CreateGroupsZELK", Kind::Fixed,
     "EXEC [CreateGroupsZELK]  @id_educ_sh ={educ_sh} ,@id_teacher ={other_teacher} ,@id_group "
     "={group} ,@OLM_user='{login}'",
     true},
    {"UpdateGroupsZELK_n_lk", Kind::Fixed,
     "EXEC [UpdateGroupsZELK_n_lk]  @id_educ_sh ={educ_sh} ,@id_teacher ={teacher} ,@id_group "
     "={group} ,@OLM_user='{login}' ,@n_lk={new_hours}",
     true},
    {"copy record", Kind::Fixed,
     "INSERT INTO "
     "[OLM].[dbo].[ZELK]([id_educ_sh],[id_teacher],[id_group],[n_lb],[n_pr],[n_sem],[manual_kp],["
     "gr_kons] ,[ind_zan],[ind_kons],[recenth_reyt],[recenth_kr],[rukov_uch_pr],[rukov_pr_pr] "
     ",[rukov_pd_pr],[rukov_d_proj],[konsul_dl],[recenth_dp],[uchastie_v_gak],[irs],[prochie] "
     ",[OLM_user],[OLM_update],[rec_ruk_kontrrab],[isKPV],[id_type_chasov],[recenth],[rucov] "
     ",[plan_fakt],[indivKonsult],[groupKonsult],[srsPriemKontrol],[id_ebe_var],[interactive] "
     ",[online],[offline],[beg_nedel],[end_nedel],[Vedomost]) SELECT id_educ_sh, "
     "id_teacher,'{group}', n_lb, n_pr, n_sem, manual_kp, gr_kons, ind_zan, ind_kons, "
     "recenth_reyt, recenth_kr, rukov_uch_pr, rukov_pr_pr, rukov_pd_pr, rukov_d_proj, konsul_dl, "
     "recenth_dp, uchastie_v_gak,'0', prochie, '{login}','{now}',rec_ruk_kontrrab, isKPV, "
     "id_type_chasov, recenth, rucov, plan_fakt, indivKonsult,groupKonsult, srsPriemKontrol, "
     "id_ebe_var, interactive, [online], [offline], beg_nedel, end_nedel,Vedomost FROM dbo.ZELK "
     "WHERE id_zelk ={zelk_id}",
     true},
    {"record write-back", Kind::Fixed,
     "UPDATE [ZELK] SET [n_pr] = ? WHERE [id_zelk] = ? AND [n_pr] = ?", true,
     "new_hours,zelk_id,n_pr"},
    {"record delete", Kind::Fixed, "DELETE FROM [ZELK] WHERE [id_zelk] = ?", true, "zelk_id"},
    {"SP_ZELKkrdt_insert", Kind::Elective,
     "EXEC SP_ZELKkrdt_insert   @id_a_year ={year}, @id_w_s ={half_year}, @id_f_educ ={f_educ}, "
     "@id_o_z = {o_z}, @id_kafedra ={dept}, @id_teacher ={teacher}, @id_discipline ={discipline}, "
     "@kredit ={credits}, @id_examination ={control_form}, @subgroup ={new_stream}, @dop_potokname "
     "='поток', @id_vid_zaniatiy =1, @OLM_user ='{login}', @plan_fakt =0",
     true},
    {"delete faculty counts", Kind::Elective,
     "DELETE FROM ZELK_krdt_kolst WHERE id_zelkkrdt ={record}", true},
    {"SP_ZELK_pps_insert", Kind::Fixed,
     "exec SP_ZELK_pps_insert @id_a_year ={year}, @id_kafedra ={dept} ,@id_kassa  =2", true},
    {"SP_zelkPermiss_insert", Kind::Fixed,
     "SP_zelkPermiss_insert @id_a_year={year}, @id_ws={half_year}", true},
    {"schedule dates", Kind::Fixed,
     "UPDATE zelkPermiss  SET [begDate] = CONVERT(DATE, '01.06.2026'), [endDate] = CONVERT(DATE, "
     "'31.08.2027') WHERE id_a_year ={year} and id_ws ={half_year}",
     true},
};

// Runs sql and returns column 0 of its first row, or an invalid QVariant when there is no row.
// When row is given, every column of that first row is appended to it, so a caller can spot an
// empty result by the list staying empty. Rows after the first are never read.
QVariant firstValue(OlmEngine &engine, const QString &sql, QList<QVariant> *row = nullptr)
{
    // The cursor is owned by this scope and destroyed on every return path, including the early
    // one.
    const std::unique_ptr<Cursor> cursor = engine.exec(sql);
    // With no row, the optional list is left untouched, and the case builders test exactly that
    // with isEmpty.
    if (!cursor->next())
        return {};
    // A one-row store is sized to the cursor's column count, so the writer has one cell for each
    // column of the current row.
    RowStore store(int(cursor->columns().size()));
    Cell *cells = store.appendRow();
    RowWriter writer(store, cells);
    // Copies the row that next() moved to into the cells through the writer; only after this do
    // the cells hold values.
    cursor->read(writer);
    // Columns are appended in select order, so index i of the list matches column i of the
    // statement, which the name tables of the case builders rely on.
    if (row)
        for (qsizetype c = 0; c < cursor->columns().size(); ++c)
            row->append(cells[c].toVariant());
    // Column 0 is returned even when row is also filled; the MAX(...) lookups use only this value.
    return cells[0].toVariant();
}

// A load record picked at random, with everything its window's selectors would hold.
Case fixedCaseBelow(OlmEngine &connection, SeededRandom &random, qint64 maxZelk)
{
    // Keeps drawing until an id names a load record that also matches all three inner joins. An id
    // absent from ZELK, or a row whose educ_sh, semester or speciality finds no match, yields an
    // empty r and a fresh draw. The number of draws a case takes therefore depends on how many ids
    // miss.
    for (;;) {
        // r is declared inside the loop, so nothing from a failed draw carries over into the next
        // attempt.
        QList<QVariant> r;
        firstValue(
            connection,
            QStringLiteral(
                "SELECT z.id_zelk, z.id_educ_sh, z.id_teacher, z.id_group, ISNULL(z.n_lk, 0), "
                "e.id_a_year, s.id_w_s, e.id_kafedra, e.id_semester, sp.id_faculty, "
                "e.id_discipline, "
                "e.krdt, e.id_examination, ISNULL(z.n_pr, 0) FROM ZELK z INNER JOIN educ_sh e ON "
                "e.id_educ_sh = z.id_educ_sh "
                "INNER JOIN semester s ON s.id_semester = e.id_semester INNER JOIN speciality sp "
                "ON sp.id_speciality = e.id_speciality WHERE z.id_zelk = %1")
                .arg(random.uniform(1, int(maxZelk))),
            &r);
        if (r.isEmpty())
            continue;
        // Names follow the select list one for one across its fourteen columns. For example,
        // column 4, ISNULL(z.n_lk, 0), becomes n_lk, so a null hour count reaches the templates as
        // 0 rather than an empty value.
        const char *const names[] = {
            "zelk_id", "educ_sh",  "teacher", "group",      "n_lk",    "year",         "half_year",
            "dept",    "semester", "faculty", "discipline", "credits", "control_form", "n_pr"};
        Case c;
        // Values are kept as text because fill pastes them straight into statement texts.
        for (int i = 0; i < r.size(); ++i)
            c.insert(QString::fromLatin1(names[i]), r[i].toString());
        // The department drives the sign-in values below, matching the kafN / KafN2026 users of
        // the generated database.
        const int dept = c.value(QStringLiteral("dept")).toInt();
        // user_id is the department plus one, so department 12 gives user_id 13.
        c.insert(QStringLiteral("user_id"), QString::number(dept + 1));
        // login is "kaf" followed by the department number, so department 12 gives kaf12.
        c.insert(QStringLiteral("login"), QStringLiteral("kaf%1").arg(dept));
        // For department 12, the MD5 of "Kaf122026" is written as uppercase hex, the form GET_USER
        // receives between quotes.
        c.insert(QStringLiteral("password_digest"),
                 QString::fromLatin1(
                     QCryptographicHash::hash(
                         (QStringLiteral("Kaf%1").arg(dept) + QStringLiteral("2026")).toUtf8(),
                         QCryptographicHash::Md5)
                         .toHex()
                         .toUpper()));
        // A teacher of another department has no share on the row yet: the insert happens.
        c.insert(QStringLiteral("other_teacher"), QString::number((dept % 150) * 20 + 2));
        // new_hours feeds both the hour-changing call and the write-back. The write-back binds
        // new_hours, zelk_id and n_pr in that order, so it sets n_pr only where n_pr still holds
        // the value read here.
        c.insert(QStringLiteral("new_hours"), QString::number(random.uniform(2, 90)));
        // now is wall-clock time, so this value differs between runs even with the same seed. It
        // becomes the OLM_update stamp of the copied record.
        c.insert(QStringLiteral("now"),
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        return c;
    }
}

// An elective stream record picked at random.
Case electiveCaseBelow(OlmEngine &connection, SeededRandom &random, qint64 maxRecord)
{
    // The same retry as for load records: an id with no ZELKkrdt row is drawn again.
    for (;;) {
        QList<QVariant> r;
        firstValue(
            connection,
            QStringLiteral(
                "SELECT id_zelkKrdt, id_a_year, id_w_s, id_kafedra, id_teacher, id_discipline, "
                "id_examination, kredit, id_f_educ, id_o_z, subgroup FROM ZELKkrdt WHERE "
                "id_zelkKrdt = %1")
                .arg(random.uniform(1, int(maxRecord))),
            &r);
        if (r.isEmpty())
            continue;
        // Eleven names, one per selected column, in select order; subgroup becomes stream.
        const char *const names[] = {"record",  "year",       "half_year",    "dept",
                                     "teacher", "discipline", "control_form", "credits",
                                     "f_educ",  "o_z",        "stream"};
        Case c;
        for (int i = 0; i < r.size(); ++i)
            c.insert(QString::fromLatin1(names[i]), r[i].toString());
        // new_stream is the drawn stream plus 100, so stream 3 gives 103. It is the subgroup
        // passed to SP_ZELKkrdt_insert.
        c.insert(QStringLiteral("new_stream"),
                 QString::number(c.value(QStringLiteral("stream")).toInt() + 100));
        // login uses the department text as read, so department 12 gives kaf12. This case carries
        // no user_id or password_digest, and no elective template asks for them.
        c.insert(QStringLiteral("login"),
                 QStringLiteral("kaf%1").arg(c.value(QStringLiteral("dept"))));
        return c;
    }
}

} // namespace

// all returns a span over the static table, so it stays valid for the whole run and keeps the
// table's order.
std::span<const Statement> all()
{
    return kStatements;
}

// Draws among load record ids from 1 to the current MAX(id_zelk). The maximum is read on every
// call, so records added since the last call can also be drawn.
Case fixedCase(OlmEngine &engine, SeededRandom &random)
{
    return fixedCaseBelow(
        engine, random,
        firstValue(engine, QStringLiteral("SELECT MAX(id_zelk) FROM ZELK")).toLongLong());
}

// Draws among stream record ids from 1 to the current MAX(id_zelkKrdt), read afresh on each call.
Case electiveCase(OlmEngine &engine, SeededRandom &random)
{
    return electiveCaseBelow(
        engine, random,
        firstValue(engine, QStringLiteral("SELECT MAX(id_zelkKrdt) FROM ZELKkrdt")).toLongLong());
}

// Replaces each {name} in text with its value from values and copies the text between matches
// unchanged. For example, "id={dept} AND x" with dept 7 gives "id=7 AND x". Values are pasted as
// they are, with no quoting, so any quotes must come from the template, as in '{login}'.
QString fill(const QString &text, const Case &values)
{
    // Only lowercase letters and underscores form a name. Braces around anything else, such as
    // digits or capitals, are copied as literal text. The expression is static, so it is compiled
    // once.
    static const QRegularExpression placeholder(QStringLiteral("\\{([a-z_]+)\\}"));
    QString result;
    // at marks the end of the last match; the gap from it to the next match is copied verbatim.
    qsizetype at = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        result += text.mid(at, m.capturedStart() - at);
        const auto found = values.constFind(m.captured(1));
        // A name with no value aborts the whole process rather than send a statement that still
        // holds a raw placeholder.
        if (found == values.constEnd())
            qFatal("no value for {%s}", qPrintable(m.captured(1)));
        result += *found;
        at = m.capturedEnd();
    }
    // Appends the tail after the last match, or the whole text when there was no match at all.
    return result + text.mid(at);
}

} // namespace WindowStatements
