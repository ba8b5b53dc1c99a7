#pragma once

#include <QString>
#include <QStringList>

class DataModule;
class QDialog;
class QGridLayout;
class QLabel;
class QListWidget;
class QWidget;
class ResultSet;
struct ChosenLoadRecord;

// Pieces the three stream-group dialogs of the fixed-discipline window (StreamGroupsDialog,
// LectureHoursDialog, AddGroupDialog) share: their window look, their lists and the scratch
// query they run their statements in.
namespace StreamGroups {

// Only a close box, white background; the window is centred on the screen when shown.
void setUpWindow(QDialog &dialog, const QString &caption);
void centreOnScreen(QDialog &dialog);

QLabel *boldCaption(const QString &text, QWidget *parent);
// The header the two stream dialogs share: department, year and semester, faculty, discipline
// as the window's selectors show them, and the teacher of its current load record.
void fillStreamHeader(const ChosenLoadRecord &chosen, QLabel *kafedra, QLabel *year,
                      QLabel *faculty, QLabel *discipline, QLabel *teacher);
// A row of the header: the bold caption on the left, the value (returned) on the right.
QLabel *addHeaderRow(QGridLayout &grid, const QString &caption, QWidget *parent);

// A check list: one item per group, ticked with the mouse or with Space.
QListWidget *createCheckList(const QString &accessibleName, QWidget *parent);
QListWidget *createNameList(const QString &accessibleName, QWidget *parent);

// Fills the check list and groupIds from the open rows of `rows` (p20 and id_group),
// all items ticked or none.
void fillCheckList(ResultSet &rows, QListWidget &checkList, QStringList &groupsFromList,
                   bool ticked);
// Adds each row's p20 to the list.
void fillNameList(ResultSet &rows, QListWidget &list);
// The ids (groupIds entries) of the ticked items, in list order.
QStringList tickedGroups(const QListWidget &checkList, const QStringList &groupsFromList);
void setAllTicked(QListWidget &checkList, bool ticked);

// The scratch query scratch: a statement that returns rows is opened, one that does not is
// executed.
ResultSet &openScratch(DataModule &dm, const QString &sql);
void execScratch(DataModule &dm, const QString &sql);

} // namespace StreamGroups
