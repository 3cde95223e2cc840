#pragma once

#include "engine/jobs/JobHost.h"
#include "engine/jobs/ServiceJob.h"

#include <cstdint>
#include <functional>
#include <memory>

// How the download service builds its jobs. The program binds it to the
// downloading job; tests build fake jobs.
class IDownloadJobFactory
{
public:
    // What a job calls once when its last connection thread ends. It may come
    // after the service shut down or was destroyed: it is harmless then.
    using EndNotice = std::function<void(IServiceJob *job)>;

    virtual ~IDownloadJobFactory() = default;
    // The job takes `task`, also when it cannot be built (null result). It
    // reaches the service through `host` (held weakly: the service may be gone
    // before the job's last thread) and ends through `onEnd`.
    virtual std::shared_ptr<IServiceJob> CreateJob(uint32_t urlID, uint32_t priority, JOB_TASK_INFO *task,
                                                   std::weak_ptr<IJobHost> host, EndNotice onEnd) = 0;
};
