#pragma once

#include "db/resultset.h"
#include "work/selectorcascade.h"

#include "work/windowlife.h"

#include <functional>

class DataGrid;
class DataModule;
class LookupBox;
class QKeyEvent;
class QPushButton;
class Session;

// The additional-load window (Form19): load that belongs to no curriculum row (a teacher, hours,
// an assignment, a form of payment, a type of hours, plan or fact) for one year, half-year,
// structural unit and department. A modal dialog, created for each opening. Users with the
// right to it also keep the list of assignments here, in the assignment dialog.
class AdditionalLoadWindow : public WorkDialog
{
    Q_OBJECT
public:
    AdditionalLoadWindow(DataModule &dm, Session &session, QWidget *parent = nullptr);
    ~AdditionalLoadWindow() override;

    QPushButton *addButton = nullptr;     // "Добавить"
    QPushButton *saveButton = nullptr;    // "Сохранить"
    QPushButton *deleteButton = nullptr;  // "Удалить"
    QPushButton *refreshButton = nullptr; // "Обновить"
    QPushButton *reportButton = nullptr;  // "Отчет"
    QPushButton *assignmentsButton = nullptr; // "Назначение", only with the right to edit them

    LookupBox *yearBox = nullptr;       // "Учебный год:"
    LookupBox *halfYearBox = nullptr;   // "Полугодие:"
    LookupBox *unitBox = nullptr;       // "Структурное подразделение:"
    LookupBox *departmentBox = nullptr; // "Кафедра:"
    DataGrid *loadGrid = nullptr;

    // The window's own lists and the additional-load records (table ZELKDop).
    ResultSet units;
    ResultSet teachers;
    ResultSet assignments;
    ResultSet additionalLoad;

    void onShow() override;
    // The year and half-year rule.
    void onPeriodChanged();
    void onUnitChanged();
    void onDepartmentChanged();

    void addRecord();
    void save();
    void deleteRecord();
    void refresh();
    void openReport();
    void openAssignments();

    // The rules of the records: a new one gets plan or fact from the filling schedule and hour
    // type 1; every post takes the four keys from the selectors.
    void recordAfterInsert(ResultSet &record);
    void recordBeforePost(ResultSet &record);

    // Unposted edits are posted when the window closes; a refused post keeps it open.
    bool mayClose() override;

private:
    void declareFields();
    void createControls();
    void createGrid();
    void createLayout();
    // The list has been loaded for a complete choice; the buttons that act on it need that.
    bool isLoaded() const;

    DataModule &mDM;
    Session &mSession;
    SelectorCascade mCascade;
};
