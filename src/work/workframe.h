#pragma once

#include <QMdiSubWindow>

// The frame of a work window inside the main window's area: a title bar with a close box. The
// window's caption may be written on several lines (the button's caption it was opened from);
// a title bar has one, so the frame shows the lines joined by blanks.
class WorkFrame : public QMdiSubWindow
{
public:
    explicit WorkFrame(QWidget *window);

protected:
    void changeEvent(QEvent *event) override;
};
