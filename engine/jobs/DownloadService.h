#pragma once

#include "engine/jobs/DownloadJobFactory.h"
#include "engine/jobs/ServiceStore.h"
#include "engine/jobs/WaitingJobQueue.h"

#include <cstdint>
#include <memory>
#include <vector>

class CSettings;

// Decides which downloads run. Downloads to start wait in six priority lists;
// the worker thread ("DownloadServiceWorker") moves them into the table of
// running jobs while it has room, building each job through the injected
// factory and starting it. A job that ends leaves the table and, when its stop
// asked for it, waits again.
//
// A download is never queued twice: an id that is waiting or running is
// refused. Lock order: the service's table lock, then a job's lock, then the
// store's locks. The store and jobs are called under the table lock, so the
// store's observers must only post, never call back into the service.
//
// The state lives in a core shared with the worker and with the end notices
// of the jobs: a job that ends after Shutdown, or after the service is gone,
// finds the core closed and touches nothing else.
class CDownloadService
{
public:
    CDownloadService(IServiceStore &store, IDownloadJobFactory &factory);
    ~CDownloadService();
    CDownloadService(const CDownloadService &) = delete;
    CDownloadService &operator=(const CDownloadService &) = delete;

    void Init();
    // Starts the worker and takes the maximum of running downloads from the
    // connection settings (`MaxActiveInQueue`; 0 starts nothing). 1, or 0 when
    // the worker cannot be created.
    int Startup(const CSettings &settings);
    bool IsStarted() const { return m_started; }

    // The operations below wait at most the lock time (3 s, SetShutdownLimits)
    // for the table lock, which is taken until Startup: the UI thread calls
    // them and must never hang on it. One that does not get the lock does
    // nothing, frees what it was handed and returns 0.

    // The service owns `task` after the call in every case. 1 when queued.
    int AddWaitingJob(uint32_t urlID, uint32_t priority, JOB_TASK_INFO *task);
    // The same for an entry from BuildWaitingJob; nullptr (no record) is 0.
    int AddWaitingJob(WAITING_JOB *entry);
    // Queues every entry under one hold of the lock and wakes the worker once;
    // the service owns every entry and task after the call. 0 for no entries.
    int AddWaitingJobs(std::vector<WAITING_JOB *> entries);

    // 1 when a running job took the stop; 0 otherwise, also for a waiting
    // download that was taken out (the store then shows it stopped).
    int StopDownloadingJob(uint32_t urlID);
    int StopDownloadingJobs(const std::vector<uint32_t> &urlIDs);
    int StopAllDownloadingJobs();

    int ModifySplitDownloadNum(uint32_t urlID, uint32_t connections);
    // The entry goes to the head of the new priority's list.
    int ModifyWaitingJobPriority(uint32_t urlID, uint32_t oldPriority, uint32_t newPriority);
    // 0 is refused. Lowering it stops the downloads started last, with requeue.
    int ModifyMaxDownloadJob(uint32_t maximum);
    uint32_t GetMaxDownloadJob();

    int HasDownloadingJobs();
    uint32_t GetDownloadingJobCount();
    uint32_t GetWaitingJobCount();
    uint32_t GetJobConnectionCount(uint32_t urlID);
    // Called once by a job's last connection thread. 1 when the job was running.
    int OnDownloadingJobEnd(IServiceJob *job);

    // Bounded: up to 3 s for the worker, 3 s for the lock and 10 s for the
    // running jobs; jobs that end later are dropped harmlessly.
    void Shutdown();
    // The three waits of Shutdown (the lock time also bounds every operation); tests shorten them.
    void SetShutdownLimits(uint32_t workerMs, uint32_t lockMs, uint32_t jobsMs);

private:
    struct Core;
    static uint32_t WorkerThreadFunc(void *argument);

    std::shared_ptr<Core> m_core;
    uint32_t m_workerThreadID = 0;
    bool m_started = false;
    bool m_shutDown = false;
    uint32_t m_workerWaitMs = 3000;
    uint32_t m_lockWaitMs = 3000;
    uint32_t m_jobsWaitMs = 10000;
};
