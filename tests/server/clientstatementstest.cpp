// Every statement the client sends runs on the demo database and answers with the columns
// the client reads. Statements are spelled exactly as the client composes them; {name} stands
// for a value the client splices in, taken here from the demo university.

#include "demoserver.h"

#include <QHash>
#include <QRegularExpression>

#include <ostream>
#include <string>
#include <vector>

namespace {

// The kind of answer decides which checks the test runs: Command statements are only executed,
// while Columns and Rows both open a result and check its column names and count, and only Rows
// also demands at least one record.
enum class Answer
{
    Rows,    // a result with at least one row
    // Used by CurrentYear and FacultyCountsDesign; the latter selects top(0), so its result can
    // only ever carry the column set and would fail a row check.
    Columns, // a result, possibly without rows
    // Command entries go through connection().execute and never open a result, so their column
    // lists are left empty and nothing about the reply is checked.
    Command, // no result; the statement must just run
};

// One parameter of the test. The table below holds one entry per statement, and the test copies
// each entry through ValuesIn before running it.
struct ClientStatement
{
    // Becomes the last part of the test name at instantiation, so it has to be unique within the
    // table and contain only letters, digits and underscores; every entry here is a single
    // CamelCase word.
    const char *name;
    // Template spelled the way the client builds it, including its double spaces, tabs and
    // newlines. Each {word} is filled in by compose before the statement runs; braces around
    // anything that is not word characters are left as they are.
    const char *sql;
    // Chosen per statement: a query that may legitimately come back empty has to be Columns, or
    // its case fails on the record count.
    Answer answer;
    // Names the result must contain, found by fieldIndex. Their order is not checked, and the
    // result may carry extra columns. SELECT GETDATE() produces an unnamed column, so
    // ConnectionTest lists none and only its row count is checked.
    std::vector<const char *> columns;
};

// Column set of a ZELK row. It is shared by LoadRecordsDesign and LoadRecords, which both select
// *, so both results must expose every name here.
const char *const kLoadRecordColumns[] = {"id_zelk",
                                          "id_educ_sh",
                                          "id_teacher",
                                          "id_group",
                                          "n_lk",
                                          "n_lb",
                                          "n_pr",
                                          "n_sem",
                                          "manual_kp",
                                          "gr_kons",
                                          "ind_zan",
                                          "ind_kons",
                                          "prov_reyt",
                                          "recenth_reyt",
                                          "recenth_kr",
                                          "rukov_uch_pr",
                                          "rukov_pr_pr",
                                          "rukov_pd_pr",
                                          "rukov_d_proj",
                                          "konsul_dl",
                                          "recenth_dp",
                                          "uchastie_v_gak",
                                          "irs",
                                          "prochie",
                                          "recenth",
                                          "rucov",
                                          "indivKonsult",
                                          "groupKonsult",
                                          "srsPriemKontrol",
                                          "interactive",
                                          "online",
                                          "offline",
                                          "rec_ruk_kontrrab",
                                          "isKPV",
                                          "id_type_chasov",
                                          "plan_fakt",
                                          "id_ebe_var",
                                          "beg_nedel",
                                          "end_nedel",
                                          "Vedomost",
                                          "OLM_user",
                                          "OLM_update"};

// Column set of a ZELKkrdt row, shared by ElectiveRecordsDesign and ElectiveRecord. It is listed
// in a different order from the load columns, which does not matter because the test only looks
// names up.
const char *const kElectiveRecordColumns[] = {"id_zelkKrdt",
                                              "id_disciplineName",
                                              "id_a_year",
                                              "id_kafedra",
                                              "id_teacher",
                                              "id_discipline",
                                              "id_semester",
                                              "subgroup",
                                              "n_lk",
                                              "n_lb",
                                              "n_pr",
                                              "n_sem",
                                              "manual_kp",
                                              "gr_kons",
                                              "ind_zan",
                                              "ind_kons",
                                              "prov_reyt",
                                              "recenth_reyt",
                                              "recenth_kr",
                                              "rukov_uch_pr",
                                              "rukov_pr_pr",
                                              "rukov_pd_pr",
                                              "rukov_d_proj",
                                              "konsul_dl",
                                              "recenth_dp",
                                              "uchastie_v_gak",
                                              "irs",
                                              "prochie",
                                              "OLM_user",
                                              "OLM_update",
                                              "rec_ruk_kontrrab",
                                              "id_type_chasov",
                                              "recenth",
                                              "rucov",
                                              "id_examination",
                                              "id_w_s",
                                              "plan_fakt",
                                              "id_o_z",
                                              "indivKonsult",
                                              "groupKonsult",
                                              "srsPriemKontrol",
                                              "id_ebe_var",
                                              "interactive",
                                              "id_vid_zaniatiy",
                                              "id_f_educ",
                                              "kredit",
                                              "tempUpdated",
                                              "dop_potokname",
                                              "online",
                                              "offline",
                                              "praktika_rasp",
                                              "beg_nedel",
                                              "end_nedel",
                                              "Vedomost"};

// Column set of ZELK_krdt_kolst. FacultyCountsDesign checks it on an empty top(0) result and
// FacultyCounts checks it on real rows for the looked-up record.
const char *const kFacultyCountColumns[] = {
    "id_zelk_krdt_kolst", "id_zelkkrdt",   "id_a_year",      "id_w_s",          "id_faculty",
    "id_kafedra",         "id_discipline", "id_examination", "id_vid_zaniatiy", "id_teacher",
    "subgroup",           "kol_b",         "kol_k"};

// Found by googletest through argument-dependent lookup, because it sits in the same namespace as
// ClientStatement, and used whenever a parameter has to be printed in a message. It prints the raw
// template with its {name} placeholders, not the composed text, the name or the columns.
void PrintTo(const ClientStatement &statement, std::ostream *os)
{
    *os << statement.sql;
}

// Abbreviated function template taking any array by reference. It copies the array's pointers into
// a vector so a shared column array can fill the columns field of several entries. Only the
// pointers are copied, and they point at string literals that live for the whole run.
std::vector<const char *> all(const auto &columns)
{
    // std::begin and std::end on the array reference cover its full declared extent, so adding a
    // name to one of the arrays above extends every entry built from it.
    return {std::begin(columns), std::end(columns)};
}

// Builds the table once and hands out a reference to it; ValuesIn copies the entries from this
// reference when the suite is instantiated.
const std::vector<ClientStatement> &clientStatements()
{
    // Function-local static, initialised on first call. Entries are grouped by the client window
    // that sends them. Some calls name a procedure without EXEC, which SQL Server accepts only
    // when the call is the first statement of the batch. CreateStream passes its stream number,
    // stream name and kind as literals rather than placeholders, and it expects a row carrying
    // id_ZELKkrdt back from the insert. CopyRecord's insert names every ZELK column in
    // kLoadRecordColumns except id_zelk, n_lk and prov_reyt, and fills id_group, OLM_user,
    // OLM_update and irs with spliced or literal values.
    static const std::vector<ClientStatement> statements = {
        // Main window
        {"RightsSchedule",
         "exec SP_user_prog  @id_OLM_user={user_id}, @id_prog_list=29",
         Answer::Rows,
         {"securitys"}},
        {"UserName",
         "SELECT dbo.t_fio.s_t_fio FROM dbo.OLMTeacher INNER JOIN dbo.t_fio ON "
         "dbo.OLMTeacher.id_teacher = dbo.t_fio.id_teacher WHERE dbo.OLMTeacher.id_olm_login "
         "={user_id}",
         Answer::Rows,
         {"s_t_fio"}},
        {"ReportBase",
         "SELECT  n_field FROM  VuzDefaults WHERE  id_vuz_defaults = 22",
         Answer::Rows,
         {"n_field"}},
        {"FormOfStudyFlag",
         "SELECT id_field FROM VuzDefaults WHERE id_vuz_defaults = 60",
         Answer::Rows,
         {"id_field"}},
        {"CurrentYear",
         "SELECT id_a_year FROM V_GetCurrentAcademicIdYear",
         Answer::Columns,
         {"id_a_year"}},
        {"CurrentHalfYear", "SELECT id_ws FROM V_GetCurrentAcademicIdWS", Answer::Rows, {"id_ws"}},
        {"UserDepartments",
         "SELECT User_Kafedra.id_kafedra, Kafedra.f1 FROM User_Kafedra, Kafedra WHERE "
         "User_Kafedra.id_kafedra = Kafedra.id_kafedra  AND User_Kafedra.id_login ={user_id} ORDER "
         "BY Kafedra.f1",
         Answer::Rows,
         {"id_kafedra", "f1"}},
        {"Photo",
         "SELECT dbo.OLMTeacher.id_olm_login, dbo.teacher.p26, dbo.teacher.p27, dbo.teacher.p28, "
         "dbo.Photo.photo FROM dbo.OLMTeacher INNER JOIN dbo.teacher ON dbo.OLMTeacher.id_teacher "
         "= dbo.teacher.id_teacher LEFT OUTER JOIN dbo.Photo ON dbo.OLMTeacher.id_teacher = "
         "dbo.Photo.id_teacher WHERE dbo.OLMTeacher.id_olm_login ={user_id}",
         Answer::Rows,
         {"id_olm_login", "p26", "p27", "p28", "photo"}},
        // Sign-in
        {"UserCheck",
         "EXEC GET_USER '{login}','{password_digest}',NULL, 'OLM 6', '{ip_address}', "
         "'{computer_name}', '{login}','0','4'",
         Answer::Rows,
         {"work_login", "work_password", "id_olm_user", "password_state", "message", "version"}},
        {"ConnectionTest", "SELECT GETDATE()", Answer::Rows, {}},
        {"DateFormat", "SET DATEFORMAT dmy", Answer::Command, {}},
        // Shared lists
        {"Years",
         "SELECT  id_a_year, p32, sh_year, u_god\nFROM  a_year",
         Answer::Rows,
         {"id_a_year", "p32", "sh_year", "u_god"}},
        {"HalfYears",
         "SELECT id_w_s, p42\nFROM w_s\nORDER BY ws_sort",
         Answer::Rows,
         {"id_w_s", "p42"}},
        {"PlanFact",
         "Select 0 As id_plan_fakt, 'План' As plan_fakt\nUnion\nSelect 1 As id_plan_fakt, 'Факт' "
         "As plan_fakt",
         Answer::Rows,
         {"id_plan_fakt", "plan_fakt"}},
        {"HourTypes",
         "SELECT id_type_chasov, n_type_chasov\nFROM TypeChasov",
         Answer::Rows,
         {"id_type_chasov", "n_type_chasov"}},
        {"PaymentForms", "SELECT   id_bk, name FROM   dbo.bk", Answer::Rows, {"id_bk", "name"}},
        {"KindsOfClass",
         "SELECT  id_vid_zaniatiy, name_vid_zaniatiy\nFROM  vid_zaniatiy",
         Answer::Rows,
         {"id_vid_zaniatiy", "name_vid_zaniatiy"}},
        {"LoadElements",
         "SELECT *\nFROM  zelk_elements\nORDER BY order_pole",
         Answer::Rows,
         {"id_zelk_elements", "r_element", "n_element", "visible", "order_pole", "formula",
          "short_n_element"}},
        {"LoadRecordsDesign", "SELECT *\nFROM   ZELK", Answer::Rows, all(kLoadRecordColumns)},
        {"ElectiveRecordsDesign", "SELECT   *\nFROM     dbo.ZELKkrdt", Answer::Rows,
         all(kElectiveRecordColumns)},
        {"OpenWindowCount",
         "SELECT COUNT(id_zelkPermiss) AS zelkPermiss FROM zelkPermiss WHERE id_a_year = {year} "
         "AND id_kafedra = {dept} AND endDate >= GETDATE()",
         Answer::Rows,
         {"zelkPermiss"}},
        {"GradingScale",
         "SELECT id_ebe_var FROM dbo.g_s WHERE id_group = {group}",
         Answer::Rows,
         {"id_ebe_var"}},
        // Fixed disciplines
        {"Teachers",
         "SELECT id_teacher, t_fio FROM dbo.GetTFIO_with_pps(4, {dept})",
         Answer::Rows,
         {"id_teacher", "t_fio"}},
        {"PlanningWindow",
         "exec SP_zelkPermiss_date  @id_year = {year}, @id_ws = {half_year}, @id_kafedra = {dept}",
         Answer::Rows,
         {"begDate", "endDate", "active"}},
        {"Semesters",
         "exec SP_zelk_semester  @id_a_year = {year}, @id_w_s = {half_year}, @id_kafedra = {dept}",
         Answer::Rows,
         {"id_semester", "p43"}},
        {"Faculties",
         "exec SP_zelk_faculty @id_a_year ={year}, @id_w_s ={half_year},\t@id_semester "
         "={semester}, @id_kafedra ={dept}",
         Answer::Rows,
         {"id_faculty", "Faculty"}},
        {"Disciplines",
         "exec SP_zelk_discipline @id_a_year = {year}, @id_w_s ={half_year}, @id_semester = "
         "{semester}, @id_faculty ={faculty}, @id_kafedra ={dept} ,@isSelect =0",
         Answer::Rows,
         {"row", "discipline", "id_discipline", "Krdt"}},
        {"ControlForms",
         "exec SP_zelk_examination  @id_a_year =  {year}, @id_w_s = {half_year}, @id_semester = "
         "{semester}, @id_faculty = {faculty}, @id_kafedra = {dept}, @id_discipline = "
         "{discipline}, @Krdt = {credits}, @isSelect=0",
         Answer::Rows,
         {"id_examination", "examination"}},
        {"Groups",
         "exec SP_zelk_group  @id_a_year ={year}, @id_w_s = {half_year}, @id_semester ={semester}, "
         "@id_faculty ={faculty}, @id_kafedra ={dept}, @id_discipline ={discipline}, @Krdt "
         "={credits}, @id_examination ={control_form}",
         Answer::Rows,
         {"id_group", "p20", "id_educ_sh", "o_z", "all_st", "b_st", "k_st", "p51", "p52", "p53",
          "srs", "p54", "seminar", "interactive"}},
        {"PlannedStudents",
         "SELECT dbo.ZELK_gr_kolst.kol_b , dbo.ZELK_gr_kolst.kol_k, "
         "(dbo.ZELK_gr_kolst.kol_b+dbo.ZELK_gr_kolst.kol_k) As kol_vsego_plan, "
         "dbo.ZELK_gr_kolst.id_group, dbo.g_r_y.id_a_year FROM dbo.ZELK_gr_kolst INNER JOIN   "
         "dbo.g_r_y  ON dbo.ZELK_gr_kolst.id_rate = dbo.g_r_y.id_rate AND "
         "dbo.ZELK_gr_kolst.id_group = dbo.g_r_y.id_group WHERE dbo.g_r_y.id_a_year ={year} AND  "
         "dbo.ZELK_gr_kolst.id_group ={group}",
         Answer::Rows,
         {"kol_b", "kol_k", "kol_vsego_plan", "id_group", "id_a_year"}},
        {"LoadRecords", "Select * From zelk Where id_educ_sh={educ_sh} AND id_group ={group}",
         Answer::Rows, all(kLoadRecordColumns)},
        {"LoadRecordsChange",
         "Select max(OLM_update) AS newest, count(*) AS records From zelk Where "
         "id_educ_sh={educ_sh} AND id_group ={group}",
         Answer::Rows,
         {"newest", "records"}},
        {"MarksCheck",
         "exec SP_zelk_check   @id_a_year={year} ,@id_semester ={semester} ,@id_group = {group} "
         ",@id_examination = {control_form} ,@id_discipline  = {discipline} ,@kredits = {credits} "
         ",@id_teacher = {teacher} ,@isSelect =0",
         Answer::Rows,
         {"kol"}},
        // Stream groups
        {"StreamCandidates",
         "EXEC [dbo].[SP_Group_all]  @id_educ_sh ={discipline_row} ,@id_teacher={teacher}",
         Answer::Rows,
         {"p20", "id_group"}},
        {"StreamGroups",
         "SELECT dbo.ZELK.id_group, dbo.[group].p20 FROM dbo.ZELK INNER JOIN dbo.[group] ON "
         "dbo.ZELK.id_group = dbo.[group].id_group WHERE dbo.ZELK.id_educ_sh ={discipline_row} AND "
         "dbo.ZELK.id_teacher ={teacher} GROUP BY dbo.ZELK.id_group, dbo.[group].id_sub_group_int, "
         "dbo.[group].p20 ORDER BY dbo.[group].id_sub_group_int",
         Answer::Rows,
         {"id_group", "p20"}},
        {"CreateStreamGroup",
         "EXEC [CreateGroupsZELK]  @id_educ_sh ={educ_sh} ,@id_teacher ={teacher} ,@id_group "
         "={other_group} ,@OLM_user='{login}'",
         Answer::Command,
         {}},
        {"LectureStream",
         "SELECT ZELK.id_educ_sh, ZELK.id_teacher, ZELK.id_group, [group].p20, ZELK.n_lk FROM ZELK "
         "INNER JOIN [group] ON ZELK.id_group = [group].id_group WHERE ZELK.id_educ_sh ={educ_sh} "
         "AND ZELK.id_teacher ={teacher} AND ZELK.n_lk={n_lk}",
         Answer::Rows,
         {"id_educ_sh", "id_teacher", "id_group", "p20", "n_lk"}},
        {"ChangeLectureHours",
         "EXEC [UpdateGroupsZELK_n_lk]  @id_educ_sh ={educ_sh} ,@id_teacher ={teacher} ,@id_group "
         "={group} ,@OLM_user='{login}' ,@n_lk={new_hours}",
         Answer::Command,
         {}},
        {"CopyCandidates",
         "SP_zelk_group_educ_sh_select @id_educ_sh ={educ_sh}, @id_teacher ={teacher}",
         Answer::Rows,
         {"p20", "id_group"}},
        {"CopiedGroupsByName",
         "SELECT [group].id_group, [group].p20 FROM ZELK INNER JOIN [group] ON ZELK.id_group = "
         "[group].id_group WHERE ZELK.id_educ_sh ={educ_sh} AND ZELK.id_teacher ={teacher} ORDER "
         "BY [group].p20",
         Answer::Rows,
         {"id_group", "p20"}},
        {"CopiedGroupsByOrder",
         "SELECT [group].id_group, [group].p20 FROM ZELK INNER JOIN [group] ON ZELK.id_group = "
         "[group].id_group WHERE ZELK.id_educ_sh ={educ_sh} AND ZELK.id_teacher ={teacher} ORDER "
         "BY id_sub_group_int",
         Answer::Rows,
         {"id_group", "p20"}},
        {"CopyRecord",
         "INSERT INTO "
         "[OLM].[dbo].[ZELK]([id_educ_sh],[id_teacher],[id_group],[n_lb],[n_pr],[n_sem],[manual_kp]"
         ",[gr_kons] "
         ",[ind_zan],[ind_kons],[recenth_reyt],[recenth_kr],[rukov_uch_pr],[rukov_pr_pr] "
         ",[rukov_pd_pr],[rukov_d_proj],[konsul_dl],[recenth_dp],[uchastie_v_gak],[irs],[prochie] "
         ",[OLM_user],[OLM_update],[rec_ruk_kontrrab],[isKPV],[id_type_chasov],[recenth],[rucov] "
         ",[plan_fakt],[indivKonsult],[groupKonsult],[srsPriemKontrol],[id_ebe_var],[interactive] "
         ",[online],[offline],[beg_nedel],[end_nedel],[Vedomost]) SELECT id_educ_sh, "
         "id_teacher,'{other_group}', n_lb, n_pr, n_sem, manual_kp, gr_kons, ind_zan, ind_kons, "
         "recenth_reyt, recenth_kr, rukov_uch_pr, rukov_pr_pr, rukov_pd_pr, rukov_d_proj, "
         "konsul_dl, recenth_dp, uchastie_v_gak,'0', prochie, '{login}','{now}',rec_ruk_kontrrab, "
         "isKPV, id_type_chasov, recenth, rucov, plan_fakt, indivKonsult,groupKonsult, "
         "srsPriemKontrol, id_ebe_var, interactive, [online], [offline], beg_nedel, "
         "end_nedel,Vedomost FROM dbo.ZELK WHERE id_zelk ={zelk_id}",
         Answer::Command,
         {}},
        // Elective disciplines
        {"ElectiveTeachers",
         "SELECT id_teacher, t_fio FROM GetTFIO_with_pps(4, {dept})",
         Answer::Rows,
         {"id_teacher", "t_fio"}},
        {"FormsOfStudy",
         "exec SP_ZELK_f_educ @id_a_year ={year} ,@id_w_s ={half_year} ,@id_kafedra ={dept} "
         ",@isSelect =1",
         Answer::Rows,
         {"id_f_educ", "id_o_z", "p108"}},
        {"ElectiveDisciplines",
         "exec SP_zelk_discipline   @id_a_year ={year} ,@id_w_s ={half_year} ,@id_kafedra ={dept} "
         ",@id_teacher ={e_teacher} ,@id_f_educ  ={f_educ} ,@isSelect =1",
         Answer::Rows,
         {"id", "Discipline", "id_discipline", "Krdt"}},
        {"ElectiveControlForms",
         "exec SP_zelk_examination   @id_a_year ={year}, @id_w_s ={half_year}, @id_kafedra "
         "={dept}, @id_teacher ={e_teacher}, @id_f_educ  ={f_educ}, @id_discipline "
         "={e_discipline}, @Krdt ={e_credits}, @isSelect= 1",
         Answer::Rows,
         {"id_examination", "examination"}},
        {"Streams",
         "EXEC GetKPVZELK   @id_a_year ={year}, @id_w_s ={half_year}, @id_kafedra ={dept}, "
         "@id_discipline ={e_discipline}, @id_teacher ={e_teacher}, @id_examination "
         "={e_control_form}, @id_o_z ={o_z}, @kredit ={e_credits}, @id_f_educ ={f_educ}",
         Answer::Rows,
         {"subgroup", "subgroup_name"}},
        {"ElectiveHours",
         "exec SP_zelk_chas_educSh  @id_a_year ={year}, @id_w_s ={half_year}, @id_kafedra ={dept}, "
         "@id_discipline  ={e_discipline}, @id_examination ={e_control_form}, @kredit={e_credits}, "
         "@id_f_educ ={f_educ}, @isSelect =1",
         Answer::Rows,
         {"p51", "p52", "p53", "seminar", "srs", "ind_z", "rzr", "p54"}},
        {"RegisteredStudents",
         "exec SP_ZELK_kol_st   @id_a_year={year}, @id_w_s={half_year}, @id_teacher={e_teacher}, "
         "@subgroup={stream}, @id_f_educ={f_educ}, @id_discipline={e_discipline}, "
         "@id_examination={e_control_form}, @isSelect=1",
         Answer::Rows,
         {"kol_b", "kol_k", "kol_full"}},
        {"ElectiveRecord",
         "SELECT * FROM ZELKkrdt Where id_a_year ={year} AND id_w_s ={half_year} AND id_f_educ "
         "={f_educ} AND id_o_z ={o_z} AND id_kafedra ={dept} AND id_teacher ={e_teacher} AND "
         "id_discipline ={e_discipline} AND kredit ={e_credits} AND id_examination "
         "={e_control_form} AND subGroup={stream}",
         Answer::Rows, all(kElectiveRecordColumns)},
        {"ElectiveRecordChange",
         "SELECT max(OLM_update) AS newest, count(*) AS records FROM ZELKkrdt Where id_a_year "
         "={year} AND id_w_s ={half_year} AND id_f_educ ={f_educ} AND id_o_z ={o_z} AND id_kafedra "
         "={dept} AND id_teacher ={e_teacher} AND id_discipline ={e_discipline} AND kredit "
         "={e_credits} AND id_examination ={e_control_form} AND subGroup={stream}",
         Answer::Rows,
         {"newest", "records"}},
        {"StreamRegistrations",
         "SELECT COUNT(*) AS kol_vsego, 0 AS kol_b, 0 AS kol_k FROM (SELECT TOP (100) PERCENT "
         "dbo.DisciplineForStudent.id_student FROM dbo.semester INNER JOIN "
         "dbo.DisciplineForStudent ON dbo.semester.id_semester = "
         "dbo.DisciplineForStudent.id_ins_semester GROUP BY dbo.DisciplineForStudent.subgroup, "
         "dbo.DisciplineForStudent.id_student, dbo.DisciplineForStudent.id_ins_year, "
         "dbo.DisciplineForStudent.id_discipline, dbo.DisciplineForStudent.id_teacher, "
         "dbo.DisciplineForStudent.id_examination, dbo.semester.id_w_s HAVING "
         "dbo.DisciplineForStudent.subgroup ={stream} AND dbo.DisciplineForStudent.id_ins_year = "
         "{year} AND dbo.DisciplineForStudent.id_discipline ={e_discipline} AND "
         "dbo.DisciplineForStudent.id_teacher ={e_teacher} AND "
         "dbo.DisciplineForStudent.id_examination ={e_control_form} AND dbo.semester.id_w_s "
         "={half_year} ORDER BY dbo.DisciplineForStudent.id_student) AS TT",
         Answer::Rows,
         {"kol_vsego", "kol_b", "kol_k"}},
        {"DeleteFacultyCounts",
         "DELETE FROM ZELK_krdt_kolst WHERE id_zelkkrdt ={record}",
         Answer::Command,
         {}},
        // Elective streams
        {"StreamFaculties",
         "SP_ZELK_faculty_select @id_a_year ={year}, @id_w_s ={half_year}, @id_kafedra = {dept}, "
         "@Krdt = {e_credits}, @id_discipline ={e_discipline}, @isSelect = 1",
         Answer::Rows,
         {"id_faculty", "faculty"}},
        {"StreamRecord",
         "SELECT subgroup,id_zelkKrdt, id_vid_zaniatiy,id_ebe_var, dop_potokname FROM dbo.ZELKkrdt "
         "WHERE id_ZELKkrdt ={record}",
         Answer::Rows,
         {"subgroup", "id_zelkKrdt", "id_vid_zaniatiy", "id_ebe_var", "dop_potokname"}},
        {"FacultyCountsDesign", "SELECT top(0)*\nFROM ZELK_krdt_kolst", Answer::Columns,
         all(kFacultyCountColumns)},
        {"FacultyCounts", "SELECT * FROM ZELK_krdt_kolst WHERE id_ZELKkrdt ={record}", Answer::Rows,
         all(kFacultyCountColumns)},
        {"StreamKinds",
         "Exec GetVidZaniatiyFromEducSH  @id_a_year={year}, @id_kafedra ={dept}, "
         "@id_discipline={e_discipline}",
         Answer::Rows,
         {"id_vid_zaniatiy", "name_vid_zaniatiy"}},
        {"NextStreamNumber",
         "SELECT ISNULL(subgroup_max, 0) AS subgroup_max FROM (SELECT TOP (1) MAX(subgroup) AS "
         "subgroup_max FROM dbo.ZELKkrdt WHERE id_a_year ={year} and id_teacher ={e_teacher} and "
         "id_discipline ={e_discipline}) AS TT",
         Answer::Rows,
         {"subgroup_max"}},
        {"CreateStream",
         "EXEC SP_ZELKkrdt_insert   @id_a_year ={year}, @id_w_s ={half_year}, @id_f_educ "
         "={f_educ}, @id_o_z = {o_z}, @id_kafedra ={dept}, @id_teacher ={e_teacher}, "
         "@id_discipline ={e_discipline}, @kredit ={e_credits}, @id_examination ={e_control_form}, "
         "@subgroup =3, @dop_potokname ='ПИ-24 МО', @id_vid_zaniatiy =1, @OLM_user ='{login}', "
         "@plan_fakt =0",
         Answer::Rows,
         {"id_ZELKkrdt"}},
        // Teaching staff
        {"StaffTeachers",
         "exec SP_ZELK_teacher_select @id_a_year ={year}, @id_kafedra ={dept}",
         Answer::Rows,
         {"id_teacher", "t_fio"}},
        {"StaffFormsOfStudy",
         "SELECT dbo.f_educ.id_f_educ, dbo.f_educ.p108 FROM dbo.specialityV INNER JOIN dbo.f_educ "
         "ON dbo.specialityV.p108 = dbo.f_educ.p108 INNER JOIN dbo.educ_sh ON "
         "dbo.specialityV.id_speciality = dbo.educ_sh.id_speciality WHERE dbo.educ_sh.id_kafedra = "
         "{dept} AND dbo.educ_sh.id_a_year = {year} GROUP BY dbo.f_educ.id_f_educ, dbo.f_educ.p108",
         Answer::Rows,
         {"id_f_educ", "p108"}},
        {"PositionsDesign",
         "SELECT  *\nFROM  ZELK_doljnost",
         Answer::Rows,
         {"id_zelk_doljnost", "id_a_year", "n_doljnost", "chasy"}},
        {"Positions",
         "SELECT * FROM ZELK_doljnost  ORDER BY n_doljnost",
         Answer::Rows,
         {"id_zelk_doljnost", "id_a_year", "n_doljnost", "chasy"}},
        {"CreateStaffRows",
         "exec SP_ZELK_pps_insert @id_a_year ={year}, @id_kafedra ={dept} ,@id_kassa  =1",
         Answer::Command,
         {}},
        {"Staff",
         "SELECT * FROM ZELK_pps WHERE  id_kafedra={dept} AND id_a_year ={year} AND id_kassa =1",
         Answer::Rows,
         {"id_zelk_pps", "id_a_year", "id_kafedra", "id_teacher", "id_zelk_doljnost", "id_f_educ",
          "skor_stavka", "id_kassa"}},
        // Additional load
        {"Units",
         "SELECT   id_kassa, name  FROM  dbo.Kassa WHERE   id_kassa > 0",
         Answer::Rows,
         {"id_kassa", "name"}},
        {"Assignments",
         "SELECT  id_ZELK_naznachenie, ZELK_naznachenie\nFROM  ZELK_naznachenie\nORDER BY "
         "ZELK_naznachenie",
         Answer::Rows,
         {"id_ZELK_naznachenie", "ZELK_naznachenie"}},
        {"AdditionalLoad",
         "SELECT * FROM ZELKDop WHERE id_a_year ={year} and id_ws ={half_year} and id_kassa "
         "={unit} and id_kafedra = {dept}",
         Answer::Rows,
         {"id_zelk_dop", "id_a_year", "id_ws", "id_kafedra", "id_bk", "id_teacher",
          "id_type_chasov", "hour", "forWhat", "plan_fakt", "id_kassa", "id_ZELK_naznachenie"}},
        {"RightsAssignments",
         "exec SP_user_prog  @id_OLM_user={user_id}, @id_prog_list=20",
         Answer::Rows,
         {"securitys"}},
        // Filling schedule
        {"CreateScheduleRows",
         "SP_zelkPermiss_insert @id_a_year={year}, @id_ws={half_year}",
         Answer::Command,
         {}},
        {"Schedule",
         "SP_zelk_permiss_select @id_a_year={year},@id_w_s={half_year},@user={user_id}",
         Answer::Rows,
         {"id_a_year", "id_kafedra", "id_ws", "begDate", "endDate", "colors"}},
        {"SetDatesForAll",
         "UPDATE zelkPermiss  SET [begDate] = CONVERT(DATE, '{begin}'), [endDate] = CONVERT(DATE, "
         "'{end}') WHERE id_a_year ={year} and id_ws ={half_year}",
         Answer::Command,
         {}},
        {"AllDepartments",
         "SELECT   id_kafedra, f1\nFROM  dbo.kafedra",
         Answer::Rows,
         {"id_kafedra", "f1"}},
        // Reports
        {"ReportAddress1",
         "SELECT report_url FROM Report_url WHERE report_prog = 'kafedra' and id_report_url = 1",
         Answer::Rows,
         {"report_url"}},
        {"ReportAddress2",
         "SELECT report_url FROM Report_url WHERE report_prog = 'kafedra' and id_report_url = 2",
         Answer::Rows,
         {"report_url"}},
        {"ReportAddress3",
         "SELECT report_url FROM Report_url WHERE report_prog = 'kafedra' and id_report_url = 3",
         Answer::Rows,
         {"report_url"}},
        {"ReportAddress4",
         "SELECT report_url FROM Report_url WHERE report_prog = 'kafedra' and id_report_url = 4",
         Answer::Rows,
         {"report_url"}},
    };
    // The reference stays valid for the rest of the program because the vector is static.
    return statements;
}

// Each instance receives one ClientStatement through GetParam. The DemoServerTest base supplies
// the value, open and connection calls used below.
class ClientStatementTest : public DemoServerTest,
                            public ::testing::WithParamInterface<ClientStatement>
{
protected:
    // The values the client would splice in after choosing, in the demo university: the
    // department of informatics in the first half of 2026/2027, databases for ИВТ-25-1 read by
    // Соколова, and Волков's first stream of machine learning.
    QString compose(const QString &sql)
    {
        // Looked up in the demo database instead of being written as a literal. It is kept in its
        // own variable because educ_sh and discipline_row both take it and the zelk_id lookup
        // splices it into its own query. Every call to compose runs this lookup and the two below,
        // even for templates that have no placeholders.
        const QString educSh =
            value(QStringLiteral(
                      "SELECT id_educ_sh FROM educ_sh WHERE id_a_year = 26 AND id_speciality = 1 "
                      "AND id_discipline = 2 AND id_semester = 3"),
                  QStringLiteral("id_educ_sh"))
                .toString();
        // Keys are placeholder names without braces. Every {name} that appears in any template
        // must have a key here, or its case fails. Values are spliced as plain text with no
        // quoting, so string values get their quotes from the template, as in '{login}'. The dates
        // are written day first, the order that SET DATEFORMAT dmy selects.
        const QHash<QString, QString> values = {
            {QStringLiteral("user_id"), QStringLiteral("1")},
            {QStringLiteral("login"), QStringLiteral("petrova")},
            {QStringLiteral("password_digest"), QStringLiteral("67F888FCB91CD977E7CE8940F767105F")},
            {QStringLiteral("ip_address"), QStringLiteral("192.168.10.24")},
            {QStringLiteral("computer_name"), QStringLiteral("KAF-IIP-03")},
            {QStringLiteral("year"), QStringLiteral("26")},
            {QStringLiteral("half_year"), QStringLiteral("1")},
            {QStringLiteral("dept"), QStringLiteral("1")},
            {QStringLiteral("semester"), QStringLiteral("3")},
            {QStringLiteral("faculty"), QStringLiteral("1")},
            {QStringLiteral("discipline"), QStringLiteral("2")},
            {QStringLiteral("credits"), QStringLiteral("5")},
            {QStringLiteral("control_form"), QStringLiteral("1")},
            {QStringLiteral("group"), QStringLiteral("3")},
            {QStringLiteral("other_group"), QStringLiteral("4")},
            {QStringLiteral("teacher"), QStringLiteral("3")},
            {QStringLiteral("educ_sh"), educSh},
            {QStringLiteral("discipline_row"), educSh},
            {QStringLiteral("zelk_id"),
             value(QStringLiteral("SELECT id_zelk FROM ZELK WHERE id_group = 3 AND id_teacher = 3 "
                                  "AND id_educ_sh = ") +
                       educSh,
                   QStringLiteral("id_zelk"))
                 .toString()},
            {QStringLiteral("n_lk"), QStringLiteral("36")},
            {QStringLiteral("new_hours"), QStringLiteral("32")},
            {QStringLiteral("now"), QStringLiteral("13.12.2026 10:15:07")},
            {QStringLiteral("e_teacher"), QStringLiteral("2")},
            {QStringLiteral("f_educ"), QStringLiteral("1")},
            {QStringLiteral("o_z"), QStringLiteral("1")},
            {QStringLiteral("e_discipline"), QStringLiteral("25")},
            {QStringLiteral("e_credits"), QStringLiteral("3")},
            {QStringLiteral("e_control_form"), QStringLiteral("1")},
            {QStringLiteral("stream"), QStringLiteral("1")},
            {QStringLiteral("record"),
             value(QStringLiteral(
                       "SELECT id_zelkKrdt FROM ZELKkrdt WHERE id_a_year = 26 AND id_teacher = 2 "
                       "AND id_discipline = 25 AND subgroup = 1"),
                   QStringLiteral("id_zelkKrdt"))
                 .toString()},
            {QStringLiteral("unit"), QStringLiteral("1")},
            {QStringLiteral("begin"), QStringLiteral("05.09.2026")},
            {QStringLiteral("end"), QStringLiteral("25.12.2026")},
        };
        // Static, so the pattern is compiled only once across all cases. Group 1 captures the name
        // between the braces.
        static const QRegularExpression placeholder(QStringLiteral("\\{(\\w+)\\}"));
        // Works on a copy because the argument is const. Each pass below edits this copy in place.
        QString text = sql;
        QRegularExpressionMatch match;
        // Every pass searches again from the start of the text, so replacements happen left to
        // right. For example, "@id_a_year ={year}, @id_w_s ={half_year}" becomes "@id_a_year =26,
        // @id_w_s ={half_year}" on the first pass, then "@id_a_year =26, @id_w_s =1" on the
        // second, and the third search finds nothing and ends the loop. Because the search
        // restarts, a value containing {word} text would be substituted again, so values must not
        // contain any.
        while ((match = placeholder.match(text)).hasMatch()) {
            const QString name = match.captured(1);
            // An unknown name records a non-fatal failure and stops. The break is required because
            // the same unmatched placeholder would otherwise be found on every pass and the loop
            // would never end. The text is returned with that placeholder and any later ones still
            // in it, and the statement is still sent.
            if (!values.contains(name)) {
                ADD_FAILURE() << "no value for {" << name.toStdString() << "}";
                break;
            }
            // Replaces by the match's position and length, so only this occurrence changes. A name
            // used twice, like {login} in UserCheck, is filled one occurrence per pass.
            text.replace(match.capturedStart(), match.capturedLength(), values.value(name));
        }
        return text;
    }
};

// Runs one catalogued statement against the demo database after composing it.
TEST_P(ClientStatementTest, RunsAndAnswersTheColumnsTheClientReads)
{
    // Reference to this instance's copy of the table entry.
    const ClientStatement &statement = GetParam();
    // Decoded as UTF-8 so the Cyrillic literals in PlanFact and CreateStream reach the server as
    // those characters.
    const QString sql = compose(QString::fromUtf8(statement.sql));
    // Commands are only executed and get no expectations here. CreateScheduleRows, SetDatesForAll,
    // CopyRecord and the other commands write to the demo database when they run.
    if (statement.answer == Answer::Command) {
        connection().execute(sql);
        return;
    }
    // Opens the composed query as a result whose fields and records are inspected below.
    const auto result = open(sql);
    // EXPECT rather than ASSERT, so every missing name is reported in the same run, each with its
    // own message.
    for (const char *column : statement.columns)
        EXPECT_GE(result->fieldIndex(QString::fromUtf8(column)), 0) << "missing column " << column;
    // Allows extra columns beyond the listed ones. For example, Photo lists five names, and a
    // result with six fields still passes. With an empty list, as in ConnectionTest, this check
    // accepts any field count.
    EXPECT_GE(result->fieldCount(), int(statement.columns.size()));
    // Only Rows insists on data. FacultyCountsDesign and CurrentYear pass with no records as long
    // as their columns are present.
    if (statement.answer == Answer::Rows) {
        EXPECT_GT(result->recordCount(), 0);
    }
}

// Creates one test per table entry, in table order. Each test is named
// DemoDatabase/ClientStatementTest.RunsAndAnswersTheColumnsTheClientReads/ followed by the entry's
// name, for example .../UserName.
INSTANTIATE_TEST_SUITE_P(DemoDatabase, ClientStatementTest, ::testing::ValuesIn(clientStatements()),
                         [](const ::testing::TestParamInfo<ClientStatement> &info) {
                             // The entry name becomes the test's suffix. googletest rejects empty
                             // or duplicate names and names containing anything other than
                             // letters, digits and underscores, so adding an entry needs a new,
                             // distinct name.
                             return std::string(info.param.name);
                         });

} // namespace
