#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// One process-wide thread that drives periodic timers (the jobs' one-second
// progress timers). A callback runs on that thread with the user value it was
// set with; the job is then looked up by that value, so a tick that arrives
// after the job ended finds nothing.
//
// KillTimer returns only when the callback is not running and will not run
// again; called from inside its own callback it just stops later ticks.
class CJobTimer
{
public:
    using Callback = std::function<void(uint32_t user)>;

    static CJobTimer &Instance();

    CJobTimer();
    ~CJobTimer();
    CJobTimer(const CJobTimer &) = delete;
    CJobTimer &operator=(const CJobTimer &) = delete;

    // A timer id (never 0), or 0 when the timer thread cannot be started.
    uint32_t SetTimer(uint32_t periodMs, uint32_t user, Callback callback);
    void KillTimer(uint32_t id);

    struct State;

private:
    std::shared_ptr<State> m_state;
};
