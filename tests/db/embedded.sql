-- A small OLM-like database for the embedded engine's tests.
CREATE TABLE t_kafedra (
    id_kafedra int IDENTITY(1,1) PRIMARY KEY,
    name nvarchar(100) NOT NULL,
    [group] nvarchar(20) NULL,
    rate float NULL,
    active bit DEFAULT 0,
    created datetime NULL,
    photo varbinary(max) NULL
);
CREATE TABLE dbo.t_fio (
    id_fio int IDENTITY(1,1) NOT NULL,
    id_kafedra int NULL REFERENCES t_kafedra(id_kafedra),
    s_t_fio nvarchar(50),
    born datetime NULL,
    CONSTRAINT PK_t_fio PRIMARY KEY CLUSTERED (id_fio ASC)
);
CREATE NONCLUSTERED INDEX IX_fio_kafedra ON dbo.t_fio (id_kafedra);
CREATE TABLE t_bind (id int IDENTITY(1,1) PRIMARY KEY, i int, r float, b bit, s nvarchar(50), bytes varbinary(max), d datetime);
CREATE TABLE t_when (id int NULL, d datetime NULL, day date NULL);
GO
INSERT INTO t_kafedra (name, [group], rate, active, created) VALUES (N'Математики', 'A', 1.5, 1, '2020-09-01 00:00:00.000');
INSERT INTO dbo.t_kafedra (name, [group], rate, active, created) VALUES ('Physics', 'B', 2.0, 0, '2021-02-15 10:30:00.000');
INSERT INTO [OLM].[dbo].[t_kafedra] (name, [group], rate) VALUES ('Chemistry', NULL, NULL);
INSERT INTO t_fio (id_kafedra, s_t_fio, born) VALUES
    (1, 'Ivanov', '1980-05-01 00:00:00.000'),
    (1, 'Petrov', '1990-12-25 00:00:00.000'),
    (2, 'Sidorov', NULL);
GO
CREATE VIEW v_fio AS
    SELECT f.id_fio, f.s_t_fio, k.name AS kafedra
    FROM dbo.t_fio f JOIN t_kafedra k ON k.id_kafedra = f.id_kafedra
GO
CREATE FUNCTION dbo.GetTFIO_with_pps (@id_kafedra int, @min_id int = 0)
RETURNS TABLE
AS RETURN (SELECT id_fio, s_t_fio FROM t_fio WHERE id_kafedra = @id_kafedra AND id_fio > @min_id)
GO
CREATE PROCEDURE SP_zelk_semester
    @id_a_year int,
    @id_w_s int = 1,
    @id_kafedra int = NULL,
    @note nvarchar(50) = N'none'
AS
BEGIN
    SET NOCOUNT ON;
    SELECT raiserror('Year must be positive') WHERE @id_a_year <= 0;
    SELECT @id_a_year AS y, @id_w_s AS ws, @id_kafedra AS k, @note AS note;
END
GO
CREATE PROCEDURE GET_USER @login nvarchar(50), @pass nvarchar(50), @x int, @app nvarchar(20),
    @ip nvarchar(20), @host nvarchar(50), @l2 nvarchar(50), @a int, @b int
AS
    CREATE TABLE #seen (s nvarchar(50));
    INSERT INTO #seen (s) VALUES (@login), (@host);
    SELECT count(*) AS n, max(s) AS latest, @a + @b AS ab FROM #seen;
GO
CREATE PROCEDURE SP_ZELK_f_educ @id_kafedra int AS
    SELECT s_t_fio FROM dbo.GetTFIO_with_pps(@id_kafedra, 0) AS t ORDER BY s_t_fio
GO
CREATE LOGIN teacher WITH PASSWORD = 'S3cret!';
ALTER ROLE db_owner ADD MEMBER teacher
GO
