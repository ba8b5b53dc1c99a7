#pragma once

#include "chosenloadrecord.h"

#include "streamdialog.h"
#include <QStringList>

class QCheckBox;
class QEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class DataModule;

// "Изменить лекционные часы": new lecture hours for chosen groups of the current teacher's
// lecture stream — the records of the same curriculum row and teacher with the same lecture
// hours as the load grid's current record. The server updates them; the grid is refreshed.
class LectureHoursDialog : public StreamDialog
{
    Q_OBJECT
public:
    LectureHoursDialog(DataModule &dm, ChosenLoadRecord chosen, QWidget *parent = nullptr);
    ~LectureHoursDialog() override;

    // Header: department, year and semester, faculty, discipline, teacher.
    QLabel *departmentLabel = nullptr;
    QLabel *yearLabel = nullptr;
    QLabel *facultyLabel = nullptr;
    QLabel *disciplineLabel = nullptr;
    QLabel *teacherLabel = nullptr;

    QCheckBox *selectAllBox = nullptr;     // "Выбрать все группы"
    QListWidget *groupCheckList = nullptr; // the groups of the stream
    QLineEdit *currentHoursEdit = nullptr; // "Текущие лекционные часы:", read-only
    QLineEdit *newHoursEdit = nullptr;     // "Новые лекционные часы:"
    QPushButton *changeButton = nullptr; // "Изменить"

    // id_group of each item of groupCheckList, as text.
    QStringList groupIds;

    void onShow() override;
    // Whether the new-hours box takes the typed character: digits, Backspace, the character
    // of code 127 and one decimal comma.
    bool acceptsHoursKey(QChar key) const;
    void changeHours();

signals:
    // The lecture hours of the stream were written; the owner's grid shows old figures.
    void hoursChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DataModule &mDM;
    ChosenLoadRecord mChosen;
};
