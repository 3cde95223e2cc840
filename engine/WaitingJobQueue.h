#pragma once

#include "util/PointerList.h"

#include <cstdint>

struct JOB_TASK_INFO;
class IDownloadJobFactory;
class IServiceStore;

// A download waiting to run: its id, priority 0 (first) to 5 and owned task.
struct QUEUED_JOB {
    uint32_t dwURLID = 0;
    uint32_t dwPriority = 0;
    JOB_TASK_INFO *pTask = nullptr;
};

// The waiting downloads: one list per priority, 0 served first. The queue owns
// its entries and their tasks. No lock inside: the service's table lock guards it.
class CWaitingJobQueue
{
public:
    static constexpr uint32_t kPriorities = 6;

    explicit CWaitingJobQueue(IDownloadJobFactory &factory);
    ~CWaitingJobQueue();
    CWaitingJobQueue(const CWaitingJobQueue &) = delete;
    CWaitingJobQueue &operator=(const CWaitingJobQueue &) = delete;

    void Enable() { m_bEnabled = true; }
    bool IsEnabled() const { return m_bEnabled; }
    // At the end of its list; false (entry untouched) when disabled or the
    // priority is above 5.
    bool Add(QUEUED_JOB *entry);
    // At the head of its list; when refused, entry and task are freed.
    bool PutBack(QUEUED_JOB *entry);
    QUEUED_JOB *PopHighest();
    QUEUED_JOB *Take(uint32_t urlID, uint32_t priority);
    QUEUED_JOB *Find(uint32_t urlID, uint32_t priority) const;
    // Moves the entry to the head of the new list; false when not found or a
    // priority is above 5.
    bool ChangePriority(uint32_t urlID, uint32_t oldPriority, uint32_t newPriority);
    bool IsEmpty() const;
    // Every entry reported stopped to the store and freed; the queue disabled.
    void Clear(IServiceStore &store);
    // Frees an entry and its task.
    void Free(QUEUED_JOB *entry);

private:
    CPointerList::Node *FindNode(uint32_t urlID, uint32_t priority) const;

    IDownloadJobFactory &m_factory;
    CPointerList m_lists[kPriorities];
    bool m_bEnabled = false;
};
