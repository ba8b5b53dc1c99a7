-- Load records and what their rules read: a small department with two groups.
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
CREATE TABLE zelkPermiss (
    id_zelkPermiss int IDENTITY(1,1) PRIMARY KEY,
    id_a_year int NOT NULL,
    id_kafedra int NOT NULL,
    id_w_s int NULL,
    begDate datetime NULL,
    endDate datetime NULL
);
CREATE TABLE g_s (id_group int NOT NULL, id_ebe_var int NULL);
CREATE TABLE grp (
    id_group int NOT NULL, p20 varchar(20) NULL, id_educ_sh int NULL, o_z int NULL,
    all_st int NULL, b_st int NULL, k_st int NULL, p51 float NULL, p52 float NULL, p53 float NULL,
    srs float NULL, p54 int NULL, seminar float NULL, interactive float NULL
);
CREATE TABLE TypeChasov (id_type_chasov int IDENTITY(1,1) PRIMARY KEY, n_type_chasov nvarchar(50) NULL);
INSERT INTO TypeChasov (n_type_chasov) VALUES ('Основные');
INSERT INTO TypeChasov (n_type_chasov) VALUES ('Почасовые');

INSERT INTO grp (id_group, p20, id_educ_sh, o_z, all_st, b_st, k_st, p51, p52, p53) VALUES (10, 'ИВТ-21', 501, 1, 25, 20, 5, 36, 18, 18);
INSERT INTO grp (id_group, p20, id_educ_sh, o_z, all_st, b_st, k_st, p51, p52, p53) VALUES (11, 'ИВТ-22', 502, 1, 24, 24, 0, 36, 18, 18);
INSERT INTO grp (id_group, p20, id_educ_sh, o_z, all_st, b_st, k_st, p51, p52, p53) VALUES (12, 'ПМ-21', 503, 1, 20, 10, 10, 36, 0, 36);
INSERT INTO g_s (id_group, id_ebe_var) VALUES (10, 3);
INSERT INTO g_s (id_group, id_ebe_var) VALUES (11, NULL);

-- Department 12 of year 3 has an open filling period; department 13 only an ended one.
INSERT INTO zelkPermiss (id_a_year, id_kafedra, id_w_s, begDate, endDate) VALUES (3, 12, 1, '2020-09-01', '2099-12-31');
INSERT INTO zelkPermiss (id_a_year, id_kafedra, id_w_s, begDate, endDate) VALUES (3, 13, 1, '2020-09-01', '2021-01-31');

INSERT INTO ZELK (id_educ_sh, id_teacher, id_group, plan_fakt, id_type_chasov) VALUES (501, 7, 10, 0, 1);
INSERT INTO ZELK (id_educ_sh, id_teacher, id_group, n_lk, online, plan_fakt, id_type_chasov) VALUES (501, 8, 10, 4, 2, 0, 1);
INSERT INTO ZELKkrdt (id_a_year, id_kafedra, id_teacher, subgroup, gr_kons, n_lk, id_ebe_var) VALUES (3, 12, 7, 1, 5, 10, 3);
INSERT INTO ZELKkrdt (id_a_year, id_kafedra, id_teacher, subgroup, n_lk) VALUES (3, 12, 8, 2, 6);
