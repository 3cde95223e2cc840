#pragma once

#include "engine/jobs/JobTaskInfo.h"
#include "util/PointerList.h"

#include <cstdint>

class IServiceStore;

// The waiting downloads: one list per priority, 0 served first. The queue owns
// its entries and their tasks. No lock inside: the service's table lock guards it.
class CWaitingJobQueue
{
public:
    static constexpr uint32_t kPriorities = 6;

    CWaitingJobQueue() = default;
    ~CWaitingJobQueue();
    CWaitingJobQueue(const CWaitingJobQueue &) = delete;
    CWaitingJobQueue &operator=(const CWaitingJobQueue &) = delete;

    void Enable() { m_enabled = true; }
    bool IsEnabled() const { return m_enabled; }
    // At the end of its list; false (entry untouched) when disabled or the
    // priority is above 5.
    bool Add(WAITING_JOB *entry);
    // At the head of its list; when refused, entry and task are freed.
    bool PutBack(WAITING_JOB *entry);
    WAITING_JOB *PopHighest();
    WAITING_JOB *Take(uint32_t urlID, uint32_t priority);
    WAITING_JOB *Find(uint32_t urlID, uint32_t priority) const;
    // Moves the entry to the head of the new list; false when not found or a
    // priority is above 5.
    bool ChangePriority(uint32_t urlID, uint32_t oldPriority, uint32_t newPriority);
    bool IsEmpty() const;
    // Every entry reported stopped to the store and freed; the queue disabled.
    void Clear(IServiceStore &store);

private:
    CPointerList::Node *FindNode(uint32_t urlID, uint32_t priority) const;

    CPointerList m_lists[kPriorities];
    bool m_enabled = false;
};
