#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

#include <deque>
#include <stdexcept>

class QWidget;
class MessageRecorder;

enum class MessageKind
{
    Notice,      // no caption, OK: "Сохранено"
    Information, // a refusal or explanation with a caption, information icon, OK
    YesNo,       // a question, question icon, Yes / No
    OkCancel,    // a warning to confirm, warning icon, OK / Cancel
    Plain,       // the application's title as caption, OK
    Error,       // the standard error box: critical icon, the application's title, OK
};

// One message as a window showed it.
struct RecordedMessage
{
    MessageKind kind;
    QString caption;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;

    friend bool operator==(const RecordedMessage &, const RecordedMessage &) = default;
};

// Every window shows its messages through this service and never through QMessageBox itself,
// so that a test can see and answer them without a screen (see MessageRecorder).
class MessageService
{
public:
    static MessageService &instance();

    void notice(QWidget *parent, const QString &text);
    void inform(QWidget *parent, const QString &caption, const QString &text);
    // True for Yes.
    bool askYesNo(QWidget *parent, const QString &caption, const QString &text);
    // True for OK.
    bool askOkCancel(QWidget *parent, const QString &caption, const QString &text);
    void plain(QWidget *parent, const QString &text);
    void error(QWidget *parent, const QString &text);

private:
    friend class MessageRecorder;

    MessageService() = default;
    QMessageBox::StandardButton show(QWidget *parent, const RecordedMessage &message,
                                     QMessageBox::StandardButton defaultButton);

    MessageRecorder *mRecorder = nullptr;
};

// A question reached a MessageRecorder that had no answer scripted for it, or had the answer
// to another kind of question. This is a mistake in a test, never a user's error, so the action
// guard lets it through.
class UnscriptedQuestion : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// While one exists, MessageService shows nothing: it records every message and answers each
// question with the next scripted answer, in order. Recorders nest; the latest one created is
// in charge until it is destroyed.
class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    // The next question is answered with `button`: Yes or No for askYesNo, Ok or Cancel for
    // askOkCancel.
    void script(QMessageBox::StandardButton button);

    const QList<RecordedMessage> &messages() const { return mMessages; }
    // Answers scripted but not yet asked for.
    qsizetype unusedAnswers() const { return qsizetype(mAnswers.size()); }
    void clear();

private:
    friend class MessageService;

    QMessageBox::StandardButton take(const RecordedMessage &message);

    QList<RecordedMessage> mMessages;
    std::deque<QMessageBox::StandardButton> mAnswers;
    MessageRecorder *mPrevious = nullptr;
};
