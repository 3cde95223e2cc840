/*
 * Counts pending alarms down minute by minute and runs each due routine on its own thread. The
 * clock thread sleeps in Peeker until the next minute, then HandleClockOn turns the elapsed
 * minutes into ticks under the core's lock, collects the due alarms and starts their threads after
 * unlocking. RunAlarm calls the routine and reports to Finished, which releases callers of
 * WaitAlarmIdle. The shared state sits in Core, which the threads hold by shared_ptr, so it can
 * outlive the service object.
 */
#include "engine/schedule/ClockAlarmService.h"

#include "platform/TraceSink.h"

#include <chrono>
#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Minutes the clock counts at most in one wake: a clock set a year ahead must
// not keep the thread busy for long.
constexpr qint64 kMaxTicksPerWake = 366LL * 1440;

struct ALARM
{
    quint32 id = 0;
    SYSTEMTIME time {};
    quint32 repeatKind = 0;
    ThreadLib::ThreadRoutine routine = nullptr;
    void *argument = nullptr;
};

// The delta is relative to the node before, so a tick only has to lower the head. Alarms due in 3,
// 6 and 8 minutes are stored as 3, 3, 2.
struct ALARM_NODE
{
    ALARM alarm;
    quint32 delta = 0;
};

// Rounds down for times before 1970 too, where plain division would round towards zero: -1 gives
// minute -1, and -61 gives -2.
qint64 MinuteOf(time_t t)
{
    return t >= 0 ? t / 60 : (t - 59) / 60;
}

} // namespace

struct CClockAlarmService::Core
{
    explicit Core(IWallClock &c)
        : clock(c)
    {
    }

    // Held by reference, so the wall clock must outlive every thread that still holds the core.
    IWallClock &clock;
    mutable std::mutex lock; // the alarm list, the running counts, the flags
    std::list<ALARM_NODE> alarms;
    // An id with no running routine has no entry, so waiters test for absence rather than for a
    // zero count.
    std::map<quint32, quint32> running; // alarm id -> routines still running
    std::condition_variable idle;
    std::condition_variable wake;
    std::condition_variable ended;
    quint32 nextId = 1;
    qint64 lastMinute = -1;
    bool stop = false;
    bool peekerEnded = true;

    // Caller holds `lock`. m = 0 is due at the next tick; an alarm due in the
    // same minute as others goes before them.
    void Insert(const ALARM &alarm, quint32 minutes)
    {
        // Walks past the nodes due earlier, using up their deltas. With deltas 3, 5 and a new
        // alarm in 6 minutes, 3 remain after the first node.
        auto it = alarms.begin();
        while (it != alarms.end() && it->delta < minutes) {
            minutes -= it->delta;
            ++it;
        }
        // The follower now counts from the new node, so its delta shrinks and its due minute stays
        // put: 3, 5 becomes 3, 3, 2.
        if (it != alarms.end())
            it->delta -= minutes;
        alarms.insert(it, ALARM_NODE {alarm, minutes});
    }

    // Caller holds `lock`. Counts one minute; the alarms due are moved to `due`
    // with their running count raised, daily ones inserted again.
    void TickLocked(std::vector<ALARM> &due)
    {
        if (alarms.empty())
            return;
        // A head already at 0 is not lowered, which would wrap the unsigned value; deltas 0 and 1
        // therefore both fire on this tick.
        if (alarms.front().delta > 0)
            --alarms.front().delta;
        while (!alarms.empty() && alarms.front().delta == 0) {
            ALARM alarm = alarms.front().alarm;
            alarms.pop_front();
            // Raised under the same lock that takes the alarm off the list, so WaitAlarmIdle sees
            // no idle gap between the alarm falling due and its thread starting.
            ++running[alarm.id];
            due.push_back(alarm);
            // The current minute counts as past for a daily alarm, so one that fires at 08:00:20
            // goes back in with 1440 minutes.
            if (alarm.repeatKind == REPEAT_DAILY)
                Insert(alarm, CClockAlarmService::MinutesUntilAt(alarm.time, REPEAT_DAILY, clock.Now()));
        }
    }

    void Finished(quint32 id)
    {
        std::lock_guard guard(lock);
        auto it = running.find(id);
        if (it != running.end() && --it->second == 0)
            running.erase(it);
        // Waiters for different alarms share this condition, so all are woken and each checks its
        // own id.
        idle.notify_all();
    }
};

namespace {

// Owned by the alarm's thread once that exists. The core is typed void because Core is private to
// the service; RunAlarm casts it back.
struct ALARM_RUN
{
    std::shared_ptr<void> core; // keeps the clock's state alive for the thread
    ALARM alarm;
};

} // namespace

CClockAlarmService::CClockAlarmService(IWallClock &clock)
    : m_clock(clock)
    , m_core(std::make_shared<Core>(clock))
{
    m_core->lastMinute = MinuteOf(clock.Now());
}

CClockAlarmService::~CClockAlarmService()
{
    Stop();
}

void CClockAlarmService::Init()
{
    std::lock_guard guard(m_core->lock);
    m_core->stop = false;
}

int CClockAlarmService::Start()
{
    {
        std::lock_guard guard(m_core->lock);
        if (m_peekerThreadID != 0)
            return 1;
        m_core->stop = false;
        // Cleared before the thread exists, so that a Stop right after Start really waits for it.
        m_core->peekerEnded = false;
        m_core->lastMinute = MinuteOf(m_clock.Now());
    }
    // A heap copy of the shared_ptr carries a reference through the void argument. Peeker deletes
    // it; if no thread was created, it is deleted here.
    auto *core = new std::shared_ptr<Core>(m_core);
    m_peekerThreadID = ThreadLib::CreateThread(&CClockAlarmService::Peeker, core);
    if (m_peekerThreadID == 0) {
        delete core;
        std::lock_guard guard(m_core->lock);
        m_core->peekerEnded = true;
        return 0;
    }
    ThreadLib::SetThreadName(m_peekerThreadID, QStringLiteral("CClockAlarmService::Peeker"));
    // A weak pointer keeps the registered stop routine from holding the core alive, and makes it
    // do nothing once the core is gone.
    std::weak_ptr<Core> weak = m_core;
    ThreadLib::SetStopRoutine(m_peekerThreadID, [weak] {
        if (auto core = weak.lock()) {
            std::lock_guard guard(core->lock);
            core->stop = true;
            core->wake.notify_all();
        }
    });
    ThreadLib::ResumeThread(m_peekerThreadID);
    return 1;
}

void CClockAlarmService::Stop()
{
    if (m_peekerThreadID == 0)
        return;
    std::unique_lock guard(m_core->lock);
    m_core->stop = true;
    m_core->wake.notify_all();
    // The wait releases the lock, which the clock thread needs in order to see the flag and report
    // its end.
    const bool ended = m_core->ended.wait_for(guard, std::chrono::milliseconds(10000),
                                              [this] { return m_core->peekerEnded; });
    guard.unlock();
    if (!ended)
        ThreadLib::TerminateThread(m_peekerThreadID);
    m_peekerThreadID = 0;
}

quint32 CClockAlarmService::Peeker(void *argument)
{
    // The thread holds the clock's core, never the service object, so that a
    // thread abandoned by Stop touches nothing freed.
    std::shared_ptr<Core> core = *static_cast<std::shared_ptr<Core> *>(argument);
    delete static_cast<std::shared_ptr<Core> *>(argument);
    ThreadLib::SetThreadName(ThreadLib::GetCurrentThreadId(), QStringLiteral("ClockAlarm Peeker Thread"));
    for (;;) {
        {
            std::unique_lock guard(core->lock);
            // The start of the next minute in seconds: at 125 the minute is 2, so the deadline is
            // 180.
            const qint64 next = (MinuteOf(core->clock.Now()) + 1) * 60;
            const auto deadline = std::chrono::system_clock::time_point(std::chrono::seconds(next));
            core->wake.wait_until(guard, deadline, [&] { return core->stop; });
            if (core->stop) {
                core->peekerEnded = true;
                core->ended.notify_all();
                return 0;
            }
        }
        // Called after the lock is released, because HandleClockOn takes the same non-recursive
        // mutex.
        HandleClockOn(core);
    }
}

void CClockAlarmService::HandleClock()
{
    HandleClockOn(m_core);
}

void CClockAlarmService::HandleClockOn(const std::shared_ptr<Core> &core)
{
    std::vector<ALARM> due;
    {
        std::lock_guard guard(core->lock);
        const qint64 minute = MinuteOf(core->clock.Now());
        if (minute <= core->lastMinute) {
            // An early wake, or the clock was set back: nothing is counted, and
            // counting goes on from the earlier minute.
            core->lastMinute = minute;
            return;
        }
        qint64 ticks = minute - core->lastMinute;
        // Moved to the present even when the ticks are capped below, so minutes beyond the cap are
        // dropped, not carried into the next wake.
        core->lastMinute = minute;
        if (ticks > kMaxTicksPerWake)
            ticks = kMaxTicksPerWake;
        for (qint64 i = 0; i < ticks && !core->alarms.empty(); ++i)
            core->TickLocked(due);
    }
    // Threads are started without the lock, since the failure path calls Finished, which takes it.
    for (const ALARM &alarm : due) {
        auto *run = new ALARM_RUN {core, alarm};
        const quint32 id = ThreadLib::CreateThread(&CClockAlarmService::RunAlarm, run);
        if (id == 0) {
            platform::TraceSink::WriteF("CClockAlarmService: no thread for alarm %u\r\n", alarm.id);
            delete run;
            // The count was raised in the tick; without this, waiters for the alarm would never
            // find it idle.
            core->Finished(alarm.id);
            continue;
        }
        ThreadLib::SetThreadName(id, QStringLiteral("CClockAlarmService::Peeking::Alarm"));
        ThreadLib::ResumeThread(id);
    }
}

quint32 CClockAlarmService::RunAlarm(void *argument)
{
    // Frees the run, and with it this thread's hold on the core, only after Finished has used the
    // core.
    std::unique_ptr<ALARM_RUN> run(static_cast<ALARM_RUN *>(argument));
    const quint32 result = run->alarm.routine(run->alarm.argument);
    static_cast<Core *>(run->core.get())->Finished(run->alarm.id);
    return result;
}

quint32 CClockAlarmService::AddAlarm(const SYSTEMTIME &localTime, quint32 repeatKind,
                                     ThreadLib::ThreadRoutine routine, void *argument)
{
    if ((repeatKind != REPEAT_ONCE && repeatKind != REPEAT_DAILY) || routine == nullptr)
        return 0;
    std::lock_guard guard(m_core->lock);
    ALARM alarm;
    alarm.id = m_core->nextId++;
    // When the counter wraps it skips 0, which callers read as "no alarm".
    if (m_core->nextId == 0)
        m_core->nextId = 1;
    alarm.time = localTime;
    alarm.repeatKind = repeatKind;
    alarm.routine = routine;
    alarm.argument = argument;
    // A one-time alarm already in the past is not refused: it gets 0 minutes and fires on the next
    // tick.
    m_core->Insert(alarm, MinutesUntilAt(localTime, repeatKind, m_clock.Now()));
    return alarm.id;
}

int CClockAlarmService::RemoveAlarm(quint32 handle)
{
    if (handle == 0)
        return 0;
    std::lock_guard guard(m_core->lock);
    auto &alarms = m_core->alarms;
    for (auto it = alarms.begin(); it != alarms.end(); ++it) {
        if (it->alarm.id != handle)
            continue;
        // The follower inherits the removed delta to keep its due minute: taking the middle node
        // out of 3, 3, 2 leaves 3, 5.
        auto next = std::next(it);
        if (next != alarms.end())
            next->delta += it->delta;
        alarms.erase(it);
        return 1;
    }
    return 0;
}

// An alarm that is merely pending counts as idle. A routine must not wait for its own handle: its
// count falls only after it returns, so the call would time out.
int CClockAlarmService::WaitAlarmIdle(quint32 handle, quint32 milliseconds)
{
    std::unique_lock guard(m_core->lock);
    return m_core->idle.wait_for(guard, std::chrono::milliseconds(milliseconds),
                                 [&] { return m_core->running.count(handle) == 0; })
        ? 1
        : 0;
}

quint32 CClockAlarmService::GetAlarmCount() const
{
    std::lock_guard guard(m_core->lock);
    return static_cast<quint32>(m_core->alarms.size());
}

bool CClockAlarmService::GetDueMinutes(quint32 handle, quint32 &minutes) const
{
    std::lock_guard guard(m_core->lock);
    // The sum of the deltas up to the node is its due time; minutes is left untouched when the
    // handle is not found.
    quint32 sum = 0;
    for (const ALARM_NODE &node : m_core->alarms) {
        sum += node.delta;
        if (node.alarm.id == handle) {
            minutes = sum;
            return true;
        }
    }
    return false;
}

quint32 CClockAlarmService::MinutesUntil(const SYSTEMTIME &localTime, quint32 repeatKind) const
{
    return MinutesUntilAt(localTime, repeatKind, m_clock.Now());
}

quint32 CClockAlarmService::MinutesUntilAt(const SYSTEMTIME &localTime, quint32 repeatKind, time_t now)
{
    time_t target = 0;
    if (repeatKind == REPEAT_ONCE) {
        target = CalendarTimeOf(localTime);
        if (target == static_cast<time_t>(-1) || target <= now)
            return 0;
    } else if (repeatKind == REPEAT_DAILY) {
        const SYSTEMTIME current = LocalTimeOf(now);
        // The current minute counts as past, so a daily 08:30 alarm computed at 08:30 is for
        // tomorrow.
        const bool past = localTime.wHour < current.wHour
            || (localTime.wHour == current.wHour && localTime.wMinute <= current.wMinute);
        SYSTEMTIME day = past ? LocalTimeOf(now + 86400) : current;
        day.wHour = localTime.wHour;
        day.wMinute = localTime.wMinute;
        day.wSecond = 0;
        day.wMilliseconds = 0;
        target = CalendarTimeOf(day);
        if (target == static_cast<time_t>(-1) || target <= now)
            return 0;
    } else {
        return 0;
    }
    // Rounding up gives the number of minute boundaries to the target: from 08:00:20 to 08:03:00
    // is 160 seconds, (160 + 59) / 60 = 3, the ticks at 08:01, 08:02 and 08:03.
    return static_cast<quint32>((target - now + 59) / 60);
}

SYSTEMTIME CClockAlarmService::LocalTimeOf(time_t t)
{
    tm parts {};
    SYSTEMTIME out;
    // localtime_r fills a local struct, so several threads can convert times at once.
    if (localtime_r(&t, &parts) != nullptr)
        SystemTimeFromTm(parts, 0, out);
    return out;
}

time_t CClockAlarmService::CalendarTimeOf(const SYSTEMTIME &local)
{
    // A zeroed date gives 0, which callers treat as a time that was never set.
    if (local.wYear < 1900)
        return 0;
    tm parts = TmFromSystemTime(local);
    return mktime(&parts);
}
