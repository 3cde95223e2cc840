/*
 * Builds the scheduled jobs, then hands them to the service or frees them if the alarm was
 * disarmed meanwhile.
 */
#include "engine/schedule/ScheduledDownloads.h"

CScheduledDownloads::CScheduledDownloads(CDownloadService &service, IScheduledTaskSource &source)
    : m_service(service)
    , m_source(source)
{
}

void CScheduledDownloads::QueueScheduledDownloads(const std::function<bool()> &stillArmed)
{
    std::vector<WAITING_JOB *> entries = m_source.BuildScheduledJobs();
    if (!stillArmed()) {
        // Disarmed while the tasks were built: nothing is queued.
        for (WAITING_JOB *entry : entries)
            delete entry;
        return;
    }
    // The service receives the raw entries in one call, so they are not deleted here.
    if (!entries.empty())
        m_service.AddWaitingJobs(std::move(entries));
}

void CScheduledDownloads::StopAllDownloads()
{
    m_service.StopAllDownloadingJobs();
}
