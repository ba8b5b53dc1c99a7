/*
 * Runs user actions under one exception guard and wires buttons to it. guarded() sorts what an
 * action throws three ways: a refusal is shown as information, a test's scripting mistake is
 * rethrown, and anything else goes to the error box. connectGuarded() calls guarded() on each
 * click.
 */
#include "actionguard.h"

#include "base/error.h"
#include "messageservice.h"

#include <QAbstractButton>
#include <QPointer>

bool guarded(QWidget *parent, const std::function<void()> &action)
{
    // Filled only by the three error branches; the refusal branch returns early with its own box,
    // so one error() call below serves all the rest.
    QString text;
    try {
        action();
        return true;
    } catch (const UnscriptedQuestion &) {
        throw;
    } catch (const Refusal &refusal) {
        MessageService::instance().inform(parent, QStringLiteral("Информационное сообщение"),
                                          QString::fromUtf8(refusal.what()));
        return false;
    } catch (const Error &error) {
        text = error.message();
    } catch (const std::exception &error) {
        text = QString::fromUtf8(error.what());
    } catch (...) {
        text = QStringLiteral("Неизвестная ошибка");
    }
    MessageService::instance().error(parent, text);
    return false;
}

void connectGuarded(QAbstractButton *button, QWidget *parent, std::function<void()> action)
{
    // The parent may be gone before the button; the box then has no parent rather than a
    // dangling one.
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [parentGuard = QPointer<QWidget>(parent), action = std::move(action)] {
                         guarded(parentGuard.data(), action);
                     });
}
