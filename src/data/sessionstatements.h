#pragma once

#include <QString>

// The statements the main window sends when it is first shown: what the session reads about the
// signed-in user and the current period, then the user's departments and photo, which stay open
// for every window. One function per statement, the user's id in, the exact text the server
// receives out.
namespace SessionStatements {

// The user's rights to the filling schedule (securitys), program 29 of SP_user_prog.
QString scheduleRights(int userId);
// The name of the user's teacher (s_t_fio).
QString userName(int userId);
// The report server's base address (n_field of VuzDefaults row 22).
QString defaultReportUrl();
// Whether the staff grid shows the form of study (id_field of VuzDefaults row 60).
QString formOfStudySetting();
// The current academic year (id_a_year) and half-year (id_ws), from the server's clock.
QString currentYear();
QString currentHalfYear();

// The departments the user works for (id_kafedra, f1), by name.
QString userDepartments(int userId);
// The user's teacher record with the photo, if any (id_olm_login, p26, p27, p28, photo).
QString userPhoto(int userId);

} // namespace SessionStatements
