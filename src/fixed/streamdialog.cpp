/*
 * On each show the program starts (not the desktop), centres the dialog, then runs onShow under
 * the action guard.
 */
#include "streamdialog.h"

#include "streamdialogparts.h"

#include "widgets/actionguard.h"

#include <QShowEvent>

void StreamDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    StreamGroups::centreOnScreen(*this);
    guarded(this, [this] { onShow(); });
}
