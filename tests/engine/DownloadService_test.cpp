/*
 * Tests the download service against a fake store, which records what is queued, stopped or
 * failed, and a fake factory, whose jobs run until the test ends them. Downloads enter a waiting
 * list by priority, the service's worker turns them into jobs while fewer than the maximum are
 * running, and an ended job makes room for the next. Because the worker runs on its own thread,
 * the tests first wait for what must happen and then call Settle to catch what must not. The last
 * test joins the clock, the scheduler and the service.
 */
#include "engine/jobs/DownloadService.h"
#include "engine/schedule/DownloadScheduler.h"
#include "engine/schedule/ScheduledDownloads.h"

#include "ClockTestSupport.h"
#include "FakeServiceJobs.h"
#include "JobTestSupport.h"

#include "store/Settings.h"
#include "support/TempHome.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace {

using quarn::test::FakeFactory;
using quarn::test::FakeJob;
using quarn::test::TempHome;
using quarn::test::WaitFor;

// The lock is needed because the service's worker and the test thread can both reach these lists.
class FakeStore : public IServiceStore
{
public:
    // Each accepted call adds an entry, so a download that is put back after a stop is listed
    // twice. Refused ids leave no entry.
    bool QueueItem(uint32_t urlID) override
    {
        std::lock_guard guard(m_mutex);
        if (refuse.count(urlID) != 0)
            return false;
        queued.push_back(urlID);
        return true;
    }
    void StopItem(uint32_t urlID) override
    {
        std::lock_guard guard(m_mutex);
        stopped.push_back(urlID);
    }
    void FailItem(uint32_t urlID) override
    {
        std::lock_guard guard(m_mutex);
        failed.push_back(urlID);
    }
    size_t QueuedTimes(uint32_t urlID)
    {
        std::lock_guard guard(m_mutex);
        return std::count(queued.begin(), queued.end(), urlID);
    }
    std::vector<uint32_t> Stopped()
    {
        std::lock_guard guard(m_mutex);
        return stopped;
    }
    std::vector<uint32_t> Failed()
    {
        std::lock_guard guard(m_mutex);
        return failed;
    }

    // Ids that QueueItem turns down; fill it in before adding the download concerned.
    std::set<uint32_t> refuse;

private:
    std::mutex m_mutex;
    std::vector<uint32_t> queued;
    std::vector<uint32_t> stopped;
    std::vector<uint32_t> failed;
};

// The task is handed over with the call that queues it: the service frees it even when it refuses
// the download, so a test must not use or delete it afterwards.
JOB_TASK_INFO *Task(uint32_t urlID)
{
    auto *task = new JOB_TASK_INFO;
    task->m_strURL = QStringLiteral("http://127.0.0.1/file-%1").arg(urlID);
    return task;
}

// The service is declared last and is also reset in TearDown, so it is gone before the store,
// factory and settings it works with.
class DownloadServiceTest : public ::testing::Test
{
protected:
    TempHome home;
    FakeStore store;
    FakeFactory factory;
    CSettings settings;
    std::unique_ptr<CDownloadService> service;

    // The maximum has to be in the settings before Startup reads them. A failed ASSERT here leaves
    // only this helper, not the calling test.
    void Start(uint32_t maximum)
    {
        CONNECTION_OPTIONS connection = settings.GetConnection();
        connection.MaxActiveInQueue = maximum;
        settings.SetConnection(connection);
        service = std::make_unique<CDownloadService>(store, factory);
        service->Init();
        ASSERT_EQ(service->Startup(settings), 1);
    }

    // Queues the downloads under one hold of the lock, as the scheduler does.
    void QueueAll(const std::vector<std::pair<uint32_t, uint32_t>> &idAndPriority)
    {
        // One call hands over all entries, so the worker cannot start the first before the others
        // are listed. Added one at a time, the starting order would depend on timing.
        std::vector<WAITING_JOB *> entries;
        for (auto [id, priority] : idAndPriority) {
            auto *entry = new WAITING_JOB;
            entry->m_dwURLID = id;
            entry->m_dwPriority = priority;
            entry->m_pTask = Task(id);
            entries.push_back(entry);
        }
        ASSERT_EQ(service->AddWaitingJobs(entries), 1);
    }

    // Lets the worker run: settles when a no-op round trip shows nothing new.
    // What must happen is waited for first (WaitFor); this only gives what
    // must not happen a chance to show.
    void Settle()
    {
        size_t last = factory.JobCount();
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const size_t now = factory.JobCount();
            // Returns after the third 20 ms sleep at the earliest, about 60 ms, if the last sleep
            // brought no new job. It gives up after 20 rounds, about 400 ms.
            if (now == last && i >= 2)
                return;
            last = now;
        }
    }

    void TearDown() override
    {
        // Tests may leave jobs running that never end by themselves; short limits keep the wait
        // for them brief.
        if (service)
            service->SetShutdownLimits(1000, 1000, 200);
        service.reset();
    }
};

TEST_F(DownloadServiceTest, StartsByPriorityAndInOrderWithinOne)
{
    Start(3);
    QueueAll({{1, 4}, {2, 0}, {3, 2}, {4, 0}, {5, 5}});
    ASSERT_TRUE(factory.WaitForJobs(3));
    EXPECT_TRUE(WaitFor([&] { return service->GetDownloadingJobCount() == 3; }));
    Settle();
    // A lower number goes first: 2 and 4 have priority 0 and keep their order, then 3 with
    // priority 2 takes the last of the three places. Downloads 1 and 5 go on waiting.
    EXPECT_EQ(factory.StartedIDs(), (std::vector<uint32_t> {2, 4, 3}));
    EXPECT_EQ(service->GetDownloadingJobCount(), 3u);
    EXPECT_EQ(service->GetWaitingJobCount(), 2u);
    EXPECT_EQ(service->GetJobConnectionCount(2), 3u);
    EXPECT_EQ(service->GetJobConnectionCount(1), 0u);
}

TEST_F(DownloadServiceTest, APriorityChangePutsTheDownloadAtTheHeadOfItsList)
{
    Start(1);
    // Download 1 takes the only place, so the other three stay in the lists where their priority
    // can be changed.
    QueueAll({{1, 0}, {2, 3}, {3, 3}, {4, 5}});
    ASSERT_TRUE(factory.WaitForJobs(1));
    EXPECT_EQ(service->ModifyWaitingJobPriority(4, 4, 3), 0); // not in that list
    EXPECT_EQ(service->ModifyWaitingJobPriority(4, 5, 6), 0); // no such priority
    EXPECT_EQ(service->ModifyWaitingJobPriority(4, 5, 3), 1);

    factory.Job(1)->End();
    ASSERT_TRUE(factory.WaitForJobs(2));
    // Download 4 starts ahead of 2 and 3, which were in the priority 3 list before it.
    EXPECT_EQ(factory.StartedIDs().back(), 4u);
}

TEST_F(DownloadServiceTest, LoweringTheMaximumRequeuesTheNewestAndRaisingItStartsMore)
{
    Start(5);
    QueueAll({{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 1}, {7, 1}});
    ASSERT_TRUE(factory.WaitForJobs(5));
    Settle();
    // A maximum of 0 is refused while the service runs, although the settings may hold 0 at
    // startup.
    EXPECT_EQ(service->ModifyMaxDownloadJob(0), 0);
    ASSERT_EQ(service->ModifyMaxDownloadJob(2), 1);
    for (uint32_t id : {1u, 2u})
        EXPECT_EQ(factory.Job(id)->StopCalls(), 0) << id;
    for (uint32_t id : {3u, 4u, 5u}) {
        auto job = factory.Job(id);
        EXPECT_TRUE(job->StoppedWithRequeue()) << id;
        // The download goes back to the waiting list as part of End, so the store can be checked
        // straight away without a wait: one entry from QueueAll and one from the return.
        job->End();
        EXPECT_EQ(store.QueuedTimes(id), 2u) << id; // queued again
    }
    EXPECT_TRUE(WaitFor([&] { return service->GetDownloadingJobCount() == 2; }));
    Settle();
    EXPECT_EQ(factory.JobCount(), 5u);
    EXPECT_EQ(service->GetDownloadingJobCount(), 2u);
    // The three that were put back and the two that never started.
    EXPECT_EQ(service->GetWaitingJobCount(), 5u);

    // The requeued downloads (priority 0) come before the ones of priority 1.
    ASSERT_EQ(service->ModifyMaxDownloadJob(4), 1);
    ASSERT_TRUE(factory.WaitForJobs(7));
    EXPECT_TRUE(WaitFor([&] { return service->GetDownloadingJobCount() == 4; }));
    Settle();
    const auto started = factory.StartedIDs();
    // The first five entries are the starts from the beginning of the test. With two places free
    // again, 3 and 4 run a second time, and 5, 6 and 7 wait.
    EXPECT_EQ(std::vector<uint32_t>(started.begin() + 5, started.end()), (std::vector<uint32_t> {3, 4}));
    EXPECT_EQ(service->GetDownloadingJobCount(), 4u);
}

TEST_F(DownloadServiceTest, AMaximumOfZeroInTheSettingsStartsNothing)
{
    Start(0);
    // The download is accepted and stays in the list; the maximum limits only starting.
    EXPECT_EQ(service->AddWaitingJob(1, 0, Task(1)), 1);
    Settle();
    EXPECT_EQ(factory.JobCount(), 0u);
    EXPECT_EQ(service->HasDownloadingJobs(), 0);
    EXPECT_EQ(service->GetWaitingJobCount(), 1u);
}

TEST_F(DownloadServiceTest, StoppingAWaitingDownloadMarksItStoppedAndItNeverRuns)
{
    Start(1);
    ASSERT_EQ(service->AddWaitingJob(1, 2, Task(1)), 1);
    ASSERT_TRUE(factory.WaitForJobs(1));
    // Download 1 has the only place, so this one is sure to be waiting when it is changed and
    // stopped.
    ASSERT_EQ(service->AddWaitingJob(2, 2, Task(2)), 1);
    EXPECT_EQ(service->ModifySplitDownloadNum(2, 0), 0);
    EXPECT_EQ(service->ModifySplitDownloadNum(2, 6), 1);
    EXPECT_EQ(service->ModifySplitDownloadNum(99, 6), 0);

    // The return value tells only whether a running job was told to stop. A waiting download gives
    // 0 although it is taken out and marked stopped, the same answer as for the unknown id 99.
    EXPECT_EQ(service->StopDownloadingJob(2), 0);
    EXPECT_EQ(store.Stopped(), (std::vector<uint32_t> {2}));
    EXPECT_EQ(service->StopDownloadingJob(99), 0);
    EXPECT_EQ(service->StopDownloadingJob(1), 1);
    auto running = factory.Job(1);
    EXPECT_TRUE(running->IsStopping());
    EXPECT_FALSE(running->WantsRequeue());
    running->End();
    EXPECT_TRUE(WaitFor([&] { return service->HasDownloadingJobs() == 0; }));
    // The place is free now, so download 2 would start here if it were still in a list.
    Settle();
    EXPECT_EQ(factory.JobCount(), 1u); // download 2 never ran
    EXPECT_EQ(store.QueuedTimes(1), 1u);
    EXPECT_EQ(service->HasDownloadingJobs(), 0);
}

TEST_F(DownloadServiceTest, ADownloadIsNeverQueuedTwice)
{
    Start(1);
    ASSERT_EQ(service->AddWaitingJob(1, 0, Task(1)), 1);
    ASSERT_TRUE(factory.WaitForJobs(1));
    ASSERT_EQ(service->AddWaitingJob(2, 0, Task(2)), 1);
    EXPECT_EQ(service->AddWaitingJob(1, 0, Task(1)), 0); // running
    EXPECT_EQ(service->AddWaitingJob(2, 1, Task(2)), 0); // waiting
    EXPECT_EQ(service->AddWaitingJob(0, 1, Task(0)), 0); // no id
    store.refuse.insert(3);
    EXPECT_EQ(service->AddWaitingJob(3, 1, Task(3)), 0); // the store says no
    // Within a batch, entries that are already known are dropped one by one and the call still
    // returns 1: download 2 is waiting already, and the second 4 repeats the first.
    QueueAll({{2, 0}, {4, 0}, {4, 0}});
    // Refused tasks are freed (the sanitizer build checks for leaks).
    EXPECT_EQ(service->GetWaitingJobCount(), 2u);
    EXPECT_EQ(store.QueuedTimes(1), 1u);
    EXPECT_EQ(store.QueuedTimes(2), 1u);
    EXPECT_EQ(store.QueuedTimes(4), 1u);
}

TEST_F(DownloadServiceTest, AJobThatCannotStartLeavesTheTableAndFails)
{
    // Set before the service starts, so the worker sees it on the first attempt.
    factory.failStart.insert(1);
    Start(2);
    ASSERT_EQ(service->AddWaitingJob(1, 0, Task(1)), 1);
    ASSERT_TRUE(factory.WaitForJobs(1));
    // Marking the download as failed and taking the job out of the table are separate effects, so
    // the wait covers both.
    EXPECT_TRUE(WaitFor([&] { return !store.Failed().empty() && service->GetDownloadingJobCount() == 0; }));
    Settle();
    EXPECT_EQ(store.Failed(), (std::vector<uint32_t> {1}));
    EXPECT_EQ(service->GetDownloadingJobCount(), 0u);
    // Neither waiting nor running: it may be queued again.
    factory.failStart.clear();
    EXPECT_EQ(service->AddWaitingJob(1, 0, Task(1)), 1);
    // The count includes the job that failed to start, so 2 means that one new job was made.
    ASSERT_TRUE(factory.WaitForJobs(2));
}

TEST_F(DownloadServiceTest, StopAllStopsTheRunningAndTakesOutTheWaiting)
{
    Start(2);
    QueueAll({{1, 0}, {2, 0}, {3, 1}, {4, 2}});
    ASSERT_TRUE(factory.WaitForJobs(2));
    ASSERT_EQ(service->StopAllDownloadingJobs(), 1);
    EXPECT_TRUE(factory.Job(1)->IsStopping());
    EXPECT_TRUE(factory.Job(2)->IsStopping());
    EXPECT_FALSE(factory.Job(2)->WantsRequeue());
    // The waiting downloads are marked in priority order. The running ones are only told to stop
    // and are not marked here.
    EXPECT_EQ(store.Stopped(), (std::vector<uint32_t> {3, 4}));
    EXPECT_EQ(service->GetWaitingJobCount(), 0u);
}

// A job reaches the service only through the host it was built with: its tick,
// its stop and its connection count touch it while it runs, and nothing after
// it ended or the service is gone.
TEST_F(DownloadServiceTest, AJobReachesTheServiceThroughItsHost)
{
    Start(2);
    QueueAll({{1, 0}, {2, 0}});
    ASSERT_TRUE(factory.WaitForJobs(2));
    // The test keeps its own hold on both jobs, so they can still be examined after the service is
    // gone.
    auto first = factory.Job(1);
    auto second = factory.Job(2);

    ASSERT_TRUE(first->Tick());
    EXPECT_EQ(first->Ticks(), 1);
    EXPECT_FALSE(first->IsStopping());
    first->stopAtTick = 1; // the recording limit is reached
    // The second tick finds the limit reached and stops the job, without asking for it to be
    // queued again.
    ASSERT_TRUE(first->Tick());
    EXPECT_TRUE(first->IsStopping());
    EXPECT_FALSE(first->WantsRequeue());

    // The host writes the new connection count into the job's task, and a count of 0 leaves the
    // earlier 1 in place.
    second->Host()->SetJobConnections(*second, 1);
    EXPECT_EQ(second->GetTask()->m_dwSplitDownloadNum, 1u);
    second->Host()->SetJobConnections(*second, 0); // refused
    EXPECT_EQ(second->GetTask()->m_dwSplitDownloadNum, 1u);

    first->End();
    // Tick still returns true because the host exists, but the tick count stays at 2. It returns
    // false only once the host itself is gone.
    ASSERT_TRUE(first->Tick());
    EXPECT_EQ(first->Ticks(), 2) << "an ended job is not ticked";
    EXPECT_EQ(first->StopCalls(), 1);

    service->SetShutdownLimits(1000, 1000, 200);
    service.reset();
    WaitFor([&] { return second->Host() == nullptr; });
    EXPECT_FALSE(second->Tick()) << "the host is gone with the service";
    EXPECT_EQ(second->Ticks(), 0);
}

TEST_F(DownloadServiceTest, ShutdownIsBoundedWithJobsThatIgnoreTheStop)
{
    // The fake jobs end only when the test calls End, so both running jobs ignore the stop that
    // Shutdown sends them.
    Start(2);
    QueueAll({{1, 0}, {2, 0}, {3, 0}});
    ASSERT_TRUE(factory.WaitForJobs(2));
    service->SetShutdownLimits(3000, 3000, 500);
    QElapsedTimer timer;
    timer.start();
    service->Shutdown();
    EXPECT_LT(timer.elapsed(), 5000);
    // Only download 3 was still waiting; the two jobs that did not end are not marked as stopped.
    EXPECT_EQ(store.Stopped(), (std::vector<uint32_t> {3}));
    EXPECT_TRUE(factory.Job(1)->IsStopping());

    // A job that ends after the shutdown, and after the service is gone, is harmless.
    factory.Job(1)->End();
    service.reset();
    factory.Job(2)->End();
    // The places freed after the shutdown start nothing, so download 3 never becomes a job.
    EXPECT_EQ(factory.JobCount(), 2u);
}

TEST_F(DownloadServiceTest, ShutdownWaitsForJobsThatEnd)
{
    Start(2);
    QueueAll({{1, 0}, {2, 0}});
    ASSERT_TRUE(factory.WaitForJobs(2));
    // Shutdown blocks this thread, so another one has to end the jobs. It waits up to 1000 * 5 ms,
    // about 5 seconds, for each stop and then ends the job anyway, so the join cannot hang.
    std::thread ender([&] {
        for (uint32_t id : {1u, 2u}) {
            auto job = factory.Job(id);
            for (int i = 0; i < 1000 && !job->IsStopping(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            job->End();
        }
    });
    QElapsedTimer timer;
    timer.start();
    service->Shutdown();
    ender.join();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(service->HasDownloadingJobs(), 0);
}

// Makes new entries and tasks at each call and keeps no pointer to them; whoever receives the list
// has to hand them on or free them.
class FakeScheduledSource : public IScheduledTaskSource
{
public:
    std::vector<WAITING_JOB *> BuildScheduledJobs() override
    {
        std::vector<WAITING_JOB *> entries;
        for (auto [id, priority] : scheduled) {
            auto *entry = new WAITING_JOB;
            entry->m_dwURLID = id;
            entry->m_dwPriority = priority;
            entry->m_pTask = Task(id);
            entries.push_back(entry);
        }
        return entries;
    }
    // Pairs of download id and priority, in the order in which they are handed over.
    std::vector<std::pair<uint32_t, uint32_t>> scheduled;
};

TEST_F(DownloadServiceTest, TheStartAlarmQueuesTheScheduledDownloadsByPriority)
{
    // Has to exist before the first TimeAt, which turns local time into calendar time.
    quarn::test::UtcZone zone;
    quarn::test::FakeWallClock wall;
    wall.Set(quarn::test::TimeAt(2026, 5, 4, 7, 59, 30));
    Start(2);
    FakeScheduledSource source;
    source.scheduled = {{1, 3}, {2, 1}, {3, 0}};
    // Takes the place of the scheduler's target: when the start alarm fires, it gets the entries
    // from the source and puts them into the service.
    CScheduledDownloads target(*service, source);
    CClockAlarmService clock(wall);
    CDownloadScheduler scheduler(clock, settings, target);
    SCHEDULER_OPTIONS options;
    options.SchedulerStart = 1;
    options.SchedulerStartTime = quarn::test::LocalAt(2000, 1, 1, 8, 0);
    settings.SetScheduler(options);
    ASSERT_EQ(scheduler.Start(), 1);

    wall.Set(quarn::test::TimeAt(2026, 5, 4, 8, 0, 0));
    // The clock service's own thread is not started here, so this call is what makes the alarm
    // fire.
    clock.HandleClock();
    ASSERT_TRUE(factory.WaitForJobs(2));
    // Stopped only after both jobs have appeared; a schedule withdrawn earlier could leave the
    // downloads unqueued.
    scheduler.Stop();
    EXPECT_TRUE(WaitFor([&] { return service->GetWaitingJobCount() == 1; }));
    Settle();
    // The source lists 1, 2, 3, but priorities 0 and 1 go first, so 3 and 2 take the two places
    // and 1 waits.
    EXPECT_EQ(factory.StartedIDs(), (std::vector<uint32_t> {3, 2}));
    EXPECT_EQ(service->GetWaitingJobCount(), 1u);
}

} // namespace
