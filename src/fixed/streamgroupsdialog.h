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
class TForm1;

// Pieces the three stream-group dialogs of the fixed-discipline window (TForm5, TForm6, TForm9)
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
void fillStreamHeader(TForm1 &owner, QLabel *kafedra, QLabel *year, QLabel *faculty,
                      QLabel *discipline, QLabel *teacher);
// A row of the header: the bold caption on the left, the value (returned) on the right.
QLabel *addHeaderRow(QGridLayout &grid, const QString &caption, QWidget *parent);

// A check list: one item per group, ticked with the mouse or with Space.
QListWidget *createCheckList(const QString &accessibleName, QWidget *parent);
QListWidget *createNameList(const QString &accessibleName, QWidget *parent);

// Fills the check list and GroupsFromList from the open rows of `rows` (p20 and id_group),
// all items ticked or none.
void fillCheckList(ResultSet &rows, QListWidget &checkList, QStringList &groupsFromList,
                   bool ticked);
// Adds each row's p20 to the list.
void fillNameList(ResultSet &rows, QListWidget &list);
// The ids (GroupsFromList entries) of the ticked items, in list order.
QStringList tickedGroups(const QListWidget &checkList, const QStringList &groupsFromList);
void setAllTicked(QListWidget &checkList, bool ticked);

// The scratch query ADOQ_Exec: a statement that returns rows is opened, one that does not is
// executed.
ResultSet &openExec(TForm1 &owner, const QString &sql);
void execExec(TForm1 &owner, const QString &sql);

} // namespace StreamGroups

// "Добавить группы": adds groups to the current teacher's lecture stream — the groups of the
// discipline's curriculum row that have no share of the teacher yet; the server creates their
// records. Opened from the lecture column of the load grid for its current record.
class TForm5 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm5(TForm1 &owner, QWidget *parent = nullptr);
    ~TForm5() override;

    // Header: department, year and semester, faculty, discipline, teacher, lecture hours.
    QLabel *LabelKafedra = nullptr;
    QLabel *LabelYear = nullptr;
    QLabel *LabelFaculty = nullptr;
    QLabel *LabelDiscipline = nullptr;
    QLabel *LabelTeacher = nullptr;
    QLabel *LabelLectures = nullptr;

    QCheckBox *CheckBox1 = nullptr;       // "Выбрать все группы"
    QListWidget *CheckListBox1 = nullptr; // groups that may join the stream
    QListWidget *ListBox1 = nullptr;      // "Группы": groups already in the stream
    QPushButton *RzBitBtn1 = nullptr;     // "Добавить"
    QPushButton *RzBitBtn9 = nullptr;     // "Обновить"

    // id_group of each item of CheckListBox1, as text.
    QStringList GroupsFromList;

    void FormShow();
    void RzBitBtn9Click();
    void RzBitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillHeader();

    TForm1 &mOwner;
};
