/*
 * Sizes drop-down rows: the set height, or the style's when 0, doubled for two lines.
 */
#include "lookuprowdelegate.h"

LookupRowDelegate::LookupRowDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QSize LookupRowDelegate::sizeHint(const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const int line = mRowHeight > 0 ? mRowHeight : size.height();
    size.setHeight(mTwoLines ? 2 * line : line);
    return size;
}

void LookupRowDelegate::initStyleOption(QStyleOptionViewItem *option,
                                        const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (mTwoLines) {
        // Wrapping lets a long name use the second line; the rest is cut at the right.
        option->features |= QStyleOptionViewItem::WrapText;
        option->textElideMode = Qt::ElideRight;
    }
}
