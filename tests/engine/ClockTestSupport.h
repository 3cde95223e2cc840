#pragma once

#include "engine/schedule/ClockAlarmService.h"
#include "engine/schedule/WallClock.h"
#include "support/TimeZoneGuard.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

namespace quarn::test {

// A wall clock the test sets by hand.
class FakeWallClock : public IWallClock
{
public:
    time_t Now() const override { return m_now.load(); }
    void Set(time_t t) { m_now.store(t); }
    void Advance(time_t seconds) { m_now.fetch_add(seconds); }

private:
    std::atomic<time_t> m_now {0};
};

// Runs the test in UTC so that local times are plain and no daylight-saving
// change falls inside it; restores the zone afterwards.
class UtcZone : public TimeZoneGuard
{
public:
    UtcZone()
        : TimeZoneGuard("UTC0")
    {
    }
};

inline SYSTEMTIME LocalAt(int year, int month, int day, int hour, int minute, int second = 0)
{
    SYSTEMTIME t;
    t.wYear = static_cast<quint16>(year);
    t.wMonth = static_cast<quint16>(month);
    t.wDay = static_cast<quint16>(day);
    t.wHour = static_cast<quint16>(hour);
    t.wMinute = static_cast<quint16>(minute);
    t.wSecond = static_cast<quint16>(second);
    return t;
}

inline time_t TimeAt(int year, int month, int day, int hour, int minute, int second = 0)
{
    return CClockAlarmService::CalendarTimeOf(LocalAt(year, month, day, hour, minute, second));
}

// Counts calls from any thread; waits are bounded.
class CallCounter
{
public:
    void Hit()
    {
        std::lock_guard guard(m_mutex);
        ++m_count;
        m_changed.notify_all();
    }
    bool WaitFor(int count, int milliseconds = 5000)
    {
        std::unique_lock guard(m_mutex);
        return m_changed.wait_for(guard, std::chrono::milliseconds(milliseconds),
                                  [&] { return m_count >= count; });
    }
    int Count()
    {
        std::lock_guard guard(m_mutex);
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

} // namespace quarn::test
