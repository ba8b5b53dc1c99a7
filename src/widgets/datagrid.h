#pragma once

// findDialog() hands out a guarded pointer, which needs the whole class.
#include "gridfinddialog.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class FooterTotals;
class QAction;
class GridColumn;
class GridFooter;
class GridHeaderView;
class QKeyEvent;
class QMenu;
class QModelIndex;
class QTableView;
class ResultSet;
class ResultSetModel;

// The data grid of the work windows: a table over a result set with declared columns, an
// optional footer row of totals under it, and the platform grid's keyboard habits.
//
// The grid's current row and the set's current record follow each other. Typing into a cell
// puts the record into edit and sets the field; leaving the row posts it through the set's
// navigation. A failure (a refused post, a read-only set) shows the standard error box and the
// grid stays on the record, which stays in edit.
//
// Keys: the window's onKeyDown rule sees every key first and may swallow it. Otherwise Insert
// inserts a record, Ctrl+Delete deletes the current one after confirmation, Down on the last row
// appends one, Escape cancels the edit, Ctrl+F opens the search box. Nothing is inserted,
// deleted or edited in a read-only grid. Ctrl+E exports what the grid shows to a spreadsheet
// file and Ctrl+P prints it, in every grid (also from the grid's menu). Ctrl+Z undoes the last
// edit, Ctrl+Y and Ctrl+Shift+Z redo it (ResultSetModel::undoStack()).
class DataGrid : public QWidget
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    void setResultSet(ResultSet *set);
    ResultSet *resultSet() const;

    GridColumn &addColumn(const QString &fieldName, const QString &title);
    GridColumn &column(int column);
    const GridColumn &column(int column) const;
    int columnCount() const;

    QTableView *view() const { return mView; }
    ResultSetModel *model() const { return mModel; }
    FooterTotals *footerTotals() const { return mTotals; }
    GridFooter *footer() const { return mFooter; }
    GridHeaderView *header() const { return mHeader; }
    // Ctrl+Z and Ctrl+Y (also Ctrl+Shift+Z), over the model's undo stack.
    QAction *undoAction() const { return mUndoAction; }
    QAction *redoAction() const { return mRedoAction; }
    // Null until the search box is first opened.
    GridFindDialog *findDialog() const;

    // Titles read bottom-up, for narrow columns.
    void setVerticalTitles(bool on);
    // Record numbers 1..n in front of the rows.
    void setRecordNumbers(bool on);
    bool recordNumbers() const;
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;
    // Columns share the grid's width in proportion to their widths, also as it is resized.
    void setFitColumns(bool on);
    bool fitColumns() const { return mFit; }
    // Also the accessible name.
    void setCaption(const QString &caption);

    int currentRow() const;
    int currentColumn() const;
    void setCurrentColumn(int column);

    // Moves to the next record (after the current one, wrapping) whose shown text in the column
    // contains text, ignoring case; -1 searches the current column. False when none has it.
    bool find(const QString &text, int column = -1);
    void showFindDialog();
    // Shows the window's menu of the column under a point of the viewport, moving there first;
    // false when that column has none.
    bool showContextMenu(const QPoint &viewportPos);

    // The window's choice (department, year, discipline …), one line, heading the grid's
    // printout and export under the window's title; a window with a selector cascade has it
    // from SelectorCascade::headGrid.
    std::function<QString()> heading;
    // The window's title, and the choice on a line of its own when there is one.
    QString headingText() const;

    // Ctrl+E: asks for a file (an Excel book or CSV) and writes what the grid shows into it
    // behind a progress bar that a user may cancel; a cancelled export leaves no file.
    void exportShown();
    // Ctrl+P: the print preview (landscape), from which the user prints or saves a PDF.
    void print();
    // Asks for a PDF file and prints into it.
    void printToPdf();
    // The grid's own menu (export, print); a right click shows it over the titles and over a
    // column without a menu of the window's.
    QMenu *gridMenu();

    std::function<void(int row, int column)> onCellClick;
    std::function<void(int row, int column)> onCellButtonClick;
    // True: the key is handled and the grid does nothing more with it.
    std::function<bool(QKeyEvent *event)> onKeyDown;

    // The key rule of the work grids, applied after onKeyDown: Ctrl+Delete and Insert do
    // nothing, and Down moves to the next record without ever appending one (records come only
    // from the window's own buttons or from the server).
    void setWorkGridKeys(bool on) { mWorkGridKeys = on; }

signals:
    void cellClicked(int row, int column);
    void cellButtonClicked(int row, int column);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleKey(QKeyEvent *event);
    bool defaultKey(QKeyEvent *event);
    bool workGridKey(QKeyEvent *event);
    bool canModify() const;
    void showGridMenu(const QPoint &globalPos);
    void followSet(qsizetype position);
    void followView(const QModelIndex &current);
    void applyColumn(int column);
    void fit();
    void fitColumnsToValues();
    void addUndoActions();

    ResultSetModel *mModel;
    FooterTotals *mTotals;
    QTableView *mView;
    GridHeaderView *mHeader;
    GridFooter *mFooter;
    QPointer<GridFindDialog> mFind;
    QMenu *mGridMenu = nullptr;
    QAction *mUndoAction = nullptr;
    QAction *mRedoAction = nullptr;
    QPointer<ResultSet> mSet;
    // A cell's button was clicked by the press and release under way: the view's click on the
    // cell that follows is the same click. A new press starts afresh.
    bool mButtonClicked = false;
    std::vector<int> mAppliedWidths;
    // Widths as declared or last set by the user; fitting scales these, so proportions survive
    // any number of resizes.
    std::vector<int> mDesignWidths;
    // The least width each column needs: a number column its widest value and its total whole,
    // a text column its widest value up to its design width.
    std::vector<int> mLeastWidths;
    static constexpr int kMeasuredRows = 2000;
    bool mSyncing = false;
    int mSetChanging = 0;
    bool mFit = false;
    bool mWorkGridKeys = false;
    bool mFitting = false;
};
