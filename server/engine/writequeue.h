#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

// The write lock of one database file among the engine connections of this process. SQLite
// lets one connection write at a time and leaves the others to retry: a waiting connection
// slept in growing pauses and found the lock taken again by a steady writer, or free and slept
// on. Here connections that want to write queue in the order they asked, each waiting on a
// condition variable of its own, and whoever lets go hands the lock straight to the first in
// the queue. A holder still takes SQLite's own lock, which guards against other processes and
// which no connection of this process then contends.
class WriteQueue
{
public:
    // The queue of the file at path (one per file, shared by every connection to it).
    static std::shared_ptr<WriteQueue> forFile(const QString &path);

    // Waits, behind those that asked before, until the lock is handed to owner; false when it
    // was not within timeoutMs milliseconds (owner has then left the queue).
    bool acquire(const void *owner, int timeoutMs);
    // Takes the lock only if it is free; false when another connection holds it.
    bool tryAcquire(const void *owner);
    // Lets go of the lock; the first waiter, if any, holds it on return.
    void release(const void *owner);

private:
    struct Waiter
    {
        const void *owner;
        std::condition_variable woken;
    };

    std::mutex mMutex;
    const void *mHolder = nullptr;
    std::deque<Waiter *> mWaiters; // in the order they asked
};
