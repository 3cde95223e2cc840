#pragma once

#include <functional>

// What the scheduler's alarms do to the downloads. The program binds it to the
// download store and the download service; tests fake it.
class IScheduleTarget
{
public:
    virtual ~IScheduleTarget() = default;
    // Builds a task for every download in the scheduled state and queues them
    // all at once, by priority. `stillArmed` is asked after the tasks are built:
    // when it says no, everything built is freed and nothing is queued.
    virtual void QueueScheduledDownloads(const std::function<bool()> &stillArmed) = 0;
    // Stops every running download and takes every waiting one out.
    virtual void StopAllDownloads() = 0;
};
