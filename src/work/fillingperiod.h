#pragma once

class QGridLayout;
class QLabel;
class QWidget;
class ResultSet;

// The filling schedule's block of the two load windows: the caption "График заполнения:" and the
// start and end dates of the department's planning window under it.
struct FillingPeriod
{
    QLabel *from = nullptr; // after "С:"
    QLabel *to = nullptr;   // after "До:"

    // Makes the block's controls as children of `parent`; the layout holds them.
    QGridLayout *create(QWidget *parent);
    // Shows the dates of the planning-window reading (begDate, endDate) and answers its active
    // column: nonzero while the department may still change planned load. A reading without a
    // row shows no dates and answers 0.
    int show(ResultSet &reading);
    void clear();
};
