#include "engine/jobs/DownloadStoreBinding.h"

#include "store/DownloadStore.h"
#include "store/Settings.h"

CDownloadStoreBinding::CDownloadStoreBinding(CDownloadStore &store, const CSettings &settings)
    : m_store(store), m_settings(settings)
{
}

bool CDownloadStoreBinding::QueueItem(uint32_t urlID)
{
    return m_store.QueueItem(urlID) != 0;
}

void CDownloadStoreBinding::StopItem(uint32_t urlID)
{
    // A waiting download has not run since it was queued: nothing to save.
    m_store.StopItem(urlID, CByteBuffer(), nullptr);
}

void CDownloadStoreBinding::FailItem(uint32_t urlID)
{
    m_store.SetFailed(urlID, 0);
}

std::vector<WAITING_JOB *> CDownloadStoreBinding::BuildScheduledJobs()
{
    std::vector<uint32_t> ids;
    m_store.GetURLIDsByStatus(STATUS_SCHEDULED, ids);
    std::vector<WAITING_JOB *> entries;
    entries.reserve(ids.size());
    for (uint32_t id : ids) {
        auto *task = new JOB_TASK_INFO;
        // Deleted since the ids were read: nothing to run.
        if (FillTaskFromStore(*task, id, m_store) == 0) {
            delete task;
            continue;
        }
        ApplyRetrySettings(*task, m_settings);
        auto *entry = new WAITING_JOB;
        entry->m_dwURLID = id;
        entry->m_dwPriority = task->m_dwPriority;
        entry->m_pTask = task;
        entries.push_back(entry);
    }
    return entries;
}
