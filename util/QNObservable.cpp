#include "util/QNObservable.h"

#include "platform/TraceSink.h"
#include "util/QNObserver.h"

#include <exception>
#include <vector>

CQNObservable::CQNObservable() = default;

CQNObservable::~CQNObservable() = default;

int CQNObservable::Attach(CQNObserver *observer)
{
    if (!observer)
        return 0;
    m_lock.Lock();
    const int result = m_observers.AddTail(observer);
    m_lock.Unlock();
    return result;
}

int CQNObservable::Detach(CQNObserver *observer)
{
    // From another thread, wait for a running round to end; from inside a
    // handler of this subject, that wait would be on ourselves.
    const bool waitForRound = !InRoundOnThisThread();
    if (waitForRound)
        m_roundLock.Lock();
    m_lock.Lock();
    const int result = m_observers.Remove(observer);
    m_lock.Unlock();
    if (waitForRound)
        m_roundLock.Unlock();
    return result;
}

quint32 CQNObservable::SetChanged()
{
    m_lock.Lock();
    const quint32 previous = m_bChanged;
    m_bChanged = 1;
    m_lock.Unlock();
    return previous;
}

int CQNObservable::NotifyAll(void *event)
{
    const bool nested = InRoundOnThisThread();
    if (!nested) {
        m_roundLock.Lock();
        m_roundThread = std::this_thread::get_id();
    }

    // Call from a copy, so that a handler may change the list.
    std::vector<CQNObserver *> observers;
    m_lock.Lock();
    observers.reserve(m_observers.GetCount());
    for (auto *node = m_observers.GetHeadNode(); node; node = node->pNext)
        observers.push_back(static_cast<CQNObserver *>(node->pItem));
    m_lock.Unlock();

    for (CQNObserver *observer : observers) {
        // Skip one that a handler of this round detached (it may be gone).
        if (!observer || !IsAttached(observer))
            continue;
        try {
            observer->HandleNotification(this, event);
        } catch (const std::exception &e) {
            platform::TraceSink::WriteF("CQNObservable: an observer threw (%s); the round ends\r\n",
                                        e.what());
            break;
        } catch (...) {
            platform::TraceSink::WriteF("CQNObservable: an observer threw; the round ends\r\n");
            break;
        }
    }

    if (!nested) {
        m_roundThread = std::thread::id();
        m_roundLock.Unlock();
    }
    return 1;
}

bool CQNObservable::InRoundOnThisThread() const
{
    // Only this thread can have stored its own id, so the test is exact.
    return m_roundThread.load() == std::this_thread::get_id();
}

bool CQNObservable::IsAttached(CQNObserver *observer)
{
    m_lock.Lock();
    const bool attached = m_observers.Find(observer) != nullptr;
    m_lock.Unlock();
    return attached;
}
