/*
 * Checks that a repeating timer hands its callback the user value given to SetTimer, and that
 * KillTimer ends the ticks whether it is called from the test thread or from the callback. The
 * callbacks share atomic counters with the test thread, which polls them through WaitFor.
 */
#include "engine/jobs/JobTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
bool WaitFor(const std::function<bool()> &condition, int ms = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
} // namespace

TEST(JobTimer, TicksCarryTheUserValueAndStopWhenKilled)
{
    CJobTimer timer;
    std::atomic<int> ticksA {0}, ticksB {0};
    std::atomic<uint32_t> wrongUser {0};
    const uint32_t a = timer.SetTimer(5, 7, [&](uint32_t user) {
        if (user != 7)
            wrongUser = user;
        ++ticksA;
    });
    const uint32_t b = timer.SetTimer(5, 9, [&](uint32_t user) {
        if (user != 9)
            wrongUser = user;
        ++ticksB;
    });
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, a);
    ASSERT_TRUE(WaitFor([&] { return ticksA >= 3 && ticksB >= 3; }));
    timer.KillTimer(a);
    // Read after KillTimer has returned, so a tick still running past that point would raise
    // ticksA above this value. Timer b's next three ticks give such a tick time to show.
    const int afterKill = ticksA;
    const int bBefore = ticksB;
    ASSERT_TRUE(WaitFor([&] { return ticksB >= bBefore + 3; }));
    EXPECT_EQ(ticksA, afterKill); // no tick after KillTimer returned
    EXPECT_EQ(wrongUser, 0u);
    timer.KillTimer(b);
    timer.KillTimer(12345); // unknown: nothing happens
}

// A job's end may kill its own timer from inside the tick.
TEST(JobTimer, KillFromInsideTheCallback)
{
    CJobTimer timer;
    std::atomic<int> ticks {0};
    std::atomic<uint32_t> id {0};
    id = timer.SetTimer(2, 1, [&](uint32_t) {
        ++ticks;
        // The first tick can run before SetTimer's result is stored in id, so the callback yields
        // until the id is there.
        while (id == 0)
            std::this_thread::yield();
        timer.KillTimer(id);
    });
    ASSERT_TRUE(WaitFor([&] { return ticks >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(ticks, 1);
}
