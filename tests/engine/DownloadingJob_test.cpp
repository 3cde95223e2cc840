/*
 * Tests the parts of a download job without a server: the states of a single connection, the
 * number of connections a job keeps, and its progress figures. For the connection tests a subclass
 * records each connection instead of running it, and the test reports openings and state changes
 * itself in the order it wants. The statistics tests feed bytes into a prepared file and call the
 * once-a-second update by hand, so the expected numbers are exact and no real time passes.
 */
#include "JobTestSupport.h"

#include "engine/jobs/NetTask.h"

#include <QTemporaryDir>

#include <vector>

using namespace quarn::test;

// Checks all sixteen pairs of states. State 3 is final, state 0 cannot be entered again, and 1 and
// 2 may alternate or repeat.
TEST(NetTask, StateChanges)
{
    struct Case
    {
        uint32_t from;
        uint32_t to;
        int allowed;
    };
    // Each row is from, to, and the expected return. {0, 2, 0} says that a new task cannot go
    // straight to 2; it has to pass through 1, as the steps below do.
    const Case cases[] = {
        {0, 1, 1}, {0, 3, 1}, {0, 2, 0}, {0, 0, 0}, {1, 1, 1}, {1, 2, 1}, {1, 3, 1}, {1, 0, 0},
        {2, 1, 1}, {2, 2, 1}, {2, 3, 1}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {3, 2, 0}, {3, 3, 0},
    };
    for (const Case &c : cases) {
        NET_TASK task(nullptr, false);
        // Reach `from` by allowed steps.
        if (c.from == 1 || c.from == 2) {
            ASSERT_EQ(1, task.SetState(1));
        }
        if (c.from == 2) {
            ASSERT_EQ(1, task.SetState(2));
        }
        if (c.from == 3) {
            ASSERT_EQ(1, task.SetState(3));
        }
        EXPECT_EQ(c.allowed, task.SetState(c.to)) << c.from << " -> " << c.to;
        // A refused change must leave the old state in place: after 3 -> 1 the task still reads 3.
        EXPECT_EQ(c.allowed ? c.to : c.from, task.GetState());
    }
}

// Sleep returns false when its time ran out and true when the task was stopped, so a caller can
// leave its loop on true.
TEST(NetTask, StopCutsTheSleepShort)
{
    NET_TASK task(nullptr, false);
    EXPECT_FALSE(task.Sleep(1));
    // The thread holds a reference to task, so it is joined before the test ends.
    std::thread stopper([&task] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        task.Stop();
    });
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_TRUE(task.Sleep(20000));
    // The bound is loose on purpose: it tells a sleep cut short from a full one and still passes
    // on a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
    stopper.join();
    EXPECT_TRUE(task.Sleep(20000)); // stays cancelled
    // A cancelled task takes no protocol any more, so 0 comes back.
    EXPECT_EQ(0, task.SetProtocol(nullptr));
}

namespace {

// A job whose connections are recorded instead of run, so the test moves
// their states itself.
class RecordingJob : public CDownloadingJob
{
public:
    using CDownloadingJob::CDownloadingJob;
    ~RecordingJob() override = default;

    // In order of launch, so an index here is the age of the connection. RecordedJob frees the
    // tasks.
    std::vector<NET_TASK *> launched;

protected:
    // Starts no thread. The id is 1000 plus the index, which keeps ids distinct and nonzero, and
    // AddNetTask later finds the connection by it.
    uint32_t LaunchConnection(NET_TASK *connection) override
    {
        connection->m_threadID = 1000 + uint32_t(launched.size());
        launched.push_back(connection);
        return connection->m_threadID;
    }
};

struct RecordedJob
{
    std::shared_ptr<RecordingJob> job;
    ~RecordedJob()
    {
        // The recorded tasks hold the job; freeing them frees it.
        std::vector<NET_TASK *> tasks = job->launched;
        // Emptied first, so the job's list holds no freed tasks while they are deleted one by one.
        job->launched.clear();
        for (NET_TASK *task : tasks)
            delete task;
    }
};

// The address is never dialled in the tests that use RecordingJob. The task goes to the job's
// constructor, and the tests do not free it.
JOB_TASK_INFO *BlockTask(uint32_t connections)
{
    auto *task = new JOB_TASK_INFO;
    task->m_strURL = QStringLiteral("http://127.0.0.1:1/file");
    task->m_dwSplitDownloadNum = connections;
    return task;
}

} // namespace

// A job opens its connections one after another. When the limit falls, it gives up those that have
// achieved least.
TEST(DownloadingJobConnections, RampUpOneAtATimeAndLowerByState)
{
    RecordedJob r {std::make_shared<RecordingJob>(7, 2, BlockTask(5), CDownloadingJob::Services(), nullptr)};
    RecordingJob &job = *r.job;
    ASSERT_EQ(1, job.Start());
    ASSERT_EQ(1u, job.launched.size());
    // Each connection that opens starts the next, up to five.
    for (size_t i = 0; i < 4; ++i) {
        // Reporting connection i as open launches the next one: two after the first report, five
        // after the fourth. Connection 4 is never reported, so it stays new.
        ASSERT_EQ(1, job.AddNetTask(job.launched[i]->m_threadID));
        EXPECT_EQ(i + 2, job.launched.size());
    }
    EXPECT_EQ(5u, job.GetConnectionCount());
    // Connection 4 stays new, connection 2 reconnects; 0, 1 and 3 run.
    ASSERT_EQ(1, job.launched[2]->SetState(NET_TASK_RECONNECTING));

    // Five connections and a limit of two means three must go: 4, 2 and 3, in that order of
    // preference.
    job.SetSplitCount(2);
    // First the new one, then the reconnecting one, then the newest running.
    EXPECT_TRUE(job.launched[4]->IsCancelled());
    EXPECT_TRUE(job.launched[2]->IsCancelled());
    EXPECT_TRUE(job.launched[3]->IsCancelled());
    EXPECT_FALSE(job.launched[0]->IsCancelled());
    EXPECT_FALSE(job.launched[1]->IsCancelled());
    // Stopped connections remain listed in the stopping state until they end.
    EXPECT_EQ(3u, job.CountConnections(NET_TASK_STOPPING));

    // Raising starts one connection at once; it adds the rest itself.
    job.SetSplitCount(4);
    // Connections 0 and 1 remain, so a limit of four leaves room for two, yet only one is launched
    // now.
    ASSERT_EQ(6u, job.launched.size());
    job.SetSplitCount(5);
    EXPECT_EQ(6u, job.launched.size()) << "a new connection is still on its way";
    job.Stop(false);
    EXPECT_TRUE(job.launched[5]->IsCancelled());
    // A connection that opens after the stop is turned away with 0 and launches no successor.
    EXPECT_EQ(0, job.AddNetTask(job.launched[5]->m_threadID)) << "no connection joins a stopping job";
}

TEST(DownloadingJobConnections, NoExtraConnectionWithoutRanges)
{
    JOB_TASK_INFO *task = BlockTask(1);
    // Without ranges a second connection could not ask for its own part of the file, so raising
    // the limit has no effect.
    task->m_dwServerSupportResume = 0;
    RecordedJob r {std::make_shared<RecordingJob>(7, 2, task, CDownloadingJob::Services(), nullptr)};
    ASSERT_EQ(1, r.job->Start());
    ASSERT_EQ(1, r.job->AddNetTask(r.job->launched[0]->m_threadID));
    r.job->SetSplitCount(4);
    EXPECT_EQ(1u, r.job->launched.size());
}

// Drives the once-a-second update directly; one Tick stands for one second of the job's life.
class DownloadingJobStatistics : public JobFixture
{
protected:
    // A job with a prepared temporary file of `size` bytes (0: unknown length).
    std::shared_ptr<CDownloadingJob> PreparedJob(uint64_t size, uint32_t stream = 0, uint32_t minutes = 0)
    {
        auto *task = new JOB_TASK_INFO;
        task->m_strURL = QStringLiteral("http://127.0.0.1:1/f");
        task->m_strFileName = DownloadPath(QStringLiteral("f.bin"));
        task->m_ullSize = size;
        task->m_dwIsStreaming = stream;
        task->m_dwExpectedRecordingMinutes = minutes;
        task->m_dwLengthKnown = size != 0;
        CDownloadingJob::Services services;
        services.pSettings = &m_settings;
        auto job = std::make_shared<CDownloadingJob>(1, 2, task, services, nullptr);
        // An EXPECT, since gtest's ASSERT macros need a function that returns void.
        EXPECT_EQ(1, job->PrepareFile(1, size != 0, stream, 4096, 16));
        return job;
    }
    void Receive(CDownloadingJob &job, uint32_t count)
    {
        const QByteArray data(int(count), 'x');
        // Writes at the current count, so successive calls join up without gaps.
        ASSERT_TRUE(job.AddReceivedBytes(job.GetProgress().nReceived, data.constData(), count));
    }
    JOB_PROGRESS Tick(CDownloadingJob &job, uint32_t *stopOut = nullptr)
    {
        // 7 is neither answer, so an update that failed to set its result would show in the
        // checks.
        uint32_t stop = 7;
        job.UpdateStatistics(stop);
        if (stopOut)
            *stopOut = stop;
        return job.GetProgress();
    }
};

TEST_F(DownloadingJobStatistics, SpeedOverThreeSecondsAndTimeLeft)
{
    auto job = PreparedJob(100000);
    Receive(*job, 3000);
    JOB_PROGRESS p = Tick(*job);
    // The speed is the sum of the last three ticks divided by 3, even when there were fewer: 3000
    // / 3 = 1000.
    EXPECT_EQ(1000u, p.nSpeed);
    EXPECT_EQ(1u, p.nElapsed);
    // Time left is the missing bytes times the elapsed seconds over the received bytes: 97000 * 1
    // / 3000 = 32. The next tick gives 91000 * 2 / 9000 = 20.
    EXPECT_EQ((100000u - 3000u) * 1 / 3000u, p.nSecondsLeft);
    Receive(*job, 6000);
    p = Tick(*job);
    EXPECT_EQ(3000u, p.nSpeed);
    EXPECT_EQ((100000u - 9000u) * 2 / 9000u, p.nSecondsLeft);
    p = Tick(*job);
    EXPECT_EQ(3000u, p.nSpeed); // (0 + 6000 + 3000) / 3
    const uint32_t left = p.nSecondsLeft;
    p = Tick(*job);
    // The first 3000 bytes have left the window: (6000 + 0 + 0) / 3 = 2000.
    EXPECT_EQ(2000u, p.nSpeed);
    p = Tick(*job);
    EXPECT_EQ(0u, p.nSpeed);
    EXPECT_EQ(5u, p.nElapsed);
    EXPECT_NE(0u, left);
    // 91000 * 4 / 9000 = 40, from tick 4. Tick 5 has speed 0 and does not recompute it.
    EXPECT_EQ((100000u - 9000u) * 4 / 9000u, p.nSecondsLeft)
        << "the estimate of the last tick with speed stays";
    EXPECT_EQ(9000u, p.nReceived);
    // Only the received part is compared; the temporary file may be longer than that.
    EXPECT_EQ(QByteArray(9000, 'x'),
              FileContent(DownloadPath(QStringLiteral("f.bin.qn#")), "<missing>").left(9000));
}

TEST_F(DownloadingJobStatistics, RecordingLimitStopsAStreamOfUnknownLength)
{
    auto job = PreparedJob(0, 1, 1);
    uint32_t stop = 0;
    // 59 ticks stay below the one-minute limit, and the 60th asks for the stop.
    for (int second = 1; second < 60; ++second) {
        Tick(*job, &stop);
        ASSERT_EQ(0u, stop) << second;
    }
    Tick(*job, &stop);
    EXPECT_EQ(1u, stop);
    // A stopping job counts no further.
    job->Stop(false);
    EXPECT_EQ(60u, Tick(*job, &stop).nElapsed);
    EXPECT_EQ(0u, stop);

    // Same limit, but a known length: even 61 ticks raise no stop.
    auto known = PreparedJob(1000, 0, 1);
    for (int second = 0; second < 61; ++second)
        Tick(*known, &stop);
    EXPECT_EQ(0u, stop) << "the limit is for streams of unknown length";
}

TEST_F(DownloadingJobStatistics, PrepareRefusesWhatDoesNotFit)
{
    // 4 EiB and 8 TiB. PrepareFile must return 0 for both and not begin a download that cannot
    // end.
    for (uint64_t size : {uint64_t(1) << 62, uint64_t(1) << 43}) {
        auto *task = new JOB_TASK_INFO;
        task->m_strURL = QStringLiteral("http://127.0.0.1:1/f");
        task->m_strFileName = DownloadPath(QStringLiteral("huge.bin"));
        task->m_ullSize = size;
        CDownloadingJob::Services services;
        services.pSettings = &m_settings;
        CDownloadingJob job(1, 2, task, services, nullptr);
        EXPECT_EQ(0, job.PrepareFile(1, 1, 0, 4096, 16)) << size;
    }
}

TEST(DownloadingJobConnections, AStopWithEveryBlockDoneLetsTheJobComplete)
{
    // Declared before the job, so the folder is removed only after the job has let go of its file.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    JOB_TASK_INFO *task = BlockTask(2);
    task->m_strFileName = folder.path() + QStringLiteral("/done.bin");
    RecordedJob r {std::make_shared<RecordingJob>(7, 2, task, CDownloadingJob::Services(), nullptr)};
    ASSERT_EQ(1, r.job->Start());
    ASSERT_EQ(1, r.job->PrepareFile(1, 1, 0, 4096, 16)); // an empty file: every block done
    // The job counts as stopping, yet its connection is not cancelled, because no data is missing
    // and it only has to finish.
    r.job->Stop(true);
    EXPECT_TRUE(r.job->IsStopping());
    EXPECT_FALSE(r.job->launched[0]->IsCancelled()) << "the connection finishes the download";
    r.job->Stop(false);
    EXPECT_TRUE(r.job->WantsRequeue()) << "only the first stop counts";
}
