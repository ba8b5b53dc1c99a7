-- The statistics ANALYZE gathers on a university four times the size of one, so that the
-- query-plan test plans the windows' statements as SQLite plans them there, on a small copy.
-- Made by: zelk-gen-university --out u4.db --scale 4 (seed 1), then
--   sqlite3 u4.db "SELECT 'INSERT INTO sqlite_stat1 VALUES (' || quote(tbl) || ', ' || quote(idx) || ', ' || quote(stat) || ');' FROM sqlite_stat1 ORDER BY tbl, idx"
-- Make it again when an index is added or dropped (the test refuses an index it lacks).
INSERT INTO sqlite_stat1 VALUES ('DisciplineForStudent', 'IX_dfs_stream', '240347 53 7 6');
INSERT INTO sqlite_stat1 VALUES ('Kassa', 'sqlite_autoindex_Kassa_1', '3 1');
INSERT INTO sqlite_stat1 VALUES ('OLMLogin', 'UX_OLMLogin_login', '601 1');
INSERT INTO sqlite_stat1 VALUES ('OLMLogin', 'sqlite_autoindex_OLMLogin_1', '601 1');
INSERT INTO sqlite_stat1 VALUES ('OLMProgVersion', 'sqlite_autoindex_OLMProgVersion_1', '1 1');
INSERT INTO sqlite_stat1 VALUES ('OLMTeacher', 'sqlite_autoindex_OLMTeacher_1', '601 1');
INSERT INTO sqlite_stat1 VALUES ('Report_url', 'sqlite_autoindex_Report_url_1', '4 1');
INSERT INTO sqlite_stat1 VALUES ('TypeChasov', NULL, '3');
INSERT INTO sqlite_stat1 VALUES ('User_Kafedra', 'IX_User_Kafedra', '1200 2 1');
INSERT INTO sqlite_stat1 VALUES ('VuzDefaults', 'sqlite_autoindex_VuzDefaults_1', '2 1');
INSERT INTO sqlite_stat1 VALUES ('ZELK', 'IX_ZELK_educ_sh', '1599847 8 4');
INSERT INTO sqlite_stat1 VALUES ('ZELKDop', 'IX_ZELKDop', '12000 20 4 2');
INSERT INTO sqlite_stat1 VALUES ('ZELK_doljnost', NULL, '5');
INSERT INTO sqlite_stat1 VALUES ('ZELK_gr_kolst', 'IX_ZELK_gr_kolst', '40032 4 1');
INSERT INTO sqlite_stat1 VALUES ('ZELK_krdt_kolst', 'IX_ZELK_krdt_kolst', '181758 1');
INSERT INTO sqlite_stat1 VALUES ('ZELK_naznachenie', NULL, '4');
INSERT INTO sqlite_stat1 VALUES ('ZELK_pps', 'IX_ZELK_pps', '59868 100 20 1');
INSERT INTO sqlite_stat1 VALUES ('ZELKkrdt', 'IX_ZELKkrdt_stream', '181758 36352 6 5');
INSERT INTO sqlite_stat1 VALUES ('_grants', 'sqlite_autoindex__grants_1', '14 7 3 1');
INSERT INTO sqlite_stat1 VALUES ('_logins', 'sqlite_autoindex__logins_1', '602 1');
INSERT INTO sqlite_stat1 VALUES ('_members', 'sqlite_autoindex__members_1', '601 301 1');
INSERT INTO sqlite_stat1 VALUES ('_objects', 'sqlite_autoindex__objects_1', '25 1');
INSERT INTO sqlite_stat1 VALUES ('_roles', 'sqlite_autoindex__roles_1', '1 1');
INSERT INTO sqlite_stat1 VALUES ('a_year', 'sqlite_autoindex_a_year_1', '5 1');
INSERT INTO sqlite_stat1 VALUES ('bk', 'sqlite_autoindex_bk_1', '2 1');
INSERT INTO sqlite_stat1 VALUES ('discipline', 'sqlite_autoindex_discipline_1', '12000 1');
INSERT INTO sqlite_stat1 VALUES ('ebe_var', 'sqlite_autoindex_ebe_var_1', '3 1');
INSERT INTO sqlite_stat1 VALUES ('educ_sh', 'IX_educ_sh_kafedra', '230400 384 77 10');
INSERT INTO sqlite_stat1 VALUES ('examination', 'sqlite_autoindex_examination_1', '4 1');
INSERT INTO sqlite_stat1 VALUES ('f_educ', 'sqlite_autoindex_f_educ_1', '3 1');
INSERT INTO sqlite_stat1 VALUES ('faculty', 'sqlite_autoindex_faculty_1', '60 1');
INSERT INTO sqlite_stat1 VALUES ('g_r_y', 'IX_g_r_y', '25077 3 1');
INSERT INTO sqlite_stat1 VALUES ('g_s', 'sqlite_autoindex_g_s_1', '10008 1');
INSERT INTO sqlite_stat1 VALUES ('group', 'IX_group_speciality', '10008 21');
INSERT INTO sqlite_stat1 VALUES ('group', 'sqlite_autoindex_group_1', '10008 1');
INSERT INTO sqlite_stat1 VALUES ('kafedra', 'sqlite_autoindex_kafedra_1', '600 1');
INSERT INTO sqlite_stat1 VALUES ('prog_list', 'sqlite_autoindex_prog_list_1', '2 1');
INSERT INTO sqlite_stat1 VALUES ('semester', 'sqlite_autoindex_semester_1', '8 1');
INSERT INTO sqlite_stat1 VALUES ('speciality', 'sqlite_autoindex_speciality_1', '480 1');
INSERT INTO sqlite_stat1 VALUES ('st_ocenka', 'IX_st_ocenka', '601003 62 34 26 25');
INSERT INTO sqlite_stat1 VALUES ('student', 'IX_student_group', '224572 23');
INSERT INTO sqlite_stat1 VALUES ('student', 'sqlite_autoindex_student_1', '224572 1');
INSERT INTO sqlite_stat1 VALUES ('t_fio', 'sqlite_autoindex_t_fio_1', '12000 1');
INSERT INTO sqlite_stat1 VALUES ('teacher', 'sqlite_autoindex_teacher_1', '12000 1');
INSERT INTO sqlite_stat1 VALUES ('teacher_kafedra', 'IX_teacher_kafedra', '59868 100 20');
INSERT INTO sqlite_stat1 VALUES ('teacher_kafedra', 'IX_teacher_kafedra_teacher', '59868 5 5 1');
INSERT INTO sqlite_stat1 VALUES ('uch_plan', NULL, '46080');
INSERT INTO sqlite_stat1 VALUES ('user_prog', 'IX_user_prog', '602 1 1');
INSERT INTO sqlite_stat1 VALUES ('vid_zaniatiy', 'sqlite_autoindex_vid_zaniatiy_1', '4 1');
INSERT INTO sqlite_stat1 VALUES ('w_s', 'sqlite_autoindex_w_s_1', '2 1');
INSERT INTO sqlite_stat1 VALUES ('zelkPermiss', 'IX_zelkPermiss', '6000 1200 600 1');
INSERT INTO sqlite_stat1 VALUES ('zelk_elements', NULL, '17');
