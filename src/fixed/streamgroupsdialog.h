#pragma once

#include "chosenloadrecord.h"

#include "streamdialog.h"
#include <QStringList>

class DataModule;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

// "Добавить группы": adds groups to the current teacher's lecture stream — the groups of the
// discipline's curriculum row that have no share of the teacher yet; the server creates their
// records. Opened from the lecture column of the load grid for its current record.
class StreamGroupsDialog : public StreamDialog
{
    Q_OBJECT
public:
    StreamGroupsDialog(DataModule &dm, ChosenLoadRecord chosen, QWidget *parent = nullptr);
    ~StreamGroupsDialog() override;

    // Header: department, year and semester, faculty, discipline, teacher, lecture hours.
    QLabel *departmentLabel = nullptr;
    QLabel *yearLabel = nullptr;
    QLabel *facultyLabel = nullptr;
    QLabel *disciplineLabel = nullptr;
    QLabel *teacherLabel = nullptr;
    QLabel *lecturesLabel = nullptr;

    QCheckBox *selectAllBox = nullptr;         // "Выбрать все группы"
    QListWidget *groupCheckList = nullptr;     // groups that may join the stream
    QListWidget *memberList = nullptr;         // "Группы": groups already in the stream
    QPushButton *addButton = nullptr;          // "Добавить"
    QPushButton *refreshListsButton = nullptr; // "Обновить"

    // id_group of each item of groupCheckList, as text.
    QStringList groupIds;

    void onShow() override;
    void refreshLists();
    void addCheckedGroups();

private:
    void fillHeader();

    DataModule &mDM;
    ChosenLoadRecord mChosen;
};
