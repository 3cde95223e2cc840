/*
 * Turns the scheduler settings into a start and a stop alarm on the clock and carries them out
 * through the target. Arm computes the start time, then the stop time that may depend on it, and
 * registers the alarms with this object as their argument. The nonzero handles mark the alarms as
 * armed; Disarm clears them before waiting, which a running start routine notices through its
 * stillArmed callback. The alarm routines take the same lock as Arm and Disarm, so neither the
 * waits nor the target calls happen under it.
 */
#include "engine/schedule/DownloadScheduler.h"

#include "platform/TraceSink.h"

namespace {

constexpr quint32 kPauseMs = 100;

// Unset and unconvertible times count as past, so they are never armed; so does a time equal to
// now.
bool InPast(const SYSTEMTIME &time, time_t now)
{
    const time_t at = CClockAlarmService::CalendarTimeOf(time);
    return at == 0 || at == static_cast<time_t>(-1) || now >= at;
}

// Alarms fire on minute boundaries and the clock rounds up, so leftover seconds would delay one by
// a minute: 08:03:30 would fire at 08:04.
SYSTEMTIME WithoutSeconds(SYSTEMTIME time)
{
    time.wSecond = 0;
    time.wMilliseconds = 0;
    return time;
}

} // namespace

CDownloadScheduler::CDownloadScheduler(CClockAlarmService &clock, CSettings &settings,
                                       IScheduleTarget &target)
    : m_clock(clock)
    , m_settings(settings)
    , m_target(target)
{
}

CDownloadScheduler::~CDownloadScheduler()
{
    // The alarms hold a raw pointer to this object, so none may be pending or running once it is
    // gone.
    Disarm();
}

// Only forgets the handles; the clock keeps its alarms, so armed ones need Disarm first.
void CDownloadScheduler::Reset()
{
    std::lock_guard guard(m_lock);
    m_nextStart = SYSTEMTIME {};
    m_nextStop = SYSTEMTIME {};
    m_startAlarm = 0;
    m_stopAlarm = 0;
}

int CDownloadScheduler::Start()
{
    Arm();
    return 1;
}

void CDownloadScheduler::Stop()
{
    Disarm();
}

int CDownloadScheduler::Rearm()
{
    // Arm leaves an alarm with a nonzero handle alone, so without this new settings would not
    // reach it.
    Disarm();
    return Arm();
}

void CDownloadScheduler::ComputeStartTime(time_t now)
{
    const SYSTEMTIME &configured = m_options.SchedulerStartTime;
    // A one-time start keeps its configured date; a daily one uses only the hour and minute.
    if (m_options.SchedulerStartOnce) {
        m_nextStart = WithoutSeconds(configured);
        return;
    }
    const SYSTEMTIME current = CClockAlarmService::LocalTimeOf(now);
    // The current minute counts as come, the same rule the clock applies to daily alarms, so both
    // pick the same day.
    const bool come = configured.wHour < current.wHour
        || (configured.wHour == current.wHour && current.wMinute >= configured.wMinute);
    SYSTEMTIME day = come ? CClockAlarmService::LocalTimeOf(now + 86400) : current;
    day.wHour = configured.wHour;
    day.wMinute = configured.wMinute;
    // Through mktime again, so that the day of the week and a time that the
    // clock skips are right.
    m_nextStart = CClockAlarmService::LocalTimeOf(CClockAlarmService::CalendarTimeOf(WithoutSeconds(day)));
}

void CDownloadScheduler::ComputeStopTime(time_t now)
{
    const qint64 duration =
        m_options.SchedulerStopDuration.wHour * 3600LL + m_options.SchedulerStopDuration.wMinute * 60LL;
    time_t from = 0;
    // Stopping from now takes precedence over the start time. With neither, the stop time stays
    // zeroed and Arm skips it.
    if (m_options.SchedulerStopFromNow)
        from = now;
    else if (m_options.SchedulerStart)
        from = CClockAlarmService::CalendarTimeOf(m_nextStart);
    if (from == 0 || from == static_cast<time_t>(-1)) {
        m_nextStop = SYSTEMTIME {};
        return;
    }
    // A start at 22:00 with a duration of 8:30 adds 30600 seconds and stops at 06:30 the next day.
    m_nextStop = WithoutSeconds(CClockAlarmService::LocalTimeOf(from + duration));
}

int CDownloadScheduler::Arm()
{
    const SCHEDULER_OPTIONS options = m_settings.GetScheduler();
    const time_t now = m_clock.GetWallClock().Now();
    // Held until the handles are stored, so a routine that fires at once waits for the lock and
    // then finds its alarm armed.
    std::lock_guard guard(m_lock);
    m_options = options;
    ComputeStartTime(now);
    ComputeStopTime(now);

    if (m_options.SchedulerStart && !InPast(m_nextStart, now) && m_startAlarm == 0) {
        m_startAlarm = m_clock.AddAlarm(m_nextStart,
                                        m_options.SchedulerStartOnce ? CClockAlarmService::REPEAT_ONCE
                                                                     : CClockAlarmService::REPEAT_DAILY,
                                        &CDownloadScheduler::StartAlarmProc, this);
        if (m_startAlarm == 0)
            return 0;
    }
    if (m_options.SchedulerStop && !InPast(m_nextStop, now) && m_stopAlarm == 0) {
        // The stop repeats daily only when it follows a daily start.
        const bool once = m_options.SchedulerStopFromNow || m_options.SchedulerStartOnce;
        m_stopAlarm =
            m_clock.AddAlarm(m_nextStop,
                             once ? CClockAlarmService::REPEAT_ONCE : CClockAlarmService::REPEAT_DAILY,
                             &CDownloadScheduler::StopAlarmProc, this);
        if (m_stopAlarm == 0)
            return 0;
    }
    return 1;
}

void CDownloadScheduler::Disarm()
{
    quint32 alarms[2];
    {
        std::lock_guard guard(m_lock);
        alarms[0] = m_startAlarm;
        alarms[1] = m_stopAlarm;
        // Cleared before the wait, so a start routine still building its tasks finds itself
        // disarmed and queues nothing.
        m_startAlarm = 0;
        m_stopAlarm = 0;
    }
    // Runs without the lock, which a running routine needs to finish. The wait has no limit, so
    // Disarm must not be called from an alarm routine.
    for (quint32 alarm : alarms) {
        if (alarm == 0)
            continue;
        m_clock.RemoveAlarm(alarm);
        // A routine that already started finishes before the alarm is armed
        // again or the scheduler goes; it sees the alarm disarmed.
        while (!m_clock.WaitAlarmIdle(alarm, kPauseMs)) { }
    }
}

void CDownloadScheduler::GetScheduleTimes(qint64 &startTime, bool &startArmed, qint64 &stopTime,
                                          bool &stopArmed) const
{
    std::lock_guard guard(m_lock);
    startTime = CClockAlarmService::CalendarTimeOf(m_nextStart);
    stopTime = CClockAlarmService::CalendarTimeOf(m_nextStop);
    startArmed = m_startAlarm != 0;
    stopArmed = m_stopAlarm != 0;
}

quint32 CDownloadScheduler::StartAlarmProc(void *argument)
{
    auto *self = static_cast<CDownloadScheduler *>(argument);
    {
        std::lock_guard guard(self->m_lock);
        // Moves the reported start on to the next day; the stop routine later computes its own
        // next time from it.
        if (!self->m_options.SchedulerStartOnce)
            self->ComputeStartTime(self->m_clock.GetWallClock().Now());
    }
    // Called after unlocking, because the callback takes the lock itself.
    self->m_target.QueueScheduledDownloads([self] {
        std::lock_guard guard(self->m_lock);
        return self->m_startAlarm != 0;
    });
    return 0;
}

quint32 CDownloadScheduler::StopAlarmProc(void *argument)
{
    auto *self = static_cast<CDownloadScheduler *>(argument);
    {
        std::lock_guard guard(self->m_lock);
        if (!self->m_options.SchedulerStopFromNow)
            self->ComputeStopTime(self->m_clock.GetWallClock().Now());
    }
    self->m_target.StopAllDownloads();
    return 0;
}
