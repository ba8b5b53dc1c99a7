#pragma once

#include "work/selectorcascade.h"
#include "work/windowlife.h"

class DataModule;
class LookupBox;
class QPushButton;
class Session;

// The department reports window (Form22): a year and one of the user's departments, and three
// buttons that open the department's reports in the web browser. The selectors have no rules
// of their own; a report whose year or department is missing opens nothing, without a word.
class DepartmentReportsWindow : public WorkDialog
{
    Q_OBJECT
public:
    DepartmentReportsWindow(DataModule &dm, Session &session, QWidget *parent = nullptr);

    LookupBox *yearBox = nullptr;             // "Учебный год:"
    LookupBox *departmentBox = nullptr;       // "Кафедра:"
    QPushButton *reportsListButton = nullptr; // "Отчеты кафедры"
    QPushButton *curriculumLoadButton = nullptr; // "Отчет нагруженности кафедры по учебному плану"
    QPushButton *actualLoadButton = nullptr; // "Отчет фактической нагруженности кафедры"

    void onShow() override;
    void openReportsList();
    void openCurriculumLoad();
    void openActualLoad();

private:
    bool bothChosen() const;

    DataModule &mDM;
    Session &mSession;
    SelectorCascade mCascade;
};
