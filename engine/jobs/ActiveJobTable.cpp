/*
 * Holds the running jobs in start order up to a maximum, and supports a shutdown in which
 * Disable() asks them to stop and WaitEmpty() waits until Remove() has taken out the last.
 */
#include "engine/jobs/ActiveJobTable.h"

#include <algorithm>

void CActiveJobTable::SetMax(uint32_t maximum)
{
    m_dwMax = maximum;
    m_bEnabled = true;
    m_bStopping = false;
}

bool CActiveJobTable::HasRoom() const
{
    return m_bEnabled && m_jobs.size() < m_dwMax;
}

bool CActiveJobTable::Add(std::shared_ptr<IServiceJob> job)
{
    if (!job || !HasRoom())
        return false;
    m_jobs.push_back(std::move(job));
    return true;
}

std::shared_ptr<IServiceJob> CActiveJobTable::Find(uint32_t urlID) const
{
    for (const auto &job : m_jobs) {
        if (job->GetURLID() == urlID)
            return job;
    }
    return nullptr;
}

std::shared_ptr<IServiceJob> CActiveJobTable::Remove(const IServiceJob *job)
{
    auto it =
        std::find_if(m_jobs.begin(), m_jobs.end(), [job](const auto &held) { return held.get() == job; });
    if (it == m_jobs.end())
        return nullptr;
    // Moved out before the erase, so the caller receives the table's reference and the job is not
    // destroyed in here.
    std::shared_ptr<IServiceJob> removed = std::move(*it);
    m_jobs.erase(it);
    // Wakes WaitEmpty() only during a shutdown; an enabled table may run empty without a signal.
    if (!m_bEnabled && m_jobs.empty())
        m_emptyEvent.Unlock();
    return removed;
}

void CActiveJobTable::ModifyMax(uint32_t maximum)
{
    if (!m_bEnabled || maximum == m_dwMax)
        return;
    const bool raised = maximum > m_dwMax;
    m_dwMax = maximum;
    if (raised || m_jobs.size() <= maximum)
        return;
    // The most recently started downloads go back to the queue.
    size_t surplus = m_jobs.size() - maximum;
    // With 5 jobs and a new maximum of 2, the last 3 are visited. One that is already stopping
    // uses up a place in the surplus, so no older job is stopped for it.
    for (auto it = m_jobs.rbegin(); it != m_jobs.rend() && surplus > 0; ++it, --surplus) {
        if (!(*it)->IsStopping())
            (*it)->Stop(true);
    }
}

void CActiveJobTable::StopAll()
{
    for (const auto &job : m_jobs)
        job->Stop(false);
}

void CActiveJobTable::Disable()
{
    m_bEnabled = false;
    for (const auto &job : m_jobs) {
        job->Stop(false);
        // Set only when there is a job to wait for; with an empty table WaitEmpty() returns 1 at
        // once.
        m_bStopping = true;
    }
}

int CActiveJobTable::WaitEmpty(uint32_t milliseconds)
{
    if (m_bEnabled || !m_bStopping)
        return 1;
    return m_emptyEvent.TimedLock(milliseconds);
}
