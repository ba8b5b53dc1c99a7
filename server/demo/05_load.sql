-- Demo university: registrations for elective disciplines, marks, the distributed load of
-- 2025/2026 and of the current year, elective streams, staff, additional load and the
-- filling schedule.

---------------------------------------------------------------------------------------------
-- Registrations for elective disciplines
---------------------------------------------------------------------------------------------
-- 2026/2027, first half-year. Машинное обучение: the third-year ИВТ students study with
-- Волков (a stream per group) or Соколова, the ПИ students with Волков for a credit.
INSERT INTO DisciplineForStudent (id_student, id_discipline, id_kafedra, id_teacher, id_examination, kredit,
                                  subgroup, id_ins_year, id_ins_semester, reg_date)
SELECT st.id_student, 25, 1, CASE WHEN st.id_student % 3 = 0 THEN 3 ELSE 2 END, 1, 3,
       CASE WHEN st.id_student % 3 = 0 THEN 1 ELSE g.id_sub_group_int END, 26, 5, '2026-06-15 00:00:00.000'
FROM student st INNER JOIN [group] g ON g.id_group = st.id_group
WHERE g.id_speciality = 1 AND g.god_post = 2024 AND st.status = 1
ORDER BY st.id_student;

INSERT INTO DisciplineForStudent (id_student, id_discipline, id_kafedra, id_teacher, id_examination, kredit,
                                  subgroup, id_ins_year, id_ins_semester, reg_date)
SELECT st.id_student, 25, 1, 2, 2, 3, 3, 26, 5, '2026-06-16 00:00:00.000'
FROM student st INNER JOIN [group] g ON g.id_group = st.id_group
WHERE g.id_speciality = 2 AND g.god_post = 2024 AND st.status = 1
ORDER BY st.id_student;

-- Деловой английский язык: second-year ИВТ with Уильямс (stream 1), ЭК and СТР with
-- Уильямс (stream 2), every fourth student with Андреева.
INSERT INTO DisciplineForStudent (id_student, id_discipline, id_kafedra, id_teacher, id_examination, kredit,
                                  subgroup, id_ins_year, id_ins_semester, reg_date)
SELECT st.id_student, 23, 6, CASE WHEN st.id_student % 4 = 0 THEN 28 ELSE 27 END, 2, 2,
       CASE WHEN st.id_student % 4 = 0 THEN 1 WHEN g.id_speciality = 1 THEN 1 ELSE 2 END,
       y.id_a_year, 3, '2026-06-10 00:00:00.000'
FROM student st
INNER JOIN [group] g ON g.id_group = st.id_group
INNER JOIN g_r_y r ON r.id_group = g.id_group AND r.id_rate = 2
INNER JOIN a_year y ON y.id_a_year = r.id_a_year
WHERE g.id_speciality IN (1, 3, 5) AND st.status = 1 AND y.id_a_year IN (25, 26)
ORDER BY y.id_a_year, st.id_student;

-- Финансовая грамотность: full-time ИВТ and СТР students in stream 1, extramural
-- management students in stream 2, all with Романов.
INSERT INTO DisciplineForStudent (id_student, id_discipline, id_kafedra, id_teacher, id_examination, kredit,
                                  subgroup, id_ins_year, id_ins_semester, reg_date)
SELECT st.id_student, 27, 3, 13, 2, 2, CASE WHEN g.id_speciality = 4 THEN 2 ELSE 1 END, 26, 3, '2026-06-11 00:00:00.000'
FROM student st INNER JOIN [group] g ON g.id_group = st.id_group
WHERE g.id_speciality IN (1, 4, 5) AND g.god_post = 2025 AND st.status = 1 AND st.id_student % 2 = 1
ORDER BY st.id_student;

-- Second half-year: Разработка мобильных приложений with Лебедев, Немецкий язык with Тарасова.
INSERT INTO DisciplineForStudent (id_student, id_discipline, id_kafedra, id_teacher, id_examination, kredit,
                                  subgroup, id_ins_year, id_ins_semester, reg_date)
SELECT st.id_student, 26, 1, 4, 2, 3, g.id_speciality, 26, 4, '2026-11-20 00:00:00.000'
FROM student st INNER JOIN [group] g ON g.id_group = st.id_group
WHERE g.id_speciality IN (1, 2) AND g.god_post = 2025 AND st.status = 1 AND st.id_student % 2 = 0
ORDER BY st.id_student;

INSERT INTO DisciplineForStudent (id_student, id_discipline, id_kafedra, id_teacher, id_examination, kredit,
                                  subgroup, id_ins_year, id_ins_semester, reg_date)
SELECT st.id_student, 24, 6, 29, 2, 2, 1, 26, 4, '2026-11-21 00:00:00.000'
FROM student st INNER JOIN [group] g ON g.id_group = st.id_group
WHERE g.id_speciality IN (3, 5) AND g.god_post = 2025 AND st.status = 1 AND st.id_student % 3 <> 0
ORDER BY st.id_student;

---------------------------------------------------------------------------------------------
-- Load of fixed disciplines
---------------------------------------------------------------------------------------------
-- 2025/2026 is planned in full. In 2026/2027 the first half-year is planned by the
-- departments of informatics, mathematics, economics and languages, the second half-year
-- only in its lectures by informatics. Each row's lecturer reads to all its groups (a
-- lecture stream); a second teacher takes the laboratory work and practicals of each group.
INSERT INTO ZELK (id_educ_sh, id_teacher, id_group, n_lk, n_lb, n_pr, n_sem, manual_kp, prov_reyt, groupKonsult,
                  interactive, online, offline, isKPV, id_type_chasov, plan_fakt, id_ebe_var, beg_nedel, end_nedel,
                  Vedomost, OLM_user, OLM_update)
SELECT e.id_educ_sh, (e.id_kafedra - 1) * 5 + 1 + e.id_discipline % 3, g.id_group,
       e.p51, 0, 0, e.seminar, 0,
       CASE WHEN e.id_examination = 1 THEN 6 ELSE 3 END,
       CASE WHEN e.id_examination = 1 THEN 2 ELSE 0 END,
       e.interactive, 0, 0, 0, 1, 0, ISNULL(gs.id_ebe_var, 1), 1, 18,
       CASE WHEN e.id_a_year = 25 THEN 1 ELSE 0 END,
       CASE e.id_kafedra WHEN 1 THEN 'petrova' WHEN 3 THEN 'sidorov' WHEN 4 THEN 'sidorov'
                         WHEN 5 THEN 'novikov' WHEN 6 THEN 'kozlova' ELSE 'admin' END,
       CASE WHEN e.id_a_year = 25 THEN '2025-06-20 10:00:00.000' ELSE '2026-06-18 11:30:00.000' END
FROM educ_sh e
INNER JOIN semester s ON s.id_semester = e.id_semester
INNER JOIN [group] g ON g.id_speciality = e.id_speciality
INNER JOIN g_r_y r ON r.id_group = g.id_group AND r.id_a_year = e.id_a_year AND r.id_rate = s.kurs
LEFT JOIN g_s gs ON gs.id_group = g.id_group
WHERE e.isSelect = 0 AND e.p51 + e.seminar > 0
  AND (e.id_a_year = 25
       OR (e.id_a_year = 26 AND s.id_w_s = 1 AND e.id_kafedra IN (1, 2, 3, 6))
       OR (e.id_a_year = 26 AND s.id_w_s = 2 AND e.id_kafedra = 1))
ORDER BY e.id_educ_sh, g.id_sub_group_int;

INSERT INTO ZELK (id_educ_sh, id_teacher, id_group, n_lk, n_lb, n_pr, n_sem, manual_kp, prov_reyt, groupKonsult,
                  interactive, online, offline, isKPV, id_type_chasov, plan_fakt, id_ebe_var, beg_nedel, end_nedel,
                  Vedomost, OLM_user, OLM_update)
SELECT e.id_educ_sh,
       CASE WHEN e.id_kafedra = 1 AND e.id_a_year > 25 AND e.id_discipline % 2 = 1 THEN 31
            ELSE (e.id_kafedra - 1) * 5 + 4 + e.id_discipline % 2 END,
       g.id_group,
       0, e.p52, e.p53, 0,
       CASE WHEN e.id_examination = 4 THEN 3 * (SELECT COUNT(*) FROM student st WHERE st.id_group = g.id_group AND st.status = 1) ELSE 0 END,
       0, 0, 0, 0, 0, 0, 1, 0, ISNULL(gs.id_ebe_var, 1), 1, 18,
       CASE WHEN e.id_a_year = 25 THEN 1 ELSE 0 END,
       CASE e.id_kafedra WHEN 1 THEN 'petrova' WHEN 3 THEN 'sidorov' WHEN 4 THEN 'sidorov'
                         WHEN 5 THEN 'novikov' WHEN 6 THEN 'kozlova' ELSE 'admin' END,
       CASE WHEN e.id_a_year = 25 THEN '2025-06-20 10:00:00.000' ELSE '2026-06-18 11:30:00.000' END
FROM educ_sh e
INNER JOIN semester s ON s.id_semester = e.id_semester
INNER JOIN [group] g ON g.id_speciality = e.id_speciality
INNER JOIN g_r_y r ON r.id_group = g.id_group AND r.id_a_year = e.id_a_year AND r.id_rate = s.kurs
LEFT JOIN g_s gs ON gs.id_group = g.id_group
WHERE e.isSelect = 0 AND e.p52 + e.p53 > 0
  AND (e.id_a_year = 25 OR (e.id_a_year = 26 AND s.id_w_s = 1 AND e.id_kafedra IN (1, 2, 3, 6)))
ORDER BY e.id_educ_sh, g.id_sub_group_int;

-- The lectures in databases for ИВТ-25-2 are still to be given to Соколова's stream.
DELETE FROM ZELK
WHERE id_group = 4 AND id_teacher = 3
  AND id_educ_sh IN (SELECT id_educ_sh FROM educ_sh WHERE id_a_year = 26 AND id_speciality = 1 AND id_discipline = 2);

-- Операционные системы for ПИ in the second half-year: Егоров was given six lecture hours more
-- than the curriculum holds, and the laboratory work is not given yet, so that the hours left
-- under the curriculum show in every colour: lectures over, laboratory work left, the rest done.
INSERT INTO ZELK (id_educ_sh, id_teacher, id_group, n_lk, n_lb, n_pr, n_sem, manual_kp, prov_reyt, groupKonsult,
                  interactive, online, offline, isKPV, id_type_chasov, plan_fakt, id_ebe_var, beg_nedel, end_nedel,
                  Vedomost, OLM_user, OLM_update)
SELECT e.id_educ_sh, 31, g.id_group, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, ISNULL(gs.id_ebe_var, 1), 1, 18, 0,
       'petrova', '2026-11-20 14:10:00.000'
FROM educ_sh e
INNER JOIN semester s ON s.id_semester = e.id_semester
INNER JOIN [group] g ON g.id_speciality = e.id_speciality
INNER JOIN g_r_y r ON r.id_group = g.id_group AND r.id_a_year = e.id_a_year AND r.id_rate = s.kurs
LEFT JOIN g_s gs ON gs.id_group = g.id_group
WHERE e.id_a_year = 26 AND e.id_kafedra = 1 AND e.id_speciality = 2 AND e.id_semester = 4 AND e.id_discipline = 3
ORDER BY g.id_sub_group_int;

-- Actual load entered after the planning window of mathematics closed: Фёдоров replaced a
-- colleague in the practicals of linear algebra for ИВТ-26-1, paid by the hour.
INSERT INTO ZELK (id_educ_sh, id_teacher, id_group, n_lk, n_lb, n_pr, n_sem, isKPV, id_type_chasov, plan_fakt,
                  id_ebe_var, beg_nedel, end_nedel, Vedomost, OLM_user, OLM_update)
SELECT e.id_educ_sh, 10, 5, 0, 0, 4, 0, 0, 2, 1, 1, 10, 11, 0, 'admin', '2026-11-16 09:15:00.000'
FROM educ_sh e
WHERE e.id_a_year = 26 AND e.id_speciality = 1 AND e.id_semester = 1 AND e.id_discipline = 8;

---------------------------------------------------------------------------------------------
-- Marks
---------------------------------------------------------------------------------------------
-- Every student of 2025/2026 has the lecturer's mark; in 2026/2027 the credit in
-- Web-технологии has been taken by ИВТ-24-1.
INSERT INTO st_ocenka (id_student, id_a_year, id_semester, id_discipline, id_examination, kredit, id_teacher,
                       ocenka, date_ocenka)
SELECT st.id_student, e.id_a_year, e.id_semester, e.id_discipline, e.id_examination, e.krdt, z.id_teacher,
       3 + st.id_student % 3,
       CASE WHEN e.id_semester % 2 = 1 THEN '2026-01-20 00:00:00.000' ELSE '2026-06-15 00:00:00.000' END
FROM ZELK z
INNER JOIN educ_sh e ON e.id_educ_sh = z.id_educ_sh
INNER JOIN student st ON st.id_group = z.id_group AND st.status = 1
WHERE e.id_a_year = 25 AND z.n_lk > 0
ORDER BY z.id_zelk, st.id_student;

INSERT INTO st_ocenka (id_student, id_a_year, id_semester, id_discipline, id_examination, kredit, id_teacher,
                       ocenka, date_ocenka)
SELECT st.id_student, e.id_a_year, e.id_semester, e.id_discipline, e.id_examination, e.krdt, z.id_teacher,
       5, '2026-12-10 00:00:00.000'
FROM ZELK z
INNER JOIN educ_sh e ON e.id_educ_sh = z.id_educ_sh
INNER JOIN student st ON st.id_group = z.id_group AND st.status = 1
WHERE e.id_a_year = 26 AND e.id_discipline = 5 AND e.id_speciality = 1 AND z.id_group = 1 AND z.n_lk > 0
ORDER BY st.id_student;

---------------------------------------------------------------------------------------------
-- Elective streams
---------------------------------------------------------------------------------------------
INSERT INTO ZELKkrdt (id_a_year, id_kafedra, id_teacher, id_discipline, id_semester, subgroup, n_lk, n_lb, n_pr,
                      prov_reyt, OLM_user, OLM_update, id_type_chasov, id_examination, id_w_s, plan_fakt, id_o_z,
                      id_ebe_var, id_vid_zaniatiy, id_f_educ, kredit, tempUpdated, dop_potokname, online, offline,
                      Vedomost)
VALUES
    (26, 1, 2, 25, 5, 1, 18, 0, 18, 4, 'petrova', '2026-06-25 12:00:00.000', 1, 1, 1, 0, 1, 1, 1, 1, 3, 0, 'ИВТ-24-1 МО', 0, 0, 0),
    (26, 1, 2, 25, 5, 2, 18, 0, 18, 4, 'petrova', '2026-06-25 12:05:00.000', 1, 1, 1, 0, 1, 1, 1, 1, 3, 0, 'ИВТ-24-2 МО', 0, 0, 0),
    (26, 6, 27, 23, 3, 1, 0, 0, 36, 2, 'kozlova', '2026-06-26 09:40:00.000', 1, 2, 1, 0, 1, 1, 3, 1, 2, 0, 'ИВТ-25 ДА', 0, 0, 0),
    (26, 6, 27, 23, 3, 2, 0, 0, 36, 2, 'kozlova', '2026-06-26 09:45:00.000', 1, 2, 1, 0, 1, 1, 3, 1, 2, 0, 'ЭК-25, СТР-25 ДА', 0, 0, 0),
    (25, 6, 27, 23, 3, 1, 0, 0, 36, 2, 'kozlova', '2025-06-24 10:00:00.000', 1, 2, 1, 0, 1, 1, 3, 1, 2, 0, 'ИВТ-24 ДА', 0, 0, 1);

INSERT INTO ZELK_krdt_kolst (id_zelkkrdt, id_a_year, id_w_s, id_faculty, id_kafedra, id_discipline, id_examination,
                             id_vid_zaniatiy, id_teacher, subgroup, kol_b, kol_k)
SELECT k.id_zelkKrdt, k.id_a_year, k.id_w_s, f.id_faculty, k.id_kafedra, k.id_discipline, k.id_examination, 0,
       k.id_teacher, k.subgroup, 6 + f.id_faculty, f.id_faculty
FROM ZELKkrdt k
INNER JOIN faculty f ON f.id_faculty = 1 OR (k.subgroup = 2 AND k.id_kafedra = 6 AND f.id_faculty IN (2, 3))
WHERE NOT (k.subgroup = 2 AND k.id_kafedra = 6 AND f.id_faculty = 1)
ORDER BY k.id_zelkKrdt, f.id_faculty;

---------------------------------------------------------------------------------------------
-- Teaching staff, additional load
---------------------------------------------------------------------------------------------
EXEC SP_ZELK_pps_insert @id_a_year = 25, @id_kafedra = 1, @id_kassa = 1;
EXEC SP_ZELK_pps_insert @id_a_year = 25, @id_kafedra = 3, @id_kassa = 1;
EXEC SP_ZELK_pps_insert @id_a_year = 26, @id_kafedra = 1, @id_kassa = 1;
-- The rates of informatics in 2026/2027 are shared between the two forms of study it teaches
-- and are part-time as yet, so that its teachers stand under, at and over their norms:
-- Волков over, Соколова and Васильев under, the others within 5 %.
UPDATE ZELK_pps
SET skor_stavka = CASE id_teacher WHEN 1 THEN 0.15 WHEN 2 THEN 0.25 WHEN 3 THEN 0.25 WHEN 4 THEN 0.15
                                  WHEN 8 THEN 0.125 WHEN 31 THEN 0.125 ELSE skor_stavka END
WHERE id_a_year = 26 AND id_kafedra = 1;

INSERT INTO ZELK_naznachenie (ZELK_naznachenie) VALUES
    ('Кураторство академической группы'),
    ('Руководство научной работой студентов'),
    ('Профориентационная работа'),
    ('Подготовка студентов к олимпиаде'),
    ('Разработка учебно-методического комплекса');

INSERT INTO ZELKDop (id_a_year, id_ws, id_kafedra, id_bk, id_teacher, id_type_chasov, hour, forWhat, plan_fakt,
                     id_kassa, id_ZELK_naznachenie) VALUES
    (26, 1, 1, 1, 3, 1, 20, NULL, 0, 1, 1),
    (26, 1, 1, 1, 2, 1, 40, NULL, 0, 1, 2),
    (26, 1, 1, 2, 4, 2, 12, NULL, 1, 1, 4),
    (26, 2, 1, 1, 31, 1, 16, NULL, 0, 1, 3),
    (26, 1, 3, 1, 13, 1, 24, NULL, 0, 1, 1),
    (25, 1, 1, 1, 3, 1, 20, NULL, 1, 1, 1);

---------------------------------------------------------------------------------------------
-- Filling schedule
---------------------------------------------------------------------------------------------
-- 2025/2026 was planned in May and June 2025. In the current year the windows are set from
-- the day the database is built: informatics, accounting and languages are open, mathematics
-- and building structures closed, economics open for the second half-year only.
EXEC SP_zelkPermiss_insert @id_a_year = 25, @id_ws = 1;
EXEC SP_zelkPermiss_insert @id_a_year = 25, @id_ws = 2;
UPDATE zelkPermiss SET begDate = '2025-05-12 00:00:00.000', endDate = '2025-06-30 00:00:00.000'
WHERE id_a_year = 25;

EXEC SP_zelkPermiss_insert @id_a_year = 26, @id_ws = 1;
EXEC SP_zelkPermiss_insert @id_a_year = 26, @id_ws = 2;
UPDATE zelkPermiss
SET begDate = DATEADD(day, -60, CONVERT(date, GETDATE())),
    endDate = DATEADD(day, CASE WHEN id_ws = 1 THEN 45 ELSE 120 END, CONVERT(date, GETDATE()))
WHERE id_a_year = 26 AND id_kafedra IN (1, 4, 6);
UPDATE zelkPermiss
SET begDate = DATEADD(day, -120, CONVERT(date, GETDATE())),
    endDate = DATEADD(day, -10, CONVERT(date, GETDATE()))
WHERE id_a_year = 26 AND (id_kafedra IN (2, 5) OR (id_kafedra = 3 AND id_ws = 1));
UPDATE zelkPermiss
SET begDate = DATEADD(day, -5, CONVERT(date, GETDATE())),
    endDate = DATEADD(day, 120, CONVERT(date, GETDATE()))
WHERE id_a_year = 26 AND id_kafedra = 3 AND id_ws = 2;
