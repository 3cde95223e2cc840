#include "util/SemaphoreLock.h"

#include <algorithm>
#include <chrono>

CSemaphoreLock::CSemaphoreLock()
    : CSemaphoreLock(0, 1)
{
}

CSemaphoreLock::CSemaphoreLock(OpenTag)
    : CSemaphoreLock(1, 1)
{
}

CSemaphoreLock::CSemaphoreLock(int initialCount, int maximumCount)
    : m_initialCount(initialCount)
    , m_maximumCount(std::max(maximumCount, 1))
{
    m_hSemaphore.count = std::clamp(initialCount, 0, m_maximumCount);
}

CSemaphoreLock::~CSemaphoreLock() = default;

int CSemaphoreLock::Lock()
{
    std::unique_lock lock(m_hSemaphore.mutex);
    m_hSemaphore.wake.wait(lock, [this] { return m_hSemaphore.count > 0; });
    --m_hSemaphore.count;
    return 1;
}

int CSemaphoreLock::TimedLock(quint32 milliseconds)
{
    std::unique_lock lock(m_hSemaphore.mutex);
    // wait_for measures on the steady clock, so a change of the wall clock
    // neither shortens nor stretches the wait.
    if (!m_hSemaphore.wake.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                    [this] { return m_hSemaphore.count > 0; }))
        return 0;
    --m_hSemaphore.count;
    return 1;
}

int CSemaphoreLock::Unlock()
{
    std::lock_guard lock(m_hSemaphore.mutex);
    if (m_hSemaphore.count >= m_maximumCount)
        return 0;
    ++m_hSemaphore.count;
    // Notify under the mutex: a woken waiter may destroy the lock (a signal
    // inside an object it then frees) as soon as it can see the new count.
    m_hSemaphore.wake.notify_one();
    return 1;
}

void EnterReader(quint32 &readerCount, CSemaphoreLock &guard, CSemaphoreLock &writer)
{
    guard.Lock();
    // The first reader takes the writer lock for all readers while it still
    // holds the guard, so no second reader starts before the group holds it.
    if (++readerCount == 1)
        writer.Lock();
    guard.Unlock();
}

void LeaveReader(quint32 &readerCount, CSemaphoreLock &guard, CSemaphoreLock &writer)
{
    guard.Lock();
    if (readerCount > 0 && --readerCount == 0)
        writer.Unlock();
    guard.Unlock();
}
