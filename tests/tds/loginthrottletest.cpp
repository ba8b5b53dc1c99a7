// How zelk-server slows down guessing passwords: the waits it plans after failed logins.

#include "tds/loginthrottle.h"

#include <gtest/gtest.h>

TEST(LoginThrottle, EachFailureOfALoginDoublesItsWaitUpToTheLongest)
{
    LoginThrottle throttle;
    const qint64 expected[] = {100, 200, 400, 800, 1600, 3200, 5000, 5000};
    for (int i = 0; i < 8; ++i) {
        const LoginThrottle::Failure f =
            throttle.failed(QStringLiteral("zelk_petrova"), QStringLiteral("10.0.0.1"));
        EXPECT_EQ(f.loginFailures, i + 1);
        EXPECT_EQ(f.addressFailures, i + 1);
        EXPECT_EQ(f.nextDelay, expected[i]) << i;
    }
}

TEST(LoginThrottle, AnAttemptWaitsItsTurnAndASuccessForgetsTheLogin)
{
    LoginThrottle throttle;
    const QString login = QStringLiteral("zelk_petrova");
    const QString address = QStringLiteral("10.0.0.1");
    EXPECT_EQ(throttle.admit(login, address), 0) << "no failure: no wait";
    for (int i = 0; i < 6; ++i)
        throttle.failed(login, address);
    // Two attempts side by side: the second waits for the first one's turn too.
    const qint64 first = throttle.admit(QStringLiteral("ZELK_PETROVA"), address);
    const qint64 second = throttle.admit(login, address);
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    // Another login from another address is not held up.
    EXPECT_EQ(throttle.admit(QStringLiteral("zelk_sidorov"), QStringLiteral("10.0.0.2")), 0);
    // A success forgets the login's failures; the address's stay.
    throttle.succeeded(login);
    EXPECT_EQ(throttle.failed(login, QStringLiteral("10.0.0.3")).loginFailures, 1);
    EXPECT_EQ(throttle.failed(QStringLiteral("zelk_orlov"), address).addressFailures, 7);
}

TEST(LoginThrottle, AnAddressIsHeldOnlyAfterItsFreeFailures)
{
    LoginThrottle throttle;
    const QString address = QStringLiteral("10.0.0.1");
    // Different logins each tried once from one address (one password against many logins).
    for (int i = 0; i < LoginThrottle::kFreeFailures; ++i)
        throttle.failed(QStringLiteral("user%1").arg(i), address);
    EXPECT_EQ(throttle.admit(QStringLiteral("fresh"), address), 0);
    for (int i = 0; i < 5; ++i)
        throttle.failed(QStringLiteral("another%1").arg(i), address);
    EXPECT_GT(throttle.admit(QStringLiteral("fresh"), address), 0);
    EXPECT_EQ(throttle.admit(QStringLiteral("fresh"), QStringLiteral("10.0.0.9")), 0);
}
