#include "engine/jobs/DownloadStoreBinding.h"

#include "store/DownloadStore.h"
#include "store/Settings.h"

CDownloadStoreBinding::CDownloadStoreBinding(CDownloadStore &store, const CSettings &settings)
    : m_store(store)
    , m_settings(settings)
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
        // Deleted since the ids were read: nothing to run.
        if (WAITING_JOB *entry = BuildWaitingJob(id, m_store, m_settings))
            entries.push_back(entry);
    }
    return entries;
}
