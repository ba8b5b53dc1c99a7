/*
 * Paints one footer cell under each visible column of a QTableView. The text comes from
 * FooterTotals and the alignment from the model's GridColumn. The constructor connects each change
 * that moves columns or alters totals to a repaint, and paintEvent recomputes every position from
 * the header each time.
 */
#include "gridfooter.h"

#include "footertotals.h"
#include "gridcolumn.h"
#include "resultsetmodel.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

GridFooter::GridFooter(QTableView *view, FooterTotals *totals, QWidget *parent)
    : QWidget(parent), mView(view), mTotals(totals)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const auto repaint = [this] { update(); };
    connect(totals, &FooterTotals::changed, this, repaint);
    QHeaderView *header = view->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    // The vertical header's width decides where the viewport starts, so changes to its geometry
    // shift the cells.
    connect(view->verticalHeader(), &QHeaderView::geometriesChanged, this, repaint);
}

QSize GridFooter::sizeHint() const
{
    QFont bold = font();
    bold.setBold(true);
    // The height fits one line of bold text plus 8 pixels. Because the horizontal policy is
    // Preferred, the width of 100 is only a hint.
    return {100, QFontMetrics(bold).height() + 8};
}

void GridFooter::paintEvent(QPaintEvent *)
{
    if (!mView || !mTotals)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    QHeaderView *header = mView->horizontalHeader();
    // The footer spans the whole grid; its cells start where the viewport does.
    const int left =
        mView->viewport()->mapTo(window(), QPoint()).x() - mapTo(window(), QPoint()).x();
    const int right = left + mView->viewport()->width();
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(palette().mid().color());
    painter.drawLine(0, 0, width(), 0);
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        const int x = left + header->sectionViewportPosition(logical);
        const QRect cell(x, 0, header->sectionSize(logical), height());
        // sectionViewportPosition goes negative for columns scrolled off to the left. Cells wholly
        // outside the viewport's span are skipped, and the rest are clipped to that span.
        if (cell.right() < left || cell.left() > right)
            continue;
        painter.save();
        painter.setClipRect(QRect(QPoint(left, 0), QPoint(right, height())));
        painter.setPen(palette().mid().color());
        painter.drawLine(cell.topRight(), cell.bottomRight());
        const QString text = mTotals->text(logical);
        if (!text.isEmpty()) {
            painter.setPen(palette().buttonText().color());
            const auto *model = qobject_cast<ResultSetModel *>(mView->model());
            // Falls back to right alignment when the model is not a ResultSetModel or has no such
            // column.
            const Qt::Alignment across = model && logical < model->columnCount()
                                             ? model->column(logical).footerAlignment()
                                             : Qt::Alignment(Qt::AlignRight);
            painter.drawText(cell.adjusted(4, 0, -4, 0), across | Qt::AlignVCenter, text);
        }
        painter.restore();
    }
}
