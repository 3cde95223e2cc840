/*
 * Supplies one process-wide clock object whose readings come from the system's real-time clock in
 * whole seconds.
 */
#include "engine/schedule/WallClock.h"

namespace {

class CSystemWallClock final : public IWallClock
{
public:
    time_t Now() const override
    {
        timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        return now.tv_sec;
    }
};

} // namespace

IWallClock &SystemWallClock()
{
    static CSystemWallClock clock;
    return clock;
}
