#pragma once

#include <QHeaderView>

// The column titles of a grid: horizontal text, or text turned to read bottom-up for narrow
// columns with long titles (vertical titles).
class GridHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit GridHeaderView(QWidget *parent = nullptr);

    void setVerticalTitles(bool on);
    bool verticalTitles() const { return mVertical; }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    bool mVertical = false;
};
