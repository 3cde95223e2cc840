#pragma once

#include "engine/jobs/ServiceJob.h"
#include "util/SemaphoreLock.h"

#include <cstdint>
#include <memory>
#include <vector>

// The running jobs in the order they were added, with the maximum of jobs
// that may run at once. The table owns the jobs (shared, so that a job's last
// thread may still be inside the job when it leaves the table). No lock
// inside: the service's table lock guards it; WaitEmpty is called without it.
class CActiveJobTable
{
public:
    CActiveJobTable() = default;
    CActiveJobTable(const CActiveJobTable &) = delete;
    CActiveJobTable &operator=(const CActiveJobTable &) = delete;

    // Maximum set, table enabled, stopping flag cleared.
    void SetMax(uint32_t maximum);
    bool HasRoom() const;
    bool Add(std::shared_ptr<IServiceJob> job);
    std::shared_ptr<IServiceJob> Find(uint32_t urlID) const;
    // Takes the job out; null when it is not in the table.
    std::shared_ptr<IServiceJob> Remove(const IServiceJob *job);
    // Lowering the maximum below the running count stops the jobs added last
    // with requeue; raising it only makes room.
    void ModifyMax(uint32_t maximum);
    void StopAll();
    // Disabled; every job stopped without requeue.
    void Disable();
    // Waits for the disabled table to empty when jobs were told to stop;
    // 1 when empty (or nothing to wait for), 0 on time-out.
    int WaitEmpty(uint32_t milliseconds);

    uint32_t GetCount() const { return static_cast<uint32_t>(m_jobs.size()); }
    uint32_t GetMax() const { return m_dwMax; }
    bool IsEnabled() const { return m_bEnabled; }

private:
    std::vector<std::shared_ptr<IServiceJob>> m_jobs;
    uint32_t m_dwMax = 10;
    bool m_bEnabled = false;
    bool m_bStopping = false;
    CSemaphoreLock m_emptyEvent; // taken; released when the disabled table empties
};
