/*
 * Keeps waiting downloads in one list per priority and hands them out from the lowest index up.
 * New entries join at the tail and returned ones at the head, so a put-back download is next in
 * its priority. Taking an entry out passes its ownership to the caller, who gives it back or calls
 * Free().
 */
#include "engine/WaitingJobQueue.h"

#include "engine/DownloadJobFactory.h"
#include "engine/ServiceStore.h"

CWaitingJobQueue::CWaitingJobQueue(IDownloadJobFactory &factory) : m_factory(factory) {}

CWaitingJobQueue::~CWaitingJobQueue()
{
    // Frees the entries without reporting them to a store, unlike Clear().
    for (CPointerList &list : m_lists) {
        while (!list.IsEmpty())
            Free(static_cast<QUEUED_JOB *>(list.RemoveHead()));
    }
}

bool CWaitingJobQueue::Add(QUEUED_JOB *entry)
{
    if (!m_bEnabled || entry == nullptr || entry->dwPriority >= kPriorities)
        return false;
    return m_lists[entry->dwPriority].AddTail(entry) == 1;
}

bool CWaitingJobQueue::PutBack(QUEUED_JOB *entry)
{
    if (entry == nullptr)
        return false;
    if (m_bEnabled && entry->dwPriority < kPriorities
        && m_lists[entry->dwPriority].AddHead(entry) == 1)
        return true;
    // The entry is gone after a false result, so the caller must not touch it; after a refused
    // Add() it still owns it.
    Free(entry);
    return false;
}

QUEUED_JOB *CWaitingJobQueue::PopHighest()
{
    for (CPointerList &list : m_lists) {
        if (!list.IsEmpty())
            return static_cast<QUEUED_JOB *>(list.RemoveHead());
    }
    return nullptr;
}

CPointerList::Node *CWaitingJobQueue::FindNode(uint32_t urlID, uint32_t priority) const
{
    // Searches only the given priority's list: an entry waiting under another priority is not
    // found.
    if (priority >= kPriorities)
        return nullptr;
    for (auto *node = m_lists[priority].GetHeadNode(); node != nullptr; node = node->pNext) {
        if (static_cast<QUEUED_JOB *>(node->pItem)->dwURLID == urlID)
            return node;
    }
    return nullptr;
}

QUEUED_JOB *CWaitingJobQueue::Find(uint32_t urlID, uint32_t priority) const
{
    auto *node = FindNode(urlID, priority);
    return node != nullptr ? static_cast<QUEUED_JOB *>(node->pItem) : nullptr;
}

QUEUED_JOB *CWaitingJobQueue::Take(uint32_t urlID, uint32_t priority)
{
    auto *node = FindNode(urlID, priority);
    if (node == nullptr)
        return nullptr;
    auto *entry = static_cast<QUEUED_JOB *>(node->pItem);
    m_lists[priority].RemoveAt(node);
    return entry;
}

bool CWaitingJobQueue::ChangePriority(uint32_t urlID, uint32_t oldPriority, uint32_t newPriority)
{
    if (newPriority >= kPriorities)
        return false;
    QUEUED_JOB *entry = Take(urlID, oldPriority);
    if (entry == nullptr)
        return false;
    entry->dwPriority = newPriority;
    // Giving the current priority as the new one moves the entry to the head of its own list.
    if (m_lists[newPriority].AddHead(entry) == 1)
        return true;
    entry->dwPriority = oldPriority;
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
    // Disabled first, so Add() and PutBack() refuse from here on; PopHighest() ignores the flag
    // and can still empty the lists.
    m_bEnabled = false;
    while (QUEUED_JOB *entry = PopHighest()) {
        store.StopItem(entry->dwURLID);
        Free(entry);
    }
}

void CWaitingJobQueue::Free(QUEUED_JOB *entry)
{
    if (entry == nullptr)
        return;
    // The task goes back to the factory, while the entry itself must have been made with new.
    m_factory.FreeTask(entry->pTask);
    delete entry;
}
