/*
 * Keeps one footer value per grid column over a result-set model: a sum of the column's field, the
 * record count, or the column's fixed footer text. Each change signal of the model recomputes
 * every value and then emits changed(), so readers only fetch cached numbers through value() and
 * text(). Stored data fields are summed in one batch through the set's storedSums, given the
 * record under edit, with that record's edit-buffer value added on top. Calculated fields are
 * summed record by record.
 */
#include "footertotals.h"

#include "cellformat.h"
#include "db/resultset.h"
#include "gridcolumn.h"
#include "resultsetmodel.h"

FooterTotals::FooterTotals(ResultSetModel *model, QObject *parent) : QObject(parent), mModel(model)
{
    // The constructor also recomputes once, so the values exist before the model's first signal.
    const auto update = [this] { recompute(); };
    connect(model, &QAbstractItemModel::modelReset, this, update);
    connect(model, &QAbstractItemModel::rowsInserted, this, update);
    connect(model, &QAbstractItemModel::rowsRemoved, this, update);
    connect(model, &QAbstractItemModel::dataChanged, this, update);
    connect(model, &QAbstractItemModel::columnsInserted, this, update);
    connect(model, &ResultSetModel::columnChanged, this, update);
    recompute();
}

namespace {

// What a record shows in a field: its edit buffer while it is being edited, else what is stored
// or calculated.
double shownValue(const ResultSet *set, qsizetype position, int field)
{
    // A null reads as zero, so values 3, null and 4.5 sum to 7.5.
    try {
        const QVariant v = set->value(position, field);
        return v.isNull() ? 0.0 : v.toDouble();
    } catch (...) {
        // A failing calculated field counts as nothing, as it shows.
        return 0.0;
    }
}

} // namespace

double FooterTotals::sum(int column) const
{
    const ResultSet *set = mModel->resultSet();
    const int f = mModel->fieldIndexOf(column);
    if (!set || !set->isActive() || f < 0)
        return 0.0;
    // -1 means no record is in edit, and no buffer value is added.
    const qsizetype edited = set->isEditing() ? set->recNo() : -1;
    if (set->fieldDef(f).kind == FieldDef::Kind::Data)
        return set->storedSums({f}, edited)[0] + (edited >= 0 ? shownValue(set, edited, f) : 0.0);
    // Calculated fields are not taken from storedSums, so each record is read, one value call per
    // record.
    double total = 0.0;
    for (qsizetype p = 0; p < set->recordCount(); ++p)
        total += shownValue(set, p, f);
    return total;
}

void FooterTotals::recompute()
{
    if (!mModel)
        return;
    const int columns = mModel->columnCount();
    // Starting from zeros leaves None and Text columns, and every column of an inactive set, at 0.
    mValues.assign(std::size_t(columns), 0.0);
    const ResultSet *set = mModel->resultSet();
    const bool active = set && set->isActive();
    // Stored columns are summed together in one pass over the rows.
    std::vector<int> storedColumns;
    std::vector<int> storedFields;
    for (int c = 0; c < columns; ++c) {
        switch (mModel->column(c).footer()) {
        case GridColumn::Footer::Sum: {
            const int f = mModel->fieldIndexOf(c);
            if (active && f >= 0 && set->fieldDef(f).kind == FieldDef::Kind::Data) {
                storedColumns.push_back(c);
                storedFields.push_back(f);
            } else if (active) {
                mValues[std::size_t(c)] = sum(c);
            }
            break;
        }
        case GridColumn::Footer::Count:
            // A count ignores the column's field and is the set's whole record count.
            mValues[std::size_t(c)] = active ? double(set->recordCount()) : 0.0;
            break;
        case GridColumn::Footer::None:
        case GridColumn::Footer::Text:
            break;
        }
    }
    if (!storedFields.empty()) {
        const qsizetype edited = set->isEditing() ? set->recNo() : -1;
        // Totals come back in the order of storedFields, which matches storedColumns index for
        // index.
        const std::vector<double> totals = set->storedSums(storedFields, edited);
        for (std::size_t i = 0; i < storedColumns.size(); ++i)
            mValues[std::size_t(storedColumns[i])] =
                totals[i] + (edited >= 0 ? shownValue(set, edited, storedFields[i]) : 0.0);
    }
    emit changed();
}

double FooterTotals::value(int column) const
{
    // A column outside the computed range reads as 0.
    if (column < 0 || column >= int(mValues.size()))
        return 0.0;
    return mValues[std::size_t(column)];
}

QString FooterTotals::text(int column) const
{
    if (!mModel || column < 0 || column >= mModel->columnCount())
        return {};
    switch (mModel->column(column).footer()) {
    case GridColumn::Footer::Sum:
    case GridColumn::Footer::Count:
        // Sum and Count both show the cached number through formatNumber.
        return formatNumber(value(column));
    case GridColumn::Footer::Text:
        return mModel->column(column).footerText();
    case GridColumn::Footer::None:
        break;
    }
    return {};
}

bool FooterTotals::hasFooter() const
{
    if (!mModel)
        return false;
    // Any footer kind but None, Text included, makes the footer row needed.
    for (int c = 0; c < mModel->columnCount(); ++c)
        if (mModel->column(c).footer() != GridColumn::Footer::None)
            return true;
    return false;
}
