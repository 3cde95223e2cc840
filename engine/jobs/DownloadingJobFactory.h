#pragma once

#include "engine/jobs/DownloadJobFactory.h"
#include "engine/jobs/DownloadingJob.h"

// Builds the download service's jobs as downloading jobs over the program's
// store and settings. The optional parts are set before the service starts
// and must outlive every job: the login prompt, the site accounts, the
// video-page resolver and the category folders. The service hands each job its
// host when it creates the job.
class CDownloadingJobFactory : public IDownloadJobFactory
{
public:
    CDownloadingJobFactory(CDownloadStore &store, const CSettings &settings);

    void SetAuthPrompt(IAuthPrompt *prompt) { m_services.pPrompt = prompt; }
    void SetAccountStore(CAccountStore *accounts) { m_services.pAccounts = accounts; }
    void SetPageResolver(IPageResolver *resolver) { m_services.pResolver = resolver; }
    void SetCategorySource(ICategoryFolderSource *categories) { m_services.pCategories = categories; }

    std::shared_ptr<IServiceJob> CreateJob(uint32_t urlID, uint32_t priority, JOB_TASK_INFO *task,
                                           std::weak_ptr<IJobHost> host, EndNotice onEnd) override;

private:
    CDownloadingJob::Services m_services;
};
