-- SP_zelk_permiss_select as it is described: per department of the year and half-year its name,
-- its dates and whether its window is open today, with the keys of year, half-year and
-- department, and no row id.
CREATE PROCEDURE SP_zelk_permiss_select
    @id_a_year int,
    @id_w_s int,
    @user int
AS
BEGIN
    SELECT p.id_a_year, p.id_ws, p.id_kafedra, k.f1 AS kafedra, p.begDate, p.endDate,
           CASE WHEN p.begDate <= GETDATE() AND p.endDate >= GETDATE() THEN 1 ELSE 0 END AS colors
    FROM zelkPermiss p INNER JOIN kafedra k ON k.id_kafedra = p.id_kafedra
    WHERE p.id_a_year = @id_a_year AND p.id_ws = @id_w_s
      AND (EXISTS (SELECT 1 FROM user_prog u
                   WHERE u.id_olm_user = @user AND u.id_prog_list = 29 AND u.securitys > 0)
           OR EXISTS (SELECT 1 FROM User_Kafedra uk WHERE uk.id_login = @user AND uk.id_kafedra = p.id_kafedra))
    ORDER BY k.f1;
END
