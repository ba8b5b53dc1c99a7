#pragma once

#include "electivestatements.h"

#include <QString>

// What the stream windows need of the elective load window's choice: its keys (the
// discipline, credits and control form as the window settled them), the texts its selectors
// show, the stream's record id ("0" when there is none), the planning-window state and the
// signed-in login. The stream windows read nothing else of that window.
struct StreamSetting
{
    ElectiveChoice choice;
    QString departmentName;
    QString yearName;
    QString halfYearName;
    QString formOfStudyName;
    QString disciplineName;
    QString teacherName;
    QString recordId = QStringLiteral("0");
    bool planningOpen = false;
    QString login;
};
