#pragma once

#include "engine/jobs/ServiceStore.h"
#include "engine/schedule/ScheduledTaskSource.h"

class CDownloadStore;
class CSettings;

// The download store as the download service and the scheduler's start alarm
// see it. The binding owns nothing: the document owns the store and the
// settings and keeps them alive longer than the service and the scheduler.
// Calls come under the service's table lock, so they go straight to the store
// (whose locks come after it) and never back into the service.
class CDownloadStoreBinding : public IServiceStore, public IScheduledTaskSource
{
public:
    CDownloadStoreBinding(CDownloadStore &store, const CSettings &settings);

    bool QueueItem(uint32_t urlID) override;
    void StopItem(uint32_t urlID) override;
    // Failed without a reason of its own (StopReason 0).
    void FailItem(uint32_t urlID) override;

    std::vector<WAITING_JOB *> BuildScheduledJobs() override;

private:
    CDownloadStore &m_store;
    const CSettings &m_settings;
};
