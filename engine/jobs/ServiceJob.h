#pragma once

#include <cstdint>

#include "engine/jobs/JobTaskInfo.h"

// A running download as the download service drives it: the downloading job.
// Every call is made with the service's table lock held (lock order: the
// service's table lock, then the job's own lock, then the store's locks), so a
// job never calls back into the service from these.
class IServiceJob
{
public:
    virtual ~IServiceJob() = default;

    virtual uint32_t GetURLID() const = 0;
    virtual uint32_t GetPriority() const = 0;
    // 1 when the job's first connection thread runs; the job then ends by
    // calling the end notice it was built with, exactly once.
    virtual int Start() = 0;
    // Asks the job to stop; with `requeue` the service queues the download
    // again from the state the stop saved.
    virtual void Stop(bool requeue) = 0;
    // Told to stop, or ended already.
    virtual bool IsStopping() const = 0;
    // The last stop asked for a requeue and the download did not complete.
    virtual bool WantsRequeue() const = 0;
    virtual void SetSplitCount(uint32_t connections) = 0;
    virtual uint32_t GetConnectionCount() const = 0;
    virtual void UpdateStatistics(uint32_t &stop) = 0;
    // Hands the task (with the resume state of the stop) back; the job no
    // longer owns it.
    virtual JOB_TASK_INFO *TakeTask() = 0;
};
