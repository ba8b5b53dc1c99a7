/*
 * Presents a ResultSet as a flat table model for a grid and turns cell edits into undoable
 * commands. setResultSet connects the set's reset, insert, remove and change signals to the
 * model's begin and end notifications, and clears the undo stack before any of them moves rows.
 * resolveFields caches, for each GridColumn, the set's index of its field, and every reader goes
 * through fieldIndexOf to use that cache. setData checks typed text, then pushes a CellEditCommand
 * that is expected to call writeCell; undo and redo come back through putBack. mPuttingBack counts
 * running put-backs, so clearUndo defers clearing the stack until the command has returned.
 */
#include "resultsetmodel.h"

#include "messageservice.h"
#include "typedvalue.h"

#include "actionguard.h"
#include "base/dberror.h"
#include "celleditcommand.h"
#include "cellformat.h"
#include "db/resultset.h"
#include "gridcolumn.h"

#include <QBrush>
#include <QFont>
#include <QUndoStack>
#include <QWidget>

// The undo stack is a child of the model, so it lives exactly as long as the model does.
ResultSetModel::ResultSetModel(QObject *parent)
    : QAbstractTableModel(parent), mUndo(new QUndoStack(this))
{
}

ResultSetModel::~ResultSetModel() = default;

void ResultSetModel::setResultSet(ResultSet *set)
{
    // The whole switch is one reset: the connections and the field indexes change between begin
    // and end, so views never see the new set with the old column mapping.
    beginResetModel();
    // Only this model's connections to the old set are dropped; other receivers of that set keep
    // theirs.
    if (mSet)
        disconnect(mSet, nullptr, this, nullptr);
    mSet = set;
    // The new set starts outside any reset of its own, so its next aboutToReset opens one.
    mResetting = false;
    clearUndo();
    if (set) {
        // Edits are held by position: whatever moves the rows ends what can be undone.
        connect(set, &ResultSet::aboutToReset, this, &ResultSetModel::clearUndo);
        connect(set, &ResultSet::rowAboutToBeInserted, this, &ResultSetModel::clearUndo);
        connect(set, &ResultSet::rowAboutToBeRemoved, this, &ResultSetModel::clearUndo);
        // Connected after clearUndo on the same signal, and Qt calls slots in connection order, so
        // the stack is emptied before views are told the rows are going away.
        connect(set, &ResultSet::aboutToReset, this, &ResultSetModel::beginReset);
        connect(set, &ResultSet::reset, this, &ResultSetModel::endReset);
        // Rows arrive one at a time: position p from the set becomes a one-row insert from p to p.
        connect(set, &ResultSet::rowAboutToBeInserted, this,
                [this](qsizetype p) { beginInsertRows({}, int(p), int(p)); });
        connect(set, &ResultSet::rowInserted, this, [this] { endInsertRows(); });
        connect(set, &ResultSet::rowAboutToBeRemoved, this,
                [this](qsizetype p) { beginRemoveRows({}, int(p), int(p)); });
        connect(set, &ResultSet::rowRemoved, this, [this] { endRemoveRows(); });
        // A change to a row out of range, or to a table with no columns, is ignored because
        // index() would give an invalid index; otherwise every column of that row is repainted.
        connect(set, &ResultSet::rowChanged, this, [this](qsizetype p) {
            if (p >= 0 && p < rowCount() && columnCount() > 0)
                emit dataChanged(index(int(p), 0), index(int(p), columnCount() - 1));
        });
        // When the set is deleted the QPointer no longer yields it, so resolveFields fills every
        // index with -1 and rowCount falls to zero, all inside a reset.
        connect(set, &QObject::destroyed, this, [this] {
            beginResetModel();
            resolveFields();
            endResetModel();
        });
    }
    // This also runs with a null set, leaving one -1 per column.
    resolveFields();
    endResetModel();
}

ResultSet *ResultSetModel::resultSet() const
{
    return mSet.data();
}

void ResultSetModel::beginReset()
{
    // aboutToReset may arrive more than once before reset; only the first opens the model's reset,
    // because begin and end must pair.
    if (mResetting)
        return;
    mResetting = true;
    beginResetModel();
}

void ResultSetModel::endReset()
{
    // A reset without a preceding aboutToReset still gets a full begin and end pair, so views are
    // never told of an end whose begin they did not see.
    if (!mResetting)
        beginResetModel();
    mResetting = false;
    resolveFields();
    endResetModel();
}

void ResultSetModel::resolveFields()
{
    // Fields taken from the result exist only while the set is open.
    mFieldIndexes.assign(mColumns.size(), -1);
    if (!mSet)
        return;
    // A column with no field name keeps -1. A named field takes whatever fieldIndex reports. For
    // example, a Name column and a button column over a set with Name at 2 give {2, -1}.
    for (std::size_t c = 0; c < mColumns.size(); ++c)
        if (!mColumns[c]->fieldName().isEmpty())
            mFieldIndexes[c] = mSet->fieldIndex(mColumns[c]->fieldName());
}

GridColumn &ResultSetModel::addColumn(const QString &fieldName, const QString &title)
{
    // The new column goes at the end, so its index is the current count.
    const int c = columnCount();
    beginInsertColumns({}, c, c);
    mColumns.push_back(std::make_unique<GridColumn>(this, fieldName, title));
    // This grows mFieldIndexes to match mColumns before endInsertColumns, so a view that queries
    // the new column finds its field.
    resolveFields();
    endInsertColumns();
    // The model owns the column through unique_ptr. The reference stays valid when more columns
    // are added, because only the pointers move inside the vector.
    return *mColumns.back();
}

int ResultSetModel::columnOf(const GridColumn *column) const
{
    // A linear search by identity; it gives -1 for a column this model does not hold.
    for (std::size_t c = 0; c < mColumns.size(); ++c)
        if (mColumns[c].get() == column)
            return int(c);
    return -1;
}

void ResultSetModel::columnOptionsChanged(const GridColumn *column)
{
    const int c = columnOf(column);
    // A column of another model is ignored.
    if (c < 0)
        return;
    emit headerDataChanged(Qt::Horizontal, c, c);
    // Every cell of the column is repainted because options such as alignment, colour and empty
    // text feed data().
    if (rowCount() > 0)
        emit dataChanged(index(0, c), index(rowCount() - 1, c));
    emit columnChanged(c);
}

int ResultSetModel::fieldIndexOf(int column) const
{
    // This also gives -1 without a set, which keeps read() and the type checks from touching mSet.
    if (column < 0 || column >= int(mFieldIndexes.size()) || !mSet)
        return -1;
    const int f = mFieldIndexes[std::size_t(column)];
    // The cached index is checked against the set's current field count, so a stale index never
    // reaches the set. -1 stays -1 because it is below any count. For example, a cached 5 with
    // only 3 fields now gives -1.
    return f < mSet->fieldCount() ? f : -1;
}

const FieldDef *ResultSetModel::fieldDefOf(int column) const
{
    const int f = fieldIndexOf(column);
    return f < 0 ? nullptr : &mSet->fieldDef(f);
}

bool ResultSetModel::isBooleanColumn(int column) const
{
    const FieldDef *def = fieldDefOf(column);
    return def && def->type == FieldType::Boolean;
}

bool ResultSetModel::isLookupColumn(int column) const
{
    const FieldDef *def = fieldDefOf(column);
    // A lookup field without its lookup data set is treated as a plain column.
    return def && def->kind == FieldDef::Kind::Lookup && def->lookupDataSet;
}

bool ResultSetModel::isNumericColumn(int column) const
{
    const FieldDef *def = fieldDefOf(column);
    // This decides right alignment in data(): Float or any integer type.
    return def && (isIntegerType(def->type) || def->type == FieldType::Float);
}

void ResultSetModel::setReadOnly(bool readOnly)
{
    // Setting the same value emits nothing.
    if (mReadOnly == readOnly)
        return;
    mReadOnly = readOnly;
    // Every cell is reported changed so views redraw with the new state; an empty table has no
    // valid range to report.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

bool ResultSetModel::isEditable(int column) const
{
    // The checks run from the whole grid down to one field: the model flag, a set that is present
    // and open, a writable set, then the column, then the field.
    if (mReadOnly || !mSet || !mSet->isActive() || mSet->isReadOnly())
        return false;
    if (column < 0 || column >= columnCount())
        return false;
    const GridColumn &col = *mColumns[std::size_t(column)];
    const FieldDef *def = fieldDefOf(column);
    // A button column never edits, whatever its field allows.
    if (col.isReadOnly() || col.hasButton() || !def || def->readOnly)
        return false;
    switch (def->kind) {
    case FieldDef::Kind::Data:
        return true;
    // Editing a lookup writes its key field. The lookup is therefore editable only if that key
    // exists in the set and is itself writable.
    case FieldDef::Kind::Lookup: {
        const int key = mSet->fieldIndex(def->keyField);
        return def->lookupDataSet && key >= 0 && !mSet->fieldDef(key).readOnly;
    }
    case FieldDef::Kind::Calculated:
        return false;
    }
    return false;
}

int ResultSetModel::rowCount(const QModelIndex &parent) const
{
    // A closed set shows no rows even though the set object remains.
    if (parent.isValid() || !mSet || !mSet->isActive())
        return 0;
    return int(mSet->recordCount());
}

int ResultSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(mColumns.size());
}

QVariant ResultSetModel::read(int row, int fieldIndex) const
{
    // -1 means a fieldless column or a missing field; it reads as an empty value without touching
    // the set.
    if (fieldIndex < 0)
        return {};
    try {
        return mSet->value(row, fieldIndex);
    } catch (...) {
        // A calculated field whose rule fails shows nothing; a paint must never throw.
        return {};
    }
}

QVariant ResultSetModel::data(const QModelIndex &index, int role) const
{
    // checkIndex also rejects indexes from another model and rows or columns out of range, so the
    // column lookup below stays in bounds.
    if (!index.isValid() ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int c = index.column();
    const GridColumn &col = *mColumns[std::size_t(c)];
    const int f = fieldIndexOf(c);
    switch (role) {
    case Qt::DisplayRole: {
        // A yes/no cell shows only its check box, with no text beside it.
        if (isBooleanColumn(c))
            return {};
        const QVariant value = read(index.row(), f);
        // A null value shows the column's empty text when one is set, and otherwise
        // formatCellValue's form of null.
        if (value.isNull() && !col.emptyText().isEmpty())
            return col.emptyText();
        return formatCellValue(value);
    }
    case Qt::EditRole:
        return read(index.row(), f);
    case Qt::AccessibleTextRole:
        // What a screen reader says of a cell that shows no text: a button cell by its column's
        // title, a yes/no cell by its answer.
        if (col.hasButton())
            return col.title().trimmed();
        if (isBooleanColumn(c))
            return formatCellValue(QVariant(read(index.row(), f).toBool()));
        return {};
    case Qt::CheckStateRole:
        if (!isBooleanColumn(c))
            return {};
        return int(read(index.row(), f).toBool() ? Qt::Checked : Qt::Unchecked);
    // For a lookup column, this gives the raw key value rather than the looked-up text that
    // DisplayRole gives.
    case KeyRole:
        if (!isLookupColumn(c))
            return {};
        return read(index.row(), mSet->fieldIndex(fieldDefOf(c)->keyField));
    case Qt::BackgroundRole:
        if (col.background().isValid())
            return QBrush(col.background());
        return {};
    case Qt::FontRole:
        if (col.isBold()) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::TextAlignmentRole:
        // Alignment precedence: the column's own setting first, then centred for check boxes and
        // buttons, right for numbers, and left for the rest.
        if (col.alignment() != Qt::Alignment())
            return int(col.alignment());
        if (isBooleanColumn(c) || col.hasButton())
            return int(Qt::AlignCenter);
        if (isNumericColumn(c))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant ResultSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columnCount())
            return {};
        // The tooltip carries the full title for columns too narrow to show it.
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return mColumns[std::size_t(section)]->title();
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    // Vertical sections are numbered from one: row 0 shows "1".
    if (section < 0 || section >= rowCount())
        return {};
    // Record numbers.
    if (role == Qt::DisplayRole)
        return QString::number(section + 1);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags ResultSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    // Every valid cell is selectable. An editable cell adds either the check-box flag or the
    // text-edit flag, never both.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (isEditable(index.column()))
        flags |= isBooleanColumn(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return flags;
}

bool ResultSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const int c = index.column();
    if (!isEditable(c))
        return false;
    // isEditable has already required a field definition, so this dereference has one.
    const FieldDef &def = *fieldDefOf(c);
    int target = fieldIndexOf(c);
    QVariant v = value;
    // KeyRole on a lookup writes the key field instead of the lookup. CheckStateRole on a yes/no
    // column becomes a bool that is true only for Checked. Any other role than EditRole is
    // refused.
    if (role == KeyRole && isLookupColumn(c)) {
        target = mSet->fieldIndex(def.keyField);
    } else if (role == Qt::CheckStateRole && isBooleanColumn(c)) {
        v = value.toInt() == int(Qt::Checked);
    } else if (role != Qt::EditRole) {
        return false;
    }
    // A lookup whose key field is gone from the set gives -1 and is refused here.
    if (target < 0)
        return false;
    // Confirming a cell unchanged does not put the record into edit.
    if (role == Qt::EditRole && def.kind == FieldDef::Kind::Data &&
        v.typeId() == QMetaType::QString &&
        formatCellValue(read(index.row(), target)) == v.toString())
        return true;
    // Typed text for a numeric data field is parsed and checked against the type and the column's
    // minimum and maximum. A refusal shows the error box and leaves the cell unchanged. For
    // example, "12,5" becomes 12.5 for a Float column and is refused as not whole for an Integer
    // column.
    if (role == Qt::EditRole && def.kind == FieldDef::Kind::Data &&
        v.typeId() == QMetaType::QString &&
        (isIntegerType(def.type) || def.type == FieldType::Float)) {
        const GridColumn &shown = column(c);
        const TypedNumber typed = readTypedNumber(
            v.toString(), {def.type, shown.minimumValue(), shown.maximumValue()}, columnCaption(c));
        if (!typed.refusal.isEmpty()) {
            MessageService::instance().error(mMessageParent.data(), typed.refusal);
            return false;
        }
        // Empty text yields a null value here, which clears the field.
        v = typed.value;
    }
    // A value equal to the current one is accepted without a command, so nothing is put into edit
    // or onto the stack.
    if (sameCellValue(read(index.row(), target), v))
        return true;
    // The command makes the edit as it is pushed; a refused one does not stay on the stack.
    mEditMade = false;
    // The old value is read now, before the push runs the command, so undo has what the cell held.
    mUndo->push(new CellEditCommand(*this, index.row(), c, target, read(index.row(), target), v));
    // If the push wrote nothing, the flag reset above keeps this false.
    return mEditMade;
}

QString ResultSetModel::columnCaption(int column) const
{
    // simplified() folds line breaks and runs of spaces into single spaces. Then every "- " is
    // dropped, which joins a word split by a hyphen at a break: "Часы пере-\nработки" becomes
    // "Часы переработки".
    return this->column(column).title().simplified().remove(QStringLiteral("- "));
}

bool ResultSetModel::writeCell(int row, int fieldIndex, const QVariant &value)
{
    // The result is kept in mEditMade so setData can return it after the undo stack's push.
    ResultSet *set = mSet.data();
    mEditMade = set && guarded(mMessageParent.data(), [&] {
                    // The set moves only when needed; a move posts the current record's edit.
                    if (set->recNo() != row)
                        set->moveTo(row);
                    set->edit();
                    set->field(fieldIndex).setValue(value);
                });
    return mEditMade;
}

bool ResultSetModel::isBeingEdited(int row) const
{
    // Both conditions are needed, because the set may be editing a different record.
    return mSet && mSet->isEditing() && mSet->recNo() == row;
}

bool ResultSetModel::putBack(int row, int column, int fieldIndex, const QVariant &value,
                             bool writeBack, bool undoing)
{
    ResultSet *set = mSet.data();
    QWidget *parent = mMessageParent.data();
    // The message prefix names the column and says whether undo or redo failed; every refusal
    // below starts with it.
    const QString failed = (undoing ? QStringLiteral("Правка «%1» не отменена. ")
                                    : QStringLiteral("Правка «%1» не повторена. "))
                               .arg(columnCaption(column));
    MessageService &messages = MessageService::instance();
    // The table may have changed since the edit: the set may be gone, the rows fewer, or the
    // column no longer editable.
    if (!set || row < 0 || row >= rowCount() || !isEditable(column)) {
        messages.error(parent, failed + QStringLiteral("Таблица сейчас не допускает правки."));
        return false;
    }
    // The value was typed and checked once; it must still fit the column as it is now.
    const FieldDef &def = set->fieldDef(fieldIndex);
    // Only non-null numbers are checked again; a null restores an empty cell. For example, if a
    // column's maximum is lowered from 100 to 50, redoing an entered 75 is refused.
    if (!value.isNull() && (isIntegerType(def.type) || def.type == FieldType::Float)) {
        const GridColumn &shown = this->column(column);
        const QString refusal = typedNumberRefusal(
            value.toDouble(), {def.type, shown.minimumValue(), shown.maximumValue()},
            columnCaption(column), formatCellValue(value));
        if (!refusal.isEmpty()) {
            messages.error(parent, failed + refusal);
            return false;
        }
    }
    // This is raised before the work, so any clearUndo set off by the move or the post is queued
    // instead of deleting the running command.
    ++mPuttingBack;
    const bool done = guarded(parent, [&] {
        // Moving posts another record's edit, as any move does.
        if (set->recNo() != row)
            set->moveTo(row);
        try {
            set->edit();
            set->field(fieldIndex).setValue(value);
            // With writeBack the restored value is posted at once. Otherwise it goes into the edit
            // buffer, and if that leaves the record identical to what was read, the edit is
            // cancelled so the record leaves edit.
            if (writeBack)
                set->post();
            else if (set->state() == ResultSet::State::Edit && !hasPendingChanges())
                set->cancel();
        } catch (const DbError &error) {
            // A failed post is cancelled so the record does not stay in edit with the refused
            // value. The error is rethrown with the prefix for guarded to show.
            if (writeBack)
                set->cancel();
            throw DbError(failed + error.message(), error.statement());
        }
    });
    // This is lowered after guarded returns; a queued clear, if any, runs later from the event
    // loop.
    --mPuttingBack;
    return done;
}

bool ResultSetModel::hasPendingChanges() const
{
    // This needs a set; putBack calls it only after checking that one exists.
    const qsizetype row = mSet->recNo();
    // Only data fields are compared; lookup and calculated fields are skipped.
    for (int f = 0; f < mSet->fieldCount(); ++f)
        if (mSet->fieldDef(f).kind == FieldDef::Kind::Data &&
            !sameCellValue(mSet->value(row, f), mSet->storedValue(row, f)))
            return true;
    return false;
}

void ResultSetModel::clearUndo()
{
    // A reload that an undone edit's post sets off (a window's after-post rule) would delete the
    // command still running: the stack is cleared once it has finished.
    if (mPuttingBack > 0)
        QMetaObject::invokeMethod(mUndo, &QUndoStack::clear, Qt::QueuedConnection);
    else
        mUndo->clear();
}
