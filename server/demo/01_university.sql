-- Demo university: calendar, faculties, departments, specialities and groups.

INSERT INTO a_year (id_a_year, p32, sh_year, u_god, beg_date, end_date) VALUES
    (25, '2025/2026', 2025, 2026, '2025-09-01 00:00:00.000', '2026-09-01 00:00:00.000'),
    (26, '2026/2027', 2026, 2027, '2026-09-01 00:00:00.000', '2027-09-01 00:00:00.000'),
    (27, '2027/2028', 2027, 2028, '2027-09-01 00:00:00.000', '2028-09-01 00:00:00.000');

INSERT INTO w_s (id_w_s, p42, ws_sort) VALUES
    (1, 'Первое полугодие', 1),
    (2, 'Второе полугодие', 2);

INSERT INTO semester (id_semester, p43, id_w_s, kurs) VALUES
    (1, '1 семестр', 1, 1), (2, '2 семестр', 2, 1),
    (3, '3 семестр', 1, 2), (4, '4 семестр', 2, 2),
    (5, '5 семестр', 1, 3), (6, '6 семестр', 2, 3),
    (7, '7 семестр', 1, 4), (8, '8 семестр', 2, 4);

INSERT INTO faculty (id_faculty, Faculty, short_name) VALUES
    (1, 'Факультет информационных технологий', 'ФИТ'),
    (2, 'Экономический факультет', 'ЭФ'),
    (3, 'Строительный факультет', 'СФ');

INSERT INTO kafedra (id_kafedra, f1, short_name, id_faculty) VALUES
    (1, 'Кафедра информатики и программирования', 'ИиП', 1),
    (2, 'Кафедра высшей математики', 'ВМ', 1),
    (3, 'Кафедра экономики и управления', 'ЭиУ', 2),
    (4, 'Кафедра бухгалтерского учёта и аудита', 'БУиА', 2),
    (5, 'Кафедра строительных конструкций', 'СК', 3),
    (6, 'Кафедра иностранных языков', 'ИЯ', 2);

INSERT INTO Kassa (id_kassa, name) VALUES
    (0, 'Не указано'),
    (1, 'Университет'),
    (2, 'Колледж');

INSERT INTO f_educ (id_f_educ, p108, id_o_z) VALUES
    (1, 'Очная', 1),
    (2, 'Заочная', 2),
    (3, 'Очная (ускоренная)', 1);

INSERT INTO speciality (id_speciality, code, n_speciality, short_name, id_faculty, id_f_educ) VALUES
    (1, '09.03.01', 'Информатика и вычислительная техника', 'ИВТ', 1, 1),
    (2, '09.03.03', 'Прикладная информатика', 'ПИ', 1, 1),
    (3, '38.03.01', 'Экономика', 'ЭК', 2, 1),
    (4, '38.03.02', 'Менеджмент', 'МНз', 2, 2),
    (5, '08.03.01', 'Строительство', 'СТР', 3, 1),
    (6, '09.03.03', 'Прикладная информатика (ускоренное обучение)', 'ПИу', 1, 3);

INSERT INTO [group] (id_group, p20, id_speciality, god_post, id_sub_group_int) VALUES
    (1, 'ИВТ-24-1', 1, 2024, 1),
    (2, 'ИВТ-24-2', 1, 2024, 2),
    (3, 'ИВТ-25-1', 1, 2025, 1),
    (4, 'ИВТ-25-2', 1, 2025, 2),
    (5, 'ИВТ-26-1', 1, 2026, 1),
    (6, 'ИВТ-26-2', 1, 2026, 2),
    (7, 'ПИ-24', 2, 2024, 1),
    (8, 'ПИ-25', 2, 2025, 1),
    (9, 'ПИ-26', 2, 2026, 1),
    (10, 'ЭК-24', 3, 2024, 1),
    (11, 'ЭК-25', 3, 2025, 1),
    (12, 'ЭК-26', 3, 2026, 1),
    (13, 'МНз-24', 4, 2024, 1),
    (14, 'МНз-25', 4, 2025, 1),
    (15, 'МНз-26', 4, 2026, 1),
    (16, 'СТР-24', 5, 2024, 1),
    (17, 'СТР-25', 5, 2025, 1),
    (18, 'СТР-26', 5, 2026, 1),
    (19, 'ПИу-25', 6, 2025, 1);

-- Year of study of every group in every academic year it studies in (four years; the
-- accelerated group in three, starting in the second).
INSERT INTO g_r_y (id_group, id_a_year, id_rate)
SELECT g.id_group, y.id_a_year,
       y.sh_year - g.god_post + CASE WHEN sp.id_f_educ = 3 THEN 2 ELSE 1 END
FROM [group] g
INNER JOIN speciality sp ON sp.id_speciality = g.id_speciality
CROSS JOIN a_year y
WHERE y.sh_year >= g.god_post
  AND y.sh_year - g.god_post + CASE WHEN sp.id_f_educ = 3 THEN 2 ELSE 1 END <= 4
ORDER BY y.id_a_year, g.id_group;

INSERT INTO ZELK_gr_kolst (id_group, id_rate, kol_b, kol_k)
SELECT r.id_group, r.id_rate, 6 + r.id_group % 4, 2 + r.id_group % 3
FROM g_r_y r
ORDER BY r.id_group, r.id_rate;

INSERT INTO ebe_var (id_ebe_var, n_ebe_var) VALUES
    (1, 'Пятибалльная'),
    (2, 'Рейтинговая (100 баллов)'),
    (3, 'Зачтено / не зачтено');

-- СТР-26 has no grading-scale row and ПИу-25 an empty one: both grade by the five-point scale.
INSERT INTO g_s (id_group, id_ebe_var)
SELECT id_group, CASE WHEN id_group IN (3, 4) THEN 2 WHEN id_group = 12 THEN 3 ELSE 1 END
FROM [group]
WHERE id_group NOT IN (18, 19);
INSERT INTO g_s (id_group, id_ebe_var) VALUES (19, NULL);

INSERT INTO bk (id_bk, name) VALUES
    (1, 'Бюджет'),
    (2, 'Контракт');

INSERT INTO examination (id_examination, examination) VALUES
    (1, 'Экзамен'),
    (2, 'Зачёт'),
    (3, 'Дифференцированный зачёт'),
    (4, 'Курсовая работа');

INSERT INTO vid_zaniatiy (id_vid_zaniatiy, name_vid_zaniatiy) VALUES
    (1, 'Лекционные занятия'),
    (2, 'Лабораторные занятия'),
    (3, 'Практические занятия'),
    (4, 'Семинарские занятия');

INSERT INTO TypeChasov (n_type_chasov) VALUES
    ('Основные'),
    ('Почасовые'),
    ('Совместительство');

INSERT INTO prog_list (id_prog_list, n_prog) VALUES
    (20, 'Назначения дополнительной нагрузки'),
    (29, 'График распределения нагрузки кафедр');

INSERT INTO OLMProgVersion (prog, version) VALUES ('OLM 6', 28);

INSERT INTO VuzDefaults (id_vuz_defaults, n_field, id_field, comment) VALUES
    (22, 'http://127.0.0.1:8765', NULL, 'Адрес сервера отчётов'),
    (60, NULL, 1, 'Показывать форму обучения в должностях ППС');

INSERT INTO Report_url (id_report_url, report_prog, report_url, n_report) VALUES
    (1, 'kafedra', 'http://127.0.0.1:8765/ReportServer/Pages/ReportViewer.aspx?%2fVUZ%2fpps_1_1&rs:Command=Render', 'Индивидуальный план преподавателя'),
    (2, 'kafedra', 'http://127.0.0.1:8765/Reports/Pages/Folder.aspx?ItemPath=%2fVUZ%2fKafedra&ViewMode=List', 'Отчёты кафедры'),
    (3, 'kafedra', 'http://127.0.0.1:8765/ReportServer/Pages/ReportViewer.aspx?%2fVUZ%2fsv_zelk_2&rs:Command=Render', 'Фактическая нагруженность кафедры'),
    (4, 'kafedra', 'http://127.0.0.1:8765/ReportServer/Pages/ReportViewer.aspx?%2fVUZ%2fzelk_educ_sh_RS&rs:Command=Render', 'Нагруженность кафедры по учебному плану'),
    (5, 'dekanat', 'http://127.0.0.1:8765/ReportServer/Pages/ReportViewer.aspx?%2fVUZ%2fdekanat_kontingent&rs:Command=Render', 'Контингент студентов');

-- Titles of the load columns; columns kept only for the university's own reports are hidden.
INSERT INTO zelk_elements (r_element, n_element, visible, order_pole, formula, short_n_element) VALUES
    ('n_lk', 'Лекционные', 1, 1, NULL, 'Лк'),
    ('n_lb', 'Лабораторные', 1, 2, NULL, 'Лб'),
    ('n_pr', 'Практические', 1, 3, NULL, 'Пр'),
    ('n_sem', 'Семинарские', 1, 4, NULL, 'Сем'),
    ('prov_reyt', 'Прием зачета', 1, 5, '0,25 ч на студента', 'Зач'),
    ('irs', 'ИРС', 1, 6, NULL, 'ИРС'),
    ('manual_kp', 'Курсовая работа', 1, 7, '3 ч на студента', 'КР'),
    ('ind_zan', 'Индивид. занятия', 1, 8, NULL, 'ИЗ'),
    ('recenth_kr', 'Рецензирование КР', 1, 9, '0,5 ч на работу', 'РКР'),
    ('rukov_uch_pr', 'Учебная практика', 1, 10, NULL, 'УП'),
    ('rukov_pr_pr', 'Производ. практика', 1, 11, NULL, 'ПП'),
    ('rukov_pd_pr', 'Пред дипл. практика', 1, 12, NULL, 'ПДП'),
    ('rucov', 'Руководство ДП/ДР', 1, 13, '20 ч на работу', 'РДП'),
    ('konsul_dl', 'Консультации ДП/ДР', 1, 14, NULL, 'КДП'),
    ('recenth', 'Рецензирование ДП/ДР', 1, 15, '3 ч на работу', 'РецДП'),
    ('uchastie_v_gak', 'Участие в ГАК и ГЭК', 1, 16, '0,5 ч на студента', 'ГЭК'),
    ('groupKonsult', 'Групповые консультации', 1, 17, '2 ч перед экзаменом', 'ГК'),
    ('indivKonsult', 'Индивид. консультации', 1, 18, NULL, 'ИК'),
    ('srsPriemKontrol', 'СРС приём и контроль', 1, 19, NULL, 'СРС'),
    ('online', 'Онлайн', 1, 20, NULL, 'Онл'),
    ('offline', 'Офлайн', 1, 21, NULL, 'Офл'),
    ('interactive', 'Интерактивные', 1, 22, NULL, 'Инт'),
    ('prochie', 'Прочие', 1, 23, NULL, 'Пр.'),
    ('rec_ruk_kontrrab', 'Рецен. и контр. работы', 1, 24, NULL, 'РКонтр'),
    ('gr_kons', 'Групповые консультации (до 2020 г.)', 0, 25, NULL, 'ГК*'),
    ('ind_kons', 'Индивидуальные консультации (до 2020 г.)', 0, 26, NULL, 'ИК*'),
    ('recenth_reyt', 'Рецензирование рейтинга', 0, 27, NULL, 'РР'),
    ('rukov_d_proj', 'Руководство дипломным проектом (до 2020 г.)', 0, 28, NULL, 'РДП*'),
    ('recenth_dp', 'Рецензирование дипломного проекта (до 2020 г.)', 0, 29, NULL, 'РецДП*');
