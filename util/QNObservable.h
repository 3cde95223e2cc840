#pragma once

#include "util/PointerList.h"
#include "util/SemaphoreLock.h"

#include <QtGlobal>
#include <atomic>
#include <thread>

class CQNObserver;

// A subject with a list of observers (not owned) that it notifies in attach
// order, synchronously, on the calling thread.
//
// Guarantees:
// - Detach called on another thread while a notification round runs returns
//   only after that round: detach, then delete, is safe.
// - A handler may call Attach, Detach and NotifyAll on the same subject from
//   inside the round without deadlocking. An observer it detaches is not
//   called again in the round; one it attaches gets the next event.
// - Rounds from different threads do not overlap.
// - An observer that throws ends the round (the observers after it miss this
//   event); the exception is written to the trace and not passed on.
class CQNObservable
{
public:
    CQNObservable();
    // Observers still attached are not told.
    ~CQNObservable();
    CQNObservable(const CQNObservable &) = delete;
    CQNObservable &operator=(const CQNObservable &) = delete;

    int Attach(CQNObserver *observer); // 1, or 0 for null or no memory
    int Detach(CQNObserver *observer); // removes its first entry; 1 when found
    quint32 SetChanged();              // sets the mark, returns the old one
    int NotifyAll(void *event);        // always 1

private:
    bool InRoundOnThisThread() const;
    bool IsAttached(CQNObserver *observer);

    CPointerList m_observers;
    CSemaphoreLock m_lock {CSemaphoreLock::kOpen}; // the list and the mark; held briefly
    quint32 m_bChanged = 0;
    // Held for a whole round, so that Detach from another thread waits for
    // it; the round's thread is remembered so its handlers do not wait on it.
    CSemaphoreLock m_roundLock {CSemaphoreLock::kOpen};
    std::atomic<std::thread::id> m_roundThread {};
};
