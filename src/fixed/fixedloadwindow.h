#pragma once

#include "fixedstatements.h"

#include "work/fillingperiod.h"
#include "work/selectorcascade.h"
#include "work/windowlife.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class ChangeWatch;
class HoursBalance;
class LoadGrid;
class LookupBox;
class DataModule;
struct ChosenLoadRecord;
class Session;

// The fixed-discipline load window (Form1), the department's main work window: a cascade of
// eight selectors narrows the curriculum to one row of one group, and the grid below splits
// that row's hours among teachers, as plan or fact. It lives as a child window of the main
// window, at most once.
class FixedLoadWindow : public WorkWindow
{
    Q_OBJECT
public:
    FixedLoadWindow(DataModule &dm, Session &session, QWidget *parent = nullptr);
    ~FixedLoadWindow() override;

    // The selectors, in the order of the cascade.
    LookupBox *departmentBox = nullptr;  // "Кафедра:"
    LookupBox *yearBox = nullptr;        // "Учебный год:"
    LookupBox *halfYearBox = nullptr;    // "Полугодие:"
    LookupBox *semesterBox = nullptr;    // "Семестр:"
    LookupBox *facultyBox = nullptr;     // "Структурное подразделение:"
    LookupBox *disciplineBox = nullptr;  // "Дисциплина:"
    LookupBox *controlFormBox = nullptr; // "Форма контроля:"
    LookupBox *groupBox = nullptr;       // "Список групп:"

    // Nonzero while the department's filling schedule for the chosen year and half-year is open.
    int activeGrid = 0;

    LoadGrid *loadGrid = nullptr;
    // Reloads the grid when someone else changed the group's load records.
    ChangeWatch *changeWatch = nullptr;
    QPushButton *newRecordButton = nullptr;      // "Новая запись"
    QPushButton *saveButton = nullptr;           // "Сохранить"
    QPushButton *refreshButton = nullptr;        // "Обновить"
    QPushButton *addGroupButton = nullptr;       // "Добавить группу"
    QMenu *lectureMenu = nullptr;                // on the lecture column
    QAction *addGroupsAction = nullptr;          // "Добавить группы/у в поток"
    QAction *changeLectureHoursAction = nullptr; // "Изменить часы лекций потока"

    // Filling-schedule dates, plan hours (Лекц., Лб., Практ., Сем., Интер., СРС, Всего) and the
    // students (Бюджетников, Контрактников, Всего) now and planned.
    FillingPeriod fillingPeriod;
    QLabel *planHours[7] = {};
    // "Распределено" and "Осталось" under the plan hours, from the grid's records.
    HoursBalance *hoursBalance = nullptr;
    QLabel *currentStudents[3] = {};
    QLabel *plannedStudents[3] = {};

    void onShow() override;
    // Posts a pending edit; false (after the error box) when it failed and the window must stay.
    bool mayClose() override;

    void onDepartmentChanged();
    void onYearChanged();
    void onHalfYearChanged();
    void onSemesterChanged();
    void onFacultyChanged();
    void onDisciplineChanged();
    void onControlFormChanged();
    void onGroupChanged();

    void onCellClicked();
    void onDeleteButtonClicked();
    void addNewRecord();
    void save();
    void refresh();
    void openAddGroupDialog();
    void addGroupsToStream();
    void changeStreamLectureHours();

    // Walks the selectors to the teacher's first load record of the department's year and makes
    // it the grid's current row; says so when the teacher has none. False when none was found.
    bool showTeacherRecord(int year, int department, int teacher);

    // The choice as the selectors and their lists' current rows hold it now.
    FixedChoice currentChoice() const;
    // The choice and the current load record, as the stream-group dialogs are told them.
    ChosenLoadRecord chosenLoadRecord() const;
    // Posts the load record being typed into, if it holds changes; throws when the post fails.
    // Always true otherwise, so that it can veto a selector change by throwing.
    bool postPendingEdit();

private:
    // Hands the data module the keys its load-record rules run with.
    void publishLoadRecordKeys();
    void createSelectors();
    void createGrid();
    void createLayout();
    void resetPlanHours();
    // The steps shared by the department and year changes: everything from half-year down.
    void clearFromHalfYear();
    bool isPlanRecord() const;

    DataModule &mDM;
    Session &mSession;
    SelectorCascade mCascade;
};
