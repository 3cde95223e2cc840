/*
 * Tests the alarm service mostly without its thread: a test sets the fake clock and calls
 * HandleClock itself, so hours pass at once and each step is exact. Alarm routines run apart from
 * the calling thread, so a test waits on a CallCounter before it reads what a firing changed. The
 * last test runs the service's own thread to check that it stops in time.
 */
#include "engine/schedule/ClockAlarmService.h"

#include "ClockTestSupport.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <thread>

using namespace quarn::test;

namespace {

// The alarm passes its argument through untyped, so it must be the CallCounter given to AddAlarm;
// any other pointer makes this cast undefined.
quint32 CountCall(void *argument)
{
    static_cast<CallCounter *>(argument)->Hit();
    return 0;
}

// The zone is set before the test body runs, so TimeAt and LocalAt agree on UTC from the first
// line.
class ClockAlarmTest : public ::testing::Test
{
protected:
    UtcZone zone;
    FakeWallClock wall;

    // Moves the clock to the time and lets the service count the minutes, as
    // the clock thread does after a wake.
    void TickAt(CClockAlarmService &clock, time_t t)
    {
        wall.Set(t);
        clock.HandleClock();
    }
};

TEST_F(ClockAlarmTest, DailyAlarmFiresAtItsMinuteAndIsDueAgainTomorrow)
{
    wall.Set(TimeAt(2026, 3, 10, 7, 59, 30));
    CClockAlarmService clock(wall);
    CallCounter calls;
    // A daily alarm uses only the time of day: the date is 1 January while the clock stands at 10
    // March.
    const quint32 alarm =
        clock.AddAlarm(LocalAt(2026, 1, 1, 8, 0), CClockAlarmService::REPEAT_DAILY, &CountCall, &calls);
    ASSERT_NE(alarm, 0u);
    quint32 due = 0;
    ASSERT_TRUE(clock.GetDueMinutes(alarm, due));
    // 30 seconds are left, and a started minute counts as a whole one.
    EXPECT_EQ(due, 1u);

    // An early wake within the same minute counts nothing.
    TickAt(clock, TimeAt(2026, 3, 10, 7, 59, 59));
    EXPECT_EQ(calls.Count(), 0);

    TickAt(clock, TimeAt(2026, 3, 10, 8, 0, 0));
    ASSERT_TRUE(calls.WaitFor(1));
    ASSERT_TRUE(clock.GetDueMinutes(alarm, due));
    // The next firing is a full day away, 24 * 60 = 1440 minutes.
    EXPECT_EQ(due, 1440u);

    // A second wake in the same minute does not count it again.
    TickAt(clock, TimeAt(2026, 3, 10, 8, 0, 1));
    ASSERT_TRUE(clock.GetDueMinutes(alarm, due));
    EXPECT_EQ(due, 1440u);
    // Once the alarm is idle its routine has returned, so the count read next is final.
    EXPECT_TRUE(clock.WaitAlarmIdle(alarm, 5000));
    EXPECT_EQ(calls.Count(), 1);
}

TEST_F(ClockAlarmTest, MinutesUntilRoundsUpAndSendsPastDailyTimesToTomorrow)
{
    wall.Set(TimeAt(2026, 3, 10, 8, 0, 10));
    CClockAlarmService clock(wall);
    // At 08:00:10 a daily 07:59 is 23 h 58 min 50 s away and rounds up to 1439. A one-time alarm
    // also uses the date: 08:00:10 on the next day is exactly 1440 minutes, with nothing to round.
    // A result of 0 means that there is no time to wait for, either because it has passed or
    // because the kind is unknown.
    struct Case
    {
        SYSTEMTIME time;
        quint32 kind;
        quint32 minutes;
    } cases[] = {
        {LocalAt(2026, 1, 1, 8, 0), CClockAlarmService::REPEAT_DAILY, 1440}, // same minute: tomorrow
        {LocalAt(2026, 1, 1, 7, 59), CClockAlarmService::REPEAT_DAILY, 1439},
        {LocalAt(2026, 1, 1, 8, 1), CClockAlarmService::REPEAT_DAILY, 1}, // 50 s, rounded up
        {LocalAt(2026, 1, 1, 9, 0), CClockAlarmService::REPEAT_DAILY, 60},
        {LocalAt(2026, 3, 10, 8, 2), CClockAlarmService::REPEAT_ONCE, 2},
        {LocalAt(2026, 3, 11, 8, 0, 10), CClockAlarmService::REPEAT_ONCE, 1440},
        {LocalAt(2026, 3, 10, 8, 0), CClockAlarmService::REPEAT_ONCE, 0}, // past
        {LocalAt(2026, 3, 10, 9, 0), 1, 0},                               // no such kind
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.time.wDay << " " << c.time.wHour << ":" << c.time.wMinute << " kind " << c.kind);
        EXPECT_EQ(clock.MinutesUntil(c.time, c.kind), c.minutes);
    }
    CallCounter calls;
    // AddAlarm answers 0 when it sets no alarm, so 0 is never a handle to keep.
    EXPECT_EQ(clock.AddAlarm(LocalAt(2026, 3, 10, 9, 0), 1, &CountCall, &calls), 0u);
}

TEST_F(ClockAlarmTest, AlarmsOfOneMinuteAllFireAndTheNewestIsPlacedFirst)
{
    wall.Set(TimeAt(2026, 3, 10, 12, 0, 0));
    CClockAlarmService clock(wall);
    CallCounter calls;
    const SYSTEMTIME at = LocalAt(2026, 3, 10, 12, 3);
    const quint32 first = clock.AddAlarm(at, CClockAlarmService::REPEAT_ONCE, &CountCall, &calls);
    const quint32 later =
        clock.AddAlarm(LocalAt(2026, 3, 10, 12, 5), CClockAlarmService::REPEAT_ONCE, &CountCall, &calls);
    // Added after the 12:05 alarm but due before it; neither due time may shift through the
    // insertion.
    const quint32 second = clock.AddAlarm(at, CClockAlarmService::REPEAT_ONCE, &CountCall, &calls);
    quint32 due = 0;
    ASSERT_TRUE(clock.GetDueMinutes(second, due));
    EXPECT_EQ(due, 3u);
    ASSERT_TRUE(clock.GetDueMinutes(later, due));
    EXPECT_EQ(due, 5u);

    // Two of the three minutes have passed, so nothing may fire yet.
    TickAt(clock, TimeAt(2026, 3, 10, 12, 2, 0));
    EXPECT_EQ(calls.Count(), 0);
    TickAt(clock, TimeAt(2026, 3, 10, 12, 3, 0));
    ASSERT_TRUE(calls.WaitFor(2));
    EXPECT_EQ(clock.GetAlarmCount(), 1u);
    ASSERT_TRUE(clock.GetDueMinutes(later, due));
    // From 12:03 to 12:05 two minutes remain.
    EXPECT_EQ(due, 2u);
    // Fired one-time alarms are gone; their handles match nothing any more.
    EXPECT_EQ(clock.RemoveAlarm(first), 0);
    EXPECT_EQ(clock.RemoveAlarm(second), 0);

    // Minutes the thread slept through are counted when it wakes.
    TickAt(clock, TimeAt(2026, 3, 10, 12, 9, 30));
    ASSERT_TRUE(calls.WaitFor(3));
    EXPECT_EQ(clock.GetAlarmCount(), 0u);
}

TEST_F(ClockAlarmTest, RemovingAnAlarmKeepsTheTimesOfTheOthers)
{
    wall.Set(TimeAt(2026, 3, 10, 12, 0, 0));
    CClockAlarmService clock(wall);
    CallCounter calls;
    const quint32 head =
        clock.AddAlarm(LocalAt(2026, 3, 10, 12, 5), CClockAlarmService::REPEAT_ONCE, &CountCall, &calls);
    const quint32 next =
        clock.AddAlarm(LocalAt(2026, 3, 10, 12, 8), CClockAlarmService::REPEAT_ONCE, &CountCall, &calls);
    // The removed alarm was due in 5 minutes and the other in 8; the other must still read 8
    // afterwards, not 3.
    EXPECT_EQ(clock.RemoveAlarm(head), 1);
    EXPECT_EQ(clock.RemoveAlarm(head), 0);
    EXPECT_EQ(clock.RemoveAlarm(0), 0);
    quint32 due = 0;
    ASSERT_TRUE(clock.GetDueMinutes(next, due));
    EXPECT_EQ(due, 8u);
    // A new alarm never takes the handle of a removed one.
    const quint32 fresh =
        clock.AddAlarm(LocalAt(2026, 3, 10, 12, 5), CClockAlarmService::REPEAT_ONCE, &CountCall, &calls);
    EXPECT_NE(fresh, head);
    EXPECT_NE(fresh, next);

    // Passes 12:05 but not 12:08, so only the new alarm fires here.
    TickAt(clock, TimeAt(2026, 3, 10, 12, 7, 0));
    ASSERT_TRUE(calls.WaitFor(1));
    TickAt(clock, TimeAt(2026, 3, 10, 12, 8, 0));
    ASSERT_TRUE(calls.WaitFor(2));
    EXPECT_EQ(clock.GetAlarmCount(), 0u);
}

TEST_F(ClockAlarmTest, ThreadStartsAndStopsPromptly)
{
    CClockAlarmService clock;
    clock.Init();
    ASSERT_EQ(clock.Start(), 1);
    // Gives the thread time to start waiting, so that Stop has to wake it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QElapsedTimer timer;
    timer.start();
    clock.Stop();
    // The bound is well below a minute, so a Stop that sat out the rest of the current minute
    // would normally exceed it.
    EXPECT_LT(timer.elapsed(), 5000);
}

} // namespace
