#pragma once

#include "db/resultset.h"
#include "work/selectorcascade.h"

#include "work/windowlife.h"

class DataGrid;
class DataModule;
class LookupBox;
class QKeyEvent;
class QPushButton;
class Session;

// The teaching staff window (Form18): one department's teachers of one academic year, each with
// a position that the user picks. The rows come from the server, which creates the missing ones
// each time a department is chosen; the window neither adds nor removes rows. A modal dialog,
// created for each opening.
class StaffPositionsWindow : public WorkDialog
{
    Q_OBJECT
public:
    StaffPositionsWindow(DataModule &dm, Session &session, QWidget *parent = nullptr);
    ~StaffPositionsWindow() override;

    LookupBox *yearBox = nullptr;       // "Учебный год:"
    LookupBox *departmentBox = nullptr; // "Кафедра:"
    DataGrid *staffGrid = nullptr;
    QPushButton *saveButton = nullptr; // "Сохранить данные"

    // The window's own lists: the lookups of the staff rows, and the rows themselves
    // (table ZELK_pps, structural unit 1).
    ResultSet teachers;
    ResultSet formsOfStudy;
    ResultSet positions;
    ResultSet staffRows;

    void onShow() override;
    void onYearChanged();
    void onDepartmentChanged();
    void save();

    // A position picked but not yet posted is saved on closing; when the server refuses it the
    // window stays open with the row in editing.
    bool mayClose() override;

private:
    void declareFields();
    void createControls();

    DataModule &mDM;
    Session &mSession;
    SelectorCascade mCascade;
};
