#pragma once

#include <QtGlobal>
#include <condition_variable>
#include <mutex>

// A counting semaphore used as a lock without owner: any thread may release
// it, also one other than the thread that took it, which lets a lock double as
// a wake-up signal. It is not recursive: a thread that takes a lock it already
// holds waits forever.
//
// The default lock starts TAKEN (count 0 of 1): an owner that uses it as a
// mutex releases it once at the end of its own constructor; a signal lock
// stays at 0 until a producer releases it.
class CSemaphoreLock
{
public:
    // Builds the lock open (count 1 of 1): the one way to write a lock that is
    // a mutex from the start (`CSemaphoreLock m_lock{CSemaphoreLock::kOpen};`).
    struct OpenTag
    {
    };
    static constexpr OpenTag kOpen {};

    CSemaphoreLock();
    explicit CSemaphoreLock(OpenTag);
    CSemaphoreLock(int initialCount, int maximumCount);
    ~CSemaphoreLock();
    CSemaphoreLock(const CSemaphoreLock &) = delete;
    CSemaphoreLock &operator=(const CSemaphoreLock &) = delete;

    // Waits without limit; 1 when acquired.
    int Lock();
    // Waits at most `milliseconds`; 1 when acquired, 0 on time-out. 0 ms is a try.
    int TimedLock(quint32 milliseconds);
    // Releases one count; 0 (and nothing changes) when the count is at its maximum.
    int Unlock();

private:
    // A condition variable over a count stands in for the system semaphore: it
    // cannot fail to be created and, unlike a mutex, may be released by any
    // thread. A POSIX sem_t has no maximum, which the "release of a free lock
    // fails" rule needs.
    struct Semaphore
    {
        std::mutex mutex;
        std::condition_variable wake;
        int count = 0;
    };

    Semaphore m_hSemaphore;
    int m_initialCount;
    int m_maximumCount;
};

// Holds a lock for one scope: takes it when built, releases it when it goes.
// For a lock used as a mutex; a lock used as a signal is taken and released
// by different parties and has no scope to hold.
class CLockGuard
{
public:
    explicit CLockGuard(CSemaphoreLock &lock)
        : m_lock(lock)
    {
        m_lock.Lock();
    }
    ~CLockGuard() { m_lock.Unlock(); }
    CLockGuard(const CLockGuard &) = delete;
    CLockGuard &operator=(const CLockGuard &) = delete;

private:
    CSemaphoreLock &m_lock;
};

// The reader/writer pattern built from two of these locks and a counter: any
// number of readers at once, a writer alone; readers have priority and can
// delay a writer indefinitely. `guard` and `writer` are released once by their
// owner before first use. The lock order is always guard before writer.
// A reader that then enters as writer waits forever: leave as reader first.
void EnterReader(quint32 &readerCount, CSemaphoreLock &guard, CSemaphoreLock &writer);
void LeaveReader(quint32 &readerCount, CSemaphoreLock &guard, CSemaphoreLock &writer);
