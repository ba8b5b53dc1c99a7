#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;
class QShowEvent;
class TForm1;

// "Добавить группу": copies the load grid's current record, except its lecture hours, to other
// groups of the same curriculum row that have no share of the teacher yet.
class TForm9 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm9(TForm1 &owner, QWidget *parent = nullptr);
    ~TForm9() override;

    // Header: the teacher's name as title, then discipline, year, semester and faculty.
    QLabel *LabelTeacher = nullptr;
    QLabel *LabelDiscipline = nullptr;
    QLabel *LabelYear = nullptr;
    QLabel *LabelSemester = nullptr;
    QLabel *LabelFaculty = nullptr;

    // The current record's hours.
    QLabel *LabelLectures = nullptr;
    QLabel *LabelPracticals = nullptr;
    QLabel *LabelLaboratory = nullptr;

    QListWidget *CheckListBox1 = nullptr; // groups that may receive a copy
    QListWidget *ListBox1 = nullptr;      // groups that already have the teacher's record
    QPushButton *RzBitBtn1 = nullptr;     // "Добавить"

    // id_group of each item of CheckListBox1, as text.
    QStringList GroupsFromList;

    void FormShow();
    void RzBitBtn1Click();

    // The statement that copies the current record (id_zelk) to the group.
    static QString copyStatement(const QString &group, const QString &login, const QString &now,
                                 const QString &zelkId);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillGroups(const QString &order);

    TForm1 &mOwner;
};
