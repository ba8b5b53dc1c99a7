#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

// Slows down guessing passwords. Each failed login doubles the time a login name must wait
// before its next attempt is checked (from kFirstDelay up to kLongestDelay); a success of that
// login forgets its failures. The attempts of an address are spaced the same way once it has
// failed more than kFreeFailures times (a user mistyping a password twice is not held up).
// Failures are forgotten kMemory after the last one. An attempt takes its turn when it
// is admitted, as if it were to fail, so clients guessing side by side wait one after another.
// Shared by the sessions of a server, each on its own thread; nothing here blocks.
class LoginThrottle
{
public:
    static constexpr qint64 kFirstDelay = 100;    // milliseconds
    static constexpr qint64 kLongestDelay = 5000; // milliseconds
    static constexpr int kFreeFailures = 3;
    static constexpr qint64 kMemory = 10 * 60 * 1000;

    // How long an attempt of login from address must wait before its password is checked
    // (milliseconds, 0: at once); takes the attempt's turn.
    qint64 admit(const QString &login, const QString &address);
    struct Failure
    {
        int loginFailures;   // in a row, this one included
        int addressFailures; // recent ones of the address, this one included
        qint64 nextDelay;    // the wait of the login's next attempt
    };
    Failure failed(const QString &login, const QString &address);
    void succeeded(const QString &login);

    // The wait after failures failed attempts.
    static qint64 delayAfter(int failures);

private:
    struct Record
    {
        int failures = 0;
        qint64 nextTurn = 0;    // when the next attempt may be checked
        qint64 lastFailure = 0; // milliseconds of the monotonic clock
    };
    static qint64 now();
    void forgetOld(qint64 at);

    QMutex mMutex;
    QHash<QString, Record> mLogins;    // by lower-case login
    QHash<QString, Record> mAddresses; // by address
};
