#pragma once

#include <QColor>
#include <QHash>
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

    // A column whose title stays level among vertical titles (a wide column, a long title);
    // a level title breaks at its blanks.
    void setLevelTitle(int logicalIndex, bool level = true);
    // A title that stands out: its text colour, bold, and a background (invalid: the style's).
    void setTitleLook(int logicalIndex, const QColor &text, bool bold,
                      const QColor &background = {});

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    struct TitleLook
    {
        bool level = false;
        QColor text;
        bool bold = false;
        QColor background;
    };

    bool mVertical = false;
    QHash<int, TitleLook> mLooks;
};
