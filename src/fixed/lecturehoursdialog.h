#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QShowEvent;
class TForm1;

// "Изменить лекционные часы": new lecture hours for chosen groups of the current teacher's
// lecture stream — the records of the same curriculum row and teacher with the same lecture
// hours as the load grid's current record. The server updates them; the grid is refreshed.
class TForm6 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm6(TForm1 &owner, QWidget *parent = nullptr);
    ~TForm6() override;

    // Header: department, year and semester, faculty, discipline, teacher.
    QLabel *LabelKafedra = nullptr;
    QLabel *LabelYear = nullptr;
    QLabel *LabelFaculty = nullptr;
    QLabel *LabelDiscipline = nullptr;
    QLabel *LabelTeacher = nullptr;

    QCheckBox *CheckBox1 = nullptr;       // "Выбрать все группы"
    QListWidget *CheckListBox1 = nullptr; // the groups of the stream
    QLineEdit *RzEdit1 = nullptr;     // "Текущие лекционные часы:", read-only
    QLineEdit *RzEdit2 = nullptr;     // "Новые лекционные часы:"
    QPushButton *RzBitBtn6 = nullptr; // "Изменить"

    // id_group of each item of CheckListBox1, as text.
    QStringList GroupsFromList;

    void FormShow();
    // Whether the new-hours box takes the typed character: digits, Backspace, the character
    // of code 127 and one decimal comma.
    bool RzEdit2KeyPress(QChar key) const;
    void RzBitBtn6Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TForm1 &mOwner;
};
