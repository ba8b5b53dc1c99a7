#include "dialogrunner.h"

#include <QDialog>
#include <QProgressDialog>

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

void DialogRunner::showProgress(QProgressDialog &dialog, int value)
{
    dialog.setValue(value);
    if (!scripted)
        return;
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
    // Scripts nest with their scopes: the one in charge is the latest, and it goes first.
    if (scripted == this)
        scripted = mPrevious;
}

void ScriptedDialogs::setHandler(Handler handler)
{
    mHandler = std::move(handler);
}
