#include "gridheaderview.h"

#include <QPainter>

GridHeaderView::GridHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(true);
    setDefaultAlignment(Qt::AlignCenter);
}

void GridHeaderView::setVerticalTitles(bool on)
{
    if (mVertical == on)
        return;
    mVertical = on;
    // The height comes from the titles' size hints, which the header caches until its titles
    // change.
    if (count() > 0)
        headerDataChanged(orientation(), 0, count() - 1);
    updateGeometry();
    viewport()->update();
    emit geometriesChanged();
}

QSize GridHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (!mVertical || !model())
        return size;
    const QString title = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    const QFontMetrics metrics(font());
    return {size.width(), qMax(size.height(), metrics.horizontalAdvance(title) + 12)};
}

void GridHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!mVertical) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    QStyleOptionHeader option;
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    const QString title = option.text;
    option.text.clear();
    option.icon = QIcon();
    style()->drawControl(QStyle::CE_Header, &option, painter, this);

    painter->save();
    painter->translate(rect.left(), rect.bottom());
    painter->rotate(-90);
    // In the turned frame x runs up the section and y across it.
    const QRect turned(6, 0, rect.height() - 12, rect.width());
    painter->setPen(palette().buttonText().color());
    painter->drawText(turned, Qt::AlignLeft | Qt::AlignVCenter, title);
    painter->restore();
}
