#pragma once

#include "util/ByteBuffer.h"
#include "util/PointerList.h"
#include "util/SemaphoreLock.h"

// A first-in first-out queue of heap byte buffers under its own lock, through
// which windows hand records to worker code and a worker waits for work. It
// starts closed. Producers allocate each item with `new`; the consumer that
// pops it deletes it. Closing discards (deletes) what is still queued.
//
// ONE blocking consumer only: the wake-up signal holds at most one count, so
// two threads blocked in Pop at once would not both wake on Close. TryPop may
// be called from any number of threads.
class CBlockingQueue
{
public:
    CBlockingQueue();
    // Items still queued are not freed here: Close first.
    ~CBlockingQueue();
    CBlockingQueue(const CBlockingQueue &) = delete;
    CBlockingQueue &operator=(const CBlockingQueue &) = delete;

    int Open(); // 1 when it was closed, 0 when already open
    // 1 when appended; 0 when closed, out of memory or `item` is null, and the
    // item then stays with the caller.
    int Push(CByteBuffer *item);
    CByteBuffer *TryPop(); // the head, or null; never waits
    CByteBuffer *Pop();    // blocks until an item arrives; null once closed
    int Close();           // 1 when it was open; wakes the consumer

private:
    CPointerList m_items;
    CSemaphoreLock m_guard {CSemaphoreLock::kOpen};
    CSemaphoreLock m_signal;
    quint32 m_bOpen = 0;
    quint32 m_nWaiters = 0;
};
