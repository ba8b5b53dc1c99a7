#pragma once

#include <QDialog>

#include <functional>

class QDateEdit;
class QPushButton;
class ResultSet;

// What the set-dates dialog needs from the filling-schedule window that opens it.
struct SetDatesRequest
{
    int year = 0;
    int halfYear = 0;
    // The window's schedule list is open and holds a row; without one "Сохранить" does nothing.
    bool listHasRows = false;
};

// The dialog "Установить дату всем" (Form23): one pair of dates for every department of the
// year and half-year at once, also for departments the window does not list.
class SetDatesDialog : public QDialog
{
    Q_OBJECT
public:
    SetDatesDialog(ResultSet &scratch, const SetDatesRequest &request, QWidget *parent = nullptr);

    QDateEdit *beginEdit = nullptr;    // "Начало:", today
    QDateEdit *endEdit = nullptr;      // "Конец:", today plus 30 days
    QPushButton *saveButton = nullptr; // "Сохранить"

    // Runs after the dates are written and before "Изменено" is shown: the opening window lists
    // its rows again. An exception from it stops the save there, with the dialog still open.
    std::function<void()> onDatesSet;

    void save();

protected:
    void showEvent(QShowEvent *event) override;

private:
    ResultSet &mScratch;
    SetDatesRequest mRequest;
};
