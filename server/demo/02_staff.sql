-- Demo university: teachers, their departments and positions.

INSERT INTO teacher (id_teacher, p26, p27, p28, uch_stepen) VALUES
    (1, 'Петрова', 'Анна', 'Сергеевна', 'к.т.н., доцент'),
    (2, 'Волков', 'Дмитрий', 'Игоревич', 'д.т.н., профессор'),
    (3, 'Соколова', 'Мария', 'Андреевна', 'к.т.н.'),
    (4, 'Лебедев', 'Артём', 'Павлович', NULL),
    (5, 'Морозов', 'Кирилл', 'Олегович', NULL),
    (6, 'Кузнецов', 'Виктор', 'Николаевич', 'д.ф.-м.н., профессор'),
    (7, 'Попова', 'Ольга', 'Владимировна', 'д.ф.-м.н.'),
    (8, 'Васильев', 'Сергей', 'Михайлович', 'к.ф.-м.н., доцент'),
    (9, 'Новикова', 'Татьяна', 'Юрьевна', NULL),
    (10, 'Фёдоров', 'Алексей', 'Викторович', NULL),
    (11, 'Сидоров', 'Михаил', 'Петрович', 'д.э.н., профессор'),
    (12, 'Михайлова', 'Екатерина', 'Дмитриевна', 'д.э.н.'),
    (13, 'Романов', 'Игорь', 'Валентинович', 'к.э.н., доцент'),
    (14, 'Захарова', 'Наталья', 'Олеговна', NULL),
    (15, 'Белов', 'Павел', 'Андреевич', NULL),
    (16, 'Григорьева', 'Людмила', 'Ивановна', 'к.э.н., доцент'),
    (17, 'Комаров', 'Андрей', 'Сергеевич', 'д.э.н.'),
    (18, 'Орлова', 'Ирина', 'Викторовна', 'к.э.н.'),
    (19, 'Киселев', 'Денис', 'Романович', NULL),
    (20, 'Макарова', 'Юлия', 'Александровна', NULL),
    (21, 'Новиков', 'Геннадий', 'Борисович', 'д.т.н., профессор'),
    (22, 'Степанов', 'Олег', 'Иванович', 'д.т.н.'),
    (23, 'Павлова', 'Светлана', 'Николаевна', 'к.т.н., доцент'),
    (24, 'Семёнов', 'Роман', 'Евгеньевич', NULL),
    (25, 'Голубева', 'Анастасия', 'Игоревна', NULL),
    (26, 'Козлова', 'Елена', 'Александровна', 'к.филол.н., доцент'),
    (27, 'Уильямс', 'Джеймс', NULL, NULL),
    (28, 'Андреева', 'Виктория', 'Сергеевна', 'к.филол.н.'),
    (29, 'Тарасова', 'Ольга', 'Петровна', NULL),
    (30, 'Жукова', 'Дарья', 'Максимовна', NULL),
    (31, 'Егоров', 'Никита', 'Александрович', NULL),
    (32, 'Смирнова', 'Елена', 'Викторовна', 'к.п.н.');

INSERT INTO t_fio (id_teacher, t_fio, s_t_fio)
SELECT id_teacher,
       p26 + ' ' + LEFT(p27, 1) + '.' + ISNULL(LEFT(p28, 1) + '.', ''),
       p26 + ' ' + p27 + ISNULL(' ' + p28, '')
FROM teacher;

INSERT INTO ZELK_doljnost (id_a_year, n_doljnost, chasy) VALUES
    (25, 'Ассистент', 900),
    (25, 'Старший преподаватель', 850),
    (25, 'Доцент', 800),
    (25, 'Профессор', 750),
    (25, 'Заведующий кафедрой', 700);

-- Five teachers in each department, the first its head. Морозов left the department of
-- informatics after 2025/2026 and Егоров joined it; Васильев of mathematics also teaches
-- there part-time from 2026/2027. Смирнова works in the academic office and teaches nowhere.
INSERT INTO teacher_kafedra (id_teacher, id_kafedra, id_a_year, stavka, id_zelk_doljnost)
SELECT t.id_teacher, (t.id_teacher - 1) / 5 + 1, y.id_a_year,
       CASE WHEN (t.id_teacher - 1) % 5 = 4 THEN 0.5 ELSE 1 END,
       CASE (t.id_teacher - 1) % 5 WHEN 0 THEN 5 WHEN 1 THEN 4 WHEN 2 THEN 3 WHEN 3 THEN 2 ELSE 1 END
FROM teacher t CROSS JOIN a_year y
WHERE t.id_teacher <= 30 AND NOT (t.id_teacher = 5 AND y.id_a_year > 25)
ORDER BY y.id_a_year, t.id_teacher;

INSERT INTO teacher_kafedra (id_teacher, id_kafedra, id_a_year, stavka, id_zelk_doljnost) VALUES
    (31, 1, 26, 1, 1),
    (31, 1, 27, 1, 1),
    (8, 1, 26, 0.25, 3),
    (8, 1, 27, 0.25, 3);
