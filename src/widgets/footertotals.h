#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class ResultSetModel;

// The totals of a grid's footer, one per column: a sum, a record count or a fixed text. They
// are recomputed at once when a value changes (an edit in progress included), a record is
// inserted or removed, or the set is reset, so a window can read them right after an edit.
// Sums of stored fields read the set's cells directly; calculated and lookup fields and the
// record being edited are read through the set's values.
class FooterTotals : public QObject
{
    Q_OBJECT
public:
    explicit FooterTotals(ResultSetModel *model, QObject *parent = nullptr);

    // The footer's text for a column: its total, or the fixed text; empty when it has none.
    QString text(int column) const;
    // The sum or count of a column; 0 for a column without one.
    double value(int column) const;
    // Whether any column has a footer.
    bool hasFooter() const;

    void recompute();

signals:
    void changed();

private:
    double sum(int column) const;

    QPointer<ResultSetModel> mModel;
    std::vector<double> mValues;
};
