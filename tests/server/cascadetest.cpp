// The selection cascades: each list is derived from the curriculum, the groups, the students'
// registrations and the load, so that a choice in one list narrows the next.

#include "demoserver.h"

#include <algorithm>
#include <ostream>

namespace {

// One list of the cascade: the statement that produces it, the column whose values are compared,
// and those values in the order the statement returns them, duplicates included.
struct ListCase
{
    const char *name;
    const char *sql;
    const char *key;
    QList<int> expected; // keys in the order the list gives them
};

// GoogleTest calls this to print a parameter, so a failure names the case instead of dumping the
// struct's bytes.
void PrintTo(const ListCase &c, std::ostream *os)
{
    *os << c.name;
}

// The fixture comes from the shared base; the parameter supplies the case.
class CascadeTest : public DemoServerTest, public ::testing::WithParamInterface<ListCase>
{
};

TEST_P(CascadeTest, OffersExactlyTheRowsOfTheChoiceAbove)
{
    const ListCase &c = GetParam();
    // keys runs the statement and collects the named column from each row in order. An order or a
    // count that differs fails the case, so a missing, extra or reordered row is caught.
    EXPECT_EQ(keys(QString::fromUtf8(c.sql), QString::fromUtf8(c.key)), c.expected);
}

// Neighbouring cases differ in one argument, which shows how each choice narrows the next list.
// For example, the same discipline statement read by id_discipline gives {1, 1} and read by Krdt
// gives {4, 5}: discipline 1 appears twice, once with 4 credits and once with 5. Those credits
// pick control form 2 and 1 in turn. The five-credit groups call with @id_examination =2 instead
// of 1 returns nothing.
const ListCase kLists[] = {
    // Fixed disciplines of the department of informatics, 2026/2027.
    {"SemestersOfFirstHalf",
     "exec SP_zelk_semester  @id_a_year = 26, @id_w_s = 1, @id_kafedra = 1",
     "id_semester",
     {1, 3, 5}},
    {"SemestersOfSecondHalf",
     "exec SP_zelk_semester  @id_a_year = 26, @id_w_s = 2, @id_kafedra = 1",
     "id_semester",
     {2, 4, 6}},
    {"SemestersOfAnotherYear",
     "exec SP_zelk_semester  @id_a_year = 25, @id_w_s = 1, @id_kafedra = 1",
     "id_semester",
     {1, 3}},
    {"SemestersOfLanguages",
     "exec SP_zelk_semester  @id_a_year = 26, @id_w_s = 1, @id_kafedra = 6",
     "id_semester",
     {1, 3}},
    {"FacultiesOfFirstSemester",
     "exec SP_zelk_faculty @id_a_year =26, @id_w_s =1,\t@id_semester =1, @id_kafedra =1",
     "id_faculty",
     {3, 1, 2}},
    {"FacultiesOfThirdSemester",
     "exec SP_zelk_faculty @id_a_year =26, @id_w_s =1,\t@id_semester =3, @id_kafedra =1",
     "id_faculty",
     {1}},
    {"DisciplinesForInformationTechnology",
     "exec SP_zelk_discipline @id_a_year = 26, @id_w_s =1, @id_semester = 1, @id_faculty =1, "
     "@id_kafedra =1 ,@isSelect =0",
     "id_discipline",
     {1, 1}},
    {"DisciplinesForEconomists",
     "exec SP_zelk_discipline @id_a_year = 26, @id_w_s =1, @id_semester = 1, @id_faculty =2, "
     "@id_kafedra =1 ,@isSelect =0",
     "id_discipline",
     {6}},
    {"CreditsOfTheDisciplines",
     "exec SP_zelk_discipline @id_a_year = 26, @id_w_s =1, @id_semester = 1, @id_faculty =1, "
     "@id_kafedra =1 ,@isSelect =0",
     "Krdt",
     {4, 5}},
    {"ControlFormOfFiveCredits",
     "exec SP_zelk_examination  @id_a_year =  26, @id_w_s = 1, @id_semester = 1, @id_faculty = 1, "
     "@id_kafedra = 1, @id_discipline = 1, @Krdt = 5, @isSelect=0",
     "id_examination",
     {1}},
    {"ControlFormOfFourCredits",
     "exec SP_zelk_examination  @id_a_year =  26, @id_w_s = 1, @id_semester = 1, @id_faculty = 1, "
     "@id_kafedra = 1, @id_discipline = 1, @Krdt = 4, @isSelect=0",
     "id_examination",
     {2}},
    {"GroupsOfFiveCredits",
     "exec SP_zelk_group  @id_a_year =26, @id_w_s = 1, @id_semester =1, @id_faculty =1, "
     "@id_kafedra =1, @id_discipline =1, @Krdt =5, @id_examination =1",
     "id_group",
     {5, 6}},
    {"GroupsOfFourCredits",
     "exec SP_zelk_group  @id_a_year =26, @id_w_s = 1, @id_semester =1, @id_faculty =1, "
     "@id_kafedra =1, @id_discipline =1, @Krdt =4, @id_examination =2",
     "id_group",
     {9}},
    {"GroupsOfTwoSpecialities",
     "exec SP_zelk_group  @id_a_year =26, @id_w_s = 1, @id_semester =3, @id_faculty =1, "
     "@id_kafedra =1, @id_discipline =2, @Krdt =5, @id_examination =1",
     "id_group",
     {3, 4, 8}},
    {"GroupsOfTheYearBefore",
     "exec SP_zelk_group  @id_a_year =25, @id_w_s = 1, @id_semester =3, @id_faculty =1, "
     "@id_kafedra =1, @id_discipline =2, @Krdt =5, @id_examination =1",
     "id_group",
     {1, 2, 7}},
    {"WrongControlFormGivesNoGroup",
     "exec SP_zelk_group  @id_a_year =26, @id_w_s = 1, @id_semester =1, @id_faculty =1, "
     "@id_kafedra =1, @id_discipline =1, @Krdt =5, @id_examination =2",
     "id_group",
     {}},
    // Elective disciplines.
    {"FormsOfStudyOfInformatics",
     "exec SP_ZELK_f_educ @id_a_year =26 ,@id_w_s =1 ,@id_kafedra =1 ,@isSelect =1",
     "id_f_educ",
     {1}},
    {"FormsOfStudyOfEconomics",
     "exec SP_ZELK_f_educ @id_a_year =26 ,@id_w_s =1 ,@id_kafedra =3 ,@isSelect =1",
     "id_f_educ",
     {1, 2}},
    {"ElectivesOfTheTeacher",
     "exec SP_zelk_discipline   @id_a_year =26 ,@id_w_s =1 ,@id_kafedra =1 ,@id_teacher =2 "
     ",@id_f_educ  =1 ,@isSelect =1",
     "id_discipline",
     {25}},
    {"NoElectivesForAnotherTeacher",
     "exec SP_zelk_discipline   @id_a_year =26 ,@id_w_s =1 ,@id_kafedra =1 ,@id_teacher =1 "
     ",@id_f_educ  =1 ,@isSelect =1",
     "id_discipline",
     {}},
    {"ElectivesOfTheSecondHalf",
     "exec SP_zelk_discipline   @id_a_year =26 ,@id_w_s =2 ,@id_kafedra =1 ,@id_teacher =4 "
     ",@id_f_educ  =1 ,@isSelect =1",
     "id_discipline",
     {26}},
    {"ElectivesOfExtramuralStudents",
     "exec SP_zelk_discipline   @id_a_year =26 ,@id_w_s =1 ,@id_kafedra =3 ,@id_teacher =13 "
     ",@id_f_educ  =2 ,@isSelect =1",
     "id_discipline",
     {27}},
    {"ElectiveControlForms",
     "exec SP_zelk_examination   @id_a_year =26, @id_w_s =1, @id_kafedra =1, @id_teacher =2, "
     "@id_f_educ  =1, @id_discipline =25, @Krdt =3, @isSelect= 1",
     "id_examination",
     {2, 1}},
    {"StreamsOfTheExam",
     "EXEC GetKPVZELK   @id_a_year =26, @id_w_s =1, @id_kafedra =1, @id_discipline =25, "
     "@id_teacher =2, @id_examination =1, @id_o_z =1, @kredit =3, @id_f_educ =1",
     "subgroup",
     {1, 2}},
    {"StreamsOfTheCredit",
     "EXEC GetKPVZELK   @id_a_year =26, @id_w_s =1, @id_kafedra =1, @id_discipline =25, "
     "@id_teacher =2, @id_examination =2, @id_o_z =1, @kredit =3, @id_f_educ =1",
     "subgroup",
     {3}},
    {"StreamsOfAnotherTeacher",
     "EXEC GetKPVZELK   @id_a_year =26, @id_w_s =1, @id_kafedra =1, @id_discipline =25, "
     "@id_teacher =3, @id_examination =1, @id_o_z =1, @kredit =3, @id_f_educ =1",
     "subgroup",
     {1}},
    {"StreamFacultiesOfLanguages",
     "SP_ZELK_faculty_select @id_a_year =26, @id_w_s =1, @id_kafedra = 6, @Krdt = 2, "
     "@id_discipline =23, @isSelect = 1",
     "id_faculty",
     {3, 1, 2}},
    {"StreamFacultiesOfMachineLearning",
     "SP_ZELK_faculty_select @id_a_year =26, @id_w_s =1, @id_kafedra = 1, @Krdt = 3, "
     "@id_discipline =25, @isSelect = 1",
     "id_faculty",
     {1}},
    {"KindsOfClassWithHours",
     "Exec GetVidZaniatiyFromEducSH  @id_a_year=26, @id_kafedra =1, @id_discipline=25",
     "id_vid_zaniatiy",
     {1, 3}},
    {"KindsOfClassOfLanguage",
     "Exec GetVidZaniatiyFromEducSH  @id_a_year=26, @id_kafedra =6, @id_discipline=23",
     "id_vid_zaniatiy",
     {3}},
    // Teachers.
    {"TeachersOfAllYears",
     "SELECT id_teacher, t_fio FROM dbo.GetTFIO_with_pps(4, 1)",
     "id_teacher",
     {1, 2, 3, 4, 5, 8, 31}},
    {"StaffOfThePastYear",
     "exec SP_ZELK_teacher_select @id_a_year =25, @id_kafedra =1",
     "id_teacher",
     {2, 4, 5, 1, 3}},
    {"StaffOfTheCurrentYear",
     "exec SP_ZELK_teacher_select @id_a_year =26, @id_kafedra =1",
     "id_teacher",
     {8, 2, 31, 4, 1, 3}},
};

// Each entry of kLists becomes one test case. The generator below names it by its name field, so
// the names must be unique and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(DemoDatabase, CascadeTest, ::testing::ValuesIn(kLists),
                         [](const ::testing::TestParamInfo<ListCase> &info) {
                             return std::string(info.param.name);
                         });

using CascadeDetailTest = DemoServerTest;

TEST_F(CascadeDetailTest, GroupRowCarriesCurriculumHoursAndStudents)
{
    // The same statement as the GroupsOfFiveCredits case, whose rows come back as groups 5 and
    // then 6.
    const auto groups = open(QStringLiteral("exec SP_zelk_group  @id_a_year =26, @id_w_s = 1, "
                                            "@id_semester =1, @id_faculty =1, @id_kafedra =1, "
                                            "@id_discipline =1, @Krdt =5, @id_examination =1"));
    ASSERT_EQ(groups->recordCount(), 2);
    // The current row is the first one, group 5. Its hours and its count of self-study hours are
    // read from the curriculum.
    EXPECT_EQ(groups->field(QStringLiteral("p20")).asString(), QStringLiteral("ИВТ-26-1"));
    EXPECT_EQ(groups->field(QStringLiteral("p51")).asFloat(), 36.0);
    EXPECT_EQ(groups->field(QStringLiteral("p52")).asFloat(), 36.0);
    EXPECT_EQ(groups->field(QStringLiteral("p54")).asInteger(), 180);
    EXPECT_EQ(groups->field(QStringLiteral("srs")).asFloat(), 108.0);
    // Counts the students of group 5 with status 1 directly, to compare with the count the
    // procedure reports for that group.
    const int students = rowCount(
        QStringLiteral("SELECT id_student FROM student WHERE id_group = 5 AND status = 1"));
    EXPECT_EQ(groups->field(QStringLiteral("all_st")).asInteger(), students);
    // The two counts b_st and k_st together add up to all of the group's students.
    EXPECT_EQ(groups->field(QStringLiteral("b_st")).asInteger() +
                  groups->field(QStringLiteral("k_st")).asInteger(),
              students);
    // Both groups study by one curriculum row, which the load records refer to.
    const int row = groups->field(QStringLiteral("id_educ_sh")).asInteger();
    groups->next();
    EXPECT_EQ(groups->field(QStringLiteral("id_educ_sh")).asInteger(), row);
}

TEST_F(CascadeDetailTest, DisciplineRowIsTheFirstCurriculumRowOfTheDiscipline)
{
    const auto disciplines =
        open(QStringLiteral("exec SP_zelk_discipline @id_a_year = 26, @id_w_s =1, @id_semester = "
                            "3, @id_faculty =1, @id_kafedra =1 ,@isSelect =0"));
    // locate makes discipline 2 the current row; its label includes the credits in brackets.
    ASSERT_TRUE(disciplines->locate(QStringLiteral("id_discipline"), 2));
    EXPECT_EQ(disciplines->field(QStringLiteral("discipline")).asString(),
              QStringLiteral("Базы данных (5 кр.)"));
    const int row = disciplines->field(QStringLiteral("row")).asInteger();
    // Collects the curriculum row of every group that studies discipline 2 with 5 credits in
    // semester 3.
    const QList<int> rows = keys(QStringLiteral("exec SP_zelk_group  @id_a_year =26, @id_w_s = 1, "
                                                "@id_semester =3, @id_faculty =1, @id_kafedra =1, "
                                                "@id_discipline =2, @Krdt =5, @id_examination =1"),
                                 QStringLiteral("id_educ_sh"));
    // The discipline's row must be the smallest of those, meaning the first curriculum row of the
    // discipline.
    EXPECT_EQ(row, *std::min_element(rows.begin(), rows.end()));
}

TEST_F(CascadeDetailTest, StreamsShowTheirNamesAndRegisteredStudents)
{
    // Each stream is named by its number, then the group, then the discipline's short label, in
    // the order the streams are listed.
    EXPECT_EQ(
        column(
            QStringLiteral(
                "EXEC GetKPVZELK   @id_a_year =26, @id_w_s =1, @id_kafedra =1, @id_discipline =25, "
                "@id_teacher =2, @id_examination =1, @id_o_z =1, @kredit =3, @id_f_educ =1"),
            QStringLiteral("subgroup_name")),
        (QVariantList{QStringLiteral("Поток 1 - ИВТ-24-1 МО"),
                      QStringLiteral("Поток 2 - ИВТ-24-2 МО")}));
    // %1 takes the stream number, so the same call can be made for a real stream and for one that
    // does not exist.
    const QString kolSt = QStringLiteral("exec SP_ZELK_kol_st   @id_a_year=26, @id_w_s=1, "
                                         "@id_teacher=2, @subgroup=%1, @id_f_educ=1, "
                                         "@id_discipline=25, @id_examination=1, @isSelect=1");
    // Counts registrations in stream 1 directly from the table, for comparison with the
    // procedure's total.
    const int registered =
        rowCount(QStringLiteral("SELECT r.id_student FROM DisciplineForStudent r WHERE "
                                "r.id_teacher = 2 AND r.id_discipline = 25 "
                                "AND r.subgroup = 1 AND r.id_examination = 1"));
    const auto first = open(kolSt.arg(1));
    // A positive count keeps the equality below from passing on zero against zero.
    EXPECT_GT(registered, 0);
    EXPECT_EQ(first->field(QStringLiteral("kol_full")).asInteger(), registered);
    // The two counts kol_b and kol_k together add up to all registered students.
    EXPECT_EQ(first->field(QStringLiteral("kol_b")).asInteger() +
                  first->field(QStringLiteral("kol_k")).asInteger(),
              registered);
    // A stream with no registrations still returns exactly one row, with its counts at zero.
    const auto none = open(kolSt.arg(9));
    ASSERT_EQ(none->recordCount(), 1);
    EXPECT_EQ(none->field(QStringLiteral("kol_full")).asInteger(), 0);
    EXPECT_EQ(none->field(QStringLiteral("kol_b")).asInteger(), 0);
}

TEST_F(CascadeDetailTest, CurriculumHoursOfAnElective)
{
    const auto hours =
        open(QStringLiteral("exec SP_zelk_chas_educSh  @id_a_year =26, @id_w_s =1, @id_kafedra =1, "
                            "@id_discipline  =25, "
                            "@id_examination =1, @kredit=3, @id_f_educ =1, @isSelect =1"));
    // The elective has one curriculum row for this control form, credit count and form of study.
    ASSERT_EQ(hours->recordCount(), 1);
    // The row's hours are checked against the values the elective's curriculum holds.
    EXPECT_EQ(hours->field(QStringLiteral("p51")).asFloat(), 18.0);
    EXPECT_EQ(hours->field(QStringLiteral("p53")).asFloat(), 18.0);
    EXPECT_EQ(hours->field(QStringLiteral("p54")).asInteger(), 108);
}

} // namespace
