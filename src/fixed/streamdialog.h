#pragma once

#include <QDialog>

// What the three stream-group dialogs share in their life: each time the window shows one (not
// when the desktop shows it again), it is centred on the screen and its show step reads anew,
// under the action guard, what the window's current record now is.
class StreamDialog : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;

    virtual void onShow() = 0;

protected:
    void showEvent(QShowEvent *event) override;
};
