/*
 * Builds grids of read-only QLabel figures inside a QGroupBox. valuePanel puts the captions in row
 * 0 and the first values in row 1, and addValueRow appends further titled rows to the same grid.
 * Column 0 is left for the row titles, so the figures start at column 1.
 */
#include "valuepanel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

QGroupBox *valuePanel(QWidget *parent, const QString &title, const QStringList &captions,
                      QLabel **values, const QString &initial, int minimumWidth)
{
    auto *box = new QGroupBox(title, parent);
    box->setAccessibleName(title);
    auto *grid = new QGridLayout(box);
    grid->setVerticalSpacing(2);
    for (int i = 0; i < captions.size(); ++i) {
        auto *caption = new QLabel(captions[i], box);
        caption->setAlignment(Qt::AlignCenter);
        grid->addWidget(caption, 0, i + 1);
        auto *value = new QLabel(initial, box);
        value->setAlignment(Qt::AlignCenter);
        // A screen reader reads the value as the label's text and its caption through the
        // caption's buddy relation.
        caption->setBuddy(value);
        value->setMinimumWidth(minimumWidth);
        value->setFrameShape(QFrame::StyledPanel);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(value, 1, i + 1);
        // values must have room for captions.size() pointers; each slot receives the label of its
        // column.
        values[i] = value;
    }
    return box;
}

void addValueRow(QGroupBox *panel, const QString &title, const QStringList &captions,
                 QLabel **values, int minimumWidth)
{
    auto *grid = qobject_cast<QGridLayout *>(panel->layout());
    Q_ASSERT_X(grid, "addValueRow", "not a value panel");
    // rowCount() gives the next free row, which is 2 right after valuePanel. The panel must be one
    // made by valuePanel, whose layout is the grid.
    const int row = grid->rowCount();
    auto *heading = new QLabel(title, panel);
    grid->addWidget(heading, row, 0);
    for (int i = 0; i < captions.size(); ++i) {
        auto *value = new QLabel(panel);
        value->setAlignment(Qt::AlignCenter);
        // The row's title and the column's caption together name the value.
        value->setAccessibleName(title + QLatin1Char(' ') + captions[i]);
        value->setMinimumWidth(minimumWidth);
        value->setFrameShape(QFrame::StyledPanel);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(value, row, i + 1);
        values[i] = value;
    }
}
