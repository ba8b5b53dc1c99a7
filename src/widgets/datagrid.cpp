/*
 * Shows a ResultSet in a table view through a ResultSetModel and keeps the two moving together.
 * followSet puts the set's current record in the view, and followView asks the set to follow the
 * view's moves, with mSyncing and mSetChanging breaking the loop. Keys, clicks and menu commands
 * become set operations, exports or printing, each under guarded() so errors reach the user in a
 * box. Column widths come from design widths taken from resizes not made by the grid itself, least
 * widths measured from values by fitColumnsToValues, and, when fitting is on, the viewport share
 * fit() gives.
 */
#include "datagrid.h"

#include "actionguard.h"
#include "db/resultset.h"
#include "dialogrunner.h"
#include "footertotals.h"
#include "gridcolumn.h"
#include "gridexport.h"
#include "gridfinddialog.h"
#include "gridfooter.h"
#include "gridheaderview.h"
#include "griditemdelegate.h"
#include "gridprint.h"
#include "messageservice.h"
#include "resultsetmodel.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QStyle>
#include <QTableView>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {

// The name of a file to write, asked for in the save dialog; empty when the user cancels. A
// name typed without a suffix gets the chosen filter's.
QString askFileToWrite(QWidget *parent, const QString &title, const QStringList &filters,
                       const QString &suggestedName)
{
    // Takes what follows the first "*." up to ")", so "Книга Excel (*.xlsx)" gives "xlsx"; a
    // filter without "*." gives an empty suffix.
    const auto suffixOf = [](const QString &filter) {
        const qsizetype star = filter.indexOf(QStringLiteral("*."));
        return star < 0 ? QString() : filter.mid(star + 2).section(QLatin1Char(')'), 0, 0);
    };
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog.selectFile(suggestedName);
    DialogRunner::run(dialog);
    // The outcome is read from the dialog itself after run() returns.
    if (dialog.result() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    QString path = dialog.selectedFiles().constFirst();
    // Only a name with no suffix at all gets the filter's; "report.txt" chosen under the xlsx
    // filter stays as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + suffixOf(dialog.selectedNameFilter());
    return path;
}

// A file name from the grid's heading: its first line without the characters file systems
// refuse.
QString suggestedFileName(const QString &heading, const QString &suffix)
{
    // Only the heading's first line is kept, with its whitespace collapsed.
    QString name = heading.section(QLatin1Char('\n'), 0, 0).simplified();
    static const QString refused = QStringLiteral("\\/:*?\"<>|");
    name.removeIf([](QChar c) { return refused.contains(c); });
    // A heading that was empty, or made only of refused characters, falls back to this name.
    if (name.isEmpty())
        name = QStringLiteral("Таблица");
    return name + QLatin1Char('.') + suffix;
}

} // namespace

DataGrid::DataGrid(QWidget *parent)
    : QWidget(parent), mModel(new ResultSetModel(this)), mTotals(new FooterTotals(mModel, this)),
      mView(new QTableView(this)), mHeader(new GridHeaderView(mView))
{
    mModel->setMessageParent(this);

    // While the set adds, removes or reloads rows the view moves its current index by itself;
    // the set is not to be moved from those. Connected before the view's own handlers.
    const auto changing = [this] { ++mSetChanging; };
    // qMax keeps the count from going negative should a finishing signal come without its start.
    const auto changed = [this] { mSetChanging = qMax(0, mSetChanging - 1); };
    connect(mModel, &QAbstractItemModel::rowsAboutToBeInserted, this, changing);
    connect(mModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, changing);
    connect(mModel, &QAbstractItemModel::modelAboutToBeReset, this, changing);
    connect(mModel, &QAbstractItemModel::rowsInserted, this, changed);
    connect(mModel, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(mModel, &QAbstractItemModel::modelReset, this, changed);

    mView->setHorizontalHeader(mHeader);
    mView->setModel(mModel);
    auto *delegate = new GridItemDelegate(mView);
    mView->setItemDelegate(delegate);
    mView->setSelectionMode(QAbstractItemView::SingleSelection);
    mView->setSelectionBehavior(QAbstractItemView::SelectItems);
    // AnyKeyPressed starts editing as soon as the user types into a cell, as in a spreadsheet.
    mView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    mView->setWordWrap(false);
    // Tab and Shift+Tab leave the grid for the controls around it; the arrow keys move between
    // cells, as in a spreadsheet.
    mView->setTabKeyNavigation(false);
    mView->setContextMenuPolicy(Qt::CustomContextMenu);
    mView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    mView->verticalHeader()->setVisible(false);
    mHeader->setSectionResizeMode(QHeaderView::Interactive);
    // Key presses reach handleKey through eventFilter before the view sees them; viewport presses
    // and resizes are watched there too.
    mView->installEventFilter(this);
    mView->viewport()->installEventFilter(this);
    setFocusProxy(mView);

    mFooter = new GridFooter(mView, mTotals, this);
    // Shown by applyColumn once the totals say there is a footer to show.
    mFooter->setVisible(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mView);
    layout->addWidget(mFooter);

    // The view drives the set here; the set drives the view back through the currentChanged
    // connection made in setResultSet.
    connect(mView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { followView(current); });
    connect(mView, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (!index.isValid())
            return;
        // The view reports a click on a cell's button as a click on the cell too (after the
        // button's own); only the button's rule runs for it.
        if (mButtonClicked) {
            mButtonClicked = false;
            return;
        }
        emit cellClicked(index.row(), index.column());
        // The handler runs under guarded(), so an exception it throws ends in a message box and
        // not in Qt's event loop.
        if (onCellClick)
            guarded(this, [&] { onCellClick(index.row(), index.column()); });
    });
    connect(delegate, &GridItemDelegate::buttonClicked, this, [this](const QModelIndex &index) {
        mButtonClicked = true;
        emit cellButtonClicked(index.row(), index.column());
        if (onCellButtonClick)
            guarded(this, [&] { onCellButtonClick(index.row(), index.column()); });
    });
    connect(mView, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // A column's own menu wins; outside the cells, or for a column without one, the grid's
        // menu opens.
        if (!showContextMenu(pos))
            showGridMenu(mView->viewport()->mapToGlobal(pos));
    });
    mHeader->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mHeader, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { showGridMenu(mHeader->mapToGlobal(pos)); });
    // Column definition changes reach the header's widths and the footer's visibility.
    connect(mModel, &ResultSetModel::columnChanged, this, &DataGrid::applyColumn);
    addUndoActions();
    // Numbers are never cut and texts never cut below their design width: after every load and
    // change the columns follow their values, wider for a large number, back again after it.
    connect(mModel, &QAbstractItemModel::modelReset, this, &DataGrid::fitColumnsToValues);
    connect(mModel, &QAbstractItemModel::rowsInserted, this, &DataGrid::fitColumnsToValues);
    connect(mModel, &QAbstractItemModel::dataChanged, this, &DataGrid::fitColumnsToValues);
    connect(mTotals, &FooterTotals::changed, this, &DataGrid::fitColumnsToValues);
    // Any resize made outside fit() and fitColumnsToValues, such as the user dragging a header
    // edge, becomes the column's design width; the grid's own resizes run with mFitting set and
    // are ignored.
    connect(mHeader, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (mFitting)
            return;
        if (logical >= int(mDesignWidths.size()))
            mDesignWidths.resize(std::size_t(logical) + 1, 0);
        mDesignWidths[std::size_t(logical)] = size;
    });
}

DataGrid::~DataGrid()
{
    // The children outlive this object's members; nothing they emit while going may reach back
    // into a member that is already gone. The view goes first, while everything is whole.
    if (mSet)
        disconnect(mSet, nullptr, this, nullptr);
    mView->removeEventFilter(this);
    mView->viewport()->removeEventFilter(this);
    // The view is deleted with its event filters already removed, so its teardown calls neither
    // eventFilter nor the selection handlers on a half-destroyed grid.
    delete mView;
    mView = nullptr;
    // The model is a child too, and is destroyed after this point; its signals are cut off from
    // this object's slots first.
    disconnect(mModel, nullptr, this, nullptr);
}

void DataGrid::addUndoActions()
{
    // Within the grid only: a cell's open editor keeps Ctrl+Z for its own text.
    QUndoStack *stack = mModel->undoStack();
    // The stack's actions enable, disable and relabel themselves as commands are pushed, undone
    // and redone.
    mUndoAction = stack->createUndoAction(this, QStringLiteral("Отменить"));
    mUndoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    mRedoAction = stack->createRedoAction(this, QStringLiteral("Повторить"));
    mRedoAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    for (QAction *action : {mUndoAction, mRedoAction}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
}

void DataGrid::setResultSet(ResultSet *set)
{
    // Only the old set's connections to this grid are cut; its other listeners keep theirs.
    if (mSet)
        disconnect(mSet, nullptr, this, nullptr);
    mSet = set;
    mModel->setResultSet(set);
    if (set) {
        connect(set, &ResultSet::currentChanged, this, &DataGrid::followSet);
        // The view is placed on the set's current record at once, not only on the set's next move.
        followSet(set->recNo());
    }
}

GridFindDialog *DataGrid::findDialog() const
{
    return mFind;
}

ResultSet *DataGrid::resultSet() const
{
    return mSet.data();
}

GridColumn &DataGrid::addColumn(const QString &fieldName, const QString &title)
{
    GridColumn &column = mModel->addColumn(fieldName, title);
    // One applied width per column; 0 means none has been applied yet.
    mAppliedWidths.resize(std::size_t(mModel->columnCount()), 0);
    if (mFit)
        fit();
    return column;
}

GridColumn &DataGrid::column(int column)
{
    return mModel->column(column);
}

const GridColumn &DataGrid::column(int column) const
{
    return mModel->column(column);
}

int DataGrid::columnCount() const
{
    return mModel->columnCount();
}

void DataGrid::applyColumn(int column)
{
    mAppliedWidths.resize(std::size_t(mModel->columnCount()), 0);
    const int width = mModel->column(column).width();
    // Only a positive width that differs from the last one applied resizes the section, so a
    // repeated columnChanged does not undo a width the user dragged.
    if (width > 0 && width != mAppliedWidths[std::size_t(column)]) {
        mAppliedWidths[std::size_t(column)] = width;
        mHeader->resizeSection(column, width);
        if (mFit)
            fit();
    }
    mFooter->setVisible(mTotals->hasFooter());
}

void DataGrid::setVerticalTitles(bool on)
{
    mHeader->setVerticalTitles(on);
}

void DataGrid::setRecordNumbers(bool on)
{
    mView->verticalHeader()->setVisible(on);
}

bool DataGrid::recordNumbers() const
{
    // isHidden() and not isVisible(), so the answer holds before the grid is shown.
    return !mView->verticalHeader()->isHidden();
}

void DataGrid::setReadOnly(bool readOnly)
{
    mModel->setReadOnly(readOnly);
}

bool DataGrid::isReadOnly() const
{
    return mModel->isReadOnly();
}

void DataGrid::setFitColumns(bool on)
{
    mFit = on;
    if (on)
        fit();
}

void DataGrid::fit()
{
    // A fit already running is not restarted by a resize it caused itself.
    if (mFitting)
        return;
    const int available = mView->viewport()->width();
    mDesignWidths.resize(std::size_t(mHeader->count()), 0);
    mLeastWidths.resize(std::size_t(mHeader->count()), 0);
    QList<int> visible;
    // Sections are walked in visual order, so visible.last() is the rightmost column, which later
    // takes the rounding remainder.
    for (int visual = 0; visual < mHeader->count(); ++visual) {
        const int logical = mHeader->logicalIndex(visual);
        if (mHeader->isSectionHidden(logical))
            continue;
        int &design = mDesignWidths[std::size_t(logical)];
        // A column never resized takes its current size as its design width.
        if (design <= 0)
            design = mHeader->sectionSize(logical);
        visible.append(logical);
    }
    if (visible.isEmpty() || available <= 0)
        return;

    // Shares in proportion to the design widths; a column that its numbers need wider than its
    // share keeps that width, and the others share what is left. When even that does not fit,
    // the grid scrolls sideways rather than cutting a number.
    const auto least = [this](int logical) {
        return qMax(mHeader->minimumSectionSize(), mLeastWidths[std::size_t(logical)]);
    };
    QList<int> held;
    QHash<int, int> sizes;
    // Each pass shares what the held columns leave over the rest, in proportion to their design
    // widths; the first column whose share falls below its least width is held at that width and
    // the pass restarts. With 300 px, designs 100 and 200 and a least of 150 for the first, the
    // first is held at 150, and the next pass gives the second 200*150/200 = 150.
    for (bool again = true; again;) {
        again = false;
        int left = available;
        qint64 total = 0;
        for (int logical : visible) {
            if (held.contains(logical))
                left -= least(logical);
            else
                total += mDesignWidths[std::size_t(logical)];
        }
        for (int logical : visible) {
            if (held.contains(logical)) {
                sizes[logical] = least(logical);
                continue;
            }
            const int share =
                total > 0 ? int(qint64(mDesignWidths[std::size_t(logical)]) * qMax(0, left) / total)
                          : 0;
            if (share < least(logical)) {
                held.append(logical);
                again = true;
                break;
            }
            sizes[logical] = share;
        }
    }
    // The last column takes what rounding left over.
    int used = 0;
    for (int logical : visible)
        used += sizes[logical];
    const int last = visible.last();
    // A held last column keeps its least width, and the remainder is left unused.
    if (!held.contains(last))
        sizes[last] += qMax(0, available - used);

    // mFitting marks these resizes as the grid's own, so the sectionResized handler keeps the
    // design widths as they were.
    mFitting = true;
    for (int logical : visible)
        mHeader->resizeSection(logical, sizes[logical]);
    mFitting = false;
}

// Measures each shown column's widest value to get its least width; columns are refitted or
// resized only when those least widths change.
void DataGrid::fitColumnsToValues()
{
    const int columns = mModel->columnCount();
    std::vector<int> least(std::size_t(columns), 0);
    // A cell's text sits inside the focus frame's margins; the footer's inside 4 px each side.
    const int cellPadding =
        2 * (mView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, mView) + 1) + 4;
    const int footerPadding = 8 + 2;
    QFont boldFont = mView->font();
    boldFont.setBold(true);
    const QFontMetrics plain(mView->font());
    const QFontMetrics bold(boldFont);
    // The work grids hold dozens of rows; a very long list is measured on its first rows.
    const int rows = qMin(mModel->rowCount(), kMeasuredRows);
    mDesignWidths.resize(std::size_t(qMax(columns, mHeader->count())), 0);
    for (int c = 0; c < columns; ++c) {
        // Boolean and button columns are not measured; their least width stays 0.
        if (mView->isColumnHidden(c) || mModel->isBooleanColumn(c) || mModel->column(c).hasButton())
            continue;
        const QFontMetrics &metrics = mModel->column(c).isBold() ? bold : plain;
        const bool number = mModel->isNumericColumn(c);
        // A number is never cut; a text column needs no more than its design width, so it
        // gives way to the numbers, but never below what its own values need ("План", not "П…").
        const int design = mDesignWidths[std::size_t(c)] > 0 ? mDesignWidths[std::size_t(c)]
                                                             : mHeader->sectionSize(c);
        int widest = 0;
        // Text columns stop measuring once a value reaches the design width, since their least
        // width is capped there anyway.
        for (int r = 0; r < rows && (number || widest < design); ++r)
            widest = qMax(widest, metrics.horizontalAdvance(mModel->index(r, c).data().toString()) +
                                      cellPadding);
        if (number) {
            const QString total = mTotals->text(c);
            if (!total.isEmpty())
                widest = qMax(widest, bold.horizontalAdvance(total) + footerPadding);
        } else {
            widest = qMin(widest, design);
        }
        least[std::size_t(c)] = widest;
    }
    // Identical least widths leave everything as it is, so the frequent dataChanged signals cost
    // one measuring pass and no resizing.
    if (least == mLeastWidths)
        return;
    mLeastWidths = std::move(least);
    if (mFit) {
        fit();
        return;
    }
    // Columns the numbers widened go back to their design width when the numbers shrink again.
    mFitting = true;
    for (int c = 0; c < columns; ++c) {
        const int design = mDesignWidths[std::size_t(c)];
        const int wanted = qMax(design, mLeastWidths[std::size_t(c)]);
        // A column with a design width is set to exactly the larger of design and least, so it
        // shrinks back once a wide number is gone; one without is only ever widened.
        if (design > 0 && mHeader->sectionSize(c) != wanted)
            mHeader->resizeSection(c, wanted);
        else if (design <= 0 && mHeader->sectionSize(c) < wanted)
            mHeader->resizeSection(c, wanted);
    }
    mFitting = false;
}

void DataGrid::setCaption(const QString &caption)
{
    setAccessibleName(caption);
    mView->setAccessibleName(caption);
}

int DataGrid::currentRow() const
{
    // -1 while the view has no current index.
    return mView->currentIndex().row();
}

int DataGrid::currentColumn() const
{
    const QModelIndex current = mView->currentIndex();
    return current.isValid() ? current.column() : 0;
}

void DataGrid::setCurrentColumn(int column)
{
    // The row comes from the set's record, not the view, so changing the column never moves the
    // record.
    const int row = mSet ? int(mSet->recNo()) : -1;
    if (row >= 0 && column >= 0 && column < mModel->columnCount())
        mView->setCurrentIndex(mModel->index(row, column));
}

void DataGrid::followSet(qsizetype position)
{
    // The currentRowChanged that setCurrentIndex causes reaches followView, which returns while
    // mSyncing is set instead of moving the set back.
    if (mSyncing)
        return;
    mSyncing = true;
    if (position < 0 || position >= mModel->rowCount() || mModel->columnCount() == 0) {
        // With no such record, or no column to put a current cell in, the view shows no current
        // cell.
        mView->selectionModel()->clearCurrentIndex();
    } else {
        const QModelIndex index =
            mModel->index(int(position), qBound(0, currentColumn(), mModel->columnCount() - 1));
        if (mView->currentIndex() != index)
            mView->setCurrentIndex(index);
        mView->scrollTo(index);
    }
    mSyncing = false;
}

void DataGrid::followView(const QModelIndex &current)
{
    // Ignored while followSet moves the view, while the model adds, removes or resets rows, and
    // for an invalid index or a set that is missing or not active.
    if (mSyncing || mSetChanging > 0 || !current.isValid() || !mSet || !mSet->isActive())
        return;
    if (current.row() == mSet->recNo())
        return;
    ResultSet *set = mSet.data();
    // A failed move is shown by guarded() and leaves the set on its record.
    guarded(this, [&] { set->moveTo(current.row()); });
    // A refused post keeps the set, and so the grid, on the record being edited.
    if (mSet && mSet->recNo() != current.row())
        followSet(mSet->recNo());
}

bool DataGrid::canModify() const
{
    // Both the grid and the set must allow changes, and the set must be active.
    return !mModel->isReadOnly() && mSet && mSet->isActive() && !mSet->isReadOnly();
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mView && event->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent *>(event));
    // Each press starts with the flag clear, so a button click's flag covers only the click it
    // belongs to.
    if (watched == mView->viewport() && event->type() == QEvent::MouseButtonPress)
        mButtonClicked = false;
    if (watched == mView->viewport() && event->type() == QEvent::Resize && mFit)
        fit();
    return QWidget::eventFilter(watched, event);
}

bool DataGrid::handleKey(QKeyEvent *event)
{
    // The window's own key handler runs first; one that throws counts as having handled the key,
    // since handled starts true.
    if (onKeyDown) {
        bool handled = true;
        guarded(this, [&] { handled = onKeyDown(event); });
        if (handled)
            return true;
    }
    if (mWorkGridKeys && workGridKey(event))
        return true;
    return defaultKey(event);
}

bool DataGrid::workGridKey(QKeyEvent *event)
{
    // Keypad keys count as their main-keyboard twins.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Delete:
        // Ctrl+Delete is consumed with no action, so defaultKey's record removal is never reached
        // in work grids.
        return mods == Qt::ControlModifier;
    case Qt::Key_Insert:
        // Ctrl+Insert still copies.
        return mods == Qt::NoModifier || mods == Qt::ShiftModifier;
    case Qt::Key_Down:
        if (mods != Qt::NoModifier)
            return false;
        // Moving on posts an edited record and never appends one.
        if (mSet && mSet->isActive()) {
            ResultSet *set = mSet.data();
            guarded(this, [&] { set->next(); });
        }
        // Down is consumed even without an active set, so defaultKey's append on the last row is
        // never reached.
        return true;
    default:
        return false;
    }
}

bool DataGrid::defaultKey(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (key == Qt::Key_F && mods == Qt::ControlModifier) {
        showFindDialog();
        return true;
    }
    if (key == Qt::Key_E && mods == Qt::ControlModifier) {
        exportShown();
        return true;
    }
    if (key == Qt::Key_P && mods == Qt::ControlModifier) {
        print();
        return true;
    }
    // Find, export and print work without an active set; the editing keys below need one.
    if (!mSet || !mSet->isActive())
        return false;
    ResultSet *set = mSet.data();
    if (key == Qt::Key_Insert && mods == Qt::NoModifier) {
        if (canModify())
            guarded(this, [&] { set->insert(); });
        return true;
    }
    if (key == Qt::Key_Delete && mods == Qt::ControlModifier) {
        // The question is asked only when a change is allowed and there is a record; the key is
        // consumed even when nothing is deleted.
        if (canModify() && !set->isEmpty() &&
            MessageService::instance().askOkCancel(this, QStringLiteral("Удаление"),
                                                   QStringLiteral("Удалить запись?")))
            guarded(this, [&] { set->remove(); });
        return true;
    }
    // Down on the last record appends one; on other rows the key goes back to the view, whose move
    // reaches the set through followView.
    if (key == Qt::Key_Down && mods == Qt::NoModifier && set->recNo() == set->recordCount() - 1) {
        // An untouched new record is not followed by another.
        if (set->state() == ResultSet::State::Insert && !set->isModified())
            return true;
        if (!canModify())
            return false;
        guarded(this, [&] { set->append(); });
        return true;
    }
    // Escape cancels only an edit in progress; otherwise the view gets the key.
    if (key == Qt::Key_Escape && mods == Qt::NoModifier && set->isEditing()) {
        guarded(this, [&] { set->cancel(); });
        return true;
    }
    return false;
}

bool DataGrid::find(const QString &text, int column)
{
    if (column < 0)
        column = currentColumn();
    const int rows = mModel->rowCount();
    if (text.isEmpty() || !mSet || column >= mModel->columnCount() || rows == 0)
        return false;
    // The search starts on the record after the current one and wraps, so repeated finds step
    // through the matches: with 5 rows and record 3 current, rows 4, 0, 1, 2 and 3 are tried in
    // that order.
    const int start = int(mSet->recNo()) + 1;
    for (int i = 0; i < rows; ++i) {
        const int row = (start + i) % rows;
        const QModelIndex index = mModel->index(row, column);
        // A case-insensitive substring of the text the cell shows.
        if (!index.data(Qt::DisplayRole).toString().contains(text, Qt::CaseInsensitive))
            continue;
        ResultSet *set = mSet.data();
        // A move that fails or lands elsewhere ends the search with false, and the find dialog
        // then reports the text as not found.
        if (!guarded(this, [&] { set->moveTo(row); }) || set->recNo() != row)
            return false;
        mView->setCurrentIndex(index);
        mView->scrollTo(index);
        return true;
    }
    return false;
}

void DataGrid::showFindDialog()
{
    // Built on first use and kept; its column list and starting column are refreshed each time it
    // is shown.
    if (!mFind) {
        mFind = new GridFindDialog(this);
        connect(mFind, &GridFindDialog::findRequested, this,
                [this](const QString &text, int column) {
                    if (!find(text, column))
                        MessageService::instance().inform(
                            mFind, QStringLiteral("Поиск"),
                            QStringLiteral("Текст «%1» не найден.").arg(text));
                });
    }
    QStringList titles;
    for (int c = 0; c < mModel->columnCount(); ++c)
        titles << mModel->column(c).title();
    mFind->setColumns(titles, currentColumn());
    mFind->show();
    mFind->raise();
    mFind->activateWindow();
    mFind->textEdit()->setFocus();
    mFind->textEdit()->selectAll();
}

bool DataGrid::showContextMenu(const QPoint &viewportPos)
{
    const QModelIndex index = mView->indexAt(viewportPos);
    if (!index.isValid())
        return false;
    QMenu *menu = mModel->column(index.column()).contextMenu();
    if (!menu)
        return false;
    mView->setCurrentIndex(index);
    // setCurrentIndex reaches the set through followView, which can refuse; then no menu is shown.
    if (mView->currentIndex() != index)
        return false; // the move was refused
    menu->popup(mView->viewport()->mapToGlobal(viewportPos));
    return true;
}

QString DataGrid::headingText() const
{
    QStringList lines;
    // The window title heads the text only when the grid sits inside another window.
    if (window() != this && !window()->windowTitle().isEmpty())
        lines << window()->windowTitle();
    // heading is optional; its text is collapsed to one line and dropped when blank.
    if (heading) {
        const QString choice = heading().simplified();
        if (!choice.isEmpty())
            lines << choice;
    }
    return lines.join(QLatin1Char('\n'));
}

void DataGrid::exportShown()
{
    const QString path = askFileToWrite(
        this, QStringLiteral("Экспорт таблицы"),
        {QStringLiteral("Книга Excel (*.xlsx)"), QStringLiteral("CSV, разделитель «;» (*.csv)")},
        suggestedFileName(headingText(), QStringLiteral("xlsx")));
    if (path.isEmpty())
        return;
    guarded(this, [&] {
        const int rows = mModel->rowCount();
        // The progress dialog lives only for this export and appears after half a second; once
        // Cancel is pressed the callback returns false to GridExport.
        QProgressDialog progress(
            QStringLiteral("Запись строк в «%1»…").arg(QFileInfo(path).fileName()),
            QStringLiteral("Отмена"), 0, qMax(1, rows), this);
        progress.setWindowTitle(QStringLiteral("Экспорт таблицы"));
        progress.setAccessibleName(progress.windowTitle());
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(500);
        GridExport::write(*this, path, GridExport::formatOf(path), [&](qint64 done, qint64) {
            DialogRunner::showProgress(progress, int(done));
            return !progress.wasCanceled();
        });
    });
}

void DataGrid::print()
{
    guarded(this, [&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageOrientation(QPageLayout::Landscape);
        // Only the heading's first line names the print job.
        printer.setDocName(headingText().section(QLatin1Char('\n'), 0, 0));
        QPrintPreviewDialog preview(&printer, this);
        preview.setWindowTitle(QStringLiteral("Печать таблицы"));
        // The preview asks for its pages through paintRequested, and GridPrint draws the grid into
        // whatever printer the preview hands over.
        connect(&preview, &QPrintPreviewDialog::paintRequested, this,
                [this](QPrinter *target) { GridPrint::print(*this, *target); });
        DialogRunner::run(preview);
    });
}

void DataGrid::printToPdf()
{
    const QString path =
        askFileToWrite(this, QStringLiteral("Сохранить в PDF"), {QStringLiteral("PDF (*.pdf)")},
                       suggestedFileName(headingText(), QStringLiteral("pdf")));
    if (path.isEmpty())
        return;
    // Written straight to the file with no preview; errors from drawing reach the user through
    // guarded().
    guarded(this, [&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setDocName(headingText().section(QLatin1Char('\n'), 0, 0));
        GridPrint::print(*this, printer);
    });
}

QMenu *DataGrid::gridMenu()
{
    // Built once; later calls return the same menu.
    if (mGridMenu)
        return mGridMenu;
    mGridMenu = new QMenu(this);
    mGridMenu->setAccessibleName(QStringLiteral("Меню таблицы"));
    const auto add = [this](const QString &text, const QKeySequence &keys,
                            void (DataGrid::*act)()) {
        QAction *action = mGridMenu->addAction(text, this, act);
        // The shortcuts are shown in the menu as hints; defaultKey handles the same keys in the
        // grid.
        action->setShortcut(keys);
        action->setShortcutVisibleInContextMenu(true);
    };
    add(QStringLiteral("Экспорт в Excel или CSV…"), QKeySequence(Qt::CTRL | Qt::Key_E),
        &DataGrid::exportShown);
    add(QStringLiteral("Печать…"), QKeySequence(Qt::CTRL | Qt::Key_P), &DataGrid::print);
    add(QStringLiteral("Сохранить в PDF…"), {}, &DataGrid::printToPdf);
    return mGridMenu;
}

void DataGrid::showGridMenu(const QPoint &globalPos)
{
    // popup() returns at once; the chosen action calls its slot later.
    gridMenu()->popup(globalPos);
}
