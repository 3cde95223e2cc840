#pragma once

#include "util/SemaphoreLock.h"

// Holds a lock for one scope when it could be taken within a time limit, for
// callers that must never wait without one (the UI thread). Check IsHeld.
class CTimedLockGuard
{
public:
    CTimedLockGuard(CSemaphoreLock &lock, quint32 milliseconds)
        : m_lock(lock)
        , m_held(lock.TimedLock(milliseconds) == 1)
    {
    }
    ~CTimedLockGuard()
    {
        if (m_held)
            m_lock.Unlock();
    }
    CTimedLockGuard(const CTimedLockGuard &) = delete;
    CTimedLockGuard &operator=(const CTimedLockGuard &) = delete;
    bool IsHeld() const { return m_held; }

private:
    CSemaphoreLock &m_lock;
    const bool m_held;
};
