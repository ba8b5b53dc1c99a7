#pragma once

#include <QString>

class Connection;

// The signed-in user and the current academic period, which every window reads. The main window
// owns it and hands it to each window it opens. Sign-in sets the user's id and login; load()
// reads the rest when the main window is first shown. Each value names once what the server
// and the original program called it.
class Session
{
public:
    // Clears the cached report addresses, then reads the user's rights to the filling schedule,
    // the user's name, the report base address, the form-of-study setting, the current year and
    // the current half-year, in that order, one statement each (SessionStatements). A missing row
    // or a NULL reads as 0, false or empty text. Throws DbError when a statement fails; the
    // values read before it are kept.
    void load(Connection &connection);

    int userId = 0;   // id_olm_user: the user's id, as the user check GET_USER answers it
    QString login;    // OLM_User: the login exactly as typed at sign-in
    QString userName; // s_t_fio: the name of the user's teacher, shown by the main window

    int scheduleRights = 0;   // OLM29: rights to the filling schedule (SP_user_prog, program 29)
    QString defaultReportUrl; // T_Default_url: the report server's base address (VuzDefaults 22)
    // VuzDefaults60: the staff grid shows the form of study (id_field of VuzDefaults 60 not 0)
    bool showsFormOfStudy = false;
    int currentYear = 0;     // V_GetCurrentAcademicIdYear: id_a_year of the current year
    int currentHalfYear = 0; // V_GetCurrentAcademicIdWS: id_ws of the current half-year

    // Report addresses (Report_url, report_prog 'kafedra'), read on first use and kept for the
    // run (ReportAddresses::storedAddress); empty until then.
    QString individualPlanAddress;    // pps_1_1: the teacher's individual plan
    QString departmentReportsAddress; // OLM7: the department's list of reports
    QString actualLoadAddress;        // sv_zelk_2: the department's actual load
    QString curriculumLoadAddress;    // zelk_educ_sh_RS: the department's load by curriculum
};
