/*
 * Keeps waiting downloads in one list per priority and serves the lowest-numbered list that has
 * entries, from its head. Add puts newcomers at the tail, while PutBack and ChangePriority put an
 * entry at the head, ahead of those already waiting. An entry's m_dwPriority must match the list
 * it is in, because lookups search just the list the caller names.
 */
#include "engine/jobs/WaitingJobQueue.h"

#include "engine/jobs/ServiceStore.h"

CWaitingJobQueue::~CWaitingJobQueue()
{
    // Frees the entries without telling the store, unlike Clear.
    for (CPointerList &list : m_lists) {
        while (!list.IsEmpty())
            delete static_cast<WAITING_JOB *>(list.RemoveHead());
    }
}

bool CWaitingJobQueue::Add(WAITING_JOB *entry)
{
    if (!m_enabled || entry == nullptr || entry->m_dwPriority >= kPriorities)
        return false;
    return m_lists[entry->m_dwPriority].AddTail(entry) == 1;
}

// Takes ownership whatever the result: after false the pointer must not be used, whereas a refused
// Add leaves the entry with the caller.
bool CWaitingJobQueue::PutBack(WAITING_JOB *entry)
{
    if (entry == nullptr)
        return false;
    if (m_enabled && entry->m_dwPriority < kPriorities && m_lists[entry->m_dwPriority].AddHead(entry) == 1)
        return true;
    delete entry;
    return false;
}

WAITING_JOB *CWaitingJobQueue::PopHighest()
{
    for (CPointerList &list : m_lists) {
        if (!list.IsEmpty())
            return static_cast<WAITING_JOB *>(list.RemoveHead());
    }
    return nullptr;
}

CPointerList::Node *CWaitingJobQueue::FindNode(uint32_t urlID, uint32_t priority) const
{
    if (priority >= kPriorities)
        return nullptr;
    for (auto *node = m_lists[priority].GetHeadNode(); node != nullptr; node = node->pNext) {
        if (static_cast<WAITING_JOB *>(node->pItem)->m_dwURLID == urlID)
            return node;
    }
    return nullptr;
}

WAITING_JOB *CWaitingJobQueue::Find(uint32_t urlID, uint32_t priority) const
{
    auto *node = FindNode(urlID, priority);
    return node != nullptr ? static_cast<WAITING_JOB *>(node->pItem) : nullptr;
}

// Ownership passes to the caller, who must queue the entry again or delete it.
WAITING_JOB *CWaitingJobQueue::Take(uint32_t urlID, uint32_t priority)
{
    auto *node = FindNode(urlID, priority);
    if (node == nullptr)
        return nullptr;
    auto *entry = static_cast<WAITING_JOB *>(node->pItem);
    m_lists[priority].RemoveAt(node);
    return entry;
}

bool CWaitingJobQueue::ChangePriority(uint32_t urlID, uint32_t oldPriority, uint32_t newPriority)
{
    if (newPriority >= kPriorities)
        return false;
    // From here until AddHead the entry is in no list, so each way out below must put it back. It
    // works on a disabled queue as well.
    WAITING_JOB *entry = Take(urlID, oldPriority);
    if (entry == nullptr)
        return false;
    entry->m_dwPriority = newPriority;
    if (m_lists[newPriority].AddHead(entry) == 1)
        return true;
    entry->m_dwPriority = oldPriority;
    // Back at the head of the old list, not at its former place.
    m_lists[oldPriority].AddHead(entry);
    return false;
}

bool CWaitingJobQueue::IsEmpty() const
{
    for (const CPointerList &list : m_lists) {
        if (!list.IsEmpty())
            return false;
    }
    return true;
}

void CWaitingJobQueue::Clear(IServiceStore &store)
{
    // Disabled before draining, so that Add and PutBack refuse new entries from then on until
    // Enable.
    m_enabled = false;
    while (WAITING_JOB *entry = PopHighest()) {
        store.StopItem(entry->m_dwURLID);
        delete entry;
    }
}
