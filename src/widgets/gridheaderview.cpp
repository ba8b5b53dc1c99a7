#include "gridheaderview.h"

#include <QPainter>

namespace {

// The room left above and below a turned title.
constexpr int kTurnedMargin = 8;

} // namespace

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

void GridHeaderView::setLevelTitle(int logicalIndex, bool level)
{
    mLooks[logicalIndex].level = level;
    if (count() > 0)
        headerDataChanged(orientation(), 0, count() - 1);
    viewport()->update();
}

void GridHeaderView::setTitleLook(int logicalIndex, const QColor &text, bool bold,
                                  const QColor &background)
{
    TitleLook &look = mLooks[logicalIndex];
    look.text = text;
    look.bold = bold;
    look.background = background;
    viewport()->update();
}

QSize GridHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (!model())
        return size;
    if (mLooks.value(logicalIndex).level) {
        // A level title breaks at its blanks: room for two lines.
        const QString title =
            model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        if (!title.trimmed().contains(QLatin1Char(' ')))
            return size;
        return {size.width(), qMax(size.height(), 2 * QFontMetrics(font()).lineSpacing() + 8)};
    }
    if (!mVertical)
        return size;
    const QString title =
        model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    // Measured in bold, as a marked or highlighted title is painted, with room at both ends.
    QFont bold = font();
    bold.setBold(true);
    return {size.width(),
            qMax(size.height(), QFontMetrics(bold).horizontalAdvance(title) + 2 * kTurnedMargin)};
}

void GridHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const auto found = mLooks.constFind(logicalIndex);
    if (!mVertical && found == mLooks.constEnd()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const TitleLook look = found == mLooks.constEnd() ? TitleLook() : *found;
    QStyleOptionHeader option;
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    const QString title = option.text;
    option.text.clear();
    option.icon = QIcon();
    // The style may leave its own clip behind; the title is painted with the painter as given.
    painter->save();
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    painter->restore();

    painter->save();
    if (look.background.isValid())
        painter->fillRect(rect.adjusted(1, 1, -1, -1), look.background);
    QFont font = painter->font();
    font.setBold(look.bold);
    painter->setFont(font);
    painter->setPen(look.text.isValid() ? look.text : palette().buttonText().color());
    if (!mVertical || look.level) {
        painter->drawText(rect.adjusted(4, 0, -4, 0), Qt::AlignCenter | Qt::TextWordWrap, title);
    } else {
        painter->translate(rect.left(), rect.bottom());
        painter->rotate(-90);
        // In the turned frame x runs up the section and y across it.
        const QRect turned(kTurnedMargin, 0, rect.height() - 2 * kTurnedMargin, rect.width());
        painter->drawText(turned, Qt::AlignLeft | Qt::AlignVCenter, title);
    }
    painter->restore();
}
