CREATE TABLE note (id int IDENTITY(1,1) PRIMARY KEY, txt nvarchar(50) NULL, code varchar(30) NULL,
    at datetime NULL, n tinyint NULL, s smallint NULL, f float NULL, b bit NULL)
GO
CREATE PROCEDURE add_note @txt nvarchar(50) AS
BEGIN
    INSERT INTO note (txt) VALUES (@txt);
    UPDATE note SET n = 1 WHERE txt = @txt;
    SELECT id, txt FROM note ORDER BY id;
END
GO
CREATE PROCEDURE refuse_note @id int AS
BEGIN
    SELECT raiserror('Нельзя удалить запись: по ней уже выставлены оценки') WHERE @id > 0;
    SELECT @id AS id;
END
GO
INSERT INTO note (txt) VALUES (N'первая')
