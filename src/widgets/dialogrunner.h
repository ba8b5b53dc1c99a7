#pragma once

#include <functional>

class QDialog;
class QProgressDialog;

// Every modal window a window opens is run through this one place and never through exec()
// itself, so that a test can drive it without a modal loop (see ScriptedDialogs), as it answers
// messages through the message service.
namespace DialogRunner {

// Runs `dialog` modally: exec(), or the handler of the ScriptedDialogs in charge.
void run(QDialog &dialog);

// Shows a step of a long task in its progress dialog (which a user may cancel, see
// QProgressDialog::wasCanceled). Under ScriptedDialogs the dialog is also handed to the handler
// at each step, which may cancel it.
void showProgress(QProgressDialog &dialog, int value);

} // namespace DialogRunner

// While one exists, DialogRunner::run hands each dialog to its handler instead of running a modal
// loop; the handler drives the dialog (sets its controls, presses its buttons) and returns. They
// nest: the latest one created is in charge until it is destroyed, so a handler may script the
// dialogs that its own dialog opens.
class ScriptedDialogs
{
public:
    using Handler = std::function<void(QDialog &)>;

    // A handler that does nothing leaves every dialog as it was opened.
    explicit ScriptedDialogs(Handler handler = {});
    ~ScriptedDialogs();
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    // The handler from now on.
    void setHandler(Handler handler);

private:
    friend void DialogRunner::run(QDialog &dialog);
    friend void DialogRunner::showProgress(QProgressDialog &dialog, int value);

    Handler mHandler;
    ScriptedDialogs *mPrevious = nullptr;
};
