#pragma once

#include <QString>

// The statements of the window of each teacher's load against the norm, exactly as the server
// receives them. They only read: the tables and views of the university's server as they are.
// Ids are the decimal keys of the chosen year and department.
namespace TeacherNormStatements {

// Each teacher's yearly norm: over the teacher's staff rows of the department and year, the
// position's hours (ZELK_doljnost.chasy) times the row's rate (skor_stavka), a full rate where
// the row sets none. Columns id_teacher, t_fio, norma.
QString norms(int year, int department);
// The load given to each teacher in the department and year, one row per teacher and plan/fact
// state, with columns id_teacher, t_fio, plan_fakt and hours: of fixed disciplines (ZELK, by
// the curriculum row's year and department), of elective disciplines (ZELKkrdt) and additional
// load (ZELKDop). A load record's hours are its total, the sum of its hour columns.
QString fixedLoad(int year, int department);
QString electiveLoad(int year, int department);
QString additionalLoad(int year, int department);

} // namespace TeacherNormStatements
