#include "util/SemaphoreLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {
// Bound for every wait on another thread: long enough never to fire on a slow
// sanitizer build, short enough that a fault fails instead of hanging.
constexpr auto kBound = 10s;
} // namespace

TEST(SemaphoreLock, DefaultLockStartsTakenUntilOneUnlock)
{
    CSemaphoreLock lock;
    EXPECT_EQ(lock.TimedLock(0), 0);
    EXPECT_EQ(lock.Unlock(), 1);
    EXPECT_EQ(lock.TimedLock(0), 1);
    EXPECT_EQ(lock.TimedLock(0), 0);
}

TEST(SemaphoreLock, ReleaseOfFreeLockFailsAndStillAdmitsOneHolder)
{
    CSemaphoreLock lock;
    EXPECT_EQ(lock.Unlock(), 1);
    EXPECT_EQ(lock.Unlock(), 0);
    EXPECT_EQ(lock.Lock(), 1);
    EXPECT_EQ(lock.TimedLock(0), 0);
}

TEST(SemaphoreLock, CountsAreClampedToTheMaximum)
{
    CSemaphoreLock lock(5, 2);
    EXPECT_EQ(lock.Unlock(), 0);
    EXPECT_EQ(lock.TimedLock(0), 1);
    EXPECT_EQ(lock.TimedLock(0), 1);
    EXPECT_EQ(lock.TimedLock(0), 0);
}

TEST(SemaphoreLock, TimedLockOnTakenLockTimesOutAfterTheLimit)
{
    CSemaphoreLock lock;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(lock.TimedLock(50), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
}

TEST(SemaphoreLock, LockTakenOnOneThreadReleasedOnAnotherAdmitsWaiter)
{
    CSemaphoreLock lock(1, 1);
    // Thread A takes it and ends without releasing.
    std::thread([&] { EXPECT_EQ(lock.Lock(), 1); }).join();

    std::atomic<bool> admitted {false};
    auto waiter = std::async(std::launch::async, [&] {
        const int got = lock.TimedLock(10000);
        admitted = true;
        return got;
    });
    EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
    EXPECT_FALSE(admitted);

    std::thread([&] { EXPECT_EQ(lock.Unlock(), 1); }).join(); // thread B
    ASSERT_EQ(waiter.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(waiter.get(), 1);
}

// A reader count, a guard and a writer lock, as owners of the pattern keep them.
struct ReaderWriter
{
    quint32 readers = 0;
    CSemaphoreLock guard;
    CSemaphoreLock writer;
    ReaderWriter()
    {
        guard.Unlock();
        writer.Unlock();
    }
    void EnterRead() { EnterReader(readers, guard, writer); }
    void LeaveRead() { LeaveReader(readers, guard, writer); }
};

TEST(SemaphoreLock, ReadersShareAndAWriterWaitsForBoth)
{
    ReaderWriter rw;
    rw.EnterRead();
    rw.EnterRead(); // a second reader does not wait for the first
    auto writer = std::async(std::launch::async, [&] {
        rw.writer.Lock();
        rw.writer.Unlock();
    });
    EXPECT_EQ(writer.wait_for(50ms), std::future_status::timeout);
    rw.LeaveRead();
    EXPECT_EQ(writer.wait_for(50ms), std::future_status::timeout);
    rw.LeaveRead();
    EXPECT_EQ(writer.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(rw.readers, 0u);
}

TEST(SemaphoreLock, ReadersWaitForWriterIncludingTheOneBehindTheFirst)
{
    ReaderWriter rw;
    rw.writer.Lock(); // a writer is inside

    std::atomic<int> reading {0};
    auto first = std::async(std::launch::async, [&] {
        rw.EnterRead();
        ++reading;
        rw.LeaveRead();
    });
    // The first reader holds the guard while it waits for the writer lock...
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (rw.guard.TimedLock(0)) {
        rw.guard.Unlock();
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::yield();
    }
    // ...so a second reader waits behind it.
    auto second = std::async(std::launch::async, [&] {
        rw.EnterRead();
        ++reading;
        rw.LeaveRead();
    });
    EXPECT_EQ(second.wait_for(50ms), std::future_status::timeout);
    EXPECT_EQ(reading, 0);

    rw.writer.Unlock();
    EXPECT_EQ(first.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(second.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(reading, 2);
    EXPECT_EQ(rw.writer.TimedLock(0), 1); // the last reader released it
}

TEST(SemaphoreLock, MutualExclusionUnderContention)
{
    CSemaphoreLock lock;
    lock.Unlock();
    int counter = 0; // deliberately unsynchronised apart from the lock
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                lock.Lock();
                ++counter;
                lock.Unlock();
            }
        });
    }
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(counter, 8000);
}
