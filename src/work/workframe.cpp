/*
 * Wraps a work window in a closable MDI frame that deletes itself on close and keeps its title on
 * one line.
 */
#include "workframe.h"

#include <QEvent>

WorkFrame::WorkFrame(QWidget *window)
    : QMdiSubWindow(nullptr, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    // Without the system-menu hint the title bar draws no close box.
    setWidget(window);
    setAttribute(Qt::WA_DeleteOnClose);
}

void WorkFrame::changeEvent(QEvent *event)
{
    QMdiSubWindow::changeEvent(event);
    if (event->type() != QEvent::WindowTitleChange)
        return;
    const QString title = windowTitle();
    const QString oneLine = title.simplified();
    // Setting the title only when it changed stops the recursion, because the repeated change
    // event finds the title already simplified.
    if (oneLine != title)
        setWindowTitle(oneLine);
}
