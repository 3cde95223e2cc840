/*
 * Checks which start and stop alarms the scheduler sets from its options, and what reaches the
 * download target when they fire. A test stores options with Configure, calls Arm, which reads
 * them and places alarms on the clock service, and then moves the fake clock with TickAt.
 * Configure has to come before Arm to have an effect. Alarm routines run on another thread, so
 * results are read after a wait on a counter or after Disarm, which returns only when a running
 * routine has ended.
 */
#include "engine/schedule/DownloadScheduler.h"

#include "ClockTestSupport.h"
#include "support/TempHome.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace quarn::test;

namespace {

// Records what the scheduler asks for, and can hold a queue request open so that a test can act
// while the routine is still running.
class FakeTarget : public IScheduleTarget
{
public:
    void QueueScheduledDownloads(const std::function<bool()> &stillArmed) override
    {
        if (m_blockQueue) {
            // A promise can be fulfilled, and its future taken, only once. With m_blockQueue set,
            // a test may therefore let just one start alarm fire.
            m_entered.set_value();
            m_release.get_future().wait();
        }
        // Asked after the block, so the answer reflects a Disarm that happened in the meantime.
        m_lastStillArmed = stillArmed();
        if (m_lastStillArmed)
            queued.Hit();
        else
            discarded.Hit();
    }
    void StopAllDownloads() override { stops.Hit(); }

    CallCounter queued;
    CallCounter discarded;
    CallCounter stops;
    // Not atomic, so it has to be set before the tick that starts the routine.
    bool m_blockQueue = false;
    std::promise<void> m_entered;
    std::promise<void> m_release;
    std::atomic<bool> m_lastStillArmed {false};
};

// The clock, settings and target are members, so they outlive the alarm service and scheduler that
// each test builds on its stack.
class SchedulerTest : public ::testing::Test
{
protected:
    TempHome home;
    UtcZone zone;
    FakeWallClock wall;
    CSettings settings;
    FakeTarget target;

    void Configure(const SCHEDULER_OPTIONS &options) { settings.SetScheduler(options); }

    void TickAt(CClockAlarmService &clock, time_t t)
    {
        wall.Set(t);
        clock.HandleClock();
    }
};

// Leaving SchedulerStartOnce unset makes the start daily, so only the hour and minute count and
// the year 2000 has no effect.
SCHEDULER_OPTIONS DailyStart(int hour, int minute)
{
    SCHEDULER_OPTIONS o;
    o.SchedulerStart = 1;
    o.SchedulerStartTime = LocalAt(2000, 1, 1, hour, minute);
    return o;
}

TEST_F(SchedulerTest, DailyStartFiresAtItsMinuteAndMovesToTheNextDay)
{
    wall.Set(TimeAt(2026, 5, 4, 7, 59, 30));
    CClockAlarmService clock(wall);
    CDownloadScheduler scheduler(clock, settings, target);
    Configure(DailyStart(8, 0));
    ASSERT_EQ(scheduler.Arm(), 1);
    qint64 start = 0, stop = 0;
    // Each flag starts as the opposite of what is expected, so a call that leaves one unwritten is
    // noticed.
    bool startArmed = false, stopArmed = true;
    scheduler.GetScheduleTimes(start, startArmed, stop, stopArmed);
    EXPECT_EQ(start, TimeAt(2026, 5, 4, 8, 0));
    EXPECT_TRUE(startArmed);
    EXPECT_FALSE(stopArmed);

    TickAt(clock, TimeAt(2026, 5, 4, 8, 0, 0));
    ASSERT_TRUE(target.queued.WaitFor(1));
    scheduler.Disarm(); // waits for the routine
    scheduler.GetScheduleTimes(start, startArmed, stop, stopArmed);
    // The start time has moved to the next day and can still be read after Disarm, though no alarm
    // is set for it.
    EXPECT_EQ(start, TimeAt(2026, 5, 5, 8, 0));
    EXPECT_FALSE(startArmed);
}

TEST_F(SchedulerTest, StartTimesAndWhatGetsArmed)
{
    SCHEDULER_OPTIONS once;
    once.SchedulerStart = 1;
    once.SchedulerStartOnce = 1;
    // The 45 seconds are dropped: the table expects 9:30:00.
    once.SchedulerStartTime = LocalAt(2026, 5, 1, 9, 30, 45);
    SCHEDULER_OPTIONS stopFromStartWithoutStart;
    stopFromStartWithoutStart.SchedulerStop = 1;
    // A duration is kept in a time structure, where only the hours and minutes matter; this one is
    // two hours.
    stopFromStartWithoutStart.SchedulerStopDuration = LocalAt(0, 0, 0, 2, 0);
    SCHEDULER_OPTIONS dailyWithStop = DailyStart(23, 30);
    dailyWithStop.SchedulerStop = 1;
    dailyWithStop.SchedulerStopDuration = LocalAt(0, 0, 0, 1, 0);

    // Ten seconds past 8:00 counts as too late for today, so the start moves to 5 May. In the last
    // case 23:30 plus one hour crosses midnight and gives 0:30 on 5 May.
    struct Case
    {
        const char *name;
        SCHEDULER_OPTIONS options;
        time_t now;
        // 0 means that the start time is not compared.
        time_t start;
        bool startArmed;
        time_t stop; // start + duration is computed even when the stop is off
        bool stopArmed;
    } cases[] = {
        {"daily, time has come", DailyStart(8, 0), TimeAt(2026, 5, 4, 8, 0, 10), TimeAt(2026, 5, 5, 8, 0),
         true, TimeAt(2026, 5, 5, 8, 0), false},
        {"one-time start in the past", once, TimeAt(2026, 5, 4, 12, 0), TimeAt(2026, 5, 1, 9, 30), false,
         TimeAt(2026, 5, 1, 9, 30), false},
        {"stop after a start that is off", stopFromStartWithoutStart, TimeAt(2026, 5, 4, 12, 0), 0, false, 0,
         false},
        {"daily stop an hour after the start", dailyWithStop, TimeAt(2026, 5, 4, 12, 0),
         TimeAt(2026, 5, 4, 23, 30), true, TimeAt(2026, 5, 5, 0, 30), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        wall.Set(c.now);
        // Each case gets a new clock service and scheduler, so the alarm count below holds nothing
        // from the case before.
        CClockAlarmService clock(wall);
        CDownloadScheduler scheduler(clock, settings, target);
        Configure(c.options);
        // Arm returns 1 even when it had no alarm to set, as in the two cases without any.
        EXPECT_EQ(scheduler.Arm(), 1);
        qint64 start = 0, stop = 0;
        bool startArmed = false, stopArmed = false;
        scheduler.GetScheduleTimes(start, startArmed, stop, stopArmed);
        if (c.start != 0) {
            EXPECT_EQ(start, c.start);
        }
        EXPECT_EQ(startArmed, c.startArmed);
        EXPECT_EQ(stop, c.stop);
        EXPECT_EQ(stopArmed, c.stopArmed);
        // Compares the reported flags with the alarms that are really on the clock.
        EXPECT_EQ(clock.GetAlarmCount(), (c.startArmed ? 1u : 0u) + (c.stopArmed ? 1u : 0u));
    }
}

TEST_F(SchedulerTest, StopCountedFromNowFiresOnceAtTheWholeMinute)
{
    wall.Set(TimeAt(2026, 5, 4, 10, 15, 40));
    CClockAlarmService clock(wall);
    CDownloadScheduler scheduler(clock, settings, target);
    SCHEDULER_OPTIONS o;
    o.SchedulerStop = 1;
    o.SchedulerStopFromNow = 1;
    o.SchedulerStopDuration = LocalAt(0, 0, 0, 1, 30);
    Configure(o);
    ASSERT_EQ(scheduler.Arm(), 1);
    qint64 start = 0, stop = 0;
    bool startArmed = false, stopArmed = false;
    scheduler.GetScheduleTimes(start, startArmed, stop, stopArmed);
    // 10:15:40 plus 1:30 is 11:45:40, and the seconds are cut off.
    EXPECT_EQ(stop, TimeAt(2026, 5, 4, 11, 45, 0));
    EXPECT_TRUE(stopArmed);

    TickAt(clock, TimeAt(2026, 5, 4, 11, 44, 0));
    EXPECT_EQ(target.stops.Count(), 0);
    TickAt(clock, TimeAt(2026, 5, 4, 11, 45, 0));
    ASSERT_TRUE(target.stops.WaitFor(1));
    EXPECT_EQ(clock.GetAlarmCount(), 0u);
    // A day and a minute later, a stop that had been kept as a daily alarm would fire again.
    // Disarm then waits for any routine, so the count is final.
    TickAt(clock, TimeAt(2026, 5, 5, 11, 46, 0));
    scheduler.Disarm();
    EXPECT_EQ(target.stops.Count(), 1);
}

TEST_F(SchedulerTest, RearmingLeavesOneStartAndOneStopAlarm)
{
    wall.Set(TimeAt(2026, 5, 4, 6, 0));
    CClockAlarmService clock(wall);
    CDownloadScheduler scheduler(clock, settings, target);
    SCHEDULER_OPTIONS o = DailyStart(8, 0);
    o.SchedulerStop = 1;
    o.SchedulerStopDuration = LocalAt(0, 0, 0, 2, 0);
    Configure(o);
    // Start arms the schedule too, so it is set three times in all and must still leave one alarm
    // of each kind.
    ASSERT_EQ(scheduler.Start(), 1);
    ASSERT_EQ(scheduler.Rearm(), 1);
    ASSERT_EQ(scheduler.Rearm(), 1);
    EXPECT_EQ(clock.GetAlarmCount(), 2u);
    scheduler.Stop();
    EXPECT_EQ(clock.GetAlarmCount(), 0u);
}

TEST_F(SchedulerTest, DisarmWaitsForARunningStartWhichThenQueuesNothing)
{
    wall.Set(TimeAt(2026, 5, 4, 7, 59, 0));
    CClockAlarmService clock(wall);
    CDownloadScheduler scheduler(clock, settings, target);
    Configure(DailyStart(8, 0));
    ASSERT_EQ(scheduler.Arm(), 1);
    target.m_blockQueue = true;
    auto entered = target.m_entered.get_future();
    TickAt(clock, TimeAt(2026, 5, 4, 8, 0, 0));
    ASSERT_EQ(entered.wait_for(std::chrono::seconds(5)), std::future_status::ready);

    // Disarm blocks until the routine returns, and the routine waits for the release given below.
    // Called on this thread, it would never come back.
    auto disarmed = std::async(std::launch::async, [&] { scheduler.Disarm(); });
    // The timeout shows that Disarm is waiting, and gives it time to withdraw the schedule before
    // the routine goes on to ask stillArmed.
    EXPECT_EQ(disarmed.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    target.m_release.set_value();
    ASSERT_EQ(disarmed.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(target.discarded.Count(), 1);
    EXPECT_EQ(target.queued.Count(), 0);
}

} // namespace
