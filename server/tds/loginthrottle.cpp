/*
 * Turns recent failed logins, counted per lower-cased login name and per address, into waits
 * before a password is checked. admit takes the later of now and both records' next turns, then
 * moves those turns on as if this attempt fails. failed counts the failure and sets the next turn,
 * and succeeded drops the login's record. All three hold mMutex; a record whose last failure is
 * older than kMemory counts as none.
 */
#include "loginthrottle.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace {

// The records kept before old ones are looked for: names tried once are forgotten in time.
constexpr qsizetype kRecordsKept = 4096;
// A login name is at most this long in SQL Server (sysname); a longer one is keyed by its start.
constexpr qsizetype kLongestName = 128;

QString key(const QString &login)
{
    // Cut before lower-casing: names sharing their first 128 characters share one record.
    return login.left(kLongestName).toLower();
}

} // namespace

qint64 LoginThrottle::now()
{
    return QDeadlineTimer::current().deadline();
}

// Doubles from kFirstDelay: 1 failure waits 100, 3 wait 400, 7 would wait 6400 and are capped at
// 5000; the loop stops at the cap, so a large count cannot overflow.
qint64 LoginThrottle::delayAfter(int failures)
{
    if (failures <= 0)
        return 0;
    qint64 delay = kFirstDelay;
    for (int i = 1; i < failures && delay < kLongestDelay; ++i)
        delay *= 2;
    return std::min(delay, kLongestDelay);
}

qint64 LoginThrottle::admit(const QString &login, const QString &address)
{
    const QMutexLocker lock(&mMutex);
    const qint64 at = now();
    qint64 turn = at;
    // Yields a record only when it exists, failed within kMemory and has more failures than
    // freeFailures; a login gets 0 free failures.
    auto recent = [at](QHash<QString, Record> &records, const QString &key,
                       int freeFailures) -> Record * {
        const auto found = records.find(key);
        if (found == records.end() || at - found->lastFailure > kMemory ||
            found->failures <= freeFailures)
            return nullptr;
        return &*found;
    };
    Record *byLogin = recent(mLogins, key(login), 0);
    Record *byAddress = recent(mAddresses, address, kFreeFailures);
    for (Record *r : {byLogin, byAddress})
        if (r)
            turn = std::max(turn, r->nextTurn);
    // The turn after this one, as if this attempt fails too.
    if (byLogin)
        byLogin->nextTurn = turn + delayAfter(byLogin->failures);
    if (byAddress)
        byAddress->nextTurn = turn + delayAfter(byAddress->failures - kFreeFailures);
    return turn - at;
}

LoginThrottle::Failure LoginThrottle::failed(const QString &login, const QString &address)
{
    const QMutexLocker lock(&mMutex);
    const qint64 at = now();
    // Only records both stale and past their turn are dropped, so the maps can stay above the
    // limit.
    if (mLogins.size() + mAddresses.size() > kRecordsKept)
        forgetOld(at);
    Record &byLogin = mLogins[key(login)];
    // A stale record, or one just created by operator[], starts counting again at this failure.
    if (at - byLogin.lastFailure > kMemory)
        byLogin.failures = 0;
    ++byLogin.failures;
    byLogin.lastFailure = at;
    // max keeps a later turn that admit has already handed out.
    byLogin.nextTurn = std::max(byLogin.nextTurn, at + delayAfter(byLogin.failures));
    Record &byAddress = mAddresses[address];
    if (at - byAddress.lastFailure > kMemory)
        byAddress.failures = 0;
    ++byAddress.failures;
    byAddress.lastFailure = at;
    if (byAddress.failures > kFreeFailures)
        byAddress.nextTurn =
            std::max(byAddress.nextTurn, at + delayAfter(byAddress.failures - kFreeFailures));
    return {byLogin.failures, byAddress.failures, byLogin.nextTurn - at};
}

void LoginThrottle::succeeded(const QString &login)
{
    const QMutexLocker lock(&mMutex);
    // The address's record stays, so its failures still space that address's attempts.
    mLogins.remove(key(login));
}

void LoginThrottle::forgetOld(qint64 at)
{
    auto old = [at](const Record &r) { return at - r.lastFailure > kMemory && r.nextTurn <= at; };
    mLogins.removeIf([&](const auto &entry) { return old(entry.value()); });
    mAddresses.removeIf([&](const auto &entry) { return old(entry.value()); });
}
