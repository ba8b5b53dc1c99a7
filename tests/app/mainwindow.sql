-- What the main window reads when it is first shown, for two users: 42 with a name, a
-- department, a photo and filling-schedule rights; 43 with nothing.
CREATE TABLE prog_rights (id_OLM_user int, id_prog_list int, securitys int);
CREATE TABLE OLMTeacher (id_olm_login int, id_teacher int);
CREATE TABLE t_fio (id_teacher int, s_t_fio nvarchar(100));
CREATE TABLE teacher (id_teacher int, p26 nvarchar(50), p27 nvarchar(50), p28 nvarchar(50));
CREATE TABLE Photo (id_teacher int, photo varbinary(max));
CREATE TABLE VuzDefaults (id_vuz_defaults int, n_field nvarchar(200), id_field int);
CREATE TABLE User_Kafedra (id_login int, id_kafedra int);
CREATE TABLE Kafedra (id_kafedra int, f1 nvarchar(300));
CREATE TABLE a_year (id_a_year int, p32 varchar(10), sh_year int, u_god int);
CREATE TABLE w_s (id_w_s int, p42 varchar(25), ws_sort int);
CREATE TABLE bk (id_bk int, name nvarchar(20));
CREATE TABLE TypeChasov (id_type_chasov int IDENTITY(1,1) PRIMARY KEY, n_type_chasov nvarchar(50));
CREATE TABLE vid_zaniatiy (id_vid_zaniatiy int, name_vid_zaniatiy nvarchar(150));
GO
CREATE VIEW V_GetCurrentAcademicIdYear AS SELECT 7 AS id_a_year;
GO
CREATE VIEW V_GetCurrentAcademicIdWS AS SELECT 2 AS id_ws;
GO
CREATE PROCEDURE SP_user_prog @id_OLM_user int, @id_prog_list int
AS
    SELECT securitys FROM prog_rights WHERE id_OLM_user = @id_OLM_user AND id_prog_list = @id_prog_list;
GO
INSERT INTO OLMTeacher VALUES (42, 7);
INSERT INTO t_fio VALUES (7, 'Иванов Иван Иванович');
INSERT INTO teacher VALUES (7, 'Иванов', 'Иван', 'Иванович');
INSERT INTO VuzDefaults VALUES (22, 'http://reports.example/ReportServer?', NULL);
INSERT INTO VuzDefaults VALUES (60, NULL, 1);
INSERT INTO Kafedra VALUES (12, 'Кафедра информатики');
INSERT INTO Kafedra VALUES (13, 'Кафедра высшей математики');
INSERT INTO User_Kafedra VALUES (42, 13);
INSERT INTO User_Kafedra VALUES (42, 12);
INSERT INTO a_year VALUES (7, '2026/2027', 2026, 2027);
INSERT INTO w_s VALUES (1, 'Первое полугодие', 1);
INSERT INTO w_s VALUES (2, 'Второе полугодие', 2);
INSERT INTO bk VALUES (1, 'Бюджет');
INSERT INTO TypeChasov (n_type_chasov) VALUES ('Основные');
INSERT INTO vid_zaniatiy VALUES (1, 'Лекция');
