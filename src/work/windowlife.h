#pragma once

#include "widgets/actionguard.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QShowEvent>
#include <QWidget>

#include <type_traits>

// The life every work window and dialog shares: its show step runs once, under the action guard,
// when it is first shown; it closes only when mayClose() agrees, whatever closes it (the close
// box, Ctrl+F4, the program closing; for a dialog also Escape, accept and reject, which all pass
// through QDialog::done). Ctrl+W and Ctrl+F4 close a work window from the keyboard, as the close
// box does. A window says only what is its own: onShow() and mayClose().
template <class Base> class WindowLife : public Base
{
public:
    using Base::Base;

    // The first-show step: presets the selectors. A database error shows the standard error box
    // and leaves the window open.
    virtual void onShow() {}
    // Asked before the window closes: false keeps it open (the window has shown why). The usual
    // answer posts a pending edit under the action guard.
    virtual bool mayClose() { return true; }

protected:
    void showEvent(QShowEvent *event) override
    {
        Base::showEvent(event);
        if (mShown)
            return;
        mShown = true;
        if constexpr (!std::is_base_of_v<QMainWindow, Base>)
            addClosingKeys();
        guarded(this, [this] { onShow(); });
    }

    void closeEvent(QCloseEvent *event) override
    {
        // A dialog's close box rejects it, and its done() asks.
        if constexpr (!std::is_base_of_v<QDialog, Base>) {
            if (!mayClose()) {
                event->ignore();
                return;
            }
        }
        Base::closeEvent(event);
    }

private:
    void addClosingKeys()
    {
        // A frame with a system menu closes by these keys itself.
        if (auto *frame = qobject_cast<QMdiSubWindow *>(this->parentWidget());
            frame && frame->windowFlags().testFlag(Qt::WindowSystemMenuHint))
            return;
        auto *closing = new QAction(this);
        closing->setShortcuts(
            {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_F4)});
        closing->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(closing, &QAction::triggered, this, [this] {
            // A window in the main window's area closes with its frame.
            if (auto *frame = qobject_cast<QMdiSubWindow *>(this->parentWidget()))
                frame->close();
            else
                this->close();
        });
        this->addAction(closing);
    }

    bool mShown = false;
};

// A work window that lives inside the main window.
using WorkWindow = WindowLife<QWidget>;

// A modal work window or dialog.
class WorkDialog : public WindowLife<QDialog>
{
public:
    using WindowLife<QDialog>::WindowLife;

    void done(int result) override
    {
        if (!mayClose())
            return;
        QDialog::done(result);
    }
};
