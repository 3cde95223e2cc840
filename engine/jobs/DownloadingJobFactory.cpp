/*
 * Wraps a task in a shared downloading job, handing each one the same set of services the factory
 * holds.
 */
#include "engine/jobs/DownloadingJobFactory.h"

CDownloadingJobFactory::CDownloadingJobFactory(CDownloadStore &store, const CSettings &settings)
{
    // Only addresses are kept, so the store and settings must outlive the factory.
    m_services.pStore = &store;
    m_services.pSettings = &settings;
}

std::shared_ptr<IServiceJob> CDownloadingJobFactory::CreateJob(uint32_t urlID, uint32_t priority,
                                                               JOB_TASK_INFO *task,
                                                               std::weak_ptr<IJobHost> host, EndNotice onEnd)
{
    if (task == nullptr)
        return nullptr;
    return std::make_shared<CDownloadingJob>(urlID, priority, task, m_services, std::move(onEnd),
                                             std::move(host));
}
