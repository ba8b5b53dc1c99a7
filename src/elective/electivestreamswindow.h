#pragma once

#include "streamsetting.h"

#include "db/resultset.h"

#include "work/windowlife.h"

#include <functional>
#include <optional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class DataGrid;
class DataModule;
class ElectiveDataModule;

// The stream window (Form12, "Поток"): shows the chosen stream of the elective load window,
// lets the user create a stream (with its load record) or change its kind and name, and keeps
// the department's planned students of each faculty on the stream. Opened only while the
// department's planning window is open. When it closes, the elective window takes the stream
// it reports (streamToSelect()) and the record id it ends with (recordId()).
class ElectiveStreamsWindow : public WorkDialog
{
    Q_OBJECT
public:
    ElectiveStreamsWindow(DataModule &dm, ElectiveDataModule &electiveData, StreamSetting setting,
                          QWidget *parent = nullptr);
    ~ElectiveStreamsWindow() override;

    // The id of the stream's load record: as given, or that of a stream created here.
    const QString &recordId() const { return mSetting.recordId; }
    // The stream the elective window is to choose once this window has closed: the stream
    // record's number, when the record exists.
    std::optional<int> streamToSelect() const;

    // The faculty list and the planned students per faculty (ZELK_krdt_kolst).
    ResultSet faculties;
    ResultSet facultyCounts;

    QLabel *departmentText = nullptr;
    QLabel *yearText = nullptr;              // "Учебный год:"
    QLabel *halfYearText = nullptr;          // "Полугодие:"
    QLabel *formOfStudyText = nullptr;       // "Форма обучения:"
    QLabel *disciplineText = nullptr;        // "Дисциплина:"
    QLabel *teacherText = nullptr;           // "Преподаватель:"
    QLineEdit *streamNumberField = nullptr;  // "Номер потока:"
    QLineEdit *classKindField = nullptr;     // "Вид занятий:"
    QLineEdit *streamNameField = nullptr;    // "Название потока:"
    QPushButton *newStreamButton = nullptr;  // "Новый поток"
    QPushButton *editStreamButton = nullptr; // "Изменить поток"
    QPushButton *addButton = nullptr;        // "Добавить"
    QPushButton *saveButton = nullptr;       // "Сохранить"
    QPushButton *deleteButton = nullptr;     // "Удалить "
    QPushButton *refreshButton = nullptr;    // "Обновить"
    QPushButton *closeButton = nullptr;      // "Закрыть"
    DataGrid *facultyGrid = nullptr;

    void onShow() override;
    void openNewStream();
    void openEditStream();
    void addRow();
    void save();
    void deleteRow();
    void refresh();
    // "Закрыть": false, after its message, when the planned students are not complete.
    bool closeChecksPass();

    // "Закрыть" and Escape: the checks, a pending row posted, then the window closes.
    void reject() override;

private:
    void createControls();
    void declareFields();
    void facultyCountBeforePost(ResultSet &row);
    void facultyCountCalcFields(ResultSet &row);
    void openStream(const QString &record);
    void showStreamRecord();
    bool hasStream() const;

    DataModule &mDM;
    ElectiveDataModule &mElective;
    StreamSetting mSetting;
};
