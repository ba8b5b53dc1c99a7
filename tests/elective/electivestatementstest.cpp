// The statements of the elective windows, composed without a window: each function's text
// byte for byte for one choice, and typed text passed safely.

#include "elective/electivestatements.h"

#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <ostream>

namespace {

// Every field has a distinct value, so a parameter taken from the wrong field shows as a mismatch
// in the expected text. The values are strings and are placed unquoted in the numeric parameters.
ElectiveChoice sampleChoice()
{
    ElectiveChoice c;
    // The year appears as @id_a_year, as @id_year in planningWindow and as id_ins_year in
    // registrationCount.
    c.year = QStringLiteral("26");
    c.halfYear = QStringLiteral("1");
    // The department goes to @id_kafedra; teachers passes it as both arguments of its function.
    c.department = QStringLiteral("4");
    c.teacher = QStringLiteral("12");
    c.formOfStudy = QStringLiteral("2");
    // The study mode goes to @id_o_z and is used only by streams, loadRecord, loadRecordChange and
    // createStream.
    c.studyMode = QStringLiteral("3");
    c.discipline = QStringLiteral("25");
    // The credits go to @Krdt in controlForms and faculties and to kredit or @kredit elsewhere.
    c.credits = QStringLiteral("5");
    // The control form goes to @id_examination or id_examination.
    c.controlForm = QStringLiteral("7");
    // The stream goes to @subgroup or subgroup, but createStream takes its subgroup from an
    // argument and does not use this value.
    c.stream = QStringLiteral("9");
    return c;
}

// name titles the generated test and the printed parameter. compose is a callable, so each
// statement is built inside its own test, and any exception is reported against that case.
struct StatementCase
{
    const char *name;
    std::function<QString()> compose;
    const char *expected;
};

// gtest finds PrintTo through argument-dependent lookup and uses it to print the parameter, so
// failures show the case name instead of raw bytes.
void PrintTo(const StatementCase &c, std::ostream *os)
{
    *os << c.name;
}

class ElectiveStatementTest : public ::testing::TestWithParam<StatementCase>
{
};

} // namespace

TEST_P(ElectiveStatementTest, ComposesTheExactText)
{
    // The comparison is byte for byte, so the irregular spacing and casing in the expected texts
    // are part of what is checked. As std::string, both full texts are printed on a mismatch.
    EXPECT_EQ(GetParam().compose().toStdString(), std::string(GetParam().expected));
}

using namespace ElectiveStatements;

// This gives one test per statement. The record id functions (deleteFacultyCounts, streamRecord,
// facultyCounts) take the id text directly and place it unquoted. gtest requires the generated
// names to be unique and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Statements, ElectiveStatementTest,
    ::testing::Values(
        StatementCase{"planningWindow", [] { return planningWindow(sampleChoice()); },
                      "exec SP_zelkPermiss_date  @id_year = 26, @id_ws = 1, @id_kafedra = 4"},
        StatementCase{"teachers", [] { return teachers(sampleChoice()); },
                      "SELECT id_teacher, t_fio FROM GetTFIO_with_pps(4, 4)"},
        StatementCase{
            "formsOfStudy", [] { return formsOfStudy(sampleChoice()); },
            "exec SP_ZELK_f_educ @id_a_year =26 ,@id_w_s =1 ,@id_kafedra =4 ,@isSelect =1"},
        StatementCase{
            "disciplines", [] { return disciplines(sampleChoice()); },
            "exec SP_zelk_discipline   @id_a_year =26 ,@id_w_s =1 ,@id_kafedra =4 ,@id_teacher =12 "
            ",@id_f_educ  =2 ,@isSelect =1"},
        StatementCase{"controlForms", [] { return controlForms(sampleChoice()); },
                      "exec SP_zelk_examination   @id_a_year =26, @id_w_s =1, @id_kafedra =4, "
                      "@id_teacher =12, "
                      "@id_f_educ  =2, @id_discipline =25, @Krdt =5, @isSelect= 1"},
        StatementCase{
            "streams", [] { return streams(sampleChoice()); },
            "EXEC GetKPVZELK   @id_a_year =26, @id_w_s =1, @id_kafedra =4, @id_discipline =25, "
            "@id_teacher =12, @id_examination =7, @id_o_z =3, @kredit =5, @id_f_educ =2"},
        StatementCase{"curriculumHours", [] { return curriculumHours(sampleChoice()); },
                      "exec SP_zelk_chas_educSh  @id_a_year =26, @id_w_s =1, @id_kafedra =4, "
                      "@id_discipline  =25, "
                      "@id_examination =7, @kredit=5, @id_f_educ =2, @isSelect =1"},
        StatementCase{"registeredStudents", [] { return registeredStudents(sampleChoice()); },
                      "exec SP_ZELK_kol_st   @id_a_year=26, @id_w_s=1, @id_teacher=12, "
                      "@subgroup=9, @id_f_educ=2, "
                      "@id_discipline=25, @id_examination=7, @isSelect=1"},
        StatementCase{"loadRecord", [] { return loadRecord(sampleChoice()); },
                      "SELECT * FROM ZELKkrdt Where id_a_year =26 AND id_w_s =1 AND id_f_educ =2 "
                      "AND id_o_z =3 AND "
                      "id_kafedra =4 AND id_teacher =12 AND id_discipline =25 AND kredit =5 AND "
                      "id_examination =7 "
                      "AND subGroup=9"},
        StatementCase{"loadRecordChange", [] { return loadRecordChange(sampleChoice()); },
                      "SELECT max(OLM_update) AS newest, count(*) AS records FROM ZELKkrdt Where "
                      "id_a_year =26 AND id_w_s =1 AND id_f_educ =2 AND id_o_z =3 AND "
                      "id_kafedra =4 AND id_teacher =12 AND id_discipline =25 AND kredit =5 AND "
                      "id_examination =7 AND subGroup=9"},
        StatementCase{
            "registrationCount", [] { return registrationCount(sampleChoice()); },
            "SELECT COUNT(*) AS kol_vsego, 0 AS kol_b, 0 AS kol_k FROM (SELECT TOP (100) PERCENT "
            "dbo.DisciplineForStudent.id_student FROM dbo.semester INNER JOIN "
            "dbo.DisciplineForStudent ON "
            "dbo.semester.id_semester = dbo.DisciplineForStudent.id_ins_semester GROUP BY "
            "dbo.DisciplineForStudent.subgroup, dbo.DisciplineForStudent.id_student, "
            "dbo.DisciplineForStudent.id_ins_year, dbo.DisciplineForStudent.id_discipline, "
            "dbo.DisciplineForStudent.id_teacher, dbo.DisciplineForStudent.id_examination, "
            "dbo.semester.id_w_s HAVING dbo.DisciplineForStudent.subgroup =9 AND "
            "dbo.DisciplineForStudent.id_ins_year = 26 AND dbo.DisciplineForStudent.id_discipline "
            "=25 AND "
            "dbo.DisciplineForStudent.id_teacher =12 AND dbo.DisciplineForStudent.id_examination "
            "=7 AND "
            "dbo.semester.id_w_s =1 ORDER BY dbo.DisciplineForStudent.id_student) AS TT"},
        StatementCase{"deleteFacultyCounts",
                      [] { return deleteFacultyCounts(QStringLiteral("41")); },
                      "DELETE FROM ZELK_krdt_kolst WHERE id_zelkkrdt =41"},
        StatementCase{
            "faculties", [] { return faculties(sampleChoice()); },
            "SP_ZELK_faculty_select @id_a_year =26, @id_w_s =1, @id_kafedra = 4, @Krdt = 5, "
            "@id_discipline =25, @isSelect = 1"},
        StatementCase{"streamRecord", [] { return streamRecord(QStringLiteral("41")); },
                      "SELECT subgroup,id_zelkKrdt, id_vid_zaniatiy,id_ebe_var, dop_potokname FROM "
                      "dbo.ZELKkrdt "
                      "WHERE id_ZELKkrdt =41"},
        StatementCase{"noFacultyCounts", [] { return noFacultyCounts(); },
                      "SELECT top(0)*\nFROM ZELK_krdt_kolst"},
        StatementCase{"facultyCounts", [] { return facultyCounts(QStringLiteral("41")); },
                      "SELECT * FROM ZELK_krdt_kolst WHERE id_ZELKkrdt =41"},
        StatementCase{
            "classKinds", [] { return classKinds(sampleChoice()); },
            "Exec GetVidZaniatiyFromEducSH  @id_a_year=26, @id_kafedra =4, @id_discipline=25"},
        StatementCase{
            "highestStreamNumber", [] { return highestStreamNumber(sampleChoice()); },
            "SELECT ISNULL(subgroup_max, 0) AS subgroup_max FROM (SELECT TOP (1) MAX(subgroup) AS "
            "subgroup_max FROM dbo.ZELKkrdt WHERE id_a_year =26 and id_teacher =12 and "
            "id_discipline =25) "
            "AS TT"},
        StatementCase{
            "createStream",
            [] {
                // The arguments are the subgroup number, the stream name, the class kind id, the
                // login and the plan or fact flag. The name and the login appear quoted; the
                // others do not.
                return createStream(sampleChoice(), QStringLiteral("3"),
                                    QStringLiteral("ИВТ-24 МО"), QStringLiteral("1"),
                                    QStringLiteral("petrova"), 0);
            },
            "EXEC SP_ZELKkrdt_insert   @id_a_year =26, @id_w_s =1, @id_f_educ =2, @id_o_z = 3, "
            "@id_kafedra =4, @id_teacher =12, @id_discipline =25, @kredit =5, @id_examination =7, "
            "@subgroup =3, @dop_potokname ='ИВТ-24 МО', @id_vid_zaniatiy =1, @OLM_user ='petrova', "
            "@plan_fakt =0"},
        // A quote typed into the name or the login is doubled; a placeholder-like text stays text.
        StatementCase{
            "createStreamTypedQuotes",
            [] {
                // Each single quote in the name and the login is doubled. A literal %2 in the name
                // comes through unchanged, so typed text is never filled in as a placeholder.
                return createStream(sampleChoice(), QStringLiteral("1"),
                                    QStringLiteral("O'Neil %2 поток"), QStringLiteral("3"),
                                    QStringLiteral("d'arc"), 1);
            },
            "EXEC SP_ZELKkrdt_insert   @id_a_year =26, @id_w_s =1, @id_f_educ =2, @id_o_z = 3, "
            "@id_kafedra =4, @id_teacher =12, @id_discipline =25, @kredit =5, @id_examination =7, "
            "@subgroup =1, @dop_potokname ='O''Neil %2 поток', @id_vid_zaniatiy =3, @OLM_user "
            "='d''arc', "
            "@plan_fakt =1"}),
    [](const ::testing::TestParamInfo<StatementCase> &info) {
        // Each generated test is named after its case, such as
        // ElectiveStatementTest.ComposesTheExactText/createStream.
        return std::string(info.param.name);
    });
