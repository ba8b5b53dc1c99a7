/*
 * Hands one database file's write lock between the connections of this process in the order they
 * asked for it. forFile keeps one queue per file in a static map of weak pointers, so a queue
 * lives only while some connection holds it. acquire takes a free lock at once or joins the deque
 * and waits. release sets the next holder before it wakes that waiter, so no newcomer can take the
 * lock in between.
 */
#include "writequeue.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <chrono>

std::shared_ptr<WriteQueue> WriteQueue::forFile(const QString &path)
{
    static std::mutex mutex;
    static QHash<QString, std::weak_ptr<WriteQueue>> queues;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist yet; the absolute path keys it
    // then.
    const QString key = canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
    std::lock_guard lock(mutex);
    std::shared_ptr<WriteQueue> queue = queues.value(key).lock();
    if (!queue) {
        // Files come and go (the tests make one per case): the entries of closed ones go too.
        for (auto it = queues.begin(); it != queues.end();)
            it = it->expired() ? queues.erase(it) : std::next(it);
        queue = std::make_shared<WriteQueue>();
        queues.insert(key, queue);
    }
    return queue;
}

bool WriteQueue::acquire(const void *owner, int timeoutMs)
{
    std::unique_lock lock(mMutex);
    // A free lock is taken at once only when nobody waits, so a newcomer never jumps the queue.
    if (!mHolder && mWaiters.empty()) {
        mHolder = owner;
        return true;
    }
    // self lives on this thread's stack: release pops it before waking it, and a timeout erases it
    // here, so the deque never keeps it after this call returns.
    Waiter self{owner, {}};
    mWaiters.push_back(&self);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The predicate is checked again at the deadline, so a lock handed over just then still counts
    // as acquired.
    const bool handed = self.woken.wait_until(lock, deadline, [&] { return mHolder == owner; });
    if (!handed)
        mWaiters.erase(std::find(mWaiters.begin(), mWaiters.end(), &self));
    return handed;
}

bool WriteQueue::tryAcquire(const void *owner)
{
    std::lock_guard lock(mMutex);
    if (mHolder || !mWaiters.empty())
        return mHolder == owner;
    mHolder = owner;
    return true;
}

void WriteQueue::release(const void *owner)
{
    std::lock_guard lock(mMutex);
    // A non-holder's release, such as after a timed-out acquire, changes nothing.
    if (mHolder != owner)
        return;
    mHolder = nullptr;
    if (mWaiters.empty())
        return;
    Waiter *next = mWaiters.front();
    mWaiters.pop_front();
    mHolder = next->owner;
    next->woken.notify_one();
}
