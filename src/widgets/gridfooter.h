#pragma once

#include <QPointer>
#include <QWidget>

class FooterTotals;
class QTableView;

// The footer row under a grid: each column's total or fixed text, painted in line with the
// column above it as columns are resized, moved or scrolled.
class GridFooter : public QWidget
{
    Q_OBJECT
public:
    GridFooter(QTableView *view, FooterTotals *totals, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QTableView> mView;
    QPointer<FooterTotals> mTotals;
};
