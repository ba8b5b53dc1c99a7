-- What the session reads at the main window's first show: user 42 with rights to the filling
-- schedule and a name, the report base address, the form-of-study setting (row 60, changed by
-- the tests) and the current period.
CREATE TABLE prog_rights (id_OLM_user int, id_prog_list int, securitys int);
CREATE TABLE OLMTeacher (id_olm_login int, id_teacher int);
CREATE TABLE t_fio (id_teacher int, s_t_fio nvarchar(100));
CREATE TABLE VuzDefaults (id_vuz_defaults int, n_field nvarchar(200), id_field int);
GO
CREATE VIEW V_GetCurrentAcademicIdYear AS SELECT 7 AS id_a_year;
GO
CREATE VIEW V_GetCurrentAcademicIdWS AS SELECT 2 AS id_ws;
GO
CREATE PROCEDURE SP_user_prog @id_OLM_user int, @id_prog_list int
AS
    SELECT securitys FROM prog_rights WHERE id_OLM_user = @id_OLM_user AND id_prog_list = @id_prog_list;
GO
INSERT INTO prog_rights VALUES (42, 29, 5);
INSERT INTO prog_rights VALUES (42, 20, 1);
INSERT INTO OLMTeacher VALUES (42, 7);
INSERT INTO t_fio VALUES (7, 'Петрова Анна Сергеевна');
INSERT INTO VuzDefaults VALUES (22, 'http://reports.example/ReportServer?', NULL);
INSERT INTO VuzDefaults VALUES (60, NULL, 7);
