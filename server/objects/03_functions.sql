-- Teachers of a department. @mode 4: everyone who has taught at the department in any year
-- (the load windows need the names of past years' records too); any other mode: only the
-- staff of the current academic year.
CREATE FUNCTION GetTFIO_with_pps (@mode int, @id_kafedra int)
RETURNS TABLE
AS
RETURN (
    -- The department's teachers found by its index, then their names by key: the names are not
    -- walked one by one asking each whether its teacher worked there.
    SELECT f.id_teacher, f.t_fio
    FROM t_fio f
    WHERE f.id_teacher IN (SELECT tk.id_teacher FROM teacher_kafedra tk
                           WHERE tk.id_kafedra = @id_kafedra
                             AND (@mode = 4 OR tk.id_a_year IN (SELECT id_a_year FROM V_GetCurrentAcademicIdYear)))
);
GO
