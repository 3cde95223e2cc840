#pragma once

#include <ctime>

// The wall clock the scheduler and the alarm clock read. It is injectable so
// that tests can set the time and drive minute ticks by hand; the program uses
// SystemWallClock().
class IWallClock
{
public:
    virtual ~IWallClock() = default;
    // Seconds since the epoch (CLOCK_REALTIME).
    virtual time_t Now() const = 0;
};

// The system's real-time clock; lives for the whole process.
IWallClock &SystemWallClock();
