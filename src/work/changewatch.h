#pragma once

#include <QObject>
#include <QString>

#include <functional>

class DataGrid;
class QTimer;
class QWidget;
class ResultSet;

// Others' changes to the records a work window shows, noticed without "Обновить". When the
// window regains focus, and every minute while it is open, one small statement of the window's
// (the newest OLM_update and the count of the records, under the same filter as the records'
// own statement) is compared with the rows the grid holds. When they differ, someone else has
// added, removed or changed a record, and the grid reloads.
//
// The reload keeps the current record and column and the user's pending edit. When someone else
// changed the very record being edited, the grid shows their values with the user's unsaved ones
// over them and says which record it is, so that the user saves or cancels knowingly. Nothing
// reloads while a cell is being typed into or a new record is being filled in: the next check
// finds the difference still there.
class ChangeWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 60 * 1000;

    // `statement` composes the check for the records as loaded now; it is asked only while they
    // are open. `stampField` is the records' time of the last change.
    ChangeWatch(QWidget *window, DataGrid &grid, ResultSet &records,
                std::function<QString()> statement,
                const QString &stampField = QStringLiteral("OLM_update"));

    // Runs the check now, as focus and the minute's timer do; true when the grid reloaded. A
    // failing check is left for the next one; a failing reload shows the standard error box.
    bool check();
    QTimer *timer() const { return mTimer; }

    // Runs after each reload, for what the window derives from its records.
    std::function<void()> afterReload;

private:
    bool changedOnServer();
    bool reload();

    QWidget *mWindow;
    DataGrid &mGrid;
    ResultSet &mRecords;
    std::function<QString()> mStatement;
    QString mStampField;
    QTimer *mTimer;
};
