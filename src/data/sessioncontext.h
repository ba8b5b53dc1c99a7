#pragma once

#include <QString>

// What describes the signed-in user and the current academic period. The main window holds it
// and every window reads it; it is loaded once, when the main window is first shown, except
// id_olm_user and OLM_User, which sign-in sets.
struct SessionContext
{
    int id_olm_user = 0;
    QString OLM_User; // the login exactly as typed at sign-in
    int OLM29 = 0;    // rights to the filling schedule
    QString T_Default_url;
    int VuzDefaults60 = 0;
    int V_GetCurrentAcademicIdYear = 0;
    int V_GetCurrentAcademicIdWS = 0;

    // Report addresses read from the server on first use and kept for the run.
    QString OLM7;
    QString sv_zelk_2;
    QString zelk_educ_sh_RS;
    QString pps_1_1;
};
