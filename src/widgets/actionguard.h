#pragma once

#include <functional>
#include <stdexcept>

class QAbstractButton;
class QWidget;

// A rule saying no to what the user asked (dates in the wrong order, a choice missing): the guard
// shows its text as the windows' refusals are shown, in an information box captioned
// "Информационное сообщение", not as an error.
class Refusal : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One guard per user action: runs `action`; if it throws (a database error, a credentials file
// error or any other exception) the error's text goes to the user in the standard error box
// (MessageService::error) and the guard returns false. What the action did before the throw
// stays done. The only exception let through is UnscriptedQuestion, a test's scripting mistake.
bool guarded(QWidget *parent, const std::function<void()> &action);

// Runs `action` under guarded() each time `button` is clicked.
void connectGuarded(QAbstractButton *button, QWidget *parent, std::function<void()> action);
