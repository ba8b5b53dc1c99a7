/*
 * Checks MessageService through MessageRecorder, which captures each call as a RecordedMessage
 * instead of showing a box. Each message kind is recorded with its caption, text, icon and
 * buttons. Questions take the answers given to the recorder with script, in order, while the other
 * kinds take none. A question with no scripted answer, or whose next answer is not one of its
 * buttons, throws UnscriptedQuestion and leaves that answer unused. A recorder created inside
 * another takes the messages while it lives, and the outer one takes over once it is gone.
 */
#include "widgets/messageservice.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

// Notice is recorded with an empty caption, while Plain and Error take the application display
// name set here as their caption; the two scripted answers are both used by the two questions.
TEST(MessageService, RecorderCapturesEveryKind)
{
    // Set first, so the expected caption of Plain and Error is known.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Нагрузка кафедры"));
    const QString title = QGuiApplication::applicationDisplayName();
    MessageRecorder recorder;
    recorder.script(QMessageBox::Yes);
    recorder.script(QMessageBox::Ok);
    auto &messages = MessageService::instance();

    messages.notice(nullptr, QStringLiteral("Сохранено"));
    messages.inform(nullptr, QStringLiteral("Информационное сообщение"), QStringLiteral("Нельзя"));
    messages.askYesNo(nullptr, QStringLiteral("Уведомление"), QStringLiteral("Удалить?"));
    messages.askOkCancel(nullptr, QStringLiteral("Внимание!!!"), QStringLiteral("Пересчитать?"));
    messages.plain(nullptr, QStringLiteral("Готово"));
    messages.error(nullptr, QStringLiteral("Сбой"));

    const QList<RecordedMessage> expected = {
        {MessageKind::Notice, QString(), QStringLiteral("Сохранено"), QMessageBox::NoIcon,
         QMessageBox::Ok},
        {MessageKind::Information, QStringLiteral("Информационное сообщение"),
         QStringLiteral("Нельзя"), QMessageBox::Information, QMessageBox::Ok},
        {MessageKind::YesNo, QStringLiteral("Уведомление"), QStringLiteral("Удалить?"),
         QMessageBox::Question, QMessageBox::Yes | QMessageBox::No},
        {MessageKind::OkCancel, QStringLiteral("Внимание!!!"), QStringLiteral("Пересчитать?"),
         QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel},
        {MessageKind::Plain, title, QStringLiteral("Готово"), QMessageBox::NoIcon, QMessageBox::Ok},
        {MessageKind::Error, title, QStringLiteral("Сбой"), QMessageBox::Critical, QMessageBox::Ok},
    };
    ASSERT_EQ(recorder.messages().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        // Whole records are compared at once; on a mismatch the recorded caption and text are
        // printed to find the message.
        EXPECT_TRUE(recorder.messages().at(i) == expected.at(i))
            << recorder.messages().at(i).caption.toStdString() << ": "
            << recorder.messages().at(i).text.toStdString();
    }
    EXPECT_EQ(recorder.unusedAnswers(), 0);
}

// Five answers for four questions: Yes and No decide askYesNo, and Ok and Cancel decide
// askOkCancel. The notice between them takes none, and the last No is left over.
TEST(MessageService, ScriptedAnswersDecideQuestionsInOrder)
{
    MessageRecorder recorder;
    for (const auto answer :
         {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::No})
        recorder.script(answer);
    auto &messages = MessageService::instance();
    const QString caption = QStringLiteral("Уведомление");

    EXPECT_TRUE(messages.askYesNo(nullptr, caption, QStringLiteral("1")));
    messages.notice(nullptr, QStringLiteral("a notice takes no answer"));
    EXPECT_FALSE(messages.askYesNo(nullptr, caption, QStringLiteral("2")));
    EXPECT_TRUE(messages.askOkCancel(nullptr, caption, QStringLiteral("3")));
    EXPECT_FALSE(messages.askOkCancel(nullptr, caption, QStringLiteral("4")));
    EXPECT_EQ(recorder.unusedAnswers(), 1);
}

TEST(MessageService, QuestionsWithoutAFittingAnswerFailLoudly)
{
    MessageRecorder recorder;
    auto &messages = MessageService::instance();
    EXPECT_THROW(messages.askYesNo(nullptr, QString(), QStringLiteral("unscripted")),
                 UnscriptedQuestion);
    recorder.script(QMessageBox::Yes);
    // Yes is not an answer to an Ok/Cancel question, so the question throws and Yes stays in the
    // script.
    EXPECT_THROW(messages.askOkCancel(nullptr, QString(), QStringLiteral("wrong kind")),
                 UnscriptedQuestion);
    EXPECT_EQ(recorder.unusedAnswers(), 1);
}

TEST(MessageService, NestedRecorderHandsBackToTheOuterOne)
{
    MessageRecorder outer;
    {
        MessageRecorder inner;
        MessageService::instance().notice(nullptr, QStringLiteral("inner"));
        EXPECT_EQ(inner.messages().size(), 1);
    }
    // After the inner recorder is destroyed, messages go to the outer one, which never received
    // the inner message.
    MessageService::instance().notice(nullptr, QStringLiteral("outer"));
    ASSERT_EQ(outer.messages().size(), 1);
    EXPECT_EQ(outer.messages().front().text, QStringLiteral("outer"));
}

} // namespace
