/*
 * Presents a ResultSet as a flat list of key and text, one row per record while the list is
 * active. setSource turns the list's reset, insert, remove and change signals into the matching
 * model notifications and finds the key and shown field positions again after each reset. Values
 * are read from the list by row and field index on every call; only the two field indexes are
 * kept.
 */
#include "lookuplistmodel.h"

#include "cellformat.h"
#include "db/resultset.h"

LookupListModel::LookupListModel(QObject *parent) : QAbstractListModel(parent) {}

void LookupListModel::setSource(ResultSet *list, const QString &keyField, const QString &listField)
{
    beginResetModel();
    // Drops every connection from the previous list, so its signals stop reaching this model.
    if (mList)
        disconnect(mList, nullptr, this, nullptr);
    mList = list;
    mKeyField = keyField;
    mListField = listField;
    // A reset begun by the old list is dropped; this method's own begin and end reset cover the
    // switch.
    mResetting = false;
    if (list) {
        connect(list, &ResultSet::aboutToReset, this, &LookupListModel::beginReset);
        connect(list, &ResultSet::reset, this, &LookupListModel::endReset);
        // Inserts and removals arrive one row at a time, at the list's position p.
        connect(list, &ResultSet::rowAboutToBeInserted, this,
                [this](qsizetype p) { beginInsertRows({}, int(p), int(p)); });
        connect(list, &ResultSet::rowInserted, this, [this] { endInsertRows(); });
        connect(list, &ResultSet::rowAboutToBeRemoved, this,
                [this](qsizetype p) { beginRemoveRows({}, int(p), int(p)); });
        connect(list, &ResultSet::rowRemoved, this, [this] { endRemoveRows(); });
        connect(list, &ResultSet::rowChanged, this, [this](qsizetype p) {
            // Changes outside the current rows, such as while the list is closed, are not passed
            // on.
            if (p >= 0 && p < rowCount())
                emit dataChanged(index(int(p)), index(int(p)));
        });
        // The list's own pointer is already cleared when this arrives; the rows go with it.
        connect(list, &QObject::destroyed, this, [this] {
            // The guarded pointer already reads null here, so rowCount is 0 and views drop every
            // row.
            beginResetModel();
            mKeyIndex = mListIndex = -1;
            endResetModel();
        });
    }
    resolveFields();
    endResetModel();
}

ResultSet *LookupListModel::source() const
{
    return mList.data();
}

void LookupListModel::beginReset()
{
    // A second aboutToReset before reset would nest beginResetModel calls.
    if (mResetting)
        return;
    mResetting = true;
    beginResetModel();
}

void LookupListModel::endReset()
{
    // A reset with no aboutToReset before it still gets its begin, keeping begin and end paired.
    if (!mResetting)
        beginResetModel();
    mResetting = false;
    resolveFields();
    endResetModel();
}

void LookupListModel::resolveFields()
{
    // Fields taken from the result exist only while the list is open.
    mKeyIndex = mList ? mList->fieldIndex(mKeyField) : -1;
    mListIndex = mList ? mList->fieldIndex(mListField) : -1;
}

int LookupListModel::rowCount(const QModelIndex &parent) const
{
    // Only an active list has rows, so every method below sees zero rows on a closed list.
    if (parent.isValid() || !mList || !mList->isActive())
        return 0;
    return int(mList->recordCount());
}

QVariant LookupListModel::keyAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return normalizedCellValue(mList->value(row, mKeyIndex));
}

QString LookupListModel::textAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    try {
        return formatCellValue(mList->value(row, mListIndex));
    } catch (...) {
        // A calculated shown field whose rule fails shows nothing rather than escaping a paint.
        return {};
    }
}

int LookupListModel::rowForKey(const QVariant &key) const
{
    // An empty key matches no row, even a record whose key field is empty.
    if (!normalizedCellValue(key).isValid())
        return -1;
    const int rows = rowCount();
    // A linear scan; if keys repeat, the first matching record wins.
    for (int r = 0; r < rows; ++r)
        if (sameCellValue(mList->value(r, mKeyIndex), key))
            return r;
    return -1;
}

QVariant LookupListModel::data(const QModelIndex &index, int role) const
{
    // checkIndex also rejects indexes of other models and rows out of range.
    if (!index.isValid() ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        return textAt(index.row());
    case KeyRole:
        return keyAt(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> LookupListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    // Adds the key role to the inherited role names under the name key.
    names.insert(KeyRole, "key");
    return names;
}
