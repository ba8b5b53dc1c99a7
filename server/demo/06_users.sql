-- Demo university: users of the load program, their departments and rights, and the server
-- logins. Passwords of the demo users (the program's sign-in):
--   petrova / Petrova2026  department of informatics
--   sidorov / Sidorov2026  departments of economics and of accounting
--   admin   / Admin2026    every department; filling schedule and assignments
--   novikov / Novikov2026  department of building structures; must change the password
--   kozlova / Kozlova2026  department of languages; asked for a new password at first sign-in
--   orlov   / Orlov2026    blocked
-- The credentials file signs in as olm_connect; each user then works under the server login
-- that GET_USER hands out (zelk_<user>).

INSERT INTO OLMLogin (id_olm_login, login, pass_md5, password_state, work_login, work_password, blocked, pass_changed) VALUES
    (1, 'petrova', '675545F60B39CE8645DF558869A0C757', 100, 'ydkj^odsqnu`', 'J`e0O`rr15', 0, '2026-08-28 09:00:00.000'),
    (2, 'sidorov', 'B90681A4E5349E58E867599B66C19457', 100, 'ydkj^rhcnqnu', 'J`e23O`rr15', 0, '2026-08-29 10:00:00.000'),
    (3, 'admin', 'A41AE6C8735913B45643A8B790097993', 100, 'ydkj^`clhm', '@clO`rr15', 0, '2026-08-25 08:30:00.000'),
    (4, 'novikov', 'D1B28732A0022CE9211375D845F3299F', -1, 'ydkj^mnuhjnu', 'J`e4O`rr15', 0, NULL),
    (5, 'kozlova', '9CD58042D7AF95F5481488D4E1869029', 15, 'ydkj^jnyknu`', 'J`e5O`rr15', 0, '2025-09-01 09:00:00.000'),
    (6, 'orlov', 'F7F564BB3F86CB19CF57822BCC181A2F', 100, 'ydkj^nqknu', 'J`e3O`rr15', 1, '2024-09-02 09:00:00.000');

INSERT INTO OLMTeacher (id_olm_login, id_teacher) VALUES
    (1, 1),
    (2, 11),
    (3, 32),
    (4, 21),
    (5, 26),
    (6, 18);

INSERT INTO User_Kafedra (id_login, id_kafedra) VALUES
    (1, 1),
    (2, 3),
    (2, 4),
    (4, 5),
    (5, 6),
    (6, 4);
INSERT INTO User_Kafedra (id_login, id_kafedra)
SELECT 3, id_kafedra FROM kafedra ORDER BY id_kafedra;

INSERT INTO user_prog (id_olm_user, id_prog_list, securitys) VALUES
    (3, 29, 1),
    (3, 20, 1),
    (1, 29, 0),
    (1, 20, 1),
    (6, 29, 1);

CREATE LOGIN olm_connect WITH PASSWORD = 'Olm6Connect';
CREATE LOGIN zelk_petrova WITH PASSWORD = 'Kaf1Pass26';
CREATE LOGIN zelk_sidorov WITH PASSWORD = 'Kaf34Pass26';
CREATE LOGIN zelk_admin WITH PASSWORD = 'AdmPass26';
CREATE LOGIN zelk_novikov WITH PASSWORD = 'Kaf5Pass26';
CREATE LOGIN zelk_kozlova WITH PASSWORD = 'Kaf6Pass26';
CREATE LOGIN zelk_orlov WITH PASSWORD = 'Kaf4Pass26';

-- Rights: the technical login of the credentials file may only run the user check; the working
-- logins read and write the data objects, but not the users' password digests, which only the
-- user check reads. The administrator's login owns the database, as in a generated university:
-- it alone defines objects and logins (besides a local connection without login).
GRANT EXECUTE ON GET_USER TO olm_connect;
CREATE ROLE zelk_user;
ALTER ROLE zelk_user ADD MEMBER zelk_petrova;
ALTER ROLE zelk_user ADD MEMBER zelk_sidorov;
ALTER ROLE zelk_user ADD MEMBER zelk_novikov;
ALTER ROLE zelk_user ADD MEMBER zelk_kozlova;
ALTER ROLE zelk_user ADD MEMBER zelk_orlov;
GRANT SELECT, INSERT, UPDATE, DELETE, EXECUTE ON SCHEMA::dbo TO zelk_user;
DENY SELECT, INSERT, UPDATE, DELETE ON OLMLogin TO zelk_user;
DENY SELECT, INSERT, UPDATE, DELETE ON OLMLoginLog TO zelk_user;
ALTER ROLE db_owner ADD MEMBER zelk_admin;
