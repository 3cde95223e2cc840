#pragma once

#include "engine/schedule/WallClock.h"
#include "util/SystemTime.h"
#include "util/ThreadLib.h"

#include <QtGlobal>
#include <ctime>
#include <memory>

// A clock with a resolution of one minute. Callers register alarms for a local
// date and time, once or daily; at the minute an alarm falls due its routine
// runs with its argument on a thread of its own ("CClockAlarmService::Peeking::Alarm").
//
// Pending alarms sit in a delta list: each node holds the minutes after the
// node before it (the head: after now). The clock thread counts minute ticks
// rather than comparing times, so a change of the wall clock (daylight saving,
// the user setting the clock) shifts every pending alarm by the same amount: a
// daylight-saving day fires an hour off.
//
// The clock thread sleeps to the next absolute wall-clock minute boundary and
// remembers the last minute it handled, so an early wake never counts a
// minute twice; minutes it slept through are counted when it wakes.
//
// Handles are unique ids that are never reused, so a stale handle of an alarm
// that already fired never matches a newer one. 0 is "no alarm".
//
// Lock order: the clock's lock is the innermost; routines never run under it.
class CClockAlarmService
{
public:
    enum RepeatKind : quint32 { REPEAT_ONCE = 0, REPEAT_DAILY = 2 };

    explicit CClockAlarmService(IWallClock &clock = SystemWallClock());
    ~CClockAlarmService();
    CClockAlarmService(const CClockAlarmService &) = delete;
    CClockAlarmService &operator=(const CClockAlarmService &) = delete;

    void Init();
    // Starts the clock thread; 1, or 0 when the thread cannot be created.
    int Start();
    // Stops the clock thread, waiting up to 10,000 ms before abandoning it.
    // Alarms still pending are not run.
    void Stop();

    // The handle of the new alarm, 0 for a repeat kind other than 0 or 2.
    quint32 AddAlarm(const SYSTEMTIME &localTime, quint32 repeatKind, ThreadLib::ThreadRoutine routine,
                     void *argument);
    // 1 when the alarm was pending and is removed; 0 for 0 or an alarm no
    // longer pending (a one-time alarm that fired).
    int RemoveAlarm(quint32 handle);
    // Waits until no routine of this alarm runs any more (after RemoveAlarm,
    // no new one starts). 1 when idle, 0 on time-out.
    int WaitAlarmIdle(quint32 handle, quint32 milliseconds);

    // Whole minutes, rounded up, from now to the alarm's next occurrence; see
    // the repeat kinds. 0 for a one-time alarm in the past or another kind.
    quint32 MinutesUntil(const SYSTEMTIME &localTime, quint32 repeatKind) const;

    // Reads the clock and counts every minute boundary passed since the last
    // one handled. The clock thread calls it after each wait; tests call it by
    // hand after moving their clock.
    void HandleClock();

    IWallClock &GetWallClock() const { return m_clock; }

    // Pending alarms, and the delta list as minutes, for the display and tests.
    quint32 GetAlarmCount() const;
    bool GetDueMinutes(quint32 handle, quint32 &minutes) const;

    // Local-time helpers shared with the scheduler (mktime with tm_isdst = -1).
    static SYSTEMTIME LocalTimeOf(time_t t);
    static time_t CalendarTimeOf(const SYSTEMTIME &local);

private:
    struct Core;
    static quint32 MinutesUntilAt(const SYSTEMTIME &localTime, quint32 repeatKind, time_t now);
    static void HandleClockOn(const std::shared_ptr<Core> &core);
    static quint32 Peeker(void *argument);
    static quint32 RunAlarm(void *argument);

    IWallClock &m_clock;
    // Shared with the clock thread and the alarm threads, so that a thread
    // abandoned by Stop never touches freed memory.
    std::shared_ptr<Core> m_core;
    quint32 m_peekerThreadID = 0;
};
