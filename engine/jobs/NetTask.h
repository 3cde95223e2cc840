#pragma once

#include "engine/net/GenericProtocol.h"
#include "util/SemaphoreLock.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CDownloadingJob;

// Connection states of a NET_TASK.
enum : uint32_t {
    NET_TASK_NEW = 0, // started, not yet connected
    NET_TASK_RUNNING = 1,
    NET_TASK_RECONNECTING = 2,
    NET_TASK_STOPPING = 3,
};

// One connection of a running download. The connection thread that runs it
// owns it (and its protocol object); other threads only call Stop, which
// closes the protocol connection to break a blocking read, and read the state
// under the job's lock. The task holds the job, so the job outlives every
// thread that still runs in it.
struct NET_TASK
{
    NET_TASK(std::shared_ptr<CDownloadingJob> job, bool first);
    ~NET_TASK();
    NET_TASK(const NET_TASK &) = delete;
    NET_TASK &operator=(const NET_TASK &) = delete;

    // Allowed: 0 -> 1 or 3; 1 or 2 -> 1, 2 or 3; nothing out of 3. 1 when changed.
    int SetState(uint32_t state);
    uint32_t GetState() const { return m_state.load(); }
    // Cancel flag set, wake signalled, protocol connection closed.
    void Stop();
    // Closes and deletes the old object, installs the new one (owned). 1
    // unless the connection is cancelled (the new object is deleted then).
    int SetProtocol(CGenericProtocol *protocol);
    CGenericProtocol *GetProtocol() const { return m_protocol.get(); }
    // Closes the current connection without cancelling the task.
    void CloseProtocol();
    bool IsCancelled() const { return m_cancel.load(); }
    // A sleep that a stop or Wake cuts short; true when the task is cancelled.
    bool Sleep(uint32_t milliseconds);
    // Ends a running Sleep (or the next one) early without cancelling.
    void Wake() { m_wake.Unlock(); }

    std::shared_ptr<CDownloadingJob> m_job;
    const uint32_t m_first;
    uint32_t m_threadID = 0;
    std::atomic<bool> m_cancel {false};

private:
    std::unique_ptr<CGenericProtocol> m_protocol;
    CSemaphoreLock m_lock {CSemaphoreLock::kOpen};
    CSemaphoreLock m_wake {0, 1};
    std::atomic<uint32_t> m_state {NET_TASK_NEW};
};
