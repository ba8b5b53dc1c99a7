-- The current academic period, from the server's clock. An academic year runs from
-- 1 September; its first half-year is September to January, the second February to August.

CREATE VIEW V_GetCurrentAcademicIdYear AS
SELECT id_a_year
FROM a_year
WHERE beg_date <= GETDATE() AND end_date > GETDATE();
GO
CREATE VIEW V_GetCurrentAcademicIdWS AS
SELECT id_w_s AS id_ws
FROM w_s
WHERE id_w_s = CASE WHEN MONTH(GETDATE()) >= 9 OR MONTH(GETDATE()) = 1 THEN 1 ELSE 2 END;
GO
