/*
 * Shows the application's message boxes through one shared service, or hands them to an installed
 * recorder instead. Each public call builds a RecordedMessage and passes it to show, which runs a
 * modal QMessageBox or asks the recorder. Recorders stack: each takes over when made and puts back
 * the one before it when destroyed, so they must end in reverse order. A recorder answers other
 * messages with Ok and questions from its scripted answers in order, throwing when none fits.
 */
#include "messageservice.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>

namespace {

QString applicationTitle()
{
    return QGuiApplication::applicationDisplayName();
}

// These names appear only in the recorder's error texts.
const char *kindName(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Notice:
        return "notice";
    case MessageKind::Information:
        return "information";
    case MessageKind::YesNo:
        return "Yes/No question";
    case MessageKind::OkCancel:
        return "OK/Cancel question";
    case MessageKind::Plain:
        return "plain message";
    case MessageKind::Error:
        return "error";
    }
    // Reached only for a value outside the named kinds.
    return "message";
}

} // namespace

MessageService &MessageService::instance()
{
    // A function-local static, made on first use.
    static MessageService service;
    return service;
}

void MessageService::notice(QWidget *parent, const QString &text)
{
    // A notice has no caption and no icon.
    show(parent, {MessageKind::Notice, QString(), text, QMessageBox::NoIcon, QMessageBox::Ok},
         QMessageBox::Ok);
}

void MessageService::inform(QWidget *parent, const QString &caption, const QString &text)
{
    show(parent,
         {MessageKind::Information, caption, text, QMessageBox::Information, QMessageBox::Ok},
         QMessageBox::Ok);
}

bool MessageService::askYesNo(QWidget *parent, const QString &caption, const QString &text)
{
    // Only Yes counts; No, Escape and closing the box all give false.
    return show(parent,
                {MessageKind::YesNo, caption, text, QMessageBox::Question,
                 QMessageBox::Yes | QMessageBox::No},
                QMessageBox::Yes) == QMessageBox::Yes;
}

bool MessageService::askOkCancel(QWidget *parent, const QString &caption, const QString &text)
{
    // Only Ok counts; Cancel, Escape and closing give false.
    return show(parent,
                {MessageKind::OkCancel, caption, text, QMessageBox::Warning,
                 QMessageBox::Ok | QMessageBox::Cancel},
                QMessageBox::Ok) == QMessageBox::Ok;
}

void MessageService::plain(QWidget *parent, const QString &text)
{
    show(parent,
         {MessageKind::Plain, applicationTitle(), text, QMessageBox::NoIcon, QMessageBox::Ok},
         QMessageBox::Ok);
}

void MessageService::error(QWidget *parent, const QString &text)
{
    show(parent,
         {MessageKind::Error, applicationTitle(), text, QMessageBox::Critical, QMessageBox::Ok},
         QMessageBox::Ok);
}

QMessageBox::StandardButton MessageService::show(QWidget *parent, const RecordedMessage &message,
                                                 QMessageBox::StandardButton defaultButton)
{
    // With a recorder installed no box is shown and its answer is returned.
    if (mRecorder)
        return mRecorder->take(message);

    // The keyboard goes back where it was when the box closes, even where no window manager
    // hands the activation back.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    QMessageBox box(message.icon, message.caption, message.text, message.buttons, parent);
    box.setDefaultButton(defaultButton);
    const int result = box.exec();
    // The QPointer reads null if the focused widget was destroyed while the box was open, so focus
    // only goes back to a live widget.
    if (focused) {
        focused->activateWindow();
        focused->setFocus(Qt::PopupFocusReason);
    }
    // Closing a question with Escape or the window's close button counts as its negative
    // answer, which QMessageBox already reports as No / Cancel.
    return static_cast<QMessageBox::StandardButton>(result);
}

// Installs itself as the active recorder, keeping the one it replaces.
MessageRecorder::MessageRecorder() : mPrevious(MessageService::instance().mRecorder)
{
    MessageService::instance().mRecorder = this;
}

MessageRecorder::~MessageRecorder()
{
    MessageService::instance().mRecorder = mPrevious;
}

void MessageRecorder::script(QMessageBox::StandardButton button)
{
    mAnswers.push_back(button);
}

void MessageRecorder::clear()
{
    mMessages.clear();
    mAnswers.clear();
}

QMessageBox::StandardButton MessageRecorder::take(const RecordedMessage &message)
{
    mMessages.append(message);
    const bool question =
        message.kind == MessageKind::YesNo || message.kind == MessageKind::OkCancel;
    if (!question)
        return QMessageBox::Ok;

    // A Yes/No question with the text Save? is described as Yes/No question "Save?".
    const std::string asked =
        std::string(kindName(message.kind)) + " \"" + message.text.toStdString() + '"';
    if (mAnswers.empty())
        throw UnscriptedQuestion("no answer scripted for the " + asked);
    const QMessageBox::StandardButton answer = mAnswers.front();
    // An answer that is not among the question's buttons, such as Ok for a Yes/No question, throws
    // and stays in the queue.
    if (!message.buttons.testFlag(answer))
        throw UnscriptedQuestion("the scripted answer does not fit the " + asked);
    mAnswers.pop_front();
    return answer;
}
