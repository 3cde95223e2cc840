/*
 * Runs periodic callbacks on one background thread, which the first successful SetTimer starts.
 * Entries live in a state object that the owner and the thread share through shared_ptr, and one
 * mutex guards all of it. The thread sleeps until the earliest due time, moves that time forward,
 * and runs the callback with the mutex released. SetTimer, KillTimer and the destructor change the
 * entries and signal the condition variable, so the thread looks again at what is due next.
 */
#include "engine/jobs/JobTimer.h"

#include "util/ThreadLib.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

using Clock = std::chrono::steady_clock;

struct CJobTimer::State
{
    struct Entry
    {
        std::chrono::milliseconds period;
        Clock::time_point due;
        uint32_t user;
        Callback callback;
    };
    std::mutex lock;
    std::condition_variable changed;
    std::map<uint32_t, Entry> timers;
    uint32_t nextId = 1;
    uint32_t running = 0;  // the timer whose callback runs now
    uint32_t threadId = 0; // registry id of the timer thread, 0 before it starts
    // Once set it stays set: the thread leaves its loop and SetTimer answers 0 from then on.
    bool stop = false;
};

namespace {
quint32 TimerThread(void *argument)
{
    // The thread keeps the state alive, so the owner may go first.
    std::unique_ptr<std::shared_ptr<CJobTimer::State>> holder(
        static_cast<std::shared_ptr<CJobTimer::State> *>(argument));
    CJobTimer::State &state = **holder;
    std::unique_lock<std::mutex> lock(state.lock);
    while (!state.stop) {
        auto earliest = state.timers.end();
        for (auto it = state.timers.begin(); it != state.timers.end(); ++it)
            if (earliest == state.timers.end() || it->second.due < earliest->second.due)
                earliest = it;
        if (earliest == state.timers.end()) {
            // With no timers there is no due time to wait for, so only a notify from SetTimer, the
            // destructor or the stop routine ends this wait.
            state.changed.wait(lock);
            continue;
        }
        const auto now = Clock::now();
        if (earliest->second.due > now) {
            // A copy: the entry may be erased while this thread waits.
            const Clock::time_point due = earliest->second.due;
            state.changed.wait_until(lock, due);
            continue;
        }
        const uint32_t id = earliest->first;
        // Copied because KillTimer may erase the entry while the callback runs without the lock.
        CJobTimer::Callback callback = earliest->second.callback;
        const uint32_t user = earliest->second.user;
        // Keep the cadence, but never fire a backlog of missed ticks.
        earliest->second.due += earliest->second.period;
        // With a period of 1000 ms and a due time of 5000, a tick served at 5200 is next due at
        // 6000; one served at 7300 would be due at 6000 again, already past, so it moves to 8300.
        if (earliest->second.due < now)
            earliest->second.due = now + earliest->second.period;
        // Set before the lock is released, so a KillTimer that gets in during the callback sees
        // which timer to wait for.
        state.running = id;
        lock.unlock();
        callback(user);
        lock.lock();
        state.running = 0;
        state.changed.notify_all();
    }
    return 0;
}
} // namespace

CJobTimer &CJobTimer::Instance()
{
    static CJobTimer timer;
    return timer;
}

CJobTimer::CJobTimer()
    : m_state(std::make_shared<State>())
{
}

CJobTimer::~CJobTimer()
{
    std::lock_guard<std::mutex> hold(m_state->lock);
    m_state->stop = true;
    m_state->timers.clear();
    m_state->changed.notify_all();
}

uint32_t CJobTimer::SetTimer(uint32_t periodMs, uint32_t user, Callback callback)
{
    std::lock_guard<std::mutex> hold(m_state->lock);
    if (m_state->stop || !callback)
        return 0;
    if (!m_state->threadId) {
        // The new thread takes over this heap-held reference and deletes it; it is deleted here
        // only when no thread could be created.
        auto *argument = new std::shared_ptr<State>(m_state);
        const quint32 thread = ThreadLib::CreateThread(TimerThread, argument);
        if (!thread) {
            delete argument;
            return 0;
        }
        ThreadLib::SetThreadName(thread, QStringLiteral("CJobTimer"));
        // Weak, so the registered stop routine does not itself keep the state alive.
        std::weak_ptr<State> weak = m_state;
        ThreadLib::SetStopRoutine(thread, [weak] {
            if (auto state = weak.lock()) {
                std::lock_guard<std::mutex> stopHold(state->lock);
                state->stop = true;
                state->changed.notify_all();
            }
        });
        if (!ThreadLib::ResumeThread(thread))
            return 0; // only after the registry was cleaned up; the argument is let go
        m_state->threadId = thread;
    }
    const uint32_t id = m_state->nextId++;
    if (m_state->nextId == 0)
        m_state->nextId = 1;
    // A period of 0 becomes 1 ms; otherwise the due time would never move ahead and the thread
    // would spin.
    const auto period = std::chrono::milliseconds(periodMs ? periodMs : 1);
    m_state->timers[id] = State::Entry {period, Clock::now() + period, user, std::move(callback)};
    m_state->changed.notify_all();
    return id;
}

void CJobTimer::KillTimer(uint32_t id)
{
    std::unique_lock<std::mutex> lock(m_state->lock);
    // Erasing first means the thread cannot pick this timer again, which leaves only a tick
    // already in progress to wait for.
    m_state->timers.erase(id);
    m_state->changed.notify_all();
    if (ThreadLib::GetCurrentThreadId() == m_state->threadId)
        return; // from inside a callback: the tick in progress is the caller
    m_state->changed.wait(lock, [&] { return m_state->running != id || m_state->stop; });
}
