#include "util/BlockingQueue.h"

#include <cassert>

// The guard is a mutex, built open. The signal stays at 0 until a producer
// releases it for a waiting consumer.
CBlockingQueue::CBlockingQueue() = default;

CBlockingQueue::~CBlockingQueue() = default;

int CBlockingQueue::Open()
{
    m_guard.Lock();
    const int wasClosed = m_bOpen ? 0 : 1;
    if (wasClosed) {
        m_bOpen = 1;
        m_nWaiters = 0;
    }
    m_guard.Unlock();
    return wasClosed;
}

int CBlockingQueue::Push(CByteBuffer *item)
{
    // A null item would end Close's freeing walk early and leak what follows.
    if (!item)
        return 0;
    m_guard.Lock();
    int result = 0;
    if (m_bOpen && m_items.AddTail(item)) {
        result = 1;
        if (m_nWaiters > 0)
            m_signal.Unlock();
    }
    m_guard.Unlock();
    return result;
}

CByteBuffer *CBlockingQueue::TryPop()
{
    m_guard.Lock();
    CByteBuffer *item = m_bOpen ? static_cast<CByteBuffer *>(m_items.RemoveHead()) : nullptr;
    m_guard.Unlock();
    return item;
}

CByteBuffer *CBlockingQueue::Pop()
{
    m_guard.Lock();
    while (m_bOpen) {
        if (!m_items.IsEmpty()) {
            auto *item = static_cast<CByteBuffer *>(m_items.RemoveHead());
            m_guard.Unlock();
            return item;
        }
        assert(m_nWaiters == 0 && "CBlockingQueue serves one blocking consumer");
        ++m_nWaiters;
        m_guard.Unlock();
        // A release that found the signal already set is lost, but the queue
        // is checked again under the guard after every wake-up, so two pushes
        // during one wake-up cost no item.
        m_signal.Lock();
        m_guard.Lock();
        // Open resets the count; a consumer woken by the Close before it must
        // not wrap the counter, or no later Push would ever wake it.
        if (m_nWaiters > 0)
            --m_nWaiters;
    }
    m_guard.Unlock();
    return nullptr;
}

int CBlockingQueue::Close()
{
    m_guard.Lock();
    if (!m_bOpen) {
        m_guard.Unlock();
        return 0;
    }
    m_bOpen = 0;
    while (!m_items.IsEmpty())
        delete static_cast<CByteBuffer *>(m_items.RemoveHead());
    for (quint32 i = 0; i < m_nWaiters; ++i)
        m_signal.Unlock();
    m_guard.Unlock();
    return 1;
}
