#pragma once

#include "chosenloadrecord.h"

#include "streamdialog.h"
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;
class DataModule;

// "Добавить группу": copies the load grid's current record, except its lecture hours, to other
// groups of the same curriculum row that have no share of the teacher yet.
class AddGroupDialog : public StreamDialog
{
    Q_OBJECT
public:
    AddGroupDialog(DataModule &dm, ChosenLoadRecord chosen, QWidget *parent = nullptr);
    ~AddGroupDialog() override;

    // Header: the teacher's name as title, then discipline, year, semester and faculty.
    QLabel *teacherLabel = nullptr;
    QLabel *disciplineLabel = nullptr;
    QLabel *yearLabel = nullptr;
    QLabel *semesterLabel = nullptr;
    QLabel *facultyLabel = nullptr;

    // The current record's hours.
    QLabel *lecturesLabel = nullptr;
    QLabel *practicalsLabel = nullptr;
    QLabel *laboratoryLabel = nullptr;

    QListWidget *groupCheckList = nullptr; // groups that may receive a copy
    QListWidget *memberList = nullptr;     // groups that already have the teacher's record
    QPushButton *addButton = nullptr;      // "Добавить"

    // id_group of each item of groupCheckList, as text.
    QStringList groupIds;

    void onShow() override;
    void copyToCheckedGroups();

private:
    void fillGroups(const QString &order);

    DataModule &mDM;
    ChosenLoadRecord mChosen;
};
