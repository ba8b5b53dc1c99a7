#pragma once

#include "electivestatements.h"
#include "streamsetting.h"

#include "db/resultset.h"
#include "work/fillingperiod.h"
#include "work/selectorcascade.h"
#include "work/windowlife.h"

class QLabel;
class QPushButton;
class ChangeWatch;
class HoursBalance;
class LoadGrid;
class DataModule;
class ElectiveDataModule;
class LookupBox;
class Session;

// The elective load window (Form10): where a department distributes the load of elective,
// credit-based disciplines. Eight selectors narrow the choice to one stream of students (one
// teacher's group for one discipline, form of study and control form); the grid below edits
// that stream's elective load record. New streams and their planned students per faculty are
// made in the stream window opened by "Потоки". It lives as a child window of the main
// window, at most once.
class ElectiveLoadWindow : public WorkWindow
{
    Q_OBJECT
public:
    ElectiveLoadWindow(DataModule &dm, ElectiveDataModule &electiveData, Session &session,
                       QWidget *parent = nullptr);
    ~ElectiveLoadWindow() override;

    // The selectors, in the order of the cascade.
    LookupBox *departmentBox = nullptr;  // "Кафедра:"
    LookupBox *yearBox = nullptr;        // "Учебный год:"
    LookupBox *halfYearBox = nullptr;    // "Полугодие:"
    LookupBox *teacherBox = nullptr;     // "Преподаватель:"
    LookupBox *formOfStudyBox = nullptr; // "Форма обучения:"
    LookupBox *disciplineBox = nullptr;  // "Дисциплина:"
    LookupBox *controlFormBox = nullptr; // "Форма контроля:"
    LookupBox *streamBox = nullptr;      // "Поток"

    // The window's own lists behind the lower selectors.
    ResultSet teachers;
    ResultSet formsOfStudy;
    ResultSet disciplines;
    ResultSet controlForms;
    ResultSet streams;

    // What the choice has settled, as text: the discipline's id and credits (discipline step),
    // the control form's id (control-form step) and the id of the stream's load record (record
    // query; "0" when the stream has none). Empty until set.
    QString disciplineId;
    QString credits;
    QString controlFormId;
    QString recordId;
    // Nonzero while the department's planning window for the half-year is open; kept from the
    // last half-year reading.
    int activeGrid = 0;

    FillingPeriod fillingPeriod;
    // "Лк.", "Лб.", "Пр.", "Сем.", "СРС", "Интер.", "РГЗ", "Всего"
    QLabel *curriculumHours[8] = {};
    // "Распределено" and "Осталось" under the curriculum hours, from the stream's record.
    HoursBalance *hoursBalance = nullptr;
    // "Бюджетников", "Контрактников", "Всего"
    QLabel *registeredStudents[3] = {};

    LoadGrid *loadGrid = nullptr;
    // Reloads the grid when someone else changed the stream's load record.
    ChangeWatch *changeWatch = nullptr;
    QPushButton *streamsButton = nullptr; // "Потоки"
    QPushButton *refreshButton = nullptr; // "Обновить"
    QPushButton *saveButton = nullptr;    // "Сохранить данные"
    QPushButton *closeButton = nullptr;   // "Закрыть"

    void onShow() override;
    // Posts a pending edit; false (after the error box) when it failed and the window must stay.
    bool mayClose() override;

    void onDepartmentChanged();
    void onYearChanged();
    void onHalfYearChanged();
    void onTeacherChanged();
    void onFormOfStudyChanged();
    void onDisciplineChanged();
    void onControlFormChanged();
    void onStreamChanged();
    // The record query ("Обновить").
    void refresh();

    void save();
    void onDeleteButtonClicked();
    void openStreams();

    // The choice as the selectors and their lists' current rows hold it now.
    ElectiveChoice currentChoice();
    // Posts the record being typed into, if it holds changes; throws when the post fails.
    bool postPendingEdit();

private:
    // recordId from the records as loaded.
    void readRecordId();
    void createSelectors();
    void createGrid();
    void createLayout();
    void resetCounters();
    void closeRecords();
    // The choice of the stream windows and the deletion rule: the discipline, credits and
    // control form as the window values hold them.
    ElectiveChoice settledChoice();

    DataModule &mDM;
    ElectiveDataModule &mElective;
    Session &mSession;
    SelectorCascade mCascade;
};
