/*
 * Takes over painting of a grid header's viewport to draw each section title turned a quarter
 * turn, or level for chosen columns, with chosen columns in bold in a mark colour. The constructor
 * parents itself to the header and filters the viewport's events. Each Paint event is swallowed
 * and replaced by paint(), which draws the style's section background and then the title for every
 * visible section, in visual order.
 */
#include "turnedtitlepainter.h"

#include "gridheaderview.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionHeader>

TurnedTitlePainter::TurnedTitlePainter(GridHeaderView *header, QList<int> levelColumns,
                                       QList<int> markedColumns, QColor markColor)
    : QObject(header), mHeader(header), mViewport(header->viewport()), mLevel(std::move(levelColumns)),
      mMarked(std::move(markedColumns)), mMarkColor(markColor)
{
    mViewport->installEventFilter(this);
}

bool TurnedTitlePainter::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport is kept from the start: its events also arrive while the header is
    // being destroyed, when the header can no longer be asked for it.
    if (event->type() != QEvent::Paint || watched != mViewport)
        return false;
    paint();
    // Returning true stops the header's own painting, so titles are not drawn twice.
    return true;
}

void TurnedTitlePainter::paint()
{
    QPainter painter(mHeader->viewport());
    const int height = mHeader->viewport()->height();
    // Visual order with logical lookups keeps each title under its moved section; hidden sections
    // and those scrolled out of view are skipped.
    for (int visual = 0; visual < mHeader->count(); ++visual) {
        const int logical = mHeader->logicalIndex(visual);
        if (mHeader->isSectionHidden(logical))
            continue;
        const QRect rect(mHeader->sectionViewportPosition(logical), 0, mHeader->sectionSize(logical), height);
        if (rect.right() < 0 || rect.left() > mHeader->viewport()->width())
            continue;
        QStyleOptionHeader option;
        option.initFrom(mHeader);
        option.rect = rect;
        option.section = logical;
        option.orientation = Qt::Horizontal;
        option.position = QStyleOptionHeader::Middle;
        mHeader->style()->drawControl(QStyle::CE_HeaderSection, &option, &painter, mHeader);

        const QString title =
            mHeader->model() ? mHeader->model()->headerData(logical, Qt::Horizontal).toString() : QString();
        painter.save();
        QFont font = mHeader->font();
        if (mMarked.contains(logical)) {
            font.setBold(true);
            painter.setPen(mMarkColor);
        } else {
            painter.setPen(mHeader->palette().buttonText().color());
        }
        painter.setFont(font);
        if (mLevel.contains(logical)) {
            painter.drawText(rect.adjusted(4, 0, -4, 0), Qt::AlignCenter | Qt::TextWordWrap, title);
        } else {
            // The origin moves to the section's bottom-left corner and turns a quarter
            // counter-clockwise, so x runs up the section and y runs across it. The turned box is
            // the section's height less 6 at each end, by its width: a section 30 wide and 120
            // high gives 6, 0, 108, 30.
            painter.translate(rect.left(), rect.bottom());
            painter.rotate(-90);
            const QRect turned(6, 0, rect.height() - 12, rect.width());
            painter.drawText(turned, Qt::AlignLeft | Qt::AlignVCenter, title);
        }
        painter.restore();
    }
}
