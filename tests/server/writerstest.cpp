// Procedures that write: what they leave in the tables, and that running them again for the
// same thing does no harm.

#include "demoserver.h"

namespace {

// Fixture over the demo server. It adds one shared value, mRow: the educ_sh row whose ZELK shares
// most tests create, change or read.
class WritersTest : public DemoServerTest
{
protected:
    // The base SetUp must run first, because value() below queries the demo database that it
    // prepares.
    void SetUp() override
    {
        DemoServerTest::SetUp();
        // Databases for ИВТ in 2026/2027: Соколова reads the lectures to ИВТ-25-1 only so far.
        mRow =
            value(QStringLiteral(
                      "SELECT id_educ_sh FROM educ_sh WHERE id_a_year = 26 AND id_speciality = 1 "
                      "AND id_discipline = 2 AND id_semester = 3"),
                  QStringLiteral("id_educ_sh"))
                .toInt();
    }

    // Builds the query for one teacher's ZELK shares on mRow. It is ordered by id_group, so the
    // first record is the lowest group and last() reaches the highest. With shares in groups 3 and
    // 4, last() lands on group 4.
    QString shares(int teacher) const
    {
        return QStringLiteral("SELECT id_group, n_lk, plan_fakt, id_ebe_var, OLM_user FROM ZELK "
                              "WHERE id_educ_sh = %1 "
                              "AND id_teacher = %2 ORDER BY id_group")
            .arg(mRow)
            .arg(teacher);
    }

    // Stays 0 until SetUp reads the real id, so it must not be used before the fixture is set up.
    int mRow = 0;
};

// SP_Group_all lists the groups of the row in which the teacher has no share yet. Teacher 3
// already holds group 3, so only 4 is returned. Teacher 1 holds neither, so both 3 and 4 come
// back.
TEST_F(WritersTest, StreamCandidatesAreTheRowsGroupsWithoutTheTeachersShare)
{
    const QString all =
        QStringLiteral("EXEC [dbo].[SP_Group_all]  @id_educ_sh =%1 ,@id_teacher=%2");
    EXPECT_EQ(keys(all.arg(mRow).arg(3), QStringLiteral("id_group")), QList<int>{4});
    EXPECT_EQ(keys(all.arg(mRow).arg(1), QStringLiteral("id_group")), (QList<int>{3, 4}));
    // The p20 column of the row's group list gives the group names. Here they are expected in the
    // order of the group ids above.
    EXPECT_EQ(column(QStringLiteral("SP_zelk_group_educ_sh_select @id_educ_sh =%1, @id_teacher =%2")
                         .arg(mRow)
                         .arg(1),
                     QStringLiteral("p20")),
              (QVariantList{QStringLiteral("ИВТ-25-1"), QStringLiteral("ИВТ-25-2")}));
}

// Joining group 4 to teacher 3's stream copies the stream's lecture hours and the group's grading
// variant into the new share. It then leaves no candidate group for that teacher.
TEST_F(WritersTest, CreateGroupsJoinsTheGroupToTheLectureStreamOnce)
{
    const QString create = QStringLiteral("EXEC [CreateGroupsZELK]  @id_educ_sh =%1 ,@id_teacher "
                                          "=3 ,@id_group =4 ,@OLM_user='petrova'")
                               .arg(mRow);
    // The procedure runs twice with the same arguments. The count of 2 below (group 3 plus the new
    // group 4) shows that the second run added no row.
    connection().execute(create);
    connection().execute(create);

    const auto stream = open(shares(3));
    ASSERT_EQ(stream->recordCount(), 2);
    // Because shares() orders by id_group, the last record is the newly created group 4 share.
    stream->last();
    EXPECT_EQ(stream->field(QStringLiteral("id_group")).asInteger(), 4);
    EXPECT_EQ(stream->field(QStringLiteral("n_lk")).asFloat(), 36.0); // the stream's lecture hours
    EXPECT_EQ(stream->field(QStringLiteral("plan_fakt")).asInteger(),
              0); // the window of informatics is open
    EXPECT_EQ(stream->field(QStringLiteral("id_ebe_var")).asInteger(),
              2); // ИВТ-25-2 grades by rating
    EXPECT_EQ(stream->field(QStringLiteral("OLM_user")).asString(), QStringLiteral("petrova"));
    // With groups 3 and 4 both held, the candidate list for teacher 3 is empty.
    EXPECT_EQ(
        rowCount(
            QStringLiteral("EXEC [dbo].[SP_Group_all]  @id_educ_sh =%1 ,@id_teacher=3").arg(mRow)),
        0);
}

// Unlike the open-window case above, where plan_fakt is 0, a share created under a closed window
// is marked with plan_fakt 1.
TEST_F(WritersTest, CreateGroupsMarksActualLoadWhenTheWindowIsClosed)
{
    // Linear algebra of mathematics, whose window has closed.
    const int row =
        value(QStringLiteral(
                  "SELECT id_educ_sh FROM educ_sh WHERE id_a_year = 26 AND id_speciality = 1 "
                  "AND id_discipline = 8"),
              QStringLiteral("id_educ_sh"))
            .toInt();
    connection().execute(QStringLiteral("EXEC [CreateGroupsZELK]  @id_educ_sh =%1 ,@id_teacher =6 "
                                        ",@id_group =5 ,@OLM_user='admin'")
                             .arg(row));
    // Only the first matching row is read, so this relies on the new share being teacher 6's only
    // share on that row.
    EXPECT_EQ(
        value(QStringLiteral("SELECT plan_fakt FROM ZELK WHERE id_educ_sh = %1 AND id_teacher = 6")
                  .arg(row),
              QStringLiteral("plan_fakt"))
            .toInt(),
        1);
}

// UpdateGroupsZELK_n_lk is keyed by teacher and group. Only group 4's share takes the new hours
// and the updating user, while group 3 keeps the stream's 36.
TEST_F(WritersTest, NewLectureHoursReachOnlyTheChosenGroup)
{
    connection().execute(QStringLiteral("EXEC [CreateGroupsZELK]  @id_educ_sh =%1 ,@id_teacher =3 "
                                        ",@id_group =4 ,@OLM_user='petrova'")
                             .arg(mRow));
    connection().execute(
        QStringLiteral("EXEC [UpdateGroupsZELK_n_lk]  @id_educ_sh =%1 ,@id_teacher =3 ,@id_group "
                       "=4 ,@OLM_user='admin' ,@n_lk=30.5")
            .arg(mRow));
    // The first record is group 3 (ordered by id_group) and must keep 36.0. The last is group 4
    // and must show the new 30.5.
    const auto stream = open(shares(3));
    ASSERT_EQ(stream->recordCount(), 2);
    EXPECT_EQ(stream->field(QStringLiteral("n_lk")).asFloat(), 36.0);
    stream->last();
    EXPECT_EQ(stream->field(QStringLiteral("n_lk")).asFloat(), 30.5);
    EXPECT_EQ(stream->field(QStringLiteral("OLM_user")).asString(), QStringLiteral("admin"));
}

// SP_zelk_check with @isSelect =0 returns a count in the column kol. A count above zero for a
// group means that marks already exist for that share.
TEST_F(WritersTest, MarksForbidDeletingAShare)
{
    // Only the group is left open in the text, so each check differs from the other in @id_group
    // alone.
    const QString check = QStringLiteral(
        "exec SP_zelk_check   @id_a_year=26 ,@id_semester =5 ,@id_group = %1 ,@id_examination = 2 ,"
        "@id_discipline  = 5 ,@kredits = 4 ,@id_teacher = 3 ,@isSelect =0");
    EXPECT_GT(value(check.arg(1), QStringLiteral("kol")).toInt(),
              0); // ИВТ-24-1 has taken the credit
    EXPECT_EQ(value(check.arg(2), QStringLiteral("kol")).toInt(), 0); // ИВТ-24-2 has not
}

// SP_ZELKkrdt_insert returns the id of the record. A second identical call returns the same id,
// and the table still holds one row for that teacher, discipline and subgroup. Hours not passed in
// are filled in: n_pr from the curriculum, n_lk as 0, and a semester that is not among the
// arguments.
TEST_F(WritersTest, NewStreamGetsItsRecordOnceWithCurriculumHours)
{
    // Inside the T-SQL literal, the doubled quote in @dop_potokname stands for one quote. The
    // field read back must therefore hold a single quote around МО.
    const QString insert = QStringLiteral(
        "EXEC SP_ZELKkrdt_insert   @id_a_year =26, @id_w_s =1, @id_f_educ =1, @id_o_z = 1, "
        "@id_kafedra =1, "
        "@id_teacher =2, @id_discipline =25, @kredit =3, @id_examination =2, @subgroup =3, "
        "@dop_potokname ='ПИ-24 ''МО''', @id_vid_zaniatiy =3, @OLM_user ='petrova', @plan_fakt =0");
    const int id = value(insert, QStringLiteral("id_ZELKkrdt")).toInt();
    EXPECT_GT(id, 0);
    // The second run of the same insert must yield the id of the first, not a new record.
    EXPECT_EQ(value(insert, QStringLiteral("id_ZELKkrdt")).toInt(), id);
    EXPECT_EQ(rowCount(QStringLiteral("SELECT id_zelkKrdt FROM ZELKkrdt WHERE id_teacher = 2 AND "
                                      "id_discipline = 25 AND subgroup = 3")),
              1);

    const auto record = open(QStringLiteral("SELECT * FROM ZELKkrdt Where id_a_year =26 AND id_w_s "
                                            "=1 AND id_f_educ =1 AND id_o_z =1 AND id_kafedra =1 "
                                            "AND id_teacher =2 AND id_discipline =25 AND kredit =3 "
                                            "AND id_examination =2 AND subGroup=3"));
    ASSERT_EQ(record->recordCount(), 1);
    EXPECT_EQ(record->field(QStringLiteral("id_zelkKrdt")).asInteger(), id);
    EXPECT_EQ(record->field(QStringLiteral("dop_potokname")).asString(),
              QStringLiteral("ПИ-24 'МО'"));
    EXPECT_EQ(record->field(QStringLiteral("n_pr")).asFloat(),
              18.0); // practicals of the curriculum
    EXPECT_EQ(record->field(QStringLiteral("n_lk")).asFloat(), 0.0);
    EXPECT_EQ(record->field(QStringLiteral("id_semester")).asInteger(), 5);
    EXPECT_EQ(record->field(QStringLiteral("OLM_user")).asString(), QStringLiteral("petrova"));

    // The highest subgroup for teacher 2 and this discipline is 3, the one just inserted.
    EXPECT_EQ(value(QStringLiteral("SELECT ISNULL(subgroup_max, 0) AS subgroup_max FROM (SELECT "
                                   "TOP (1) MAX(subgroup) AS "
                                   "subgroup_max FROM dbo.ZELKkrdt WHERE id_a_year =26 and "
                                   "id_teacher =2 and id_discipline =25) AS TT"),
                    QStringLiteral("subgroup_max"))
                  .toInt(),
              3);
    // Teacher 3 has no record for this discipline, so MAX gives NULL and ISNULL turns it into 0.
    // This is the value a caller would start numbering subgroups from.
    EXPECT_EQ(value(QStringLiteral("SELECT ISNULL(subgroup_max, 0) AS subgroup_max FROM (SELECT "
                                   "TOP (1) MAX(subgroup) AS "
                                   "subgroup_max FROM dbo.ZELKkrdt WHERE id_a_year =26 and "
                                   "id_teacher =3 and id_discipline =25) AS TT"),
                    QStringLiteral("subgroup_max"))
                  .toInt(),
              0);
}

// SP_ZELK_pps_insert makes one staff row for each pair of a department teacher and a form of study
// used by the department's curriculum that year. If there were 4 teachers and 2 forms, 8 rows
// would appear, and a second run would add none.
TEST_F(WritersTest, StaffRowsAreMadeOnceForEveryTeacherAndFormOfStudy)
{
    const QString staff = QStringLiteral(
        "SELECT * FROM ZELK_pps WHERE  id_kafedra=2 AND id_a_year =26 AND id_kassa =1");
    // A precondition: the department has no staff rows for that year and unit yet, so every row
    // counted next comes from this call.
    ASSERT_EQ(rowCount(staff), 0);
    connection().execute(
        QStringLiteral("exec SP_ZELK_pps_insert @id_a_year =26, @id_kafedra =2 ,@id_kassa  =1"));
    const int made = rowCount(staff);
    const int teachers =
        rowCount(QStringLiteral("exec SP_ZELK_teacher_select @id_a_year =26, @id_kafedra =2"));
    // The forms of study are the distinct id_f_educ values reached from the department's educ_sh
    // rows of that year through their specialities.
    const int forms =
        rowCount(QStringLiteral("SELECT dbo.f_educ.id_f_educ, dbo.f_educ.p108 FROM dbo.specialityV "
                                "INNER JOIN dbo.f_educ ON dbo.specialityV.p108 = "
                                "dbo.f_educ.p108 INNER JOIN dbo.educ_sh ON "
                                "dbo.specialityV.id_speciality = dbo.educ_sh.id_speciality WHERE "
                                "dbo.educ_sh.id_kafedra = 2 AND dbo.educ_sh.id_a_year = 26 GROUP "
                                "BY dbo.f_educ.id_f_educ, dbo.f_educ.p108"));
    EXPECT_EQ(made, teachers * forms);
    // The second run must leave the count unchanged, so rows that already exist are not made
    // again.
    connection().execute(
        QStringLiteral("exec SP_ZELK_pps_insert @id_a_year =26, @id_kafedra =2 ,@id_kassa  =1"));
    EXPECT_EQ(rowCount(staff), made);
    // The head of the department comes with that position.
    EXPECT_EQ(
        value(QStringLiteral("SELECT d.n_doljnost FROM ZELK_pps p INNER JOIN ZELK_doljnost d ON "
                             "d.id_zelk_doljnost = "
                             "p.id_zelk_doljnost WHERE p.id_teacher = 6 AND p.id_a_year = 26"),
              QStringLiteral("n_doljnost"))
            .toString(),
        QStringLiteral("Заведующий кафедрой"));
}

// Department 6 has no curriculum rows in year 27, so there are no forms to multiply by. Every
// staff row it gets carries id_f_educ 1.
TEST_F(WritersTest, StaffRowsOfADepartmentWithoutCurriculumAreFullTime)
{
    connection().execute(
        QStringLiteral("exec SP_ZELK_pps_insert @id_a_year =27, @id_kafedra =6 ,@id_kassa  =1"));
    EXPECT_EQ(
        keys(QStringLiteral(
                 "SELECT DISTINCT id_f_educ FROM ZELK_pps WHERE id_kafedra = 6 AND id_a_year = 27"),
             QStringLiteral("id_f_educ")),
        QList<int>{1});
}

// SP_zelkPermiss_insert, here called without EXEC, makes one schedule row per kafedra row for the
// year and half-year. Running it twice must still leave exactly as many rows as there are
// departments.
TEST_F(WritersTest, ScheduleRowsAreMadeOncePerDepartment)
{
    const QString rows =
        QStringLiteral("SELECT id_zelkPermiss FROM zelkPermiss WHERE id_a_year = 27 AND id_ws = 1");
    ASSERT_EQ(rowCount(rows), 0);
    // The statement is run twice on purpose: the count that follows proves the second run added no
    // rows.
    connection().execute(QStringLiteral("SP_zelkPermiss_insert @id_a_year=27, @id_ws=1"));
    connection().execute(QStringLiteral("SP_zelkPermiss_insert @id_a_year=27, @id_ws=1"));
    EXPECT_EQ(rowCount(rows), rowCount(QStringLiteral("SELECT id_kafedra FROM kafedra")));
    // New rows are closed until their dates are set.
    EXPECT_EQ(value(QStringLiteral(
                        "exec SP_zelkPermiss_date  @id_year = 27, @id_ws = 1, @id_kafedra = 1"),
                    QStringLiteral("active"))
                  .toInt(),
              0);
}

// An INSERT ... SELECT copies teacher 3's group 3 share into group 4 under a three-part
// [OLM].[dbo] name. Columns left out of the list, such as n_lk and prov_reyt, come out NULL.
// Columns given as literals, such as irs, the user and the update time, take those values instead
// of the source's.
TEST_F(WritersTest, CopyOfARecordTakesEverythingButLecturesAndCredits)
{
    // The source share whose id the copy statement selects from.
    const int zelk = value(QStringLiteral("SELECT id_zelk FROM ZELK WHERE id_educ_sh = %1 AND "
                                          "id_group = 3 AND id_teacher = 3")
                               .arg(mRow),
                           QStringLiteral("id_zelk"))
                         .toInt();
    connection().execute(
        QStringLiteral("INSERT INTO "
                       "[OLM].[dbo].[ZELK]([id_educ_sh],[id_teacher],[id_group],[n_lb],[n_pr],[n_"
                       "sem],[manual_kp],[gr_kons] ,"
                       "[ind_zan],[ind_kons],[recenth_reyt],[recenth_kr],[rukov_uch_pr],[rukov_pr_"
                       "pr] ,[rukov_pd_pr],[rukov_d_proj],"
                       "[konsul_dl],[recenth_dp],[uchastie_v_gak],[irs],[prochie] "
                       ",[OLM_user],[OLM_update],[rec_ruk_kontrrab],[isKPV],"
                       "[id_type_chasov],[recenth],[rucov] "
                       ",[plan_fakt],[indivKonsult],[groupKonsult],[srsPriemKontrol],[id_ebe_var],"
                       "[interactive] ,[online],[offline],[beg_nedel],[end_nedel],[Vedomost]) "
                       "SELECT id_educ_sh, id_teacher,'4', n_lb, "
                       "n_pr, n_sem, manual_kp, gr_kons, ind_zan, ind_kons, recenth_reyt, "
                       "recenth_kr, rukov_uch_pr, rukov_pr_pr, "
                       "rukov_pd_pr, rukov_d_proj, konsul_dl, recenth_dp, uchastie_v_gak,'0', "
                       "prochie, 'petrova','13.12.2026 "
                       "10:15:07',rec_ruk_kontrrab, isKPV, id_type_chasov, recenth, rucov, "
                       "plan_fakt, indivKonsult,groupKonsult, "
                       "srsPriemKontrol, id_ebe_var, interactive, [online], [offline], beg_nedel, "
                       "end_nedel,Vedomost FROM dbo.ZELK "
                       "WHERE id_zelk =%1")
            .arg(zelk));
    const auto copy = open(
        QStringLiteral("Select * From zelk Where id_educ_sh=%1 AND id_group =4 AND id_teacher = 3")
            .arg(mRow));
    ASSERT_EQ(copy->recordCount(), 1);
    // n_lk is absent from the INSERT column list, so the copy has no lecture hours even though the
    // source share has them.
    EXPECT_TRUE(copy->field(QStringLiteral("n_lk")).isNull());
    EXPECT_TRUE(copy->field(QStringLiteral("prov_reyt")).isNull());
    // The source's irs is replaced by the literal '0' in the SELECT, which reads back as 0.0.
    EXPECT_EQ(copy->field(QStringLiteral("irs")).asFloat(), 0.0);
    EXPECT_EQ(copy->field(QStringLiteral("OLM_user")).asString(), QStringLiteral("petrova"));
    // plan_fakt is copied from the source share unchanged.
    EXPECT_EQ(copy->field(QStringLiteral("plan_fakt")).asInteger(), 0);
}

} // namespace
