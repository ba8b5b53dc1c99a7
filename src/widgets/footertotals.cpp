#include "footertotals.h"

#include "cellformat.h"
#include "db/resultset.h"
#include "gridcolumn.h"
#include "resultsetmodel.h"

FooterTotals::FooterTotals(ResultSetModel *model, QObject *parent) : QObject(parent), mModel(model)
{
    const auto update = [this] { recompute(); };
    connect(model, &QAbstractItemModel::modelReset, this, update);
    connect(model, &QAbstractItemModel::rowsInserted, this, update);
    connect(model, &QAbstractItemModel::rowsRemoved, this, update);
    connect(model, &QAbstractItemModel::dataChanged, this, update);
    connect(model, &QAbstractItemModel::columnsInserted, this, update);
    connect(model, &ResultSetModel::columnChanged, this, update);
    recompute();
}

double FooterTotals::sum(int column) const
{
    const ResultSet *set = mModel->resultSet();
    const int f = mModel->fieldIndexOf(column);
    if (!set || !set->isActive() || f < 0)
        return 0.0;
    const qsizetype rows = set->recordCount();
    const qsizetype edited = set->isEditing() ? set->recNo() : -1;
    const bool stored = set->fieldDef(f).kind == FieldDef::Kind::Data;
    double total = 0.0;
    for (qsizetype p = 0; p < rows; ++p) {
        if (stored && p != edited) {
            if (const Cell *cell = set->storedCell(p, f))
                total += cell->toDouble();
            continue;
        }
        try {
            const QVariant v = set->value(p, f);
            if (!v.isNull())
                total += v.toDouble();
        } catch (...) {
            // A failing calculated field counts as nothing, as it shows.
        }
    }
    return total;
}

void FooterTotals::recompute()
{
    if (!mModel)
        return;
    const int columns = mModel->columnCount();
    mValues.assign(std::size_t(columns), 0.0);
    const ResultSet *set = mModel->resultSet();
    for (int c = 0; c < columns; ++c) {
        switch (mModel->column(c).footer()) {
        case GridColumn::Footer::Sum:
            mValues[std::size_t(c)] = sum(c);
            break;
        case GridColumn::Footer::Count:
            mValues[std::size_t(c)] = set && set->isActive() ? double(set->recordCount()) : 0.0;
            break;
        case GridColumn::Footer::None:
        case GridColumn::Footer::Text:
            break;
        }
    }
    emit changed();
}

double FooterTotals::value(int column) const
{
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
    for (int c = 0; c < mModel->columnCount(); ++c)
        if (mModel->column(c).footer() != GridColumn::Footer::None)
            return true;
    return false;
}
