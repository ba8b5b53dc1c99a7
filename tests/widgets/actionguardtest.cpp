/*
 * Checks guarded and connectGuarded. A callable that returns normally gives true and leaves no
 * message. One that throws stops at the throw, gives false and leaves exactly one error message;
 * its text comes from the exception, or from a fixed fallback when a non-exception value is
 * thrown. An UnscriptedQuestion is not absorbed but passes out of guarded.
 */
#include "widgets/actionguard.h"
#include "app/credentialsfile.h"
#include "base/dberror.h"
#include "widgets/messageservice.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(ActionGuard, SuccessfulActionShowsNothing)
{
    MessageRecorder recorder;
    bool ran = false;
    EXPECT_TRUE(guarded(nullptr, [&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(recorder.messages().isEmpty());
}

TEST(ActionGuard, AnyFailureBecomesOneErrorBoxAndEarlierStepsStay)
{
    const struct
    {
        const char *name;
        std::function<void()> fail;
        QString text;
    } cases[] = {
        {"database",
         [] {
             // Only the first argument reaches the message; the statement text given second does
             // not appear in it.
             throw DbError(QStringLiteral("Нарушение ограничения PK_Нагрузка"),
                           QStringLiteral("insert ..."));
         },
         QStringLiteral("Нарушение ограничения PK_Нагрузка")},
        {"credentials", [] { throw CredentialsError(QStringLiteral("Не найден файл OLM")); },
         QStringLiteral("Не найден файл OLM")},
        {"standard", [] { throw std::runtime_error("Ошибка преобразования"); },
         QStringLiteral("Ошибка преобразования")},
        {"anything", [] { throw 42; }, QStringLiteral("Неизвестная ошибка")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder per case, so each case counts only its own message.
        MessageRecorder recorder;
        QStringList steps;
        const bool ok = guarded(nullptr, [&] {
            steps << QStringLiteral("first");
            c.fail();
            steps << QStringLiteral("never");
        });
        EXPECT_FALSE(ok);
        EXPECT_EQ(steps, QStringList{QStringLiteral("first")});
        ASSERT_EQ(recorder.messages().size(), 1);
        EXPECT_EQ(recorder.messages().front().kind, MessageKind::Error);
        EXPECT_EQ(recorder.messages().front().text, c.text);
    }
}

TEST(ActionGuard, LetsAnUnscriptedQuestionThrough)
{
    MessageRecorder recorder;
    EXPECT_THROW(guarded(nullptr,
                         [] {
                             // No answer is scripted in the recorder, so the question throws, and
                             // guarded must let that out instead of turning it into an error
                             // message.
                             MessageService::instance().askYesNo(nullptr, QString(),
                                                                 QStringLiteral("?"));
                         }),
                 UnscriptedQuestion);
}

TEST(ActionGuard, ButtonClickRunsTheActionUnderTheGuard)
{
    MessageRecorder recorder;
    QWidget window;
    auto *button = new QPushButton(&window);
    int clicks = 0;
    connectGuarded(button, &window, [&] {
        ++clicks;
        throw DbError(QStringLiteral("Сервер недоступен"));
    });
    // A failed click leaves the connection in place: the second click runs the action again and
    // adds a second message.
    button->click();
    button->click();
    EXPECT_EQ(clicks, 2);
    ASSERT_EQ(recorder.messages().size(), 2);
    EXPECT_EQ(recorder.messages().back().text, QStringLiteral("Сервер недоступен"));
}

} // namespace
