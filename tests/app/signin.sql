-- A user check whose answer each test sets in user_check_answer, and which records what it
-- was called with.
CREATE TABLE user_check_answer (
    working_login nvarchar(50) NULL, working_password nvarchar(50) NULL, id_user int NULL,
    password_state int NULL, refusal nvarchar(200) NULL, version int NULL
);
CREATE TABLE user_check_call (
    login nvarchar(50) NULL, digest varchar(40) NULL, new_digest varchar(40) NULL, tag nvarchar(10) NULL,
    ip nvarchar(50) NULL, computer nvarchar(100) NULL, login_again nvarchar(50) NULL,
    zero varchar(5) NULL, length varchar(5) NULL
);
GO
CREATE PROCEDURE GET_USER @login nvarchar(50), @digest varchar(40), @new_digest varchar(40) = NULL,
    @tag nvarchar(10), @ip nvarchar(50), @computer nvarchar(100), @login_again nvarchar(50),
    @zero varchar(5), @length varchar(5)
AS
    INSERT INTO user_check_call VALUES (@login, @digest, @new_digest, @tag, @ip, @computer, @login_again, @zero, @length);
    SELECT working_login, working_password, id_user, password_state, refusal, version FROM user_check_answer;
GO
CREATE LOGIN zelk_tech WITH PASSWORD = 'tech_pw';
CREATE LOGIN work_user WITH PASSWORD = 'work_pw';
ALTER ROLE db_owner ADD MEMBER zelk_tech;
ALTER ROLE db_owner ADD MEMBER work_user;
