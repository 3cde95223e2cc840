/*
 * Turns stored download ids into waiting jobs and hands them to the service as one batch.
 */
#include "core/QueueDownloads.h"

#include "engine/jobs/DownloadService.h"
#include "engine/jobs/JobTaskInfo.h"

int QueueStoredDownloads(CDownloadStore &store, CDownloadService &service, const CSettings &settings,
                         const std::vector<uint32_t> &ids)
{
    std::vector<WAITING_JOB *> jobs;
    for (uint32_t id : ids) {
        if (WAITING_JOB *job = BuildWaitingJob(id, store, settings))
            jobs.push_back(job);
    }
    // Counted before the move, which gives the list away; an empty batch is not sent.
    const int count = static_cast<int>(jobs.size());
    if (count > 0)
        service.AddWaitingJobs(std::move(jobs));
    return count;
}
