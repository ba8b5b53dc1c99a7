-- Tables of the OLM database that the ZELK client reads or writes, with the university's
-- reference tables that its statements join. Keys of reference tables are given by the
-- university's own numbering; tables the client writes to number their rows themselves.

---------------------------------------------------------------------------------------------
-- Calendar
---------------------------------------------------------------------------------------------
CREATE TABLE a_year (
    id_a_year int PRIMARY KEY,
    p32 nvarchar(10) NOT NULL,          -- shown name, '2026/2027'
    sh_year int NULL,                   -- first calendar year of the academic year
    u_god int NULL,                     -- last calendar year of the academic year
    beg_date datetime NOT NULL,         -- 1 September
    end_date datetime NOT NULL          -- 1 September of the next year (exclusive)
);
GO
CREATE TABLE w_s (
    id_w_s int PRIMARY KEY,
    p42 nvarchar(25) NOT NULL,
    ws_sort int NOT NULL
);
GO
CREATE TABLE semester (
    id_semester int PRIMARY KEY,
    p43 nvarchar(15) NOT NULL,
    id_w_s int NOT NULL,                -- odd semesters fall in the first half-year
    kurs int NOT NULL                   -- year of study
);
GO

---------------------------------------------------------------------------------------------
-- Structure of the university
---------------------------------------------------------------------------------------------
CREATE TABLE faculty (
    id_faculty int PRIMARY KEY,
    Faculty nvarchar(250) NOT NULL,
    short_name nvarchar(20) NULL
);
GO
CREATE TABLE kafedra (
    id_kafedra int PRIMARY KEY,
    f1 nvarchar(300) NOT NULL,
    short_name nvarchar(30) NULL,
    id_faculty int NULL
);
GO
CREATE TABLE Kassa (
    id_kassa int PRIMARY KEY,
    name nvarchar(25) NOT NULL
);
GO
CREATE TABLE f_educ (
    id_f_educ int PRIMARY KEY,
    p108 nvarchar(200) NOT NULL,
    id_o_z int NOT NULL                 -- 1 full-time, 2 extramural, 3 evening
);
GO
CREATE TABLE speciality (
    id_speciality int PRIMARY KEY,
    code nvarchar(20) NOT NULL,
    n_speciality nvarchar(250) NOT NULL,
    short_name nvarchar(10) NOT NULL,
    id_faculty int NOT NULL,
    id_f_educ int NOT NULL
);
GO
CREATE TABLE [group] (
    id_group int PRIMARY KEY,
    p20 nvarchar(20) NOT NULL,
    id_speciality int NOT NULL,
    god_post int NOT NULL,              -- year of admission
    id_sub_group_int int NOT NULL       -- order of the group within its speciality and year
);
GO
CREATE INDEX IX_group_speciality ON [group] (id_speciality);
GO
-- Year of study of each group in each academic year.
CREATE TABLE g_r_y (
    id_g_r_y int IDENTITY(1,1) PRIMARY KEY,
    id_group int NOT NULL,
    id_a_year int NOT NULL,
    id_rate int NOT NULL
);
GO
CREATE INDEX IX_g_r_y ON g_r_y (id_group, id_a_year);
GO
-- Grading scale of a group.
CREATE TABLE ebe_var (
    id_ebe_var int PRIMARY KEY,
    n_ebe_var nvarchar(100) NOT NULL
);
GO
CREATE TABLE g_s (
    id_group int PRIMARY KEY,
    id_ebe_var int NULL
);
GO
-- Planned numbers of students of a group for its year of study.
CREATE TABLE ZELK_gr_kolst (
    id_zelk_gr_kolst int IDENTITY(1,1) PRIMARY KEY,
    id_group int NOT NULL,
    id_rate int NOT NULL,
    kol_b int NULL,
    kol_k int NULL
);
GO
-- The planned students of one group (the fixed window asks for them by group and rate).
CREATE INDEX IX_ZELK_gr_kolst ON ZELK_gr_kolst (id_group, id_rate);
GO
CREATE TABLE bk (
    id_bk int PRIMARY KEY,
    name nvarchar(20) NOT NULL
);
GO
CREATE TABLE student (
    id_student int PRIMARY KEY,
    fio nvarchar(150) NOT NULL,
    id_group int NOT NULL,
    id_bk int NOT NULL,                 -- 1 budget, 2 contract
    status int NOT NULL DEFAULT 1       -- 1 studying, 0 expelled or on leave
);
GO
CREATE INDEX IX_student_group ON student (id_group);
GO

---------------------------------------------------------------------------------------------
-- Curricula
---------------------------------------------------------------------------------------------
CREATE TABLE discipline (
    id_discipline int PRIMARY KEY,
    n_discipline nvarchar(300) NOT NULL
);
GO
CREATE TABLE examination (
    id_examination int PRIMARY KEY,
    examination nvarchar(50) NOT NULL
);
GO
CREATE TABLE vid_zaniatiy (
    id_vid_zaniatiy int PRIMARY KEY,
    name_vid_zaniatiy nvarchar(150) NOT NULL
);
GO
-- The standard curriculum of a speciality, semester by semester; the working curriculum of a
-- year (educ_sh) is made from it for the groups that study in that year.
CREATE TABLE uch_plan (
    id_uch_plan int IDENTITY(1,1) PRIMARY KEY,
    id_speciality int NOT NULL,
    id_semester int NOT NULL,
    id_kafedra int NOT NULL,
    id_discipline int NOT NULL,
    id_examination int NOT NULL,
    krdt int NOT NULL,
    isSelect bit NOT NULL DEFAULT 0,    -- 1: elective discipline, students register for it
    p51 float NOT NULL DEFAULT 0,       -- lectures
    p52 float NOT NULL DEFAULT 0,       -- laboratory work
    p53 float NOT NULL DEFAULT 0,       -- practicals
    seminar float NOT NULL DEFAULT 0,
    rzr float NOT NULL DEFAULT 0        -- calculation and graphic work
);
GO
-- Working curriculum: one row per speciality, semester, discipline, credits and control form
-- of one academic year, with the department that teaches it.
CREATE TABLE educ_sh (
    id_educ_sh int IDENTITY(1,1) PRIMARY KEY,
    id_a_year int NOT NULL,
    id_semester int NOT NULL,
    id_speciality int NOT NULL,
    id_kafedra int NOT NULL,
    id_discipline int NOT NULL,
    id_examination int NOT NULL,
    krdt int NOT NULL,
    isSelect bit NOT NULL DEFAULT 0,
    p51 float NULL,
    p52 float NULL,
    p53 float NULL,
    seminar float NULL,
    srs float NULL,                     -- independent work
    interactive float NULL,
    ind_z float NULL,
    rzr float NULL,
    p54 int NULL                        -- all hours
);
GO
CREATE INDEX IX_educ_sh_kafedra ON educ_sh (id_kafedra, id_a_year, id_semester);
GO
CREATE VIEW specialityV AS
SELECT sp.id_speciality, sp.code, sp.n_speciality, sp.short_name, sp.id_faculty, sp.id_f_educ,
       f.p108, f.id_o_z
FROM speciality sp INNER JOIN f_educ f ON f.id_f_educ = sp.id_f_educ;
GO

---------------------------------------------------------------------------------------------
-- Elective registrations and marks
---------------------------------------------------------------------------------------------
CREATE TABLE DisciplineForStudent (
    id_discipline_for_student int IDENTITY(1,1) PRIMARY KEY,
    id_student int NOT NULL,
    id_discipline int NOT NULL,
    id_kafedra int NOT NULL,
    id_teacher int NOT NULL,
    id_examination int NOT NULL,
    kredit int NOT NULL,
    subgroup int NULL,                  -- stream number
    id_ins_year int NOT NULL,
    id_ins_semester int NOT NULL,
    reg_date datetime NULL
);
GO
CREATE INDEX IX_dfs_stream ON DisciplineForStudent (id_discipline, id_teacher, id_ins_year);
GO
CREATE TABLE st_ocenka (
    id_st_ocenka int IDENTITY(1,1) PRIMARY KEY,
    id_student int NOT NULL,
    id_a_year int NOT NULL,
    id_semester int NOT NULL,
    id_discipline int NOT NULL,
    id_examination int NOT NULL,
    kredit int NOT NULL,
    id_teacher int NOT NULL,
    ocenka int NULL,
    date_ocenka datetime NULL
);
CREATE INDEX IX_st_ocenka ON st_ocenka (id_discipline, id_a_year, id_semester, id_teacher);
GO

---------------------------------------------------------------------------------------------
-- Teachers
---------------------------------------------------------------------------------------------
CREATE TABLE teacher (
    id_teacher int PRIMARY KEY,
    p26 nvarchar(50) NOT NULL,          -- surname
    p27 nvarchar(50) NOT NULL,          -- first name
    p28 nvarchar(50) NULL,              -- patronymic
    uch_stepen nvarchar(50) NULL
);
GO
CREATE TABLE t_fio (
    id_teacher int PRIMARY KEY,
    t_fio nvarchar(50) NOT NULL,        -- 'Петрова А.С.'
    s_t_fio nvarchar(150) NOT NULL      -- 'Петрова Анна Сергеевна'
);
GO
CREATE TABLE ZELK_doljnost (
    id_zelk_doljnost int IDENTITY(1,1) PRIMARY KEY,
    id_a_year int NULL,
    n_doljnost nvarchar(100) NOT NULL,
    chasy int NULL                      -- teaching hours of a full rate
);
GO
-- Who works at which department in which year.
CREATE TABLE teacher_kafedra (
    id_teacher_kafedra int IDENTITY(1,1) PRIMARY KEY,
    id_teacher int NOT NULL,
    id_kafedra int NOT NULL,
    id_a_year int NOT NULL,
    stavka float NULL,
    id_zelk_doljnost int NULL
);
GO
CREATE INDEX IX_teacher_kafedra ON teacher_kafedra (id_kafedra, id_a_year);
CREATE INDEX IX_teacher_kafedra_teacher ON teacher_kafedra (id_teacher, id_kafedra, id_a_year);
GO
CREATE TABLE Photo (
    id_teacher int PRIMARY KEY,
    photo varbinary(max) NULL
);
GO

---------------------------------------------------------------------------------------------
-- Users of the information system
---------------------------------------------------------------------------------------------
-- pass_md5: upper-case MD5 of the password. password_state: below 0 the user must change the
-- password at every sign-in, below 20 at the first one. work_login and work_password are the
-- working SQL Server login handed to the program, stored as handed out (every character
-- lowered by one, like the credentials file).
CREATE TABLE OLMLogin (
    id_olm_login int PRIMARY KEY,
    login nvarchar(50) NOT NULL,
    pass_md5 nvarchar(32) NOT NULL,
    password_state int NOT NULL DEFAULT 100,
    work_login nvarchar(20) NOT NULL,
    work_password nvarchar(20) NOT NULL,
    blocked bit NOT NULL DEFAULT 0,
    pass_changed datetime NULL
);
GO
CREATE UNIQUE INDEX UX_OLMLogin_login ON OLMLogin (login);
GO
CREATE TABLE OLMLoginLog (
    id_olm_login_log int IDENTITY(1,1) PRIMARY KEY,
    login nvarchar(50) NULL,
    ip nvarchar(50) NULL,
    computer nvarchar(100) NULL,
    prog nvarchar(20) NULL,
    new_password bit NULL,
    log_date datetime NULL,
    accepted bit NULL
);
GO
CREATE TABLE OLMProgVersion (
    prog nvarchar(20) PRIMARY KEY,
    version int NOT NULL
);
GO
CREATE TABLE OLMTeacher (
    id_olm_login int PRIMARY KEY,
    id_teacher int NOT NULL
);
GO
CREATE TABLE User_Kafedra (
    id_user_kafedra int IDENTITY(1,1) PRIMARY KEY,
    id_login int NOT NULL,
    id_kafedra int NOT NULL
);
GO
-- The departments of one user.
CREATE INDEX IX_User_Kafedra ON User_Kafedra (id_login, id_kafedra);
GO
CREATE TABLE prog_list (
    id_prog_list int PRIMARY KEY,
    n_prog nvarchar(100) NOT NULL
);
GO
CREATE TABLE user_prog (
    id_user_prog int IDENTITY(1,1) PRIMARY KEY,
    id_olm_user int NOT NULL,
    id_prog_list int NOT NULL,
    securitys int NOT NULL DEFAULT 0
);
GO
-- A user's rights in one list of the program.
CREATE INDEX IX_user_prog ON user_prog (id_olm_user, id_prog_list);
GO

---------------------------------------------------------------------------------------------
-- Settings and reports
---------------------------------------------------------------------------------------------
CREATE TABLE VuzDefaults (
    id_vuz_defaults int PRIMARY KEY,
    n_field nvarchar(500) NULL,
    id_field int NULL,
    comment nvarchar(300) NULL
);
GO
CREATE TABLE Report_url (
    id_report_url int PRIMARY KEY,
    report_prog nvarchar(50) NOT NULL,
    report_url nvarchar(1000) NULL,
    n_report nvarchar(300) NULL
);
GO

---------------------------------------------------------------------------------------------
-- Teaching load
---------------------------------------------------------------------------------------------
CREATE TABLE TypeChasov (
    id_type_chasov int IDENTITY(1,1) PRIMARY KEY,
    n_type_chasov nvarchar(50) NOT NULL
);
GO
-- Titles of the hour columns of the load records, in the order the grids show them.
CREATE TABLE zelk_elements (
    id_zelk_elements int IDENTITY(1,1) PRIMARY KEY,
    r_element nvarchar(50) NOT NULL,
    n_element nvarchar(50) NULL,
    visible bit NOT NULL DEFAULT 1,
    order_pole int NULL,
    formula nvarchar(100) NULL,
    short_n_element nvarchar(50) NULL
);
GO
-- Load of fixed disciplines: one teacher's share of one curriculum row for one group.
CREATE TABLE ZELK (
    id_zelk int IDENTITY(1,1) PRIMARY KEY,
    id_educ_sh int NULL,
    id_teacher int NULL,
    id_group int NULL,
    n_lk float NULL,
    n_lb float NULL,
    n_pr float NULL,
    n_sem float NULL,
    manual_kp float NULL,
    gr_kons float NULL,
    ind_zan float NULL,
    ind_kons float NULL,
    prov_reyt float NULL,
    recenth_reyt float NULL,
    recenth_kr float NULL,
    rukov_uch_pr float NULL,
    rukov_pr_pr float NULL,
    rukov_pd_pr float NULL,
    rukov_d_proj float NULL,
    konsul_dl float NULL,
    recenth_dp float NULL,
    uchastie_v_gak float NULL,
    irs float NULL,
    prochie float NULL,
    recenth float NULL,
    rucov float NULL,
    indivKonsult float NULL,
    groupKonsult float NULL,
    srsPriemKontrol float NULL,
    interactive float NULL,
    online float NULL,
    offline float NULL,
    rec_ruk_kontrrab float NULL,
    isKPV bit NULL,
    id_type_chasov int NULL,
    plan_fakt smallint NULL,
    id_ebe_var int NULL,
    beg_nedel int NULL,
    end_nedel int NULL,
    Vedomost bit NULL,
    OLM_user nvarchar(20) NULL,
    OLM_update datetime NULL
);
GO
CREATE INDEX IX_ZELK_educ_sh ON ZELK (id_educ_sh, id_group);
GO
-- Load of elective disciplines: one record per stream.
CREATE TABLE ZELKkrdt (
    id_zelkKrdt int IDENTITY(1,1) PRIMARY KEY,
    id_disciplineName int NULL,
    id_a_year int NULL,
    id_kafedra int NULL,
    id_teacher int NULL,
    id_discipline int NULL,
    id_semester int NULL,
    subgroup int NULL,
    n_lk float NULL,
    n_lb float NULL,
    n_pr float NULL,
    n_sem float NULL,
    manual_kp float NULL,
    gr_kons float NULL,
    ind_zan float NULL,
    ind_kons float NULL,
    prov_reyt float NULL,
    recenth_reyt float NULL,
    recenth_kr float NULL,
    rukov_uch_pr float NULL,
    rukov_pr_pr float NULL,
    rukov_pd_pr float NULL,
    rukov_d_proj float NULL,
    konsul_dl float NULL,
    recenth_dp float NULL,
    uchastie_v_gak float NULL,
    irs float NULL,
    prochie float NULL,
    OLM_user nvarchar(20) NULL,
    OLM_update datetime NULL,
    rec_ruk_kontrrab float NULL,
    id_type_chasov int NULL,
    recenth float NULL,
    rucov float NULL,
    id_examination int NULL,
    id_w_s int NULL,
    plan_fakt smallint NULL,
    id_o_z int NULL,
    indivKonsult float NULL,
    groupKonsult float NULL,
    srsPriemKontrol float NULL,
    id_ebe_var int NULL,
    interactive float NULL,
    id_vid_zaniatiy int NULL,
    id_f_educ int NULL,
    kredit int NULL,
    tempUpdated bit NULL,
    dop_potokname nvarchar(300) NULL,
    online float NULL,
    offline float NULL,
    praktika_rasp smallint NULL,
    beg_nedel int NULL,
    end_nedel int NULL,
    Vedomost bit NULL
);
GO
CREATE INDEX IX_ZELKkrdt_stream ON ZELKkrdt (id_a_year, id_teacher, id_discipline);
GO
-- Planned students of each faculty on an elective stream.
CREATE TABLE ZELK_krdt_kolst (
    id_zelk_krdt_kolst int IDENTITY(1,1) PRIMARY KEY,
    id_zelkkrdt int NULL,
    id_a_year int NULL,
    id_w_s int NULL,
    id_faculty int NULL,
    id_kafedra int NULL,
    id_discipline int NULL,
    id_examination int NULL,
    id_vid_zaniatiy int NULL,
    id_teacher int NULL,
    subgroup int NULL,
    kol_b int NULL,
    kol_k int NULL
);
CREATE INDEX IX_ZELK_krdt_kolst ON ZELK_krdt_kolst (id_zelkkrdt);
GO
-- Teaching staff of a department in a year, with each teacher's position.
CREATE TABLE ZELK_pps (
    id_zelk_pps int IDENTITY(1,1) PRIMARY KEY,
    id_a_year int NULL,
    id_kafedra int NULL,
    id_teacher int NULL,
    id_zelk_doljnost int NULL,
    id_f_educ int NULL,
    skor_stavka float NULL,
    id_kassa int NULL
);
CREATE INDEX IX_ZELK_pps ON ZELK_pps (id_kafedra, id_a_year, id_teacher);
GO
CREATE TABLE ZELK_naznachenie (
    id_ZELK_naznachenie int IDENTITY(1,1) PRIMARY KEY,
    ZELK_naznachenie nvarchar(250) NULL
);
GO
-- Additional load that belongs to no curriculum row.
CREATE TABLE ZELKDop (
    id_zelk_dop int IDENTITY(1,1) PRIMARY KEY,
    id_a_year int NULL,
    id_ws int NULL,
    id_kafedra int NULL,
    id_bk int NULL,
    id_teacher int NULL,
    id_type_chasov int NULL,
    hour float NULL,
    forWhat nvarchar(150) NULL,
    plan_fakt int NULL,
    id_kassa int NULL,
    id_ZELK_naznachenie int NULL
);
GO
-- A department's additional load of one half-year.
CREATE INDEX IX_ZELKDop ON ZELKDop (id_kafedra, id_a_year, id_ws);
GO
-- Filling schedule: while today lies between begDate and endDate the department may plan.
CREATE TABLE zelkPermiss (
    id_zelkPermiss int IDENTITY(1,1) PRIMARY KEY,
    id_a_year int NOT NULL,
    id_kafedra int NOT NULL,
    id_ws int NOT NULL,
    begDate datetime NULL,
    endDate datetime NULL,
    OLM_update datetime NULL
);
GO
CREATE INDEX IX_zelkPermiss ON zelkPermiss (id_a_year, id_ws, id_kafedra);
GO
