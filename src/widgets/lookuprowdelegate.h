#pragma once

#include <QStyledItemDelegate>

// Rows of a lookup drop-down: a fixed row height and, for long names such as disciplines, two
// lines of wrapped text per row.
class LookupRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit LookupRowDelegate(QObject *parent = nullptr);

    void setRowHeight(int pixels) { mRowHeight = pixels; }
    int rowHeight() const { return mRowHeight; }
    void setTwoLines(bool on) { mTwoLines = on; }
    bool twoLines() const { return mTwoLines; }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    int mRowHeight = 0; // 0: the style's height
    bool mTwoLines = false;
};
