-- Stored procedures that the ZELK client calls. Bodies are plain statement lists: a step that
-- applies only in some cases carries its condition in its WHERE clause, and the last statement
-- that returns columns is the procedure's result.

---------------------------------------------------------------------------------------------
-- Sign-in and rights
---------------------------------------------------------------------------------------------

-- The user check of the sign-in dialog. Arguments by position: login, MD5 of the password
-- (upper-case hex), MD5 of a new password or NULL, program tag, workstation address and name,
-- the login again, '0', and the length of the new-password argument as typed.
-- Answers one row: working login and password (each character lowered by one), user id,
-- password state, refusal message ('' when none) and the lowest program version accepted.
-- A new password is stored only with the right current one; it resets the password state.
CREATE PROCEDURE GET_USER
    @login nvarchar(50),
    @password nvarchar(32),
    @new_password nvarchar(32) = NULL,
    @prog nvarchar(20) = NULL,
    @ip nvarchar(50) = NULL,
    @computer nvarchar(100) = NULL,
    @login_again nvarchar(50) = NULL,
    @mode nvarchar(10) = NULL,
    @new_password_length nvarchar(10) = NULL
AS
BEGIN
    CREATE TABLE #checked (id_olm_login int, password_ok int, blocked int, same_password int);

    INSERT INTO #checked (id_olm_login, password_ok, blocked, same_password)
    SELECT id_olm_login,
           CASE WHEN pass_md5 = UPPER(@password) THEN 1 ELSE 0 END,
           CASE WHEN blocked = 1 THEN 1 ELSE 0 END,
           CASE WHEN @new_password IS NOT NULL AND UPPER(@new_password) = pass_md5 THEN 1 ELSE 0 END
    FROM OLMLogin
    WHERE LOWER(login) = LOWER(@login);

    UPDATE OLMLogin
    SET pass_md5 = UPPER(@new_password), password_state = 100, pass_changed = GETDATE()
    WHERE LOWER(login) = LOWER(@login) AND pass_md5 = UPPER(@password) AND blocked = 0
      AND @new_password IS NOT NULL AND LEN(@new_password) = 32 AND UPPER(@new_password) <> pass_md5;

    INSERT INTO OLMLoginLog (login, ip, computer, prog, new_password, log_date, accepted)
    SELECT @login, @ip, @computer, @prog,
           CASE WHEN @new_password IS NULL THEN 0 ELSE 1 END,
           GETDATE(),
           ISNULL((SELECT MAX(password_ok * (1 - blocked)) FROM #checked), 0);

    SELECT ISNULL(CASE WHEN c.password_ok = 1 AND c.blocked = 0 THEN u.work_login END, '') AS work_login,
           ISNULL(CASE WHEN c.password_ok = 1 AND c.blocked = 0 THEN u.work_password END, '') AS work_password,
           ISNULL(CASE WHEN c.password_ok = 1 AND c.blocked = 0 THEN u.id_olm_login END, 0) AS id_olm_user,
           ISNULL(CASE WHEN c.password_ok = 1 THEN u.password_state END, 100) AS password_state,
           CASE WHEN c.id_olm_login IS NULL OR c.password_ok = 0 THEN 'Неверно ввели логин или пароль'
                WHEN c.blocked = 1 THEN 'Учётная запись заблокирована. Обратитесь к администратору'
                WHEN c.same_password = 1 THEN 'Новый пароль должен отличаться от старого'
                ELSE '' END AS message,
           ISNULL((SELECT v.version FROM OLMProgVersion v WHERE v.prog = @prog), 28) AS version
    FROM (SELECT 1 AS one) AS x
    LEFT JOIN #checked c ON 1 = 1
    LEFT JOIN OLMLogin u ON u.id_olm_login = c.id_olm_login;
END
GO

-- The user's rights in one list of the program (29: filling schedule, 20: assignments);
-- always one row, 0 when the user has none or is blocked.
CREATE PROCEDURE SP_user_prog
    @id_OLM_user int,
    @id_prog_list int
AS
BEGIN
    SELECT ISNULL(MAX(p.securitys), 0) AS securitys
    FROM user_prog p INNER JOIN OLMLogin u ON u.id_olm_login = p.id_olm_user
    WHERE p.id_olm_user = @id_OLM_user AND p.id_prog_list = @id_prog_list AND u.blocked = 0;
END
GO

---------------------------------------------------------------------------------------------
-- Fixed disciplines: the selection cascade
---------------------------------------------------------------------------------------------

-- Semesters of the half-year in which the department teaches fixed disciplines.
CREATE PROCEDURE SP_zelk_semester
    @id_a_year int,
    @id_w_s int,
    @id_kafedra int
AS
BEGIN
    SELECT DISTINCT s.id_semester, s.p43
    FROM educ_sh e INNER JOIN semester s ON s.id_semester = e.id_semester
    WHERE e.id_a_year = @id_a_year AND s.id_w_s = @id_w_s AND e.id_kafedra = @id_kafedra
      AND e.isSelect = 0
    ORDER BY s.id_semester;
END
GO

-- Faculties whose specialities the department teaches in the semester.
CREATE PROCEDURE SP_zelk_faculty
    @id_a_year int,
    @id_w_s int,
    @id_semester int,
    @id_kafedra int
AS
BEGIN
    SELECT DISTINCT f.id_faculty, f.Faculty
    FROM educ_sh e
    INNER JOIN semester s ON s.id_semester = e.id_semester
    INNER JOIN speciality sp ON sp.id_speciality = e.id_speciality
    INNER JOIN faculty f ON f.id_faculty = sp.id_faculty
    WHERE e.id_a_year = @id_a_year AND s.id_w_s = @id_w_s AND e.id_semester = @id_semester
      AND e.id_kafedra = @id_kafedra AND e.isSelect = 0
    ORDER BY f.Faculty;
END
GO

-- Disciplines of the department, one row per discipline and credits. Fixed (@isSelect = 0):
-- of one semester and faculty. Elective (@isSelect = 1): of the half-year and form of study
-- that the teacher has students or streams in. [row] and id are the first curriculum row of
-- the discipline; discipline is the shown text.
CREATE PROCEDURE SP_zelk_discipline
    @id_a_year int,
    @id_w_s int,
    @id_semester int = NULL,
    @id_faculty int = NULL,
    @id_kafedra int,
    @id_teacher int = NULL,
    @id_f_educ int = NULL,
    @isSelect int = 0
AS
BEGIN
    SELECT MIN(e.id_educ_sh) AS [row],
           MIN(e.id_educ_sh) AS id,
           d.n_discipline + ' (' + CAST(e.krdt AS nvarchar(10)) + ' кр.)' AS discipline,
           e.id_discipline,
           e.krdt AS Krdt
    FROM educ_sh e
    INNER JOIN semester s ON s.id_semester = e.id_semester
    INNER JOIN speciality sp ON sp.id_speciality = e.id_speciality
    INNER JOIN discipline d ON d.id_discipline = e.id_discipline
    WHERE e.id_a_year = @id_a_year AND s.id_w_s = @id_w_s AND e.id_kafedra = @id_kafedra
      AND e.isSelect = @isSelect
      AND (@isSelect = 1 OR (e.id_semester = @id_semester AND sp.id_faculty = @id_faculty))
      AND (@isSelect = 0 OR (sp.id_f_educ = @id_f_educ
           AND (EXISTS (SELECT 1 FROM DisciplineForStudent r
                        INNER JOIN semester rs ON rs.id_semester = r.id_ins_semester
                        WHERE r.id_discipline = e.id_discipline AND r.kredit = e.krdt
                          AND r.id_teacher = @id_teacher AND r.id_kafedra = @id_kafedra
                          AND r.id_ins_year = @id_a_year AND rs.id_w_s = @id_w_s)
                OR EXISTS (SELECT 1 FROM ZELKkrdt k
                           WHERE k.id_discipline = e.id_discipline AND k.kredit = e.krdt
                             AND k.id_teacher = @id_teacher AND k.id_kafedra = @id_kafedra
                             AND k.id_a_year = @id_a_year AND k.id_w_s = @id_w_s
                             AND k.id_f_educ = @id_f_educ))))
    GROUP BY e.id_discipline, d.n_discipline, e.krdt
    ORDER BY discipline;
END
GO

-- Control forms of a discipline with given credits, for either cascade (see SP_zelk_discipline).
CREATE PROCEDURE SP_zelk_examination
    @id_a_year int,
    @id_w_s int,
    @id_semester int = NULL,
    @id_faculty int = NULL,
    @id_kafedra int,
    @id_teacher int = NULL,
    @id_f_educ int = NULL,
    @id_discipline int,
    @Krdt int,
    @isSelect int = 0
AS
BEGIN
    SELECT DISTINCT x.id_examination, x.examination
    FROM educ_sh e
    INNER JOIN semester s ON s.id_semester = e.id_semester
    INNER JOIN speciality sp ON sp.id_speciality = e.id_speciality
    INNER JOIN examination x ON x.id_examination = e.id_examination
    WHERE e.id_a_year = @id_a_year AND s.id_w_s = @id_w_s AND e.id_kafedra = @id_kafedra
      AND e.id_discipline = @id_discipline AND e.krdt = @Krdt AND e.isSelect = @isSelect
      AND (@isSelect = 1 OR (e.id_semester = @id_semester AND sp.id_faculty = @id_faculty))
      AND (@isSelect = 0 OR sp.id_f_educ = @id_f_educ)
    ORDER BY x.examination;
END
GO

-- Groups that study the discipline in the semester, each with its curriculum row, the
-- row's hours and the group's studying students (all, budget, contract).
CREATE PROCEDURE SP_zelk_group
    @id_a_year int,
    @id_w_s int,
    @id_semester int,
    @id_faculty int,
    @id_kafedra int,
    @id_discipline int,
    @Krdt int,
    @id_examination int
AS
BEGIN
    SELECT g.id_group, g.p20, e.id_educ_sh, sp.id_o_z AS o_z,
           (SELECT COUNT(*) FROM student st WHERE st.id_group = g.id_group AND st.status = 1) AS all_st,
           (SELECT COUNT(*) FROM student st WHERE st.id_group = g.id_group AND st.status = 1 AND st.id_bk = 1) AS b_st,
           (SELECT COUNT(*) FROM student st WHERE st.id_group = g.id_group AND st.status = 1 AND st.id_bk = 2) AS k_st,
           e.p51, e.p52, e.p53, e.srs, e.p54, e.seminar, e.interactive
    FROM educ_sh e
    INNER JOIN semester s ON s.id_semester = e.id_semester
    INNER JOIN specialityV sp ON sp.id_speciality = e.id_speciality
    INNER JOIN [group] g ON g.id_speciality = e.id_speciality
    INNER JOIN g_r_y r ON r.id_group = g.id_group AND r.id_a_year = e.id_a_year AND r.id_rate = s.kurs
    WHERE e.id_a_year = @id_a_year AND s.id_w_s = @id_w_s AND e.id_semester = @id_semester
      AND sp.id_faculty = @id_faculty AND e.id_kafedra = @id_kafedra
      AND e.id_discipline = @id_discipline AND e.krdt = @Krdt AND e.id_examination = @id_examination
      AND e.isSelect = 0
    ORDER BY sp.short_name, g.id_sub_group_int;
END
GO

-- Marks already given by the teacher to students of the group for the discipline: a share
-- with marks may not be deleted.
CREATE PROCEDURE SP_zelk_check
    @id_a_year int,
    @id_semester int,
    @id_group int,
    @id_examination int,
    @id_discipline int,
    @kredits int,
    @id_teacher int,
    @isSelect int = 0
AS
BEGIN
    SELECT COUNT(*) AS kol
    FROM st_ocenka o INNER JOIN student st ON st.id_student = o.id_student
    WHERE o.id_a_year = @id_a_year AND o.id_semester = @id_semester AND st.id_group = @id_group
      AND o.id_examination = @id_examination AND o.id_discipline = @id_discipline
      AND o.kredit = @kredits AND o.id_teacher = @id_teacher AND o.ocenka IS NOT NULL;
END
GO

---------------------------------------------------------------------------------------------
-- Fixed disciplines: lecture streams of groups
---------------------------------------------------------------------------------------------

-- Groups that study by the curriculum row and have no share of the teacher on it yet: the
-- groups that may join the teacher's lecture stream.
CREATE PROCEDURE SP_Group_all
    @id_educ_sh int,
    @id_teacher int
AS
BEGIN
    SELECT g.id_group, g.p20
    FROM educ_sh e
    INNER JOIN semester s ON s.id_semester = e.id_semester
    INNER JOIN [group] g ON g.id_speciality = e.id_speciality
    INNER JOIN g_r_y r ON r.id_group = g.id_group AND r.id_a_year = e.id_a_year AND r.id_rate = s.kurs
    WHERE e.id_educ_sh = @id_educ_sh
      AND NOT EXISTS (SELECT 1 FROM ZELK z
                      WHERE z.id_educ_sh = e.id_educ_sh AND z.id_group = g.id_group AND z.id_teacher = @id_teacher)
    ORDER BY g.id_sub_group_int;
END
GO

-- The same groups, by name: those that may receive a copy of the teacher's share.
CREATE PROCEDURE SP_zelk_group_educ_sh_select
    @id_educ_sh int,
    @id_teacher int
AS
BEGIN
    SELECT g.id_group, g.p20
    FROM educ_sh e
    INNER JOIN semester s ON s.id_semester = e.id_semester
    INNER JOIN [group] g ON g.id_speciality = e.id_speciality
    INNER JOIN g_r_y r ON r.id_group = g.id_group AND r.id_a_year = e.id_a_year AND r.id_rate = s.kurs
    WHERE e.id_educ_sh = @id_educ_sh
      AND NOT EXISTS (SELECT 1 FROM ZELK z
                      WHERE z.id_educ_sh = e.id_educ_sh AND z.id_group = g.id_group AND z.id_teacher = @id_teacher)
    ORDER BY g.p20;
END
GO

-- Adds the group to the teacher's lecture stream on the curriculum row: a share with the
-- stream's lecture hours, planned while the department's filling window is open, actual
-- otherwise. A group that already has the teacher's share is left as it is.
CREATE PROCEDURE CreateGroupsZELK
    @id_educ_sh int,
    @id_teacher int,
    @id_group int,
    @OLM_user nvarchar(20)
AS
BEGIN
    INSERT INTO ZELK (id_educ_sh, id_teacher, id_group, n_lk, isKPV, id_type_chasov, plan_fakt,
                      id_ebe_var, Vedomost, OLM_user, OLM_update)
    SELECT e.id_educ_sh, @id_teacher, @id_group,
           (SELECT MAX(z.n_lk) FROM ZELK z WHERE z.id_educ_sh = e.id_educ_sh AND z.id_teacher = @id_teacher),
           0, 1,
           CASE WHEN EXISTS (SELECT 1 FROM zelkPermiss p
                             WHERE p.id_a_year = e.id_a_year AND p.id_kafedra = e.id_kafedra
                               AND p.endDate >= GETDATE()) THEN 0 ELSE 1 END,
           ISNULL((SELECT gs.id_ebe_var FROM g_s gs WHERE gs.id_group = @id_group), 1),
           0, @OLM_user, GETDATE()
    FROM educ_sh e
    WHERE e.id_educ_sh = @id_educ_sh
      AND EXISTS (SELECT 1 FROM [group] g WHERE g.id_group = @id_group)
      AND NOT EXISTS (SELECT 1 FROM ZELK z
                      WHERE z.id_educ_sh = @id_educ_sh AND z.id_group = @id_group AND z.id_teacher = @id_teacher);
END
GO

-- New lecture hours for the group's share of the teacher on the curriculum row.
CREATE PROCEDURE UpdateGroupsZELK_n_lk
    @id_educ_sh int,
    @id_teacher int,
    @id_group int,
    @OLM_user nvarchar(20),
    @n_lk float
AS
BEGIN
    UPDATE ZELK
    SET n_lk = @n_lk, OLM_user = @OLM_user, OLM_update = GETDATE()
    WHERE id_educ_sh = @id_educ_sh AND id_teacher = @id_teacher AND id_group = @id_group;
END
GO

---------------------------------------------------------------------------------------------
-- Elective disciplines
---------------------------------------------------------------------------------------------

-- Forms of study of the department's curriculum rows in the half-year.
CREATE PROCEDURE SP_ZELK_f_educ
    @id_a_year int,
    @id_w_s int,
    @id_kafedra int,
    @isSelect int = 1
AS
BEGIN
    SELECT DISTINCT f.id_f_educ, f.id_o_z, f.p108
    FROM educ_sh e
    INNER JOIN semester s ON s.id_semester = e.id_semester
    INNER JOIN speciality sp ON sp.id_speciality = e.id_speciality
    INNER JOIN f_educ f ON f.id_f_educ = sp.id_f_educ
    WHERE e.id_a_year = @id_a_year AND s.id_w_s = @id_w_s AND e.id_kafedra = @id_kafedra
      AND e.isSelect = @isSelect
    ORDER BY f.id_f_educ;
END
GO

-- Streams of the teacher on an elective discipline: those students registered for and those
-- the department has made, each with its name.
CREATE PROCEDURE GetKPVZELK
    @id_a_year int,
    @id_w_s int,
    @id_kafedra int,
    @id_discipline int,
    @id_teacher int,
    @id_examination int,
    @id_o_z int,
    @kredit int,
    @id_f_educ int
AS
BEGIN
    SELECT s.subgroup,
           'Поток ' + CAST(s.subgroup AS nvarchar(10))
             + ISNULL(' - ' + (SELECT MAX(k.dop_potokname) FROM ZELKkrdt k
                               WHERE k.id_a_year = @id_a_year AND k.id_w_s = @id_w_s
                                 AND k.id_kafedra = @id_kafedra AND k.id_discipline = @id_discipline
                                 AND k.id_teacher = @id_teacher AND k.id_examination = @id_examination
                                 AND k.kredit = @kredit AND k.id_f_educ = @id_f_educ
                                 AND k.subgroup = s.subgroup), '') AS subgroup_name
    FROM (SELECT r.subgroup
          FROM DisciplineForStudent r
          INNER JOIN semester rs ON rs.id_semester = r.id_ins_semester
          INNER JOIN student st ON st.id_student = r.id_student
          INNER JOIN [group] g ON g.id_group = st.id_group
          INNER JOIN speciality sp ON sp.id_speciality = g.id_speciality
          WHERE r.id_ins_year = @id_a_year AND rs.id_w_s = @id_w_s AND r.id_kafedra = @id_kafedra
            AND r.id_discipline = @id_discipline AND r.id_teacher = @id_teacher
            AND r.id_examination = @id_examination AND r.kredit = @kredit
            AND sp.id_f_educ = @id_f_educ AND r.subgroup IS NOT NULL
          UNION
          SELECT k.subgroup
          FROM ZELKkrdt k
          WHERE k.id_a_year = @id_a_year AND k.id_w_s = @id_w_s AND k.id_kafedra = @id_kafedra
            AND k.id_discipline = @id_discipline AND k.id_teacher = @id_teacher
            AND k.id_examination = @id_examination AND k.id_o_z = @id_o_z AND k.kredit = @kredit
            AND k.id_f_educ = @id_f_educ AND k.subgroup IS NOT NULL) AS s
    ORDER BY s.subgroup;
END
GO

-- Curriculum hours of an elective discipline.
CREATE PROCEDURE SP_zelk_chas_educSh
    @id_a_year int,
    @id_w_s int,
    @id_kafedra int,
    @id_discipline int,
    @id_examination int,
    @kredit int,
    @id_f_educ int,
    @isSelect int = 1
AS
BEGIN
    SELECT TOP (1) e.p51, e.p52, e.p53, e.seminar, e.srs, e.ind_z, e.rzr, e.p54
    FROM educ_sh e
    INNER JOIN semester s ON s.id_semester = e.id_semester
    INNER JOIN speciality sp ON sp.id_speciality = e.id_speciality
    WHERE e.id_a_year = @id_a_year AND s.id_w_s = @id_w_s AND e.id_kafedra = @id_kafedra
      AND e.id_discipline = @id_discipline AND e.id_examination = @id_examination
      AND e.krdt = @kredit AND sp.id_f_educ = @id_f_educ AND e.isSelect = @isSelect
    ORDER BY e.id_educ_sh;
END
GO

-- Students registered for one stream, budget and contract; always one row.
CREATE PROCEDURE SP_ZELK_kol_st
    @id_a_year int,
    @id_w_s int,
    @id_teacher int,
    @subgroup int,
    @id_f_educ int,
    @id_discipline int,
    @id_examination int,
    @isSelect int = 1
AS
BEGIN
    SELECT ISNULL(SUM(CASE WHEN st.id_bk = 1 THEN 1 ELSE 0 END), 0) AS kol_b,
           ISNULL(SUM(CASE WHEN st.id_bk = 2 THEN 1 ELSE 0 END), 0) AS kol_k,
           COUNT(st.id_student) AS kol_full
    FROM DisciplineForStudent r
    INNER JOIN semester rs ON rs.id_semester = r.id_ins_semester
    INNER JOIN student st ON st.id_student = r.id_student
    INNER JOIN [group] g ON g.id_group = st.id_group
    INNER JOIN speciality sp ON sp.id_speciality = g.id_speciality
    WHERE r.id_ins_year = @id_a_year AND rs.id_w_s = @id_w_s AND r.id_teacher = @id_teacher
      AND r.subgroup = @subgroup AND sp.id_f_educ = @id_f_educ AND r.id_discipline = @id_discipline
      AND r.id_examination = @id_examination;
END
GO

-- Faculties whose specialities may choose the elective discipline.
CREATE PROCEDURE SP_ZELK_faculty_select
    @id_a_year int,
    @id_w_s int,
    @id_kafedra int,
    @Krdt int,
    @id_discipline int,
    @isSelect int = 1
AS
BEGIN
    SELECT DISTINCT f.id_faculty, f.Faculty AS faculty
    FROM educ_sh e
    INNER JOIN semester s ON s.id_semester = e.id_semester
    INNER JOIN speciality sp ON sp.id_speciality = e.id_speciality
    INNER JOIN faculty f ON f.id_faculty = sp.id_faculty
    WHERE e.id_a_year = @id_a_year AND s.id_w_s = @id_w_s AND e.id_kafedra = @id_kafedra
      AND e.krdt = @Krdt AND e.id_discipline = @id_discipline AND e.isSelect = @isSelect
    ORDER BY f.Faculty;
END
GO

-- Kinds of class that the discipline's curriculum has hours for.
CREATE PROCEDURE GetVidZaniatiyFromEducSH
    @id_a_year int,
    @id_kafedra int,
    @id_discipline int
AS
BEGIN
    SELECT v.id_vid_zaniatiy, v.name_vid_zaniatiy
    FROM vid_zaniatiy v
    WHERE EXISTS (SELECT 1 FROM educ_sh e
                  WHERE e.id_a_year = @id_a_year AND e.id_kafedra = @id_kafedra
                    AND e.id_discipline = @id_discipline
                    AND ((v.id_vid_zaniatiy = 1 AND e.p51 > 0) OR (v.id_vid_zaniatiy = 2 AND e.p52 > 0)
                         OR (v.id_vid_zaniatiy = 3 AND e.p53 > 0) OR (v.id_vid_zaniatiy = 4 AND e.seminar > 0)))
    ORDER BY v.id_vid_zaniatiy;
END
GO

-- Creates a stream with its elective load record and answers the record's id. The record
-- gets the curriculum hours of its kind of class. Run again for the same stream, it makes no
-- second record and answers the existing one.
CREATE PROCEDURE SP_ZELKkrdt_insert
    @id_a_year int,
    @id_w_s int,
    @id_f_educ int,
    @id_o_z int,
    @id_kafedra int,
    @id_teacher int,
    @id_discipline int,
    @kredit int,
    @id_examination int,
    @subgroup int,
    @dop_potokname nvarchar(300),
    @id_vid_zaniatiy int,
    @OLM_user nvarchar(20),
    @plan_fakt int
AS
BEGIN
    INSERT INTO ZELKkrdt (id_a_year, id_w_s, id_f_educ, id_o_z, id_kafedra, id_teacher, id_discipline,
                          kredit, id_examination, subgroup, dop_potokname, id_vid_zaniatiy, OLM_user,
                          OLM_update, plan_fakt, id_type_chasov, id_ebe_var, id_semester,
                          n_lk, n_lb, n_pr, n_sem, Vedomost, tempUpdated)
    SELECT @id_a_year, @id_w_s, @id_f_educ, @id_o_z, @id_kafedra, @id_teacher, @id_discipline,
           @kredit, @id_examination, @subgroup, @dop_potokname, @id_vid_zaniatiy, @OLM_user,
           GETDATE(), @plan_fakt, 1, 1, c.id_semester,
           CASE WHEN @id_vid_zaniatiy = 1 THEN ISNULL(c.p51, 0) ELSE 0 END,
           CASE WHEN @id_vid_zaniatiy = 2 THEN ISNULL(c.p52, 0) ELSE 0 END,
           CASE WHEN @id_vid_zaniatiy = 3 THEN ISNULL(c.p53, 0) ELSE 0 END,
           CASE WHEN @id_vid_zaniatiy = 4 THEN ISNULL(c.seminar, 0) ELSE 0 END,
           0, 0
    FROM (SELECT 1 AS one) AS x
    LEFT JOIN (SELECT TOP (1) e.id_semester, e.p51, e.p52, e.p53, e.seminar
               FROM educ_sh e
               INNER JOIN semester s ON s.id_semester = e.id_semester
               INNER JOIN speciality sp ON sp.id_speciality = e.id_speciality
               WHERE e.id_a_year = @id_a_year AND s.id_w_s = @id_w_s AND e.id_kafedra = @id_kafedra
                 AND e.id_discipline = @id_discipline AND e.krdt = @kredit
                 AND e.id_examination = @id_examination AND sp.id_f_educ = @id_f_educ
               ORDER BY e.id_educ_sh) AS c ON 1 = 1
    WHERE NOT EXISTS (SELECT 1 FROM ZELKkrdt k
                      WHERE k.id_a_year = @id_a_year AND k.id_w_s = @id_w_s AND k.id_f_educ = @id_f_educ
                        AND k.id_o_z = @id_o_z AND k.id_kafedra = @id_kafedra AND k.id_teacher = @id_teacher
                        AND k.id_discipline = @id_discipline AND k.kredit = @kredit
                        AND k.id_examination = @id_examination AND k.subgroup = @subgroup);

    SELECT TOP (1) k.id_zelkKrdt AS id_ZELKkrdt
    FROM ZELKkrdt k
    WHERE k.id_a_year = @id_a_year AND k.id_w_s = @id_w_s AND k.id_f_educ = @id_f_educ
      AND k.id_o_z = @id_o_z AND k.id_kafedra = @id_kafedra AND k.id_teacher = @id_teacher
      AND k.id_discipline = @id_discipline AND k.kredit = @kredit
      AND k.id_examination = @id_examination AND k.subgroup = @subgroup
    ORDER BY k.id_zelkKrdt;
END
GO

---------------------------------------------------------------------------------------------
-- Teaching staff
---------------------------------------------------------------------------------------------

-- Teachers who work at the department in the year.
CREATE PROCEDURE SP_ZELK_teacher_select
    @id_a_year int,
    @id_kafedra int
AS
BEGIN
    SELECT DISTINCT f.id_teacher, f.t_fio
    FROM teacher_kafedra tk INNER JOIN t_fio f ON f.id_teacher = tk.id_teacher
    WHERE tk.id_a_year = @id_a_year AND tk.id_kafedra = @id_kafedra
    ORDER BY f.t_fio;
END
GO

-- Makes the missing staff rows of the department's year and structural unit: one per
-- teacher and form of study of the department's curricula (full-time when it has none),
-- with the teacher's position and rate. Rows already there are left as they are.
CREATE PROCEDURE SP_ZELK_pps_insert
    @id_a_year int,
    @id_kafedra int,
    @id_kassa int
AS
BEGIN
    INSERT INTO ZELK_pps (id_a_year, id_kafedra, id_teacher, id_zelk_doljnost, id_f_educ, skor_stavka, id_kassa)
    SELECT tk.id_a_year, tk.id_kafedra, tk.id_teacher, tk.id_zelk_doljnost, fe.id_f_educ, tk.stavka, @id_kassa
    FROM teacher_kafedra tk
    INNER JOIN (SELECT DISTINCT sp.id_f_educ
                FROM educ_sh e INNER JOIN speciality sp ON sp.id_speciality = e.id_speciality
                WHERE e.id_kafedra = @id_kafedra AND e.id_a_year = @id_a_year
                UNION
                SELECT 1 AS id_f_educ
                WHERE NOT EXISTS (SELECT 1 FROM educ_sh e WHERE e.id_kafedra = @id_kafedra AND e.id_a_year = @id_a_year)) AS fe
        ON 1 = 1
    WHERE tk.id_a_year = @id_a_year AND tk.id_kafedra = @id_kafedra
      AND EXISTS (SELECT 1 FROM Kassa ks WHERE ks.id_kassa = @id_kassa AND ks.id_kassa > 0)
      AND NOT EXISTS (SELECT 1 FROM ZELK_pps p
                      WHERE p.id_a_year = tk.id_a_year AND p.id_kafedra = tk.id_kafedra
                        AND p.id_teacher = tk.id_teacher AND p.id_f_educ = fe.id_f_educ
                        AND p.id_kassa = @id_kassa);
END
GO

---------------------------------------------------------------------------------------------
-- Filling schedule
---------------------------------------------------------------------------------------------

-- The department's planning window of the year and half-year; active is 1 while today lies
-- in it. No row when the department has no schedule row yet.
CREATE PROCEDURE SP_zelkPermiss_date
    @id_year int,
    @id_ws int,
    @id_kafedra int
AS
BEGIN
    SELECT TOP (1) begDate, endDate,
           CASE WHEN begDate <= GETDATE() AND endDate >= GETDATE() THEN 1 ELSE 0 END AS active
    FROM zelkPermiss
    WHERE id_a_year = @id_year AND id_ws = @id_ws AND id_kafedra = @id_kafedra
    ORDER BY id_zelkPermiss;
END
GO

-- Makes the missing schedule rows of the year and half-year, one per department, without
-- dates (closed until the administrator sets them).
CREATE PROCEDURE SP_zelkPermiss_insert
    @id_a_year int,
    @id_ws int
AS
BEGIN
    INSERT INTO zelkPermiss (id_a_year, id_ws, id_kafedra, begDate, endDate, OLM_update)
    SELECT @id_a_year, @id_ws, k.id_kafedra, NULL, NULL, GETDATE()
    FROM kafedra k
    WHERE EXISTS (SELECT 1 FROM a_year y WHERE y.id_a_year = @id_a_year)
      AND EXISTS (SELECT 1 FROM w_s w WHERE w.id_w_s = @id_ws)
      AND NOT EXISTS (SELECT 1 FROM zelkPermiss p
                      WHERE p.id_a_year = @id_a_year AND p.id_ws = @id_ws AND p.id_kafedra = k.id_kafedra);
END
GO

-- The schedule rows the user may see: all departments for an administrator of the schedule,
-- the user's own departments otherwise. colors is 1 for a window open today.
CREATE PROCEDURE SP_zelk_permiss_select
    @id_a_year int,
    @id_w_s int,
    @user int
AS
BEGIN
    SELECT p.id_zelkPermiss, p.id_a_year, p.id_kafedra, p.id_ws, p.begDate, p.endDate,
           CASE WHEN p.begDate <= GETDATE() AND p.endDate >= GETDATE() THEN 1 ELSE 0 END AS colors
    FROM zelkPermiss p INNER JOIN kafedra k ON k.id_kafedra = p.id_kafedra
    WHERE p.id_a_year = @id_a_year AND p.id_ws = @id_w_s
      AND (EXISTS (SELECT 1 FROM user_prog u
                   WHERE u.id_olm_user = @user AND u.id_prog_list = 29 AND u.securitys > 0)
           OR EXISTS (SELECT 1 FROM User_Kafedra uk WHERE uk.id_login = @user AND uk.id_kafedra = p.id_kafedra))
    ORDER BY k.f1;
END
GO
