#pragma once

#include "engine/jobs/JobTaskInfo.h"

#include <vector>

// Where the scheduler's start alarm gets its downloads: the download store.
class IScheduledTaskSource
{
public:
    virtual ~IScheduledTaskSource() = default;
    // A waiting entry with its filled task for every download in the scheduled
    // state (status 5), retry settings taken from the connection settings; a
    // download whose record is gone is skipped. The caller owns the entries.
    virtual std::vector<WAITING_JOB *> BuildScheduledJobs() = 0;
};
