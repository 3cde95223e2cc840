#pragma once

#include "engine/jobs/DownloadJobFactory.h"
#include "engine/jobs/ServiceJob.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace quarn::test {

// Jobs that download nothing: the test ends them by hand (End) as their last
// connection thread would, and sees the stops the service sent them.
class FakeJob : public IServiceJob
{
public:
    FakeJob(uint32_t urlID, uint32_t priority, JOB_TASK_INFO *task, std::weak_ptr<IJobHost> host,
            IDownloadJobFactory::EndNotice onEnd)
        : m_urlID(urlID)
        , m_priority(priority)
        , m_task(task)
        , m_host(std::move(host))
        , m_onEnd(std::move(onEnd))
    {
    }
    // Frees the task if nobody took it back; after TakeTask the pointer is null and the delete
    // does nothing.
    ~FakeJob() override { delete m_task; }

    uint32_t GetURLID() const override { return m_urlID; }
    uint32_t GetPriority() const override { return m_priority; }
    int Start() override { return startResult; }
    // Records the request and ends nothing: the job counts as stopping until the test calls End. A
    // second call overwrites the requeue choice, so the last one wins.
    void Stop(bool requeue) override
    {
        std::lock_guard guard(m_mutex);
        ++stopCalls;
        m_stopping = true;
        m_requeue = requeue;
    }
    bool IsStopping() const override
    {
        std::lock_guard guard(m_mutex);
        return m_stopping;
    }
    bool WantsRequeue() const override
    {
        std::lock_guard guard(m_mutex);
        return m_requeue;
    }
    // Writes through the task pointer, so it must not be called once TakeTask has emptied it.
    void SetSplitCount(uint32_t connections) override { m_task->m_dwSplitDownloadNum = connections; }
    uint32_t GetConnectionCount() const override { return 3; }
    void UpdateStatistics(uint32_t &stop) override
    {
        std::lock_guard guard(m_mutex);
        ++ticks;
        stop = stopAtTick;
    }
    // Ownership passes to the caller, and a second call returns null.
    JOB_TASK_INFO *TakeTask() override { return std::exchange(m_task, nullptr); }

    // The task the job was built with (null once taken back).
    const JOB_TASK_INFO *GetTask() const { return m_task; }
    // What the job's last connection thread does.
    void End() { m_onEnd(this); }
    // What the job's timer does each second; false without a host.
    bool Tick()
    {
        // The locked pointer keeps the host alive through both calls below.
        std::shared_ptr<IJobHost> host = m_host.lock();
        if (!host)
            return false;
        uint32_t stop = 0;
        host->OnJobTick(*this, stop);
        if (stop)
            host->StopJob(*this);
        return true;
    }
    std::shared_ptr<IJobHost> Host() const { return m_host.lock(); }
    int Ticks()
    {
        std::lock_guard guard(m_mutex);
        return ticks;
    }
    bool StoppedWithRequeue()
    {
        std::lock_guard guard(m_mutex);
        return m_stopping && m_requeue;
    }
    int StopCalls()
    {
        std::lock_guard guard(m_mutex);
        return stopCalls;
    }

    int startResult = 1;
    uint32_t stopAtTick = 0; // what UpdateStatistics answers

private:
    mutable std::mutex m_mutex;
    uint32_t m_urlID;
    uint32_t m_priority;
    JOB_TASK_INFO *m_task;
    std::weak_ptr<IJobHost> m_host;
    IDownloadJobFactory::EndNotice m_onEnd;
    int ticks = 0;
    bool m_stopping = false;
    bool m_requeue = false;
    int stopCalls = 0;
};

class FakeFactory : public IDownloadJobFactory
{
public:
    std::shared_ptr<IServiceJob> CreateJob(uint32_t urlID, uint32_t priority, JOB_TASK_INFO *task,
                                           std::weak_ptr<IJobHost> host, EndNotice onEnd) override
    {
        auto job = std::make_shared<FakeJob>(urlID, priority, task, std::move(host), std::move(onEnd));
        std::lock_guard guard(m_mutex);
        if (failStart.count(urlID) != 0)
            job->startResult = 0;
        m_jobs.push_back(job); // kept for the test, also after the service dropped it
        return job;
    }

    std::vector<uint32_t> StartedIDs()
    {
        std::lock_guard guard(m_mutex);
        std::vector<uint32_t> ids;
        for (const auto &job : m_jobs)
            ids.push_back(job->GetURLID());
        return ids;
    }
    // The last job built for the id.
    std::shared_ptr<FakeJob> Job(uint32_t urlID)
    {
        std::lock_guard guard(m_mutex);
        // Walks backwards because an id can be built more than once, for instance after a requeue;
        // the newest job is the one wanted.
        for (auto it = m_jobs.rbegin(); it != m_jobs.rend(); ++it) {
            if ((*it)->GetURLID() == urlID)
                return *it;
        }
        return nullptr;
    }
    // Bounded wait until `count` jobs were built.
    bool WaitForJobs(size_t count)
    {
        for (int i = 0; i < 2000; ++i) { // 20 s
            {
                // The inner block frees the mutex before the sleep; holding it would keep
                // CreateJob from adding the awaited job.
                std::lock_guard guard(m_mutex);
                if (m_jobs.size() >= count)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    size_t JobCount()
    {
        std::lock_guard guard(m_mutex);
        return m_jobs.size();
    }

    // Ids whose jobs answer 0 from Start. It is looked up while a job is built, so an id added
    // later leaves existing jobs unchanged.
    std::set<uint32_t> failStart;

private:
    std::mutex m_mutex;
    std::vector<std::shared_ptr<FakeJob>> m_jobs;
};

} // namespace quarn::test
