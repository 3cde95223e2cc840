#pragma once

#include "engine/jobs/DownloadService.h"
#include "engine/schedule/ScheduleTarget.h"
#include "engine/schedule/ScheduledTaskSource.h"

// The scheduler's alarms bound to the download service: the start alarm queues
// the scheduled downloads at once (the service serves them by priority), the
// stop alarm stops everything.
class CScheduledDownloads : public IScheduleTarget
{
public:
    CScheduledDownloads(CDownloadService &service, IScheduledTaskSource &source);

    void QueueScheduledDownloads(const std::function<bool()> &stillArmed) override;
    void StopAllDownloads() override;

private:
    CDownloadService &m_service;
    IScheduledTaskSource &m_source;
};
