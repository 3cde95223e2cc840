#pragma once

#include <cstdint>

class IServiceJob;

// What a running job asks of whoever runs it: the one-second tick, its own
// stop, and a new connection count. The download service's shared core is the
// host; the job reaches it only through this, so it never needs the service.
//
// A job calls these from its timer and connection threads without its own
// lock (lock order: the host's table lock, then the job's lock). A host that
// no longer runs the job, or has shut down, does nothing.
class IJobHost
{
public:
    virtual ~IJobHost() = default;
    // The job's one-second figures go to the store (IServiceJob::
    // UpdateStatistics under the host's lock); `stop` set when the download
    // reached its recording limit.
    virtual void OnJobTick(IServiceJob &job, uint32_t &stop) = 0;
    // Stops the job as a stop from the list does, without a requeue.
    virtual void StopJob(IServiceJob &job) = 0;
    // The job runs with this many connections from now on.
    virtual void SetJobConnections(IServiceJob &job, uint32_t connections) = 0;
};
