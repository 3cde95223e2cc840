/*
 * Guards the protocol object of one download connection, so that another thread can break off its
 * work. The protocol is closed and replaced under m_lock, while m_wake ends sleeps early. After
 * Stop the task stays cancelled: Sleep returns at once and SetProtocol refuses new objects.
 */
#include "engine/jobs/NetTask.h"

#include "engine/jobs/DownloadingJob.h"

NET_TASK::NET_TASK(std::shared_ptr<CDownloadingJob> job, bool first)
    : m_job(std::move(job))
    , m_first(first ? 1 : 0)
{
}

NET_TASK::~NET_TASK()
{
    CLockGuard hold(m_lock);
    if (m_protocol)
        m_protocol->Close();
    m_protocol.reset();
}

int NET_TASK::SetState(uint32_t state)
{
    const uint32_t current = m_state.load();
    bool allowed = false;
    switch (current) {
    case NET_TASK_NEW:
        allowed = state == NET_TASK_RUNNING || state == NET_TASK_STOPPING;
        break;
    case NET_TASK_RUNNING:
    case NET_TASK_RECONNECTING:
        allowed = state == NET_TASK_RUNNING || state == NET_TASK_RECONNECTING || state == NET_TASK_STOPPING;
        break;
    default:
        break;
    }
    if (!allowed)
        return 0;
    m_state = state;
    return 1;
}

void NET_TASK::Stop()
{
    // Sharing the lock with SetProtocol leaves no gap: a new protocol is either installed before
    // this and closed here, or refused because the flag is set.
    CLockGuard hold(m_lock);
    m_cancel = true;
    m_wake.Unlock();
    if (m_protocol)
        m_protocol->Close();
}

int NET_TASK::SetProtocol(CGenericProtocol *protocol)
{
    // Declared before the lock, so a refused object is deleted only after the lock is released.
    std::unique_ptr<CGenericProtocol> incoming(protocol);
    CLockGuard hold(m_lock);
    if (m_cancel)
        return 0;
    if (m_protocol)
        m_protocol->Close();
    m_protocol = std::move(incoming);
    return 1;
}

void NET_TASK::CloseProtocol()
{
    CLockGuard hold(m_lock);
    if (m_protocol)
        m_protocol->Close();
}

bool NET_TASK::Sleep(uint32_t milliseconds)
{
    if (m_cancel)
        return true;
    m_wake.TimedLock(milliseconds);
    if (m_cancel) {
        m_wake.Unlock(); // keep the wake signalled for later sleeps
        return true;
    }
    return false;
}
