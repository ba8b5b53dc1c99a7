#pragma once

#include "data/fixedselection.h"

#include <QWidget>

#include <functional>

class QAction;
class QDialog;
class QKeyEvent;
class QLabel;
class QMenu;
class QPushButton;
class ResultSet;
class DBGridEh;
class DBLookupComboboxEh;
class TDM;
struct SessionContext;

// The fixed-discipline load window (Form1), the department's main work window: a cascade of
// eight selectors narrows the curriculum to one row of one group, and the grid below splits
// that row's hours among teachers, as plan or fact. It lives as a child window of the main
// window, at most once.
class TForm1 : public QWidget, public FixedSelection
{
    Q_OBJECT
public:
    TForm1(TDM &dm, SessionContext &session, QWidget *parent = nullptr);
    ~TForm1() override;

    TDM &dm() const { return mDM; }
    SessionContext &session() const { return mSession; }

    // FixedSelection: what the load-record rules read.
    QVariant yearKey() const override;
    QVariant departmentKey() const override;
    QVariant groupKey() const override;

    // Shows a modal dialog of this window (the stream-group dialogs). Tests replace it to drive
    // the dialog without a modal loop; the default runs exec().
    std::function<void(QDialog &)> runDialog;

    // The selectors, in the order of the cascade.
    DBLookupComboboxEh *DBLookupComboboxEh1 = nullptr; // "Кафедра:"
    DBLookupComboboxEh *DBLookupComboboxEh2 = nullptr; // "Учебный год:"
    DBLookupComboboxEh *DBLookupComboboxEh3 = nullptr; // "Полугодие:"
    DBLookupComboboxEh *DBLookupComboboxEh4 = nullptr; // "Семестр:"
    DBLookupComboboxEh *DBLookupComboboxEh5 = nullptr; // "Структурное подразделение:"
    DBLookupComboboxEh *DBLookupComboboxEh6 = nullptr; // "Дисциплина:"
    DBLookupComboboxEh *DBLookupComboboxEh8 = nullptr; // "Форма контроля:"
    DBLookupComboboxEh *DBLookupComboboxEh7 = nullptr; // "Список групп:"

    // Nonzero while the department's filling schedule for the chosen year and half-year is open.
    int activeGrid = 0;

    DBGridEh *DBGridEh1 = nullptr;
    QPushButton *RzBitBtn2 = nullptr; // "Новая запись"
    QPushButton *RzBitBtn7 = nullptr; // "Сохранить"
    QPushButton *RzBitBtn4 = nullptr; // "Обновить"
    QPushButton *RzBitBtn6 = nullptr; // "Добавить группу"
    QMenu *PopupMenu1 = nullptr;      // on the lecture column
    QAction *N2 = nullptr;            // "Добавить группы/у в поток"
    QAction *N1 = nullptr;            // "Изменить часы лекций потока"

    // Filling-schedule dates, plan hours (Лекц., Лб., Практ., Сем., Интер., СРС, Всего) and the
    // students (Бюджетников, Контрактников, Всего) now and planned.
    QLabel *scheduleFrom = nullptr;
    QLabel *scheduleTo = nullptr;
    QLabel *planHours[7] = {};
    QLabel *currentStudents[3] = {};
    QLabel *plannedStudents[3] = {};

    void FormShow();
    void DBLookupComboboxEh1Change();
    void DBLookupComboboxEh2Change();
    void DBLookupComboboxEh3Change();
    void DBLookupComboboxEh4Change();
    void DBLookupComboboxEh5Change();
    void DBLookupComboboxEh6Change();
    void DBLookupComboboxEh8Change();
    void DBLookupComboboxEh7Change();

    void DBGridEh1CellClick();
    void DBGridEh1Columns29EditButtons0Click();
    // True when the key was handled here and the grid must not act on it.
    bool DBGridEh1KeyDown(QKeyEvent *event);
    void RzBitBtn2Click();
    void RzBitBtn7Click();
    void RzBitBtn4Click();
    void RzBitBtn6Click();
    void N2Click();
    void N1Click();

    // Posts a pending edit; false (after the error box) when it failed and the window must stay.
    bool FormCloseQuery();
    // Clears the main window's reference once the window may close; it then frees itself.
    void FormClose();

    // The record query of the chosen group: its curriculum row and its key.
    QString recordQuery() const;
    // Posts the load record being typed into, if it holds changes; throws when the post fails.
    // Always true otherwise, so that it can veto a selector change by throwing.
    bool postPendingEdit();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createSelectors();
    void createGrid();
    void createLayout();
    void setupColumns();
    void fillList(ResultSet &list, const QString &sql);
    void resetPlanHours();
    // The steps shared by the department and year changes: everything from half-year down.
    void clearFromHalfYear();
    bool isPlanRecord() const;

    TDM &mDM;
    SessionContext &mSession;
    bool mShown = false;
};

// The fixed-discipline load window while it exists.
extern TForm1 *Form1;
