#pragma once

#include "db/resultset.h"

#include "work/selectorcascade.h"
#include "work/windowlife.h"

#include <functional>

class DataGrid;
class DataModule;
class LookupBox;
class QDateEdit;
class QPushButton;
class Session;

// The filling schedule window (Form21), for administrators: for a year and half-year, the
// dates between which each department may plan its load. The rows come only from the server's
// SP_zelkPermiss_insert; the window edits their dates, one row at a time or all at once through
// the set-dates dialog, and lists them again after every change so that it shows the server's
// values. Closing it posts a date typed and not yet saved.
class FillingScheduleWindow : public WorkDialog
{
    Q_OBJECT
public:
    FillingScheduleWindow(DataModule &dm, Session &session, QWidget *parent = nullptr);
    ~FillingScheduleWindow() override;

    LookupBox *yearBox = nullptr;          // "Учебный год:"
    LookupBox *halfYearBox = nullptr;      // "Полугодие:"
    QPushButton *setDatesButton = nullptr; // "Установить дату всем"
    QDateEdit *beginEdit = nullptr;        // "Начало:", of the current row
    QDateEdit *endEdit = nullptr;          // "Конец:", of the current row
    QPushButton *saveButton = nullptr;     // "Сохранить запись"
    DataGrid *scheduleGrid = nullptr;

    // The schedule rows of the year and half-year (ADOQ_zelkPermiss), editable; posting a row
    // writes its dates back and lists the rows again.
    ResultSet schedule;
    // All departments, for the rows' department names.
    ResultSet departmentNames;

    void onShow() override;
    // Posts a date typed and not yet saved; a refused post keeps the window open.
    bool mayClose() override;
    void onYearChanged();
    void onHalfYearChanged();
    // Lists the rows again; nothing without a year.
    void reload();
    void saveRecord();
    void openSetDatesDialog();

    // The background of highlighted rows (colors 1), also while selected.
    static QColor highlightColor();

private:
    void createGrid();
    void createLayout();
    void showCurrentDates();
    void editCurrentDate(const QString &fieldName, QDateEdit *editor);

    DataModule &mDM;
    Session &mSession;
    SelectorCascade mCascade;
    bool mShowingDates = false;
};
