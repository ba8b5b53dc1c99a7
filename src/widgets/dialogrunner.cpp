#include "dialogrunner.h"

#include <QDialog>

namespace {

ScriptedDialogs *scripted = nullptr;

} // namespace

void DialogRunner::run(QDialog &dialog)
{
    if (!scripted) {
        dialog.exec();
        return;
    }
    // A copy: the handler may replace itself while its dialog runs.
    const ScriptedDialogs::Handler handler = scripted->mHandler;
    if (handler)
        handler(dialog);
}

ScriptedDialogs::ScriptedDialogs(Handler handler)
    : mHandler(std::move(handler)), mPrevious(scripted)
{
    scripted = this;
}

ScriptedDialogs::~ScriptedDialogs()
{
    // Nested ones go first; a stray order still leaves the chain whole.
    if (scripted == this)
        scripted = mPrevious;
}

void ScriptedDialogs::setHandler(Handler handler)
{
    mHandler = std::move(handler);
}
