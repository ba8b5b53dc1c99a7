/*
 * A dialog where the user picks a year and half-year and edits the begin and end dates of that
 * period's schedule rows. Choosing a half-year first runs the row-creating statement on the data
 * module's scratch list, then reads the rows into the `schedule` list. The rows are shown in a
 * grid whose delegate paints rows with colors 1 on a fixed background and edits the date cells as
 * whole days. Two date editors above the grid mirror the current row, and `mShowingDates` keeps
 * their refills from being written back. Each post is checked by `beforePost` and followed by a
 * fresh read; the set-dates dialog writes every row at once and then reruns the half-year rule.
 */
#include "fillingschedulewindow.h"

#include "scheduledates.h"
#include "schedulestatements.h"
#include "setdatesdialog.h"

#include "data/datamodule.h"
#include "data/session.h"
#include "widgets/actionguard.h"
#include "widgets/datagrid.h"
#include "widgets/dialogrunner.h"
#include "widgets/gridcolumn.h"
#include "widgets/gridfinddialog.h"
#include "widgets/griditemdelegate.h"
#include "widgets/lookupbox.h"
#include "widgets/messageservice.h"
#include "widgets/resultsetmodel.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Midnight of the given day, the form in which the grid cells and editors store a chosen date; 5
// March becomes 5 March 00:00.
QDateTime wholeDay(const QDate &date)
{
    return QDateTime(date, QTime(0, 0));
}

// The cells of the schedule grid: highlighted rows (colors 1) painted on the highlight colour,
// selected or not, with the content drawn as usual on top; and the dates edited as whole days in
// a date editor, day first, like the editors above the grid.
class ScheduleGridDelegate : public GridItemDelegate
{
public:
    // Holds a reference to the window's schedule list and reads colors and field types from it
    // directly, so the list must outlive the delegate.
    ScheduleGridDelegate(ResultSet &rows, QObject *parent) : GridItemDelegate(parent), mRows(rows)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // Rows that are not highlighted keep the base painting, selection included.
        if (!isHighlighted(index.row())) {
            GridItemDelegate::paint(painter, option, index);
            return;
        }
        // The fill comes first, and the selected state is cleared on a copy of the option so the
        // base painter draws no selection background over it; a highlighted row looks the same
        // whether selected or not.
        painter->fillRect(option.rect, FillingScheduleWindow::highlightColor());
        QStyleOptionViewItem cell = option;
        cell.state &= ~QStyle::State_Selected;
        GridItemDelegate::paint(painter, cell, index);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        // Columns that are not dates, and indexes from any model other than a ResultSetModel, get
        // the base editor.
        if (dateField(index) < 0)
            return GridItemDelegate::createEditor(parent, option, index);
        // The column's header text becomes the editor's accessible name.
        QDateEdit *editor = ScheduleDates::createEditor(
            index.model()->headerData(index.column(), Qt::Horizontal).toString(), parent);
        // Inside a cell the calendar popup is off, and the 120-pixel minimum width set by
        // createEditor is dropped so the editor fits the column.
        editor->setCalendarPopup(false);
        editor->setMinimumWidth(0);
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const int field = dateField(index);
        auto *dateEdit = qobject_cast<QDateEdit *>(editor);
        if (field < 0 || !dateEdit) {
            GridItemDelegate::setEditorData(editor, index);
            return;
        }
        // The value is read straight from the list by row and field index; a null or invalid date
        // shows as the editor's lowest date, which displays blank.
        const QDateTime value = mRows.value(index.row(), field).toDateTime();
        dateEdit->setDate(value.isValid() ? value.date() : dateEdit->minimumDate());
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        auto *dateEdit = qobject_cast<QDateEdit *>(editor);
        if (dateField(index) < 0 || !dateEdit) {
            GridItemDelegate::setModelData(editor, model, index);
            return;
        }
        // The blank lowest date goes back as a null value, which empties the field; any other day
        // is stored as its midnight.
        const QDate date = dateEdit->date();
        model->setData(index,
                       date == dateEdit->minimumDate() ? QVariant() : QVariant(wholeDay(date)));
    }

private:
    bool isHighlighted(int row) const
    {
        // With no open list or no rows, nothing is highlighted and no row is read.
        if (!mRows.isActive() || mRows.isEmpty())
            return false;
        // The field index is looked up on every call; a list without a colors field highlights
        // nothing.
        const int colors = mRows.fieldIndex(QStringLiteral("colors"));
        return colors >= 0 && mRows.value(row, colors).toInt() == 1;
    }

    // The field of a date column, -1 for the others.
    int dateField(const QModelIndex &index) const
    {
        // A column with no field behind it (fieldIndexOf below 0) counts as not a date.
        const auto *model = qobject_cast<const ResultSetModel *>(index.model());
        if (!model)
            return -1;
        const int field = model->fieldIndexOf(index.column());
        // Only fields declared DateTime qualify, which in this window are begDate and endDate.
        return field >= 0 && mRows.fieldDef(field).type == FieldType::DateTime ? field : -1;
    }

    // Not owned: this is the window's schedule member.
    ResultSet &mRows;
};

} // namespace

FillingScheduleWindow::FillingScheduleWindow(DataModule &dm, Session &session, QWidget *parent)
    : WorkDialog(parent), schedule(dm.connection, QStringLiteral("schedule")),
      departmentNames(dm.connection, QStringLiteral("departmentNames")), mDM(dm), mSession(session),
      mCascade(this)
{
    setObjectName(QStringLiteral("fillingScheduleWindow"));
    // The department names are declared here but read only in reload.
    departmentNames.setSql(ScheduleStatements::departmentNames());
    departmentNames.addField(QStringLiteral("id_kafedra"), FieldType::Integer);
    departmentNames.addField(QStringLiteral("f1"), FieldType::WideString, 300);

    // Only what SP_zelk_permiss_select is known to return is read: the keys of the row (year,
    // half-year, department), its dates and its highlight flag, and no row id. A posted row is
    // written back to the row of its year, half-year and department.
    schedule.addField(QStringLiteral("id_a_year"), FieldType::Integer);
    schedule.addField(QStringLiteral("id_kafedra"), FieldType::Integer);
    schedule.addField(QStringLiteral("id_ws"), FieldType::Integer);
    // The dates are whole days, so that another administrator's change to them between reading
    // and saving is caught rather than overwritten.
    schedule.addField(QStringLiteral("begDate"), FieldType::DateTime).wholeDays = true;
    schedule.addField(QStringLiteral("endDate"), FieldType::DateTime).wholeDays = true;
    // Read by the grid delegate: 1 marks a highlighted row.
    schedule.addField(QStringLiteral("colors"), FieldType::Integer);
    // kafedra shows the department name: the row's id_kafedra is matched against id_kafedra in
    // departmentNames and that row's f1 is displayed.
    schedule.addLookupField(QStringLiteral("kafedra"), FieldType::WideString, 500,
                            QStringLiteral("id_kafedra"), &departmentNames,
                            QStringLiteral("id_kafedra"), QStringLiteral("f1"));
    // None of the three key fields is a grid column, and kafedra is read-only, so a posted row
    // differs from the server's row only in its dates.
    schedule.setUpdateTable(QStringLiteral("zelkPermiss"),
                            QStringList{QStringLiteral("id_a_year"), QStringLiteral("id_ws"),
                                        QStringLiteral("id_kafedra")});
    // Runs before each post of the list. A begin later than the end throws Refusal with the shared
    // text, so nothing is written; a null date on either side passes. For example, 10.03 to 01.03
    // is refused, and 01.03 to 01.03 passes.
    schedule.beforePost = [](ResultSet &rows) {
        const QDateTime begin = rows.field(QStringLiteral("begDate")).asDateTime();
        const QDateTime end = rows.field(QStringLiteral("endDate")).asDateTime();
        if (begin.isValid() && end.isValid() && begin > end)
            throw Refusal(ScheduleDates::beginAfterEndText().toStdString());
    };
    // After a post the rows are read again so they show the server's values; the destructor clears
    // this rule first.
    schedule.afterPost = [this](ResultSet &) { reload(); };

    // Each selector runs its own rule when it changes. The year rule clears the half-year and
    // closes the list, so rows are only read for a chosen pair.
    yearBox = mCascade.addYear(mDM, [this] { onYearChanged(); });
    halfYearBox = mCascade.addHalfYear(mDM, [this] { onHalfYearChanged(); });

    setDatesButton = new QPushButton(QStringLiteral("Установить дату всем"), this);
    saveButton = new QPushButton(QStringLiteral("Сохранить запись"), this);
    // Neither button is auto-default, so Enter in an editor or the grid does not press them.
    for (QPushButton *button : {setDatesButton, saveButton}) {
        button->setAccessibleName(button->text());
        button->setAutoDefault(false);
    }
    // The actions run under the window's guard, so a Refusal thrown by beforePost while saving
    // stops there instead of leaving the slot.
    connectGuarded(setDatesButton, this, [this] { openSetDatesDialog(); });
    connectGuarded(saveButton, this, [this] { saveRecord(); });

    beginEdit = ScheduleDates::createEditor(QStringLiteral("Начало:"), this);
    endEdit = ScheduleDates::createEditor(QStringLiteral("Конец:"), this);
    // Every date change is passed to editCurrentDate, which ignores changes made by
    // showCurrentDates while mShowingDates is set.
    connect(beginEdit, &QDateEdit::dateChanged, this, [this] {
        guarded(this, [this] { editCurrentDate(QStringLiteral("begDate"), beginEdit); });
    });
    connect(endEdit, &QDateEdit::dateChanged, this, [this] {
        guarded(this, [this] { editCurrentDate(QStringLiteral("endDate"), endEdit); });
    });

    // The grid and the layout use the selectors, buttons and editors created above.
    createGrid();
    createLayout();

    // The editors are refilled on a reset, a state change, a move to another row and a change to
    // the current row, so they show the current row's dates.
    for (auto signal : {&ResultSet::reset, &ResultSet::stateChanged})
        connect(&schedule, signal, this, [this] { showCurrentDates(); });
    connect(&schedule, &ResultSet::currentChanged, this, [this] { showCurrentDates(); });
    connect(&schedule, &ResultSet::rowChanged, this, [this] { showCurrentDates(); });
    // No list is open yet, so this leaves both editors blank and disabled.
    showCurrentDates();
}

// afterPost is cleared before the grid is deleted so that reload, which uses the selectors and the
// grid, cannot run during teardown; the schedule member itself is destroyed after this body.
FillingScheduleWindow::~FillingScheduleWindow()
{
    // The grid observes the list: it goes first, before the list's rules can run again.
    schedule.afterPost = nullptr;
    delete scheduleGrid;
}

QColor FillingScheduleWindow::highlightColor()
{
    // A fixed colour, not taken from the style's palette.
    return QColor(237, 243, 236);
}

void FillingScheduleWindow::createGrid()
{
    scheduleGrid = new DataGrid(this);
    mCascade.headGrid(*scheduleGrid);
    scheduleGrid->setCaption(QStringLiteral("График распределения нагрузки"));
    scheduleGrid->setResultSet(&schedule);
    // The department column is read-only and shows the row count in the footer.
    scheduleGrid->addColumn(QStringLiteral("kafedra"), QStringLiteral("Название кафедры"))
        .setReadOnly()
        .setFooterCount()
        .setWidth(420);
    scheduleGrid->addColumn(QStringLiteral("begDate"), QStringLiteral("Начало"))
        .setAlignment(Qt::AlignCenter)
        .setWidth(110);
    scheduleGrid->addColumn(QStringLiteral("endDate"), QStringLiteral("Конец"))
        .setAlignment(Qt::AlignCenter)
        .setWidth(110);
    scheduleGrid->setFitColumns(true);
    // The delegate is parented to the view, which deletes it; it refers to schedule, which the
    // destructor keeps alive until the grid is gone.
    scheduleGrid->view()->setItemDelegate(new ScheduleGridDelegate(schedule, scheduleGrid->view()));
    // Rows come only from the server: no key of the grid inserts, appends or deletes one.
    scheduleGrid->setWorkGridKeys(true);
}

void FillingScheduleWindow::createLayout()
{
    // Each caption label is the buddy of its control, so a mnemonic in the caption moves focus to
    // that control.
    const auto captioned = [this](QWidget *control, const QString &caption) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(control);
        return label;
    };
    auto *selectors = new QGridLayout;
    // The selectors' captions come from the boxes themselves, and the editors' captions from the
    // accessible names that createEditor gave them.
    selectors->addWidget(captioned(yearBox, yearBox->caption()), 0, 0);
    selectors->addWidget(yearBox, 0, 1);
    selectors->addWidget(captioned(halfYearBox, halfYearBox->caption()), 1, 0);
    selectors->addWidget(halfYearBox, 1, 1);
    selectors->setColumnStretch(1, 1);

    auto *dates = new QHBoxLayout;
    dates->addWidget(captioned(beginEdit, beginEdit->accessibleName()));
    dates->addWidget(beginEdit);
    dates->addSpacing(12);
    dates->addWidget(captioned(endEdit, endEdit->accessibleName()));
    dates->addWidget(endEdit);
    dates->addSpacing(12);
    dates->addWidget(saveButton);
    dates->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(selectors);
    layout->addWidget(setDatesButton, 0, Qt::AlignLeft);
    layout->addLayout(dates);
    layout->addWidget(scheduleGrid, 1);
    resize(720, 640);

    // Tab moves top to bottom in the laid-out order, from the selectors through the buttons and
    // editors to the grid.
    setTabOrder(yearBox, halfYearBox);
    setTabOrder(halfYearBox, setDatesButton);
    setTabOrder(setDatesButton, beginEdit);
    setTabOrder(beginEdit, endEdit);
    setTabOrder(endEdit, saveButton);
    setTabOrder(saveButton, scheduleGrid);
}

void FillingScheduleWindow::onShow()
{
    // Only the year is preset; rows are read when a half-year is chosen.
    yearBox->setKeyValue(mSession.currentYear);
}

void FillingScheduleWindow::onYearChanged()
{
    // A new year clears the half-year and closes the list, so no rows of another year stay
    // editable under it.
    halfYearBox->clear();
    schedule.close();
}

void FillingScheduleWindow::onHalfYearChanged()
{
    // Both selectors must hold a choice; a cleared half-year returns here without touching the
    // list.
    if (yearBox->isEmpty() || halfYearBox->isEmpty())
        return;
    // The old half-year's rows go at once, so that none is left under the new one when the
    // creation below fails.
    schedule.close();
    // The row-creating statement runs on the data module's scratch list, which is closed before
    // its SQL is replaced.
    ResultSet &exec = mDM.scratch;
    exec.close();
    exec.setSql(ScheduleStatements::createMissingRows(yearBox->keyValue().toInt(),
                                                      halfYearBox->keyValue().toInt()));
    exec.execSql();
    // The rows are then read with the signed-in user's id.
    reload();
    scheduleGrid->setFocus();
}

void FillingScheduleWindow::reload()
{
    // Called from afterPost and from onHalfYearChanged; without a year there is nothing to list.
    if (yearBox->isEmpty())
        return;
    schedule.close();
    schedule.setSql(ScheduleStatements::listRows(yearBox->keyValue().toInt(),
                                                 halfYearBox->keyValue().toInt(), mSession.userId));
    // departmentNames is read on the first reload and then kept open for the kafedra lookups of
    // later reads.
    if (!departmentNames.isActive())
        departmentNames.open();
    // The list is reopened with freshly built SQL each time.
    schedule.open();
}

void FillingScheduleWindow::saveRecord()
{
    // Posts only if the current row has unsaved changes; beforePost may refuse the post, and
    // afterPost then reads the rows again.
    schedule.postIfModified();
}

bool FillingScheduleWindow::mayClose()
{
    return guarded(this, [this] { schedule.postIfModified(); });
}

void FillingScheduleWindow::openSetDatesDialog()
{
    // The year is checked first, then the half-year; each missing one gets its own notice.
    if (yearBox->isEmpty()) {
        MessageService::instance().notice(this, QStringLiteral("Выберите учебный год"));
        return;
    }
    if (halfYearBox->isEmpty()) {
        MessageService::instance().notice(this, QStringLiteral("Выберите полугодие"));
        return;
    }
    // The dialog shares the scratch list and receives a copy of the chosen keys; listHasRows is
    // false when the list is closed or empty.
    SetDatesDialog dialog(mDM.scratch,
                          {yearBox->keyValue().toInt(), halfYearBox->keyValue().toInt(),
                           schedule.isActive() && !schedule.isEmpty()},
                          this);
    // Once the dates are written, the half-year rule runs again: missing rows are created and the
    // list is read again, so the grid shows the new dates.
    dialog.onDatesSet = [this] { onHalfYearChanged(); };
    DialogRunner::run(dialog);
}

// --- the date editors of the current row

void FillingScheduleWindow::showCurrentDates()
{
    // With no row, both editors are blank and disabled.
    const bool hasRow = schedule.isActive() && !schedule.isEmpty();
    // While this flag is set, the editors' dateChanged signals reach editCurrentDate and return
    // there without editing the row.
    mShowingDates = true;
    for (auto [editor, name] : {std::pair{beginEdit, QStringLiteral("begDate")},
                                std::pair{endEdit, QStringLiteral("endDate")}}) {
        const QDateTime value = hasRow ? schedule.field(name).asDateTime() : QDateTime();
        // A null date shows as the lowest date, which createEditor displays blank.
        editor->setDate(value.isValid() ? value.date() : editor->minimumDate());
        editor->setEnabled(hasRow);
    }
    mShowingDates = false;
}

void FillingScheduleWindow::editCurrentDate(const QString &fieldName, QDateEdit *editor)
{
    // Ignored while showCurrentDates fills the editors, and when there is no row to write to.
    if (mShowingDates || !schedule.isActive() || schedule.isEmpty())
        return;
    const QDate date = editor->date();
    // The editor's lowest date means no date and becomes a null value; any other day becomes its
    // midnight, the same form the grid delegate stores.
    const QVariant value = date == editor->minimumDate() ? QVariant() : QVariant(wholeDay(date));
    const QDateTime held = schedule.field(fieldName).asDateTime();
    // The held value is normalised the same way (an invalid date becomes null) before comparing,
    // so showing an unchanged date again does not put the row into edit. For example, a row
    // without begDate and an editor at its lowest date compare equal.
    if ((held.isValid() ? QVariant(held) : QVariant()) == value)
        return;
    // The row enters edit state only for a real change, and the value stays unposted until Save or
    // closing posts it.
    if (!schedule.isEditing())
        schedule.edit();
    schedule.field(fieldName).setValue(value);
}
