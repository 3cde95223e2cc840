#pragma once

#include "engine/schedule/ClockAlarmService.h"
#include "engine/schedule/ScheduleTarget.h"
#include "store/Settings.h"

#include <QtGlobal>
#include <atomic>
#include <mutex>

// Starts and stops downloads at the times the scheduler settings give, through
// two alarms of the clock: the start alarm queues every scheduled download, the
// stop alarm stops all downloads.
//
// Arming runs on the UI thread; the routines run on alarm threads and reach the
// downloads through IScheduleTarget (the store's notices there must only post:
// Disarm waits for a running routine).
// Lock order: the scheduler's lock, then the clock's; never held while a
// routine or the target runs.
class CDownloadScheduler
{
public:
    CDownloadScheduler(CClockAlarmService &clock, CSettings &settings, IScheduleTarget &target);
    ~CDownloadScheduler();
    CDownloadScheduler(const CDownloadScheduler &) = delete;
    CDownloadScheduler &operator=(const CDownloadScheduler &) = delete;

    void Reset();
    int Start();
    void Stop();
    // Disarm, then Arm from the current settings.
    int Rearm();

    // 1 when every alarm the settings ask for (and not in the past) is armed.
    int Arm();
    // Removes both alarms and waits until a routine that is running has ended.
    void Disarm();

    // The next start and stop as calendar times (0 when never computed) and
    // whether each alarm is armed.
    void GetScheduleTimes(qint64 &startTime, bool &startArmed, qint64 &stopTime, bool &stopArmed) const;

    static quint32 StartAlarmProc(void *argument);
    static quint32 StopAlarmProc(void *argument);

private:
    // Caller holds m_lock.
    void ComputeStartTime(time_t now);
    void ComputeStopTime(time_t now);

    CClockAlarmService &m_clock;
    CSettings &m_settings;
    IScheduleTarget &m_target;

    mutable std::mutex m_lock;
    SCHEDULER_OPTIONS m_options;
    SYSTEMTIME m_nextStart {};
    SYSTEMTIME m_nextStop {};
    quint32 m_startAlarm = 0;
    quint32 m_stopAlarm = 0;
};
