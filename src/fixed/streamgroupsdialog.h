#pragma once

#include <QDialog>
#include <QStringList>
#include <QVariant>

class QCheckBox;
class QGridLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QShowEvent;
class QWidget;
class ResultSet;
class FixedLoadWindow;

// Pieces the three stream-group dialogs of the fixed-discipline window (StreamGroupsDialog, LectureHoursDialog, AddGroupDialog)
// share: how values are written into their statements, their window look and their lists.
namespace StreamGroups {

// An id or a count read from a list or a selector, as a decimal integer; empty for null.
QString sqlInteger(const QVariant &value);

// Hours as a number with a decimal point and without trailing zeros ("36", "1.5"); empty for
// null. The server reads it the same whatever the workstation's regional settings.
QString sqlHours(const QVariant &value);

// Hours as the user typed them, possibly with a decimal comma ("1,5"), as sqlHours writes
// them. Text that is no number is passed on as it stands and the server refuses it.
QString sqlTypedHours(const QString &typed);

// The current date and time in ISO 8601 with a "T" ("2026-12-13T10:15:07"), which the server
// reads the same under every DATEFORMAT.
QString sqlNow();

// Only a close box, white background; the window is centred on the screen when shown.
void setUpWindow(QDialog &dialog, const QString &caption);
void centreOnScreen(QDialog &dialog);

QLabel *boldCaption(const QString &text, QWidget *parent);
// The header the two stream dialogs share: department, year and semester, faculty, discipline
// from the window's selectors, and the teacher of its current load record.
void fillStreamHeader(FixedLoadWindow &owner, QLabel *kafedra, QLabel *year, QLabel *faculty,
                      QLabel *discipline, QLabel *teacher);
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
ResultSet &openExec(FixedLoadWindow &owner, const QString &sql);
void execExec(FixedLoadWindow &owner, const QString &sql);

} // namespace StreamGroups

// "Добавить группы": adds groups to the current teacher's lecture stream — the groups of the
// discipline's curriculum row that have no share of the teacher yet; the server creates their
// records. Opened from the lecture column of the load grid for its current record.
class StreamGroupsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit StreamGroupsDialog(FixedLoadWindow &owner, QWidget *parent = nullptr);
    ~StreamGroupsDialog() override;

    // Header: department, year and semester, faculty, discipline, teacher, lecture hours.
    QLabel *departmentLabel = nullptr;
    QLabel *yearLabel = nullptr;
    QLabel *facultyLabel = nullptr;
    QLabel *disciplineLabel = nullptr;
    QLabel *teacherLabel = nullptr;
    QLabel *lecturesLabel = nullptr;

    QCheckBox *selectAllBox = nullptr;       // "Выбрать все группы"
    QListWidget *groupCheckList = nullptr; // groups that may join the stream
    QListWidget *memberList = nullptr;      // "Группы": groups already in the stream
    QPushButton *addButton = nullptr;     // "Добавить"
    QPushButton *refreshListsButton = nullptr;     // "Обновить"

    // id_group of each item of groupCheckList, as text.
    QStringList groupIds;

    void onShow();
    void refreshLists();
    void addCheckedGroups();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillHeader();

    FixedLoadWindow &mOwner;
};
