/*
 * Moves downloads from waiting to running and, when a stop asked for it, back to waiting. A queued
 * entry sits both in the priority queue and in idMap; a wake-up makes the worker pop entries,
 * build their jobs through the factory and start them while the table has room. A job's end notice
 * takes it out of the table and wakes the worker again for the freed place. Queue, table and idMap
 * must agree, so they are changed under tableLock, which Startup releases for the first time.
 * Shutdown ends the worker before it empties them.
 */
#include "engine/jobs/DownloadService.h"

#include "engine/jobs/ActiveJobTable.h"
#include "platform/TraceSink.h"
#include "store/Settings.h"
#include "util/SemaphoreLock.h"
#include "util/ThreadLib.h"
#include "util/TimedLockGuard.h"

#include <QHash>
#include <atomic>

namespace {

// Bounds the destructor's wait only; the operations and Shutdown use m_lockWaitMs, which can be
// changed.
constexpr uint32_t kLockWaitMs = 3000;
// Negative, so it cannot collide with a priority: QueueLocked admits only values from 0 to
// kPriorities - 1.
constexpr int32_t kRunning = -1;

void Trace(const char *line)
{
    platform::TraceSink::WriteF("%s", line);
}

} // namespace

// The shared core is also every job's host: a job ticks, stops and changes its
// connection count through it, under the table lock like every other caller.
struct CDownloadService::Core : IJobHost, std::enable_shared_from_this<Core>
{
    Core(IServiceStore &s, IDownloadJobFactory &f)
        : store(s)
        , factory(f)
    {
        idMap.reserve(17);
    }

    IServiceStore &store;
    IDownloadJobFactory &factory;
    CSemaphoreLock tableLock;       // taken until Startup
    CSemaphoreLock workSignal;      // one pending wake-up at most
    CSemaphoreLock workerEnded;     // released by the worker as it leaves
    QHash<uint32_t, int32_t> idMap; // waiting: its priority; running: -1
    CWaitingJobQueue queue;
    CActiveJobTable table;
    std::atomic<bool> shutdown {false};
    std::atomic<bool> closed {false}; // the service is gone: store and factory too

    // Wake-ups that come while one is pending merge into it. None is lost by that, since the
    // worker starts as many entries per wake-up as there is room for.
    void Wake() { workSignal.Unlock(); }

    // Caller holds tableLock. Refused entries are freed with their tasks.
    bool QueueLocked(WAITING_JOB *entry)
    {
        // The order matters: the store is asked to mark the download as queued only after a
        // duplicate id, a disabled queue and a priority out of range have been ruled out, so those
        // refusals leave its record alone.
        if (idMap.contains(entry->m_dwURLID) || !queue.IsEnabled()
            || entry->m_dwPriority >= CWaitingJobQueue::kPriorities || !store.QueueItem(entry->m_dwURLID)
            || !queue.Add(entry)) {
            delete entry;
            return false;
        }
        idMap.insert(entry->m_dwURLID, static_cast<int32_t>(entry->m_dwPriority));
        return true;
    }

    // Caller holds tableLock. 1 when a running job took the stop.
    int StopLocked(uint32_t urlID, const char *notInMap, const char *notInList)
    {
        auto it = idMap.find(urlID);
        if (it == idMap.end()) {
            Trace(notInMap);
            return 0;
        }
        // A running job is only asked to stop here. It keeps its place in the table and its id in
        // the map until its end notice reaches JobEnded, so the id cannot be queued again before
        // that.
        if (it.value() == kRunning) {
            if (auto job = table.Find(urlID)) {
                job->Stop(false);
                return 1;
            }
            return 0;
        }
        // The map's value names the priority list to search, which is why it must follow every
        // change of priority.
        WAITING_JOB *entry = queue.Take(urlID, static_cast<uint32_t>(it.value()));
        if (entry == nullptr) {
            Trace(notInList);
            return 0;
        }
        idMap.erase(it);
        store.StopItem(urlID);
        delete entry;
        return 0;
    }

    // Caller holds tableLock: starts one waiting download.
    void StartOneLocked()
    {
        // The caller has checked that the queue is not empty: the entry is used without a null
        // test.
        WAITING_JOB *entry = queue.PopHighest();
        const uint32_t urlID = entry->m_dwURLID;
        JOB_TASK_INFO *task = entry->m_pTask;
        // The factory takes the task even when it builds nothing, so the entry lets go of it
        // first; deleting the entry would otherwise free the task a second time.
        entry->m_pTask = nullptr;
        std::weak_ptr<Core> weak = weak_from_this();
        // The notice holds the core weakly. The core's table owns the job, so a strong pointer
        // inside the job would form a cycle and keep both alive.
        auto job = factory.CreateJob(urlID, entry->m_dwPriority, task, weak, [weak](IServiceJob *ended) {
            if (auto core = weak.lock())
                core->JobEnded(ended);
        });
        if (!job) {
            idMap.remove(urlID);
            store.FailItem(urlID);
            delete entry;
            return;
        }
        // The way back: the task returns from the job to the entry and the entry to the queue. The
        // map still holds the waiting priority, so it needs no change.
        if (!table.Add(job)) {
            Trace("!!!!!!!!!!WorkerThreadFunc-shouldn't reach here\r\n");
            entry->m_pTask = job->TakeTask();
            job.reset();
            queue.PutBack(entry);
            return;
        }
        // Replaces the waiting priority before the job starts. A connection thread that ends at
        // once waits for tableLock in JobEnded, and so finds table and map already settled.
        idMap.insert(urlID, kRunning);
        delete entry;
        if (job->Start() != 1) {
            // No thread runs it, so it would never end: take it out again.
            table.Remove(job.get());
            idMap.remove(urlID);
            store.FailItem(urlID);
        }
    }

    // Caller holds tableLock: the job is this service's running job.
    bool IsRunningLocked(const IServiceJob &job)
    {
        // Compares the object, not just the id: after a requeue a new job may run under the same
        // id, and a late call from the old one must not act on it.
        return !closed && table.Find(job.GetURLID()).get() == &job;
    }

    void OnJobTick(IServiceJob &job, uint32_t &stop) override
    {
        // The tick and the stop it may ask for are two separate holds of the lock. The job can end
        // between them, so StopJob checks again that it is running.
        CLockGuard hold(tableLock);
        if (IsRunningLocked(job))
            job.UpdateStatistics(stop);
    }

    void StopJob(IServiceJob &job) override
    {
        CLockGuard hold(tableLock);
        if (IsRunningLocked(job))
            job.Stop(false);
    }

    void SetJobConnections(IServiceJob &job, uint32_t connections) override
    {
        if (connections == 0)
            return;
        CLockGuard hold(tableLock);
        if (IsRunningLocked(job))
            job.SetSplitCount(connections);
    }

    int JobEnded(IServiceJob *job)
    {
        // Keeps the job alive after the table has dropped its share, until the lock is released.
        std::shared_ptr<IServiceJob> held;
        {
            CLockGuard hold(tableLock);
            // Tested under the lock and before anything else, because the store may no longer
            // exist once the service is closed.
            if (closed)
                return 0;
            held = table.Remove(job);
            if (!held)
                return 0;
            // The id must leave the map before the requeue below, since QueueLocked refuses an id
            // it still finds there. If the entry is refused for another reason, it is freed with
            // its task.
            idMap.remove(held->GetURLID());
            if (held->WantsRequeue()) {
                auto *entry = new WAITING_JOB;
                entry->m_dwURLID = held->GetURLID();
                entry->m_dwPriority = held->GetPriority();
                entry->m_pTask = held->TakeTask();
                QueueLocked(entry);
            }
        }
        // Needed without a requeue too: the place this job gave up may let another waiting
        // download start.
        Wake();
        held.reset(); // outside the lock: the job's destructor may take its own
        return 1;
    }
};

CDownloadService::CDownloadService(IServiceStore &store, IDownloadJobFactory &factory)
    : m_core(std::make_shared<Core>(store, factory))
{
}

CDownloadService::~CDownloadService()
{
    Shutdown();
    // From here on, late end notices find the core closed.
    const bool locked = m_core->tableLock.TimedLock(kLockWaitMs) == 1;
    // Set under the lock, so a callback has either finished with the store or will see the flag.
    // The flag is atomic because it is set even when the wait for the lock runs out.
    m_core->closed = true;
    if (locked)
        m_core->tableLock.Unlock();
}

void CDownloadService::Init()
{
    m_core->shutdown = false;
}

int CDownloadService::Startup(const CSettings &settings)
{
    if (m_started)
        return 1;
    // Hands the thread its own share of the core, so the core outlives the service if the worker
    // does. The worker frees this heap copy; when no thread was created, it is freed here.
    auto *core = new std::shared_ptr<Core>(m_core);
    m_workerThreadID = ThreadLib::CreateThread(&CDownloadService::WorkerThreadFunc, core);
    if (m_workerThreadID == 0) {
        delete core;
        return 0;
    }
    ThreadLib::SetThreadName(m_workerThreadID, QStringLiteral("DownloadServiceWorker"));
    std::weak_ptr<Core> weak = m_core;
    ThreadLib::SetStopRoutine(m_workerThreadID, [weak] {
        if (auto c = weak.lock())
            c->Wake();
    });
    // The thread runs only from here on, with its name and stop routine already in place.
    ThreadLib::ResumeThread(m_workerThreadID);

    const uint32_t maximum = settings.GetConnection().MaxActiveInQueue;
    if (maximum == 0)
        Trace("CDownloadService::Startup::connectionOptions.m_dwMaxActiveInQueue = 0\r\n");
    m_core->queue.Enable();
    m_core->table.SetMax(maximum);
    m_started = true;
    // Opens the service to callers once queue and table are enabled. No wake-up is needed: while
    // the lock was taken, nothing could be queued.
    m_core->tableLock.Unlock();
    return 1;
}

uint32_t CDownloadService::WorkerThreadFunc(void *argument)
{
    std::shared_ptr<Core> core = *static_cast<std::shared_ptr<Core> *>(argument);
    delete static_cast<std::shared_ptr<Core> *>(argument);
    for (;;) {
        core->workSignal.Lock();
        // Tested right after the wake-up, so that the one sent by Shutdown ends the thread.
        // workerEnded is released when the worker has finished with the tables.
        if (core->shutdown) {
            core->workerEnded.Unlock();
            return 0;
        }
        core->tableLock.Lock();
        // With a maximum of 10, 8 jobs running and 5 entries waiting, two starts fill the table
        // and three entries stay until a job ends or the maximum is raised. The shutdown flag is
        // read before each start, so a long queue does not hold up the end.
        while (!core->shutdown && core->table.HasRoom() && !core->queue.IsEmpty()) {
            core->StartOneLocked();
            // Let others in between two starts.
            core->tableLock.Unlock();
            core->tableLock.Lock();
        }
        core->tableLock.Unlock();
    }
}

int CDownloadService::AddWaitingJob(uint32_t urlID, uint32_t priority, JOB_TASK_INFO *task)
{
    if (urlID == 0) {
        delete task;
        return 0;
    }
    auto *entry = new WAITING_JOB;
    entry->m_dwURLID = urlID;
    entry->m_dwPriority = priority;
    entry->m_pTask = task;
    return AddWaitingJob(entry);
}

int CDownloadService::AddWaitingJob(WAITING_JOB *entry)
{
    if (entry == nullptr)
        return 0;
    if (entry->m_dwURLID == 0 || entry->m_pTask == nullptr) {
        delete entry;
        return 0;
    }
    // The result is carried out of the block so that the worker is woken after the lock is free;
    // woken earlier, it would only block on it.
    bool queued = false;
    {
        CTimedLockGuard hold(m_core->tableLock, m_lockWaitMs);
        if (!hold.IsHeld()) {
            Trace("CDownloadService::AddWaitingJob-table lock not taken\r\n");
            delete entry;
            return 0;
        }
        queued = m_core->QueueLocked(entry);
    }
    if (queued)
        m_core->Wake();
    return queued ? 1 : 0;
}

int CDownloadService::AddWaitingJobs(std::vector<WAITING_JOB *> entries)
{
    if (entries.empty())
        return 0;
    {
        CTimedLockGuard hold(m_core->tableLock, m_lockWaitMs);
        if (!hold.IsHeld()) {
            Trace("CDownloadService::AddWaitingJobs-table lock not taken\r\n");
            for (WAITING_JOB *entry : entries)
                delete entry;
            return 0;
        }
        for (WAITING_JOB *entry : entries) {
            if (entry == nullptr)
                continue;
            // An entry without a task must not reach the queue: ModifySplitDownloadNum writes
            // through the task of a waiting entry.
            if (entry->m_pTask == nullptr) {
                delete entry;
                continue;
            }
            m_core->QueueLocked(entry);
        }
    }
    m_core->Wake();
    // Says that the lock was taken, not that anything was queued: refused entries do not change
    // it.
    return 1;
}

int CDownloadService::StopDownloadingJob(uint32_t urlID)
{
    CTimedLockGuard hold(m_core->tableLock, m_lockWaitMs);
    if (!hold.IsHeld())
        return 0;
    // The traced number tells the two misses apart: 1 for an id that is not in the map, 2 for one
    // the map calls waiting but its list does not hold.
    return m_core->StopLocked(urlID, "CDownloadService::StopDownloadingJob-1\r\n",
                              "CDownloadService::StopDownloadingJob-2\r\n");
}

int CDownloadService::StopDownloadingJobs(const std::vector<uint32_t> &urlIDs)
{
    CTimedLockGuard hold(m_core->tableLock, m_lockWaitMs);
    if (!hold.IsHeld())
        return 0;
    for (uint32_t urlID : urlIDs)
        m_core->StopLocked(urlID, "CDownloadService::StopDownloadingJobs-1\r\n",
                           "CDownloadService::StopDownloadingJobs-2\r\n");
    return 1;
}

int CDownloadService::StopAllDownloadingJobs()
{
    CTimedLockGuard hold(m_core->tableLock, m_lockWaitMs);
    if (!hold.IsHeld())
        return 0;
    m_core->table.StopAll();
    // Runs under the same hold as StopAll, so the worker cannot start a waiting download in a
    // place that a stopped job leaves.
    while (WAITING_JOB *entry = m_core->queue.PopHighest()) {
        m_core->idMap.remove(entry->m_dwURLID);
        m_core->store.StopItem(entry->m_dwURLID);
        delete entry;
    }
    return 1;
}

int CDownloadService::ModifySplitDownloadNum(uint32_t urlID, uint32_t connections)
{
    if (connections == 0)
        return 0;
    CTimedLockGuard hold(m_core->tableLock, m_lockWaitMs);
    if (!hold.IsHeld())
        return 0;
    auto it = m_core->idMap.constFind(urlID);
    if (it == m_core->idMap.constEnd()) {
        Trace("CDownloadService::ModifySplitDownloadNum-3\r\n");
        return 0;
    }
    if (it.value() == kRunning) {
        if (auto job = m_core->table.Find(urlID)) {
            job->SetSplitCount(connections);
            return 1;
        }
        Trace("CDownloadService::ModifySplitDownloadNum-1\r\n");
        return 0;
    }
    if (WAITING_JOB *entry = m_core->queue.Find(urlID, static_cast<uint32_t>(it.value()))) {
        // Nothing runs yet, so the number is left in the task, which goes to the job when the
        // download starts.
        entry->m_pTask->m_dwSplitDownloadNum = connections;
        return 1;
    }
    Trace("CDownloadService::ModifySplitDownloadNum-2\r\n");
    return 0;
}

int CDownloadService::ModifyWaitingJobPriority(uint32_t urlID, uint32_t oldPriority, uint32_t newPriority)
{
    bool moved = false;
    {
        CTimedLockGuard hold(m_core->tableLock, m_lockWaitMs);
        moved = hold.IsHeld() && oldPriority < CWaitingJobQueue::kPriorities
            && m_core->queue.ChangePriority(urlID, oldPriority, newPriority);
        // Keeps the map in step with the queue. After a move from priority 2 to 0, a stale 2 would
        // make a later stop search the wrong list and leave the download waiting.
        if (moved)
            m_core->idMap.insert(urlID, static_cast<int32_t>(newPriority));
    }
    if (!moved)
        Trace("CDownloadService::ModifyWaitingJobPriority-1\r\n");
    return moved ? 1 : 0;
}

int CDownloadService::ModifyMaxDownloadJob(uint32_t maximum)
{
    if (maximum == 0) {
        Trace("CDownloadService::ModifyMaxDownloadJob-1\r\n");
        return 0;
    }
    {
        CTimedLockGuard hold(m_core->tableLock, m_lockWaitMs);
        if (!hold.IsHeld())
            return 0;
        m_core->table.ModifyMax(maximum);
    }
    m_core->Wake();
    return 1;
}

uint32_t CDownloadService::GetMaxDownloadJob()
{
    CTimedLockGuard hold(m_core->tableLock, m_lockWaitMs);
    return hold.IsHeld() ? m_core->table.GetMax() : 0;
}

int CDownloadService::HasDownloadingJobs()
{
    return GetDownloadingJobCount() > 0 ? 1 : 0;
}

uint32_t CDownloadService::GetDownloadingJobCount()
{
    CTimedLockGuard hold(m_core->tableLock, m_lockWaitMs);
    // Jobs told to stop still count until they have ended. A 0 can also mean that the lock was not
    // taken in time.
    return hold.IsHeld() ? m_core->table.GetCount() : 0;
}

uint32_t CDownloadService::GetWaitingJobCount()
{
    CTimedLockGuard hold(m_core->tableLock, m_lockWaitMs);
    uint32_t count = 0;
    if (!hold.IsHeld())
        return count;
    // Counts from the map, not the queue: the values 0, -1 and 3 give 2 waiting downloads.
    for (auto it = m_core->idMap.constBegin(); it != m_core->idMap.constEnd(); ++it)
        count += it.value() != kRunning ? 1 : 0;
    return count;
}

uint32_t CDownloadService::GetJobConnectionCount(uint32_t urlID)
{
    CTimedLockGuard hold(m_core->tableLock, m_lockWaitMs);
    if (!hold.IsHeld())
        return 0;
    auto job = m_core->table.Find(urlID);
    return job ? job->GetConnectionCount() : 0;
}

int CDownloadService::OnDownloadingJobEnd(IServiceJob *job)
{
    // Takes the same path as the factory's end notice; a second call for the same job no longer
    // finds it in the table and returns 0.
    return m_core->JobEnded(job);
}

void CDownloadService::Shutdown()
{
    if (!m_started || m_shutDown)
        return;
    m_shutDown = true;
    Core &core = *m_core;
    // Set before the wake-up: a worker woken first could still read false and go back to sleep for
    // good.
    core.shutdown = true;
    core.Wake();
    if (m_workerThreadID != 0) {
        // The worker goes first, so that it starts no job while the tables are being emptied. One
        // that does not leave in time is terminated.
        if (core.workerEnded.TimedLock(m_workerWaitMs) != 1)
            ThreadLib::TerminateThread(m_workerThreadID);
        m_workerThreadID = 0;
    }
    if (core.tableLock.TimedLock(m_lockWaitMs) != 1) {
        // Without the lock the tables are not touched; jobs ending later are
        // dropped once the service is gone.
        Trace("CDownloadService::Shutdown-table lock not taken\r\n");
        return;
    }
    core.queue.Clear(core.store);
    core.table.Disable();
    core.idMap.clear();
    // Released before the wait below: a job leaves the table through JobEnded, which needs this
    // lock, so holding it would make the wait run out while jobs are still ending.
    core.tableLock.Unlock();
    core.table.WaitEmpty(m_jobsWaitMs);
}

void CDownloadService::SetShutdownLimits(uint32_t workerMs, uint32_t lockMs, uint32_t jobsMs)
{
    m_workerWaitMs = workerMs;
    m_lockWaitMs = lockMs;
    m_jobsWaitMs = jobsMs;
}
