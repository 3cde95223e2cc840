#pragma once

#include "engine/jobs/DownloadJobFactory.h"
#include "engine/jobs/DownloadingJob.h"

// Builds the download service's jobs as downloading jobs over the program's
// store and settings. The optional parts are set before the service starts
// and must outlive every job: the service (for the one-second timer and the
// connection count), the login prompt, the site accounts, the video-page
// resolver and the category folders.
class CDownloadingJobFactory : public IDownloadJobFactory
{
public:
    CDownloadingJobFactory(CDownloadStore &store, const CSettings &settings);

    void SetService(CDownloadService *service) { m_services.pService = service; }
    void SetAuthPrompt(IAuthPrompt *prompt) { m_services.pPrompt = prompt; }
    void SetAccountStore(CAccountStore *accounts) { m_services.pAccounts = accounts; }
    void SetPageResolver(IPageResolver *resolver) { m_services.pResolver = resolver; }
    void SetCategorySource(ICategoryFolderSource *categories) { m_services.pCategories = categories; }

    std::shared_ptr<IServiceJob> CreateJob(uint32_t urlID, uint32_t priority, JOB_TASK_INFO *task,
                                           EndNotice onEnd) override;

private:
    CDownloadingJob::Services m_services;
};
