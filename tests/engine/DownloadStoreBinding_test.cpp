/*
 * Checks how a stored download becomes a job task and how queueing, stopping and failing it is
 * written back to its record. Each test puts records into a real store in a temporary home, sends
 * them through FillTaskFromStore, BuildWaitingJob or CDownloadStoreBinding, and compares the
 * resulting task or the record read back. Retry values take another path: they come from the
 * settings, not from the record. The last test sets the download service with fake jobs on top of
 * the binding, so there the status changes follow from the service and its worker.
 */
#include "engine/jobs/DownloadService.h"
#include "engine/jobs/DownloadStoreBinding.h"
#include "engine/jobs/JobTaskInfo.h"

#include "FakeServiceJobs.h"

#include "store/DownloadStore.h"
#include "store/Settings.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

using quarn::test::FakeFactory;
using quarn::test::TempHome;

// A real store in a temporary home, with retry settings the tasks must take.
class StoreBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 3 and 1 differ from a fresh task's 10 and 0, so a task that shows them must have taken
        // them from these settings.
        CONNECTION_OPTIONS connection = settings.GetConnection();
        connection.RetryCount = 3;
        connection.RetryForever = 1;
        settings.SetConnection(connection);
        ASSERT_EQ(OpenStore(), 1u);
    }
    void TearDown() override
    {
        if (service) {
            service->SetShutdownLimits(1000, 1000, 200);
            service.reset();
        }
        store->Close();
    }
    uint32_t OpenStore()
    {
        // A new object replaces the old one, so nothing the previous store held in memory carries
        // over. Init has to come before Open, whose result is handed back; 1 means the store is
        // open.
        store = std::make_unique<CDownloadStore>();
        store->Init();
        return store->Open();
    }
    void Reopen()
    {
        // The old store is closed before its successor opens the same home, so what is read
        // afterwards was really written out.
        store->Close();
        ASSERT_EQ(OpenStore(), 1u);
    }

    uint32_t Add(const QString &name, int32_t status, int32_t priority = 5)
    {
        // The name ends both the URL and the file path, so different names give different
        // downloads. Status and StartState begin equal, as for a download that has not run yet.
        DOWNLOAD_ITEM item;
        item.URL = item.URLorg = QStringLiteral("http://127.0.0.1/") + name;
        item.FileName = QStringLiteral("/dl/") + name;
        item.Status = item.StartState = status;
        item.Priority = priority;
        uint32_t id = 0;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(store->AddItem(id, item), CDownloadStore::ADD_OK) << name.toStdString();
        return id;
    }
    int32_t Status(uint32_t id)
    {
        // Reads the record anew on each call, so it can be polled while the service works. -100
        // marks a missing record; otherwise the default status of an empty item could pass for a
        // stored one.
        DOWNLOAD_ITEM item;
        return store->GetItem(id, item) != 0 ? item.Status : -100;
    }

    // Lets the service's worker take what it can, bounded.
    static void Until(const std::function<bool()> &done)
    {
        // The condition is tested before the first sleep, so one that already holds costs no wait.
        // Running out of time is not reported here: the caller has to check the condition again
        // afterwards.
        for (int i = 0; i < 2000 && !done(); ++i) // 20 s
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // Members are built from the top and destroyed from the bottom, so the temporary home exists
    // before the settings and the store and outlives both.
    TempHome home;
    CSettings settings;
    std::unique_ptr<CDownloadStore> store;
    std::unique_ptr<CDownloadService> service;
};

TEST_F(StoreBindingTest, AFilledTaskCarriesTheStateOfADownloadStoppedHalfWay)
{
    // The figures and strings differ from one another, so two fields swapped while filling would
    // show up below.
    DOWNLOAD_ITEM item;
    item.URL = item.URLorg = QStringLiteral("http://127.0.0.1/big.iso");
    item.Status = item.StartState = STATUS_NOT_STARTED;
    item.FileName = QStringLiteral("/dl/big.iso");
    item.TempFileName = QStringLiteral("/dl/big.iso.qn#");
    item.Size = 10'000'000;
    item.UserName = QStringLiteral("anna");
    item.Passwd = QStringLiteral("s3cret");
    item.Comment = QStringLiteral("weekly build");
    item.Cookie = QStringLiteral("k=v");
    item.SplitDownloadNum = 4;
    item.ExpectedRecordingMinutes = 30;
    item.Priority = 2;
    item.ServerSupportResume = 0; // not one of the copied fields
    uint32_t id = 0;
    ASSERT_EQ(store->AddItem(id, item), CDownloadStore::ADD_OK);

    // Runs, then stops half-way with its block state and figures.
    const uint8_t blocks[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    JOB_PROGRESS progress;
    progress.nReceived = 4'000'000;
    progress.nElapsed = 77;
    // The record passes through queued, connecting and downloading before it is stopped. StopItem
    // then stores the ten state bytes and the progress with it: nReceived returns as
    // m_ullTotalBytesReceived, nElapsed as m_dwElapsed.
    ASSERT_EQ(store->QueueItem(id), 1u);
    ASSERT_EQ(store->SetConnecting(id), 1u);
    ASSERT_EQ(store->SetDownloading(id), 1u);
    ASSERT_EQ(store->StopItem(id, CByteBuffer(blocks, sizeof blocks), &progress), 1u);
    Reopen(); // the task comes from what was stored, not from memory

    JOB_TASK_INFO task;
    ASSERT_EQ(FillTaskFromStore(task, id, *store), 1u);
    EXPECT_EQ(task.m_BlockInfo, CByteBuffer(blocks, sizeof blocks));
    EXPECT_EQ(task.m_ullTotalBytesReceived, 4'000'000u);
    EXPECT_EQ(task.m_dwElapsed, 77u);
    EXPECT_EQ(task.m_strFileName, item.FileName);
    EXPECT_EQ(task.m_strTempFileName, item.TempFileName);
    EXPECT_EQ(task.m_ullSize, 10'000'000u);
    EXPECT_EQ(task.m_strURL, item.URL);
    EXPECT_EQ(task.m_strUserName, item.UserName);
    EXPECT_EQ(task.m_strPasswd, item.Passwd);
    EXPECT_EQ(task.m_strComment, item.Comment);
    EXPECT_EQ(task.m_strCookie, item.Cookie);
    EXPECT_EQ(task.m_dwSplitDownloadNum, 4u);
    EXPECT_EQ(task.m_dwExpectedRecordingMinutes, 30u);
    EXPECT_EQ(task.m_dwPriority, 2u);
    EXPECT_EQ(task.m_dwIsStreaming, 0u);
    // CanbeResumed was not set above, so its default gives 1 here; the next test sets it to 0 and
    // gets 0.
    EXPECT_EQ(task.m_dwLengthKnown, 1u);
    // Not copied: defaults stand until the server is asked again.
    EXPECT_EQ(task.m_dwServerSupportResume, 1u);
    EXPECT_EQ(task.m_dwConnectTimeout, 120u);
    EXPECT_EQ(task.m_dwRetryCount, 10u);
    EXPECT_EQ(task.m_dwRetryForever, 0u);

    // Filling and applying the settings are separate steps: the task still had 10 and 0 just
    // before, and this call replaces them with the 3 and 1 from SetUp.
    ApplyRetrySettings(task, settings);
    EXPECT_EQ(task.m_dwRetryCount, 3u);
    EXPECT_EQ(task.m_dwRetryForever, 1u);

    // The block state is the task's own copy.
    task.m_BlockInfo.GetData()[0] = 0xEE;
    // The record is read again after the task's first byte was overwritten. A buffer shared with
    // the store would now give 0xEE instead of the 0 that was saved.
    DOWNLOAD_ITEM stored;
    ASSERT_EQ(store->GetItem(id, stored), 1u);
    EXPECT_EQ(stored.BlockInfo.GetData()[0], 0u);
}

// The length flag comes from CanbeResumed; a damaged record's impossible
// values come out harmless.
TEST_F(StoreBindingTest, AFilledTaskMapsTheLengthFlagAndTamesDamagedValues)
{
    DOWNLOAD_ITEM item;
    item.URL = item.URLorg = QStringLiteral("http://127.0.0.1/live");
    item.Status = item.StartState = STATUS_NOT_STARTED;
    item.CanbeResumed = 0;
    item.IsStreaming = 1;
    // The task's sizes are unsigned, so a plain conversion would turn -1 into 18446744073709551615
    // bytes. Both negative values have to arrive as 0 instead. Priority 9 falls back to 5, while
    // 0, 2 and 3 pass unchanged in the other tests.
    item.Size = -5;
    item.TotalBytesReceived = -1;
    item.Priority = 9;
    uint32_t id = 0;
    ASSERT_EQ(store->AddItem(id, item), CDownloadStore::ADD_OK);

    JOB_TASK_INFO task;
    ASSERT_EQ(FillTaskFromStore(task, id, *store), 1u);
    EXPECT_EQ(task.m_dwLengthKnown, 0u);
    EXPECT_EQ(task.m_dwIsStreaming, 1u);
    EXPECT_EQ(task.m_ullSize, 0u);
    EXPECT_EQ(task.m_ullTotalBytesReceived, 0u);
    EXPECT_EQ(task.m_dwPriority, 5u);
}

TEST_F(StoreBindingTest, AMissingRecordLeavesTheTaskUntouched)
{
    // A deleted record gives an id that was valid once. Together with 0 and a number never handed
    // out it covers three ways for a record to be absent.
    const uint32_t gone = Add(QStringLiteral("gone"), STATUS_STOPPED);
    ASSERT_EQ(store->DeleteItem(gone), 1u);

    for (uint32_t id : {gone, 0u, 999u}) {
        JOB_TASK_INFO task;
        // Marker values: a fill that resets the task or copies some fields before it notices the
        // missing record would overwrite them.
        task.m_strURL = QStringLiteral("http://kept/");
        task.m_ullTotalBytesReceived = 42;
        task.m_dwLengthKnown = 0;
        task.m_dwPriority = 1;
        EXPECT_EQ(FillTaskFromStore(task, id, *store), 0u) << id;
        EXPECT_EQ(task.m_strURL, QStringLiteral("http://kept/"));
        EXPECT_EQ(task.m_ullTotalBytesReceived, 42u);
        EXPECT_EQ(task.m_dwLengthKnown, 0u);
        EXPECT_EQ(task.m_dwPriority, 1u);
        // With no record there is no entry either, so callers must expect null; the service test
        // below passes such a null on to AddWaitingJob.
        EXPECT_EQ(BuildWaitingJob(id, *store, settings), nullptr) << id;
    }
    // A closed store has no records either.
    const uint32_t kept = Add(QStringLiteral("kept"), STATUS_STOPPED);
    // This record exists, so the 0 below is due to the closed store and not to the id.
    store->Close();
    JOB_TASK_INFO task;
    EXPECT_EQ(FillTaskFromStore(task, kept, *store), 0u);
    EXPECT_TRUE(task.m_strURL.isEmpty());
}

TEST_F(StoreBindingTest, QueueStopAndFailChangeTheStoredStatus)
{
    CDownloadStoreBinding binding(*store, settings);
    const uint32_t plain = Add(QStringLiteral("plain"), STATUS_NOT_STARTED);
    const uint32_t timed = Add(QStringLiteral("timed"), STATUS_SCHEDULED);
    const uint32_t running = Add(QStringLiteral("running"), STATUS_NOT_STARTED);

    EXPECT_TRUE(binding.QueueItem(plain));
    EXPECT_EQ(Status(plain), STATUS_QUEUED);
    binding.StopItem(plain);
    EXPECT_EQ(Status(plain), STATUS_STOPPED);
    // A scheduled download taken out of the queue waits for its time again.
    EXPECT_TRUE(binding.QueueItem(timed));
    binding.StopItem(timed);
    EXPECT_EQ(Status(timed), STATUS_SCHEDULED);

    // The store is moved to connecting directly, past the binding. QueueItem must then refuse and
    // leave the status alone, or a download in progress would be shown as queued.
    ASSERT_EQ(store->QueueItem(running), 1u);
    ASSERT_EQ(store->SetConnecting(running), 1u);
    EXPECT_FALSE(binding.QueueItem(running));
    EXPECT_EQ(Status(running), STATUS_CONNECTING);
    EXPECT_FALSE(binding.QueueItem(999));

    // The download is in the stopped state by now, and failing it still takes effect. FailItem
    // gives no cause, so the stop reason remains 0.
    binding.FailItem(plain);
    EXPECT_EQ(Status(plain), STATUS_FAILED);
    DOWNLOAD_ITEM item;
    ASSERT_EQ(store->GetItem(plain, item), 1u);
    EXPECT_EQ(item.StopReason, 0u);
}

TEST_F(StoreBindingTest, TheScheduledDownloadsComeWithFilledTasks)
{
    CDownloadStoreBinding binding(*store, settings);
    const uint32_t a = Add(QStringLiteral("a"), STATUS_SCHEDULED, 3);
    Add(QStringLiteral("b"), STATUS_NOT_STARTED, 0);
    const uint32_t c = Add(QStringLiteral("c"), STATUS_SCHEDULED, 0);
    const uint32_t d = Add(QStringLiteral("d"), STATUS_SCHEDULED);
    ASSERT_EQ(store->DeleteItem(d), 1u);

    // Four records were added, but b is not scheduled and d is deleted, which leaves two. They
    // come in the order they were added: a with priority 3 stands before c with 0, so the list is
    // not sorted by priority.
    std::vector<WAITING_JOB *> entries = binding.BuildScheduledJobs();
    ASSERT_EQ(entries.size(), 2u);
    const uint32_t ids[] = {a, c};
    const uint32_t priorities[] = {3, 0};
    for (size_t i = 0; i < entries.size(); ++i) {
        const WAITING_JOB &entry = *entries[i];
        EXPECT_EQ(entry.m_dwURLID, ids[i]);
        // The priority is held twice, in the entry and in its task, and the two must agree.
        EXPECT_EQ(entry.m_dwPriority, priorities[i]);
        ASSERT_NE(entry.m_pTask, nullptr);
        EXPECT_EQ(entry.m_pTask->m_dwPriority, priorities[i]);
        EXPECT_TRUE(entry.m_pTask->m_strURL.endsWith(i == 0 ? QStringLiteral("/a") : QStringLiteral("/c")));
        EXPECT_EQ(entry.m_pTask->m_dwRetryCount, 3u);
        EXPECT_EQ(entry.m_pTask->m_dwRetryForever, 1u);
        // The list holds plain pointers, and the entries are the caller's to delete.
        delete entries[i];
    }
    store->Close();
    EXPECT_TRUE(binding.BuildScheduledJobs().empty());
}

// The download service over the real store: what the list shows follows what
// the service does with each download.
TEST_F(StoreBindingTest, TheServiceDrivesTheStoredStatus)
{
    CDownloadStoreBinding binding(*store, settings);
    FakeFactory factory;
    // With a single active download allowed, the second one has to wait, which the steps below
    // depend on. The limit is set before Startup receives the settings.
    CONNECTION_OPTIONS connection = settings.GetConnection();
    connection.MaxActiveInQueue = 1;
    settings.SetConnection(connection);
    service = std::make_unique<CDownloadService>(binding, factory);
    service->Init();
    ASSERT_EQ(service->Startup(settings), 1);

    const uint32_t first = Add(QStringLiteral("first"), STATUS_NOT_STARTED, 1);
    const uint32_t waiting = Add(QStringLiteral("waiting"), STATUS_NOT_STARTED, 1);
    const uint32_t broken = Add(QStringLiteral("broken"), STATUS_NOT_STARTED, 1);
    const uint32_t busy = Add(QStringLiteral("busy"), STATUS_NOT_STARTED, 1);
    // Registered before the job is queued, since the worker may try to start it as soon as a place
    // is free.
    factory.failStart.insert(broken);

    // Builds the entry from the record as it is at the moment of the call, with the retry settings
    // applied.
    auto entryOf = [&](uint32_t id) { return BuildWaitingJob(id, *store, settings); };
    EXPECT_EQ(service->AddWaitingJob(nullptr), 0); // no record: nothing to queue
    ASSERT_EQ(service->AddWaitingJob(entryOf(first)), 1);
    EXPECT_EQ(Status(first), STATUS_QUEUED);
    // The worker starts jobs in its own time, so the job must exist before factory.Job(first) is
    // asked for it.
    ASSERT_TRUE(factory.WaitForJobs(1));
    const JOB_TASK_INFO *running = factory.Job(first)->GetTask();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->m_strURL, QStringLiteral("http://127.0.0.1/first"));
    EXPECT_EQ(running->m_dwRetryCount, 3u);

    // Waiting behind the running one, then stopped: stopped in the store.
    ASSERT_EQ(service->AddWaitingJob(entryOf(waiting)), 1);
    EXPECT_EQ(Status(waiting), STATUS_QUEUED);
    // This download was still waiting, so no job has to be ended for it; the service takes it from
    // the queue and the binding writes the new status.
    EXPECT_EQ(service->StopDownloadingJob(waiting), 0);
    EXPECT_EQ(Status(waiting), STATUS_STOPPED);

    // The store refuses a download that is already connecting elsewhere.
    ASSERT_EQ(store->QueueItem(busy), 1u);
    ASSERT_EQ(store->SetConnecting(busy), 1u);
    EXPECT_EQ(service->AddWaitingJob(entryOf(busy)), 0);
    EXPECT_EQ(Status(busy), STATUS_CONNECTING);

    // A job that cannot start leaves its download failed.
    ASSERT_EQ(service->AddWaitingJob(entryOf(broken)), 1);
    // The first job holds the only place, so the broken one waits until this End frees it. The
    // worker then tries to start it, and that happens later than this call, hence the polling.
    factory.Job(first)->End();
    Until([&] { return Status(broken) == STATUS_FAILED; });
    EXPECT_EQ(Status(broken), STATUS_FAILED);
    // A failed start must give its place back and leave the queue, or later downloads would wait
    // for nothing.
    EXPECT_EQ(service->GetDownloadingJobCount(), 0u);
    EXPECT_EQ(service->GetWaitingJobCount(), 0u);
}

} // namespace
