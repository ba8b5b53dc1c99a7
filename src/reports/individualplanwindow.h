#pragma once

#include "db/resultset.h"

#include <QDialog>

class DataGrid;
class DataModule;
class LookupBox;
class QPushButton;
struct SessionContext;

// The teacher's individual plan window (Form20): a year, one of the user's departments, the
// department's teachers of that year, and "Просмотр нагрузки", which opens the individual plan
// of the teacher under the grid cursor in the web browser. The grid only picks a teacher.
class IndividualPlanWindow : public QDialog
{
    Q_OBJECT
public:
    IndividualPlanWindow(DataModule &dm, SessionContext &session, QWidget *parent = nullptr);
    ~IndividualPlanWindow() override;

    LookupBox *yearBox = nullptr;          // "Учебный год:"
    LookupBox *departmentBox = nullptr;    // "Кафедра:"
    DataGrid *teacherGrid = nullptr;       // "Ф.И.О. преподавателя"
    QPushButton *viewLoadButton = nullptr; // "Просмотр нагрузки", the default button

    // The department's teachers: id_teacher, t_fio.
    ResultSet teachers;

    void onShow();
    void onYearChanged();
    void onDepartmentChanged();
    void viewLoad();

protected:
    void showEvent(QShowEvent *event) override;

private:
    DataModule &mDM;
    SessionContext &mSession;
    bool mShown = false;
};
