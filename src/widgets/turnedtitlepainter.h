#pragma once

#include <QColor>
#include <QList>
#include <QObject>

class GridHeaderView;
class QWidget;

// Paints a grid's titles so that many narrow columns fit: most turned to read bottom-up, the
// level ones (long titles over wide columns) left level, and the marked ones bold in the mark
// colour, so that columns that act on the record stand out. The header itself still sizes and
// moves the sections; this only paints, and goes with the header.
class TurnedTitlePainter : public QObject
{
public:
    TurnedTitlePainter(GridHeaderView *header, QList<int> levelColumns, QList<int> markedColumns,
                       QColor markColor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paint();

    GridHeaderView *mHeader;
    // Kept from the start: its events also arrive while the header is being destroyed, when
    // the header can no longer be asked for it.
    QWidget *mViewport;
    QList<int> mLevel;
    QList<int> mMarked;
    QColor mMarkColor;
};
