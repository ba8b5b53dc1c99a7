#pragma once

#include "db/resultset.h"

#include "work/selectorcascade.h"
#include "work/windowlife.h"

class DataGrid;
class DataModule;
class LookupBox;
class QPushButton;
class Session;

// The teacher's individual plan window (Form20): a year, one of the user's departments, the
// department's teachers of that year, and "Просмотр нагрузки", which opens the individual plan
// of the teacher under the grid cursor in the web browser. The grid only picks a teacher.
class IndividualPlanWindow : public WorkDialog
{
    Q_OBJECT
public:
    IndividualPlanWindow(DataModule &dm, Session &session, QWidget *parent = nullptr);
    ~IndividualPlanWindow() override;

    LookupBox *yearBox = nullptr;          // "Учебный год:"
    LookupBox *departmentBox = nullptr;    // "Кафедра:"
    DataGrid *teacherGrid = nullptr;       // "Ф.И.О. преподавателя"
    QPushButton *viewLoadButton = nullptr; // "Просмотр нагрузки", the default button

    // The department's teachers: id_teacher, t_fio.
    ResultSet teachers;

    void onShow() override;
    void onYearChanged();
    void onDepartmentChanged();
    void viewLoad();

private:
    DataModule &mDM;
    Session &mSession;
    SelectorCascade mCascade;
};
