/*
 * Builds the load grid's columns from a Layout and the hour table, then adds behaviour to each
 * row: a deletion button, a pair of who-and-when columns made on demand, and a tooltip naming who
 * saved the record. The columns after the hours sit at fixed offsets from mTotalColumn, which the
 * header's accessors rely on. Columns must therefore be added in that order, with any later ones
 * only after the deletion button. retitle renames or hides columns from an element reading. save
 * and postPendingEdit post the record being typed into.
 */
#include "loadgrid.h"

#include "data/loadrecord.h"
#include "db/resultset.h"
#include "widgets/cellformat.h"
#include "widgets/gridcolumn.h"
#include "widgets/gridheaderview.h"
#include "widgets/messageservice.h"

#include <QCheckBox>
#include <QHelpEvent>
#include <QPainter>
#include <QTableView>
#include <QToolTip>

#include <algorithm>

namespace {

const QColor kLightBlueGrey(227, 236, 244);
const QColor kScalePaleYellow(237, 240, 213);
const QColor kTitleDarkRed(128, 0, 0);

// The picture of the deletion button: a red cross, drawn so that no resource file is needed.
QIcon deleteIcon()
{
    // A transparent 16×16 pixmap with the cross drawn 4 pixels in from each corner.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(4, 4), QPointF(12, 12));
    painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    return QIcon(pixmap);
}

const LoadRecord::HourColumn &hourColumn(const char *name)
{
    const auto &columns = LoadRecord::kHourColumns;
    // The layout may name only columns in LoadRecord::kHourColumns; names are matched as exact C
    // strings, and an unknown name trips the assertion in debug builds.
    const auto *found = std::find_if(columns.begin(), columns.end(), [name](const auto &column) {
        return qstrcmp(column.name, name) == 0;
    });
    Q_ASSERT_X(found != columns.end(), "LoadGrid", "not an hour column");
    return *found;
}

} // namespace

LoadGrid::LoadGrid(ResultSet &records, const QString &caption, const Layout &layout,
                   QWidget *parent)
    : DataGrid(parent), mRecords(records)
{
    setCaption(caption);
    setResultSet(&records);

    if (layout.teacherColumn)
        addColumn(QStringLiteral("tfio"), QStringLiteral("ФИО"))
            .setFooterText(QStringLiteral("Всего:  "));
    for (const char *name : layout.hourOrder) {
        const LoadRecord::HourColumn &hours = hourColumn(name);
        const QString field = QLatin1String(name);
        // A title in layout.titles, keyed by field name, replaces the hour table's title.
        GridColumn &column =
            addColumn(field, layout.titles.value(field, QString::fromUtf8(hours.title)));
        // An hour never typed is no hours: the row reads 0 throughout, as its sum does.
        column.setWidth(layout.hourWidth)
            .setValueRange(0, LoadRecord::kMostHours)
            .setEmptyText(QStringLiteral("0"));
        if (hours.summed)
            column.setFooterSum();
    }
    // mTotalColumn is read before the total is added, so it is the total's index. With a teacher
    // column and 10 hour columns, the total is 11, the grade sheet 12 and the deletion button 16.
    mTotalColumn = columnCount();
    addColumn(QLatin1String(LoadRecord::kTotalField), QString::fromUtf8(LoadRecord::kTotalTitle))
        .setFooterSum()
        .setBold();
    addColumn(QStringLiteral("Vedomost"), QStringLiteral(" Ведомость"));
    addColumn(QStringLiteral("TypeChasov"), QStringLiteral("Тип часов"));
    addColumn(QStringLiteral("plan_fakt_st"), QStringLiteral("План / факт"));
    addColumn(QStringLiteral("id_ebe_var"), QStringLiteral("Шкала оценок"))
        .setBackground(kScalePaleYellow);
    addColumn(QString(), QStringLiteral("Удалить запись")).setButton(deleteIcon());
    // Every column after the total, the button included, takes the hour width.
    for (int c = mTotalColumn + 1; c < columnCount(); ++c)
        column(c).setWidth(layout.hourWidth);

    // The lecture, practical and credit columns stand out, as the department reads them first.
    for (const char *name : {"n_lk", "n_pr", "prov_reyt"}) {
        // Only the highlighted columns the layout actually shows are coloured.
        const int c = columnOf(QLatin1String(name));
        if (c >= 0)
            column(c).setBackground(kLightBlueGrey);
    }

    setVerticalTitles(true);
    // The hour-type titles level, as their column is wide; the grade-sheet and deletion titles
    // dark red, as they act.
    header()->setLevelTitle(hourTypeColumn());
    if (layout.teacherColumn)
        header()->setLevelTitle(0);
    for (int c : {sheetColumn(), deleteColumn()})
        header()->setTitleLook(c, kTitleDarkRed, true);
    setRecordNumbers(true);
    setFitColumns(true);
    setWorkGridKeys(true);

    changedByBox = new QCheckBox(QStringLiteral("Кто изменил"), this);
    changedByBox->setAccessibleName(changedByBox->text());
    changedByBox->setToolTip(QStringLiteral("Показать, кто и когда сохранил каждую запись"));
    connect(changedByBox, &QCheckBox::toggled, this, [this](bool on) { showChangedBy(on); });
    view()->viewport()->installEventFilter(this);

    onCellButtonClick = [this](int row, int column) {
        if (column != deleteColumn() || !onDeleteRow)
            return;
        // The button acts on its own row, which the click does not make current by itself.
        if (mRecords.isActive() && mRecords.recNo() != row)
            mRecords.moveTo(row);
        // When the move did not reach the row, because the records are closed or the move did not
        // happen, no deletion runs.
        if (mRecords.recNo() == row)
            onDeleteRow();
    };
}

int LoadGrid::columnOf(const QString &field) const
{
    // A linear search that returns the first column showing the field.
    for (int c = 0; c < columnCount(); ++c) {
        if (column(c).fieldName() == field)
            return c;
    }
    return -1;
}

void LoadGrid::retitle(ResultSet &elements)
{
    // The elements are reopened so each call reads afresh; they are left closed at the end.
    elements.close();
    elements.open();
    for (elements.first(); !elements.eof(); elements.next()) {
        const QString name = elements.field(QStringLiteral("r_element")).asString();
        for (int c = 0; c < columnCount(); ++c) {
            const QString field = column(c).fieldName();
            // Columns without a field are skipped, and names match regardless of case.
            if (field.isEmpty() || field.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (elements.field(QStringLiteral("visible")).asBoolean())
                column(c).setTitle(elements.field(QStringLiteral("n_element")).asString());
            else
                view()->setColumnHidden(c, true);
            // One element affects at most one column, the first that matches.
            break;
        }
    }
    elements.close();
}

QString LoadGrid::changedByText(int row) const
{
    // A row outside the records, such as the -1 that indexAt gives over empty space, yields empty
    // text, which hides the tooltip.
    if (!mRecords.isActive() || row < 0 || row >= mRecords.recordCount())
        return {};
    const QVariant who = mRecords.value(row, mRecords.fieldIndex(QStringLiteral("OLM_user")));
    const QVariant when = mRecords.value(row, mRecords.fieldIndex(QStringLiteral("OLM_update")));
    if (who.isNull() && when.isNull())
        return {};
    QStringList parts;
    if (!who.isNull())
        parts << who.toString().trimmed();
    if (!when.isNull())
        parts << when.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    return QStringLiteral("Изменил: ") + parts.join(QStringLiteral(", "));
}

void LoadGrid::showChangedBy(bool shown)
{
    // setChecked emits toggled, which calls this method again with the same value; that inner call
    // sets the columns, and the outer call then repeats the same state.
    if (changedByBox->isChecked() != shown)
        changedByBox->setChecked(shown); // comes back here
    // The two columns are added once, after the deletion button, so the offsets from mTotalColumn
    // keep their meaning; a first call with false adds nothing.
    if (mChangedByColumn < 0) {
        if (!shown)
            return;
        mChangedByColumn = columnCount();
        addColumn(QStringLiteral("OLM_user"), QStringLiteral("Изменил")).setReadOnly(true);
        addColumn(QStringLiteral("OLM_update"), QStringLiteral("Когда изменено")).setReadOnly(true);
        column(mChangedByColumn).setWidth(70);
        column(mChangedByColumn + 1).setWidth(124);
    }
    for (int c : {mChangedByColumn, mChangedByColumn + 1})
        view()->setColumnHidden(c, !shown);
}

bool LoadGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Tooltip events over the cells are handled here and consumed, so the grid never shows its own
    // tooltip for the viewport.
    if (watched == view()->viewport() && event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString said = changedByText(view()->indexAt(help->pos()).row());
        if (said.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), said, view()->viewport());
        return true;
    }
    return DataGrid::eventFilter(watched, event);
}

bool LoadGrid::postPendingEdit()
{
    // The result of postIfModified is not needed here: a failed post reaches the caller as an
    // exception.
    mRecords.postIfModified();
    return true;
}

void LoadGrid::save()
{
    // The notice appears only when a record was actually posted.
    if (mRecords.postIfModified())
        MessageService::instance().notice(parentWidget(), QStringLiteral("Сохранено"));
}
