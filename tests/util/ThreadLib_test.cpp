#include "util/ThreadLib.h"

#include "platform/EventLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <mutex>
#include <pthread.h>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr auto kBound = 10s;

// Polls `done` until it holds or the bound runs out.
bool WaitUntil(const std::function<bool()> &done)
{
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Routines get their context through the pointer-sized argument.
struct Probe
{
    std::atomic<int> runs {0};
    std::latch release {1}; // the routine waits here when `hold` is set
    bool hold = false;
    const char *throwText = nullptr;
    bool throwNonStandard = false;
    std::atomic<size_t> stackSize {0};
    char osName[32] = {};
    std::atomic<bool> osNameRead {false};
    std::atomic<bool> returned {false}; // the routine is done with the probe
};

quint32 Routine(void *argument)
{
    auto *probe = static_cast<Probe *>(argument);
    ++probe->runs;
    pthread_getname_np(pthread_self(), probe->osName, sizeof probe->osName);
    probe->osNameRead = true;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        size_t size = 0;
        pthread_attr_getstacksize(&attr, &size);
        probe->stackSize = size;
        pthread_attr_destroy(&attr);
    }
    if (probe->hold)
        probe->release.wait();
    if (probe->throwText)
        throw std::runtime_error(probe->throwText);
    if (probe->throwNonStandard)
        throw 42;
    probe->returned = true;
    return 7;
}

class ThreadLibTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::EventLog::SetSink([this](const platform::EventLog::Event &event) {
            std::lock_guard guard(m_eventsMutex);
            m_events.push_back(event);
        });
        ASSERT_EQ(ThreadLib::Init(1999), 1);
        ASSERT_EQ(ThreadLib::GetThreadCount(), 1u); // the main record
    }
    void TearDown() override
    {
        // Every thread a test started has ended and freed its record.
        EXPECT_TRUE(WaitUntil([] { return ThreadLib::GetThreadCount() == 1; }));
        EXPECT_EQ(ThreadLib::Cleanup(), 1);
        platform::EventLog::SetSink({});
    }
    std::vector<platform::EventLog::Event> Events()
    {
        std::lock_guard guard(m_eventsMutex);
        return m_events;
    }
    static bool Gone(quint32 id)
    {
        // SuspendThread changes nothing and tells whether the id is registered.
        return WaitUntil([id] { return ThreadLib::SuspendThread(id) == 0; });
    }

private:
    std::mutex m_eventsMutex;
    std::vector<platform::EventLog::Event> m_events;
};

} // namespace

TEST(ThreadLibHash, BucketsOfKnownIdentifiers)
{
    EXPECT_EQ(ThreadLib::BucketOf(8, 1999), 1642u);
    EXPECT_EQ(ThreadLib::BucketOf(16, 1999), 1431u);
    EXPECT_EQ(ThreadLib::BucketOf(15, 1999), ThreadLib::BucketOf(8, 1999)); // low bits dropped
    EXPECT_EQ(ThreadLib::BucketOf(0xFFFFFFF8u, 1999), (0x1FFFFFFFu * 0x9E3779B1u) % 1999);
}

// Runs first in this binary's process, before any Init or Cleanup.
TEST(ThreadLibBeforeInit, LookupsFindNothingAndTheFirstCreateBuildsTheRegistry)
{
    EXPECT_EQ(ThreadLib::ResumeThread(8), 0);
    EXPECT_EQ(ThreadLib::SetThreadName(8, QStringLiteral("n")), 0);
    EXPECT_EQ(ThreadLib::TerminateThread(8), 0);
    EXPECT_EQ(ThreadLib::GetThreadCount(), 0u);
    EXPECT_EQ(ThreadLib::Init(0), 0);

    Probe probe;
    const quint32 id = ThreadLib::CreateThread(Routine, &probe);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(ThreadLib::GetThreadCount(), 2u); // the caller became the main record
    EXPECT_NE(ThreadLib::GetCurrentThreadId(), 0u);
    ASSERT_EQ(ThreadLib::ResumeThread(id), 1);
    EXPECT_TRUE(WaitUntil([] { return ThreadLib::GetThreadCount() == 1; }));
    EXPECT_EQ(probe.runs, 1);
    EXPECT_EQ(ThreadLib::Cleanup(), 1);
    EXPECT_EQ(ThreadLib::CreateThread(Routine, &probe), 0u); // shut down: no new registry
}

TEST_F(ThreadLibTest, StartGateHoldsTheRoutineUntilResumeAndOnlyOnce)
{
    Probe probe;
    const quint32 id = ThreadLib::CreateThread(Routine, &probe);
    ASSERT_NE(id, 0u);
    EXPECT_NE(id, ThreadLib::GetCurrentThreadId());
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(probe.runs, 0);                   // created suspended
    EXPECT_EQ(ThreadLib::SuspendThread(id), 1); // a no-op on a registered thread

    probe.hold = true;
    EXPECT_EQ(ThreadLib::ResumeThread(id), 1);
    EXPECT_EQ(ThreadLib::ResumeThread(id), 0);
    EXPECT_TRUE(WaitUntil([&] { return probe.runs == 1; }));
    EXPECT_EQ(ThreadLib::ResumeThread(id), 0);
    probe.release.count_down();
    EXPECT_TRUE(Gone(id));
    EXPECT_EQ(probe.runs, 1);
    EXPECT_EQ(ThreadLib::ResumeThread(id), 0);
    EXPECT_EQ(ThreadLib::ResumeThread(0), 0);
    EXPECT_EQ(ThreadLib::SuspendThread(id), 0);
    EXPECT_TRUE(Events().empty());
}

TEST_F(ThreadLibTest, EscapingExceptionIsReportedWithTheExactText)
{
    const QString longName(1100, QLatin1Char('n'));
    struct Case
    {
        const char *label;
        QString name;
        bool standard;
        QString text;
    };
    const Case cases[] = {
        {"named", QStringLiteral("DownloadServiceWorker"), true,
         QStringLiteral("ThreadLib::Thread Exception::DownloadServiceWorker")},
        {"nameless", QString(), true, QStringLiteral("ThreadLib::Thread Exception::")},
        {"not a standard exception", QStringLiteral("W"), false,
         QStringLiteral("ThreadLib::Thread Exception::W")},
        {"cut to the event's 1023 units", longName, true,
         (QStringLiteral("ThreadLib::Thread Exception::") + longName).left(1023)},
    };
    size_t expected = 0;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.label);
        Probe probe;
        probe.throwText = test.standard ? "boom" : nullptr;
        probe.throwNonStandard = !test.standard;
        const quint32 id = ThreadLib::CreateThread(Routine, &probe);
        ASSERT_NE(id, 0u);
        if (!test.name.isNull()) {
            ASSERT_EQ(ThreadLib::SetThreadName(id, test.name), 1);
        }
        ASSERT_EQ(ThreadLib::ResumeThread(id), 1);
        EXPECT_TRUE(Gone(id)); // the thread ended and its record went
        const auto events = Events();
        ASSERT_EQ(events.size(), ++expected);
        const auto &event = events.back();
        EXPECT_EQ(event.source, QStringLiteral("ThreadLib"));
        EXPECT_EQ(event.type, platform::EventLog::Error);
        EXPECT_EQ(event.category, 0);
        EXPECT_EQ(event.id, 0u);
        EXPECT_EQ(event.strings, QStringList {test.text});
    }
}

TEST_F(ThreadLibTest, LongNameIsKeptWholeAndCutForTheSystem)
{
    Probe probe;
    const quint32 id = ThreadLib::CreateThread(Routine, &probe);
    ASSERT_NE(id, 0u);
    // 13 ASCII bytes and a two-byte character that would straddle byte 15.
    const QString name = QStringLiteral("DownloadServi\u00e9Worker");
    EXPECT_EQ(ThreadLib::SetThreadName(id, name), 1);
    EXPECT_EQ(ThreadLib::GetThreadName(id), name);
    probe.hold = true;
    ThreadLib::ResumeThread(id);
    ASSERT_TRUE(WaitUntil([&] { return probe.osNameRead.load(); }));
    EXPECT_STREQ(probe.osName, "DownloadServi\xc3\xa9");
    probe.release.count_down();
    EXPECT_TRUE(Gone(id));
    EXPECT_EQ(ThreadLib::SetThreadName(12345, name), 0);
    EXPECT_EQ(ThreadLib::GetThreadName(12345), QString());
}

TEST_F(ThreadLibTest, CreateThreadExSetsTheStackSize)
{
    Probe probe;
    // The high byte of the KiB count is not part of the size.
    const quint32 id = ThreadLib::CreateThreadEx(Routine, &probe, 0xAB000000u | 64);
    ASSERT_NE(id, 0u);
    ThreadLib::ResumeThread(id);
    EXPECT_TRUE(Gone(id));
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer enlarges every stack it is asked for.
    EXPECT_GE(probe.stackSize, 65536u);
#else
    EXPECT_EQ(probe.stackSize, 65536u);
#endif
}

TEST_F(ThreadLibTest, TerminateAbandonsAndWakesTheThread)
{
    // What the thread uses is shared with it, so the owner may go first.
    struct Work
    {
        std::atomic<bool> stop {false};
        std::atomic<bool> finished {false};
    };
    auto work = std::make_shared<Work>();
    auto *handle = new std::shared_ptr<Work>(work);
    const quint32 id = ThreadLib::CreateThread(
        [](void *argument) -> quint32 {
            std::unique_ptr<std::shared_ptr<Work>> own(static_cast<std::shared_ptr<Work> *>(argument));
            Work &w = **own;
            while (!w.stop)
                std::this_thread::sleep_for(1ms);
            w.finished = true;
            return 0;
        },
        handle);
    ASSERT_NE(id, 0u);
    std::atomic<int> stopCalls {0};
    ASSERT_EQ(ThreadLib::SetStopRoutine(id,
                                        [work, &stopCalls] {
                                            ++stopCalls;
                                            work->stop = true;
                                        }),
              1);
    ASSERT_EQ(ThreadLib::ResumeThread(id), 1);

    EXPECT_EQ(ThreadLib::TerminateThread(id), 1);
    EXPECT_EQ(stopCalls, 1);
    // The record left the registry at once; a second terminate finds nothing.
    EXPECT_EQ(ThreadLib::TerminateThread(id), 0);
    EXPECT_EQ(ThreadLib::ResumeThread(id), 0);
    EXPECT_EQ(ThreadLib::GetThreadCount(), 1u);
    EXPECT_TRUE(WaitUntil([&] { return work->finished.load(); }));
    EXPECT_EQ(stopCalls, 1);
    EXPECT_EQ(ThreadLib::TerminateThread(ThreadLib::GetCurrentThreadId()), 0); // the main record
}

TEST_F(ThreadLibTest, TerminatedBeforeResumeNeverRunsItsRoutine)
{
    Probe probe;
    const quint32 id = ThreadLib::CreateThread(Routine, &probe);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(ThreadLib::TerminateThread(id), 1);
    EXPECT_EQ(ThreadLib::ResumeThread(id), 0);
    // Its thread ends and frees the record (the leak checker would see it).
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(probe.runs, 0);
}

TEST_F(ThreadLibTest, ManyThreadsCreatedAndEndedConcurrently)
{
    constexpr int kCreators = 4, kEach = 40;
    std::atomic<int> runs {0};
    std::vector<std::thread> creators;
    for (int c = 0; c < kCreators; ++c) {
        creators.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                const quint32 id = ThreadLib::CreateThread(
                    [](void *argument) -> quint32 {
                        ++*static_cast<std::atomic<int> *>(argument);
                        return 0;
                    },
                    &runs);
                ASSERT_NE(id, 0u);
                ThreadLib::SetThreadName(id, QStringLiteral("Worker%1").arg(i));
                ASSERT_EQ(ThreadLib::ResumeThread(id), 1);
                if (i % 5 == 0)
                    ThreadLib::TerminateThread(id); // may find it ended already
            }
        });
    }
    for (auto &t : creators)
        t.join();
    EXPECT_TRUE(WaitUntil([] { return ThreadLib::GetThreadCount() == 1; }));
    // A terminate that came before the routine started skips it; every other
    // thread ran exactly once.
    EXPECT_LE(runs, kCreators * kEach);
    EXPECT_GE(runs, kCreators * kEach * 4 / 5);
}

TEST(ThreadLibCleanup, ThreadsEndingAfterCleanupLeaveTheRegistryAlone)
{
    ASSERT_EQ(ThreadLib::Init(7), 1);
    EXPECT_EQ(ThreadLib::Init(7), 1); // a second Init changes nothing
    Probe running, waiting;
    running.hold = true;
    const quint32 runningId = ThreadLib::CreateThread(Routine, &running);
    const quint32 waitingId = ThreadLib::CreateThread(Routine, &waiting);
    ASSERT_NE(runningId, 0u);
    ASSERT_NE(waitingId, 0u);
    ASSERT_EQ(ThreadLib::ResumeThread(runningId), 1);
    ASSERT_TRUE(WaitUntil([&] { return running.runs == 1; }));

    EXPECT_EQ(ThreadLib::Cleanup(), 1);
    // Every operation now finds nothing and creates nothing.
    EXPECT_EQ(ThreadLib::ResumeThread(waitingId), 0);
    EXPECT_EQ(ThreadLib::SetThreadName(runningId, QStringLiteral("late")), 0);
    EXPECT_EQ(ThreadLib::TerminateThread(runningId), 0);
    EXPECT_EQ(ThreadLib::CreateThread(Routine, &waiting), 0u);
    EXPECT_EQ(ThreadLib::GetCurrentThreadId(), 0u);

    // The running thread ends now: it frees its own record and nothing else
    // (the address sanitizer build checks both). The one never resumed was
    // let go without running.
    running.release.count_down();
    EXPECT_TRUE(WaitUntil([&] { return running.returned.load(); }));
    std::this_thread::sleep_for(50ms); // a while for the one let go to (wrongly) run
    EXPECT_EQ(waiting.runs, 0);
    EXPECT_EQ(ThreadLib::Cleanup(), 1); // twice is harmless
}
