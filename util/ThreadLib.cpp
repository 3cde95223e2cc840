#include "util/ThreadLib.h"

#include "platform/EventLog.h"
#include "platform/TraceSink.h"
#include "util/PointerList.h"
#include "util/SemaphoreLock.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cxxabi.h>
#include <exception>
#include <limits.h>
#include <new>
#include <pthread.h>

namespace ThreadLib {

namespace {

enum ThreadState : quint32 { StateEnded = 0, StateSuspended = 1, StateRunning = 2 };

// One record per registered thread. Every field after creation is read and
// written under the thread-operations lock.
struct THREAD_INFO
{
    pthread_t hThread {};
    quint32 dwThreadId = 0;
    quint32 nState = StateEnded;
    QString pszName; // empty when none was given
    ThreadRoutine pfnRoutine = nullptr;
    void *nArgument = nullptr;
    // Linux additions: the start gate stands in for creating the thread
    // suspended; an abandoned record has left the registry and belongs to
    // its thread alone.
    CSemaphoreLock startGate; // count 0 of 1: closed
    bool bAbandoned = false;
    bool bSkipRoutine = false;
    std::function<void()> stopRoutine;
};

// The process-wide state. It is allocated once and never destroyed, so a
// detached thread that ends while the process exits touches live memory.
// The four locks start released: a call before Init finds no registry and
// fails instead of waiting forever on a lock nobody will release.
struct Registry
{
    CPointerList *buckets = nullptr;
    quint32 bucketCount = 0;
    quint32 readerCount = 0;
    THREAD_INFO *mainRecord = nullptr;
    quint32 threadCount = 0;
    std::atomic<quint32> shuttingDown {0};
    CSemaphoreLock writerLock {CSemaphoreLock::kOpen};
    CSemaphoreLock readerGuard {CSemaphoreLock::kOpen};
    CSemaphoreLock operationsLock {CSemaphoreLock::kOpen};
    CSemaphoreLock exitLock {CSemaphoreLock::kOpen};
    std::atomic<quint32> lastId {0};
    // Never initialised, initialised, shut down: a first CreateThread in a
    // process that never called Init builds the registry itself.
    std::atomic<int> phase {0};
};

Registry &R()
{
    static Registry *registry = new Registry;
    return *registry;
}

thread_local quint32 t_currentId = 0;

constexpr quint32 kCleanupWaitMs = 2000;
constexpr quint32 kDefaultBuckets = 1999;
enum Phase { PhaseNever = 0, PhaseReady = 1, PhaseShutDown = 2 };
// The event text holds at most 1024 UTF-16 units with its terminating zero.
constexpr int kEventTextUnits = 1023;
constexpr int kOsNameBytes = 15;

// Identifiers are never reused (until the counter wraps), so a stale id held
// by an owner cannot reach another thread. They advance by 8 because the
// bucket hash drops the low three bits.
quint32 NextId()
{
    quint32 id;
    do {
        id = R().lastId.fetch_add(8) + 8;
    } while (id == 0);
    return id;
}

// Cut to the system's limit without splitting a UTF-8 sequence.
QByteArray OsThreadName(const QString &name)
{
    QByteArray bytes = name.toUtf8();
    if (bytes.size() <= kOsNameBytes)
        return bytes;
    int end = kOsNameBytes;
    while (end > 0 && (quint8(bytes[end]) & 0xC0) == 0x80)
        --end;
    return bytes.left(end);
}

// Writers of the registry. Callers hold the thread-operations lock or the
// exit lock; the writer lock keeps readers out.
bool RegisterThread(THREAD_INFO *info)
{
    Registry &r = R();
    r.writerLock.Lock();
    bool added = false;
    if (r.buckets) {
        added = r.buckets[BucketOf(info->dwThreadId, r.bucketCount)].AddTail(info) == 1;
        if (added)
            ++r.threadCount;
    }
    r.writerLock.Unlock();
    return added;
}

void UnregisterThread(THREAD_INFO *info)
{
    Registry &r = R();
    r.writerLock.Lock();
    // After Cleanup (or a Cleanup and a new Init) the record is in no list.
    if (r.buckets && r.buckets[BucketOf(info->dwThreadId, r.bucketCount)].Remove(info))
        --r.threadCount;
    r.writerLock.Unlock();
}

THREAD_INFO *FindThread(quint32 id)
{
    Registry &r = R();
    if (id == 0)
        return nullptr;
    EnterReader(r.readerCount, r.readerGuard, r.writerLock);
    THREAD_INFO *found = nullptr;
    if (r.buckets) {
        const CPointerList &bucket = r.buckets[BucketOf(id, r.bucketCount)];
        for (auto *node = bucket.GetHeadNode(); node && !found; node = node->pNext) {
            auto *info = static_cast<THREAD_INFO *>(node->pItem);
            if (info->dwThreadId == id)
                found = info;
        }
    }
    LeaveReader(r.readerCount, r.readerGuard, r.writerLock);
    return found;
}

void FreeThreadInfo(THREAD_INFO *info)
{
    info->nState = StateEnded;
    delete info;
}

void ReportException(THREAD_INFO *info, const char *what)
{
    Registry &r = R();
    r.operationsLock.Lock();
    const QString name = info->pszName;
    r.operationsLock.Unlock();

    const QString text = (QStringLiteral("ThreadLib::Thread Exception::") + name).left(kEventTextUnits);
    platform::EventLog::Event event;
    event.source = QStringLiteral("ThreadLib");
    event.type = platform::EventLog::Error;
    event.category = 0;
    event.id = 0;
    event.strings = QStringList {text};
    platform::EventLog::Report(event);
    // The event keeps its fixed text; the exception's own message goes to the
    // trace so that the fault can be found.
    platform::TraceSink::WriteF("ThreadLib: thread %u (%s) ended by an exception: %s\r\n", info->dwThreadId,
                                name.toUtf8().constData(), what ? what : "(not a standard exception)");
}

// The end of a thread's life: out of the registry, record freed. All of it
// happens under the exit lock and the thread-operations lock, so no other
// operation can be using the record while it goes.
void EndThread(THREAD_INFO *info)
{
    Registry &r = R();
    r.exitLock.Lock();
    r.operationsLock.Lock();
    // An abandoned record has already left the registry; after Cleanup the
    // registry is gone. Either way the record is this thread's to free.
    if (!r.shuttingDown.load() && !info->bAbandoned)
        UnregisterThread(info);
    FreeThreadInfo(info);
    r.operationsLock.Unlock();
    r.exitLock.Unlock();
}

void *ThreadEntry(void *argument)
{
    auto *info = static_cast<THREAD_INFO *>(argument);
    info->startGate.Lock();
    // Written before the gate opened, under the lock that opened it.
    Registry &r = R();
    r.operationsLock.Lock();
    t_currentId = info->dwThreadId;
    const bool skip = info->bSkipRoutine;
    const ThreadRoutine routine = info->pfnRoutine;
    void *const routineArgument = info->nArgument;
    r.operationsLock.Unlock();

    if (!skip) {
        try {
            routine(routineArgument);
        } catch (abi::__forced_unwind &) {
            // pthread_exit or cancellation unwinds with this: it must go on,
            // or the process aborts. Clean up on the way.
            EndThread(info);
            throw;
        } catch (const std::exception &e) {
            ReportException(info, e.what());
        } catch (...) {
            ReportException(info, nullptr);
        }
    }
    EndThread(info);
    // Nobody joins the thread, so the exit code is not kept.
    return nullptr;
}

} // namespace

quint32 BucketOf(quint32 id, quint32 bucketCount)
{
    const quint32 hash = (id >> 3) * 0x9E3779B1u; // modulo 2^32 by overflow
    return bucketCount ? hash % bucketCount : 0;
}

int Init(quint32 bucketCount)
{
    if (bucketCount == 0)
        return 0;
    // The stand-in for starting the socket library: a send to a peer that
    // has gone must fail with EPIPE, not raise a signal that ends the program.
    std::signal(SIGPIPE, SIG_IGN);

    Registry &r = R();
    r.operationsLock.Lock();
    r.writerLock.Lock();
    if (r.buckets) {
        r.writerLock.Unlock();
        r.operationsLock.Unlock();
        return 1;
    }
    r.buckets = new (std::nothrow) CPointerList[bucketCount];
    r.bucketCount = r.buckets ? bucketCount : 0;
    r.threadCount = 0;
    r.mainRecord = nullptr;
    r.shuttingDown = 0;
    r.phase = PhaseReady;
    r.writerLock.Unlock();

    int result = 0;
    if (r.buckets) {
        auto *main = new (std::nothrow) THREAD_INFO;
        if (main) {
            main->hThread = pthread_self();
            main->dwThreadId = NextId();
            main->nState = StateRunning;
            if (RegisterThread(main)) {
                r.mainRecord = main;
                t_currentId = main->dwThreadId;
                result = 1;
            } else {
                delete main;
            }
        }
    }
    r.operationsLock.Unlock();
    return result;
}

int Cleanup()
{
    Registry &r = R();
    // A thread holds the exit lock only for its last few steps; the limit
    // keeps shutdown from hanging should one never let go.
    const bool haveExitLock = r.exitLock.TimedLock(kCleanupWaitMs) == 1;
    r.shuttingDown = 1;
    r.phase = PhaseShutDown;
    r.operationsLock.Lock();
    r.writerLock.Lock();
    if (r.buckets) {
        for (quint32 b = 0; b < r.bucketCount; ++b) {
            for (auto *node = r.buckets[b].GetHeadNode(); node; node = node->pNext) {
                auto *info = static_cast<THREAD_INFO *>(node->pItem);
                // Nobody can resume it any more: let it end without running.
                if (info->nState == StateSuspended) {
                    info->bSkipRoutine = true;
                    info->nState = StateRunning;
                    info->startGate.Unlock();
                }
            }
        }
        delete[] r.buckets;
        r.buckets = nullptr;
        r.bucketCount = 0;
        r.threadCount = 0;
    }
    if (r.mainRecord) {
        if (t_currentId == r.mainRecord->dwThreadId)
            t_currentId = 0;
        delete r.mainRecord;
        r.mainRecord = nullptr;
    }
    r.writerLock.Unlock();
    r.operationsLock.Unlock();
    // Release only what was taken: a release after a time-out would let two
    // holders in.
    if (haveExitLock)
        r.exitLock.Unlock();
    return 1;
}

quint32 CreateThread(ThreadRoutine routine, void *argument)
{
    return CreateThreadEx(routine, argument, 0);
}

quint32 CreateThreadEx(ThreadRoutine routine, void *argument, quint32 stackKiB)
{
    if (!routine)
        return 0;
    const size_t stackBytes = size_t(stackKiB & 0xFFFFFFu) << 10;

    Registry &r = R();
    if (r.phase == PhaseNever)
        Init(kDefaultBuckets);
    r.operationsLock.Lock();
    auto *info = new (std::nothrow) THREAD_INFO;
    quint32 id = 0;
    if (info) {
        info->dwThreadId = NextId();
        info->nState = StateSuspended;
        info->pfnRoutine = routine;
        info->nArgument = argument;

        pthread_attr_t attr;
        bool ok = pthread_attr_init(&attr) == 0;
        if (ok) {
            ok = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0
                && (stackBytes == 0
                    || pthread_attr_setstacksize(&attr, std::max<size_t>(stackBytes, PTHREAD_STACK_MIN)) == 0)
                // Registered before it exists, so a thread is never alive
                // without its record; it waits at the gate either way.
                && RegisterThread(info);
            if (ok && pthread_create(&info->hThread, &attr, ThreadEntry, info) != 0) {
                UnregisterThread(info);
                ok = false;
            }
            pthread_attr_destroy(&attr);
        }
        if (ok)
            id = info->dwThreadId;
        else
            delete info;
    }
    r.operationsLock.Unlock();
    return id;
}

int SetThreadName(quint32 id, const QString &name)
{
    Registry &r = R();
    r.operationsLock.Lock();
    THREAD_INFO *info = FindThread(id);
    if (info) {
        info->pszName = name;
        // The record exists, so its thread has not ended: the handle is valid.
        pthread_setname_np(info->hThread, OsThreadName(name).constData());
    }
    r.operationsLock.Unlock();
    return info ? 1 : 0;
}

QString GetThreadName(quint32 id)
{
    Registry &r = R();
    r.operationsLock.Lock();
    THREAD_INFO *info = FindThread(id);
    const QString name = info ? info->pszName : QString();
    r.operationsLock.Unlock();
    return name;
}

int ResumeThread(quint32 id)
{
    Registry &r = R();
    r.operationsLock.Lock();
    THREAD_INFO *info = FindThread(id);
    int result = 0;
    if (info && info->nState == StateSuspended) {
        info->nState = StateRunning;
        info->startGate.Unlock();
        result = 1;
    }
    r.operationsLock.Unlock();
    return result;
}

int SuspendThread(quint32 id)
{
    // Deliberately nothing: a thread cannot be stopped safely from outside on
    // this system (it might hold a lock or be inside the allocator). The only
    // caller goes on to TerminateThread, which abandons the thread.
    Registry &r = R();
    r.operationsLock.Lock();
    const int result = FindThread(id) ? 1 : 0;
    r.operationsLock.Unlock();
    return result;
}

int SetStopRoutine(quint32 id, std::function<void()> stop)
{
    Registry &r = R();
    r.operationsLock.Lock();
    THREAD_INFO *info = FindThread(id);
    if (info)
        info->stopRoutine = std::move(stop);
    r.operationsLock.Unlock();
    return info ? 1 : 0;
}

int TerminateThread(quint32 id)
{
    Registry &r = R();
    r.operationsLock.Lock();
    THREAD_INFO *info = FindThread(id);
    if (!info || info == r.mainRecord) {
        r.operationsLock.Unlock();
        return 0;
    }
    info->bAbandoned = true;
    UnregisterThread(info);
    std::function<void()> stop = std::move(info->stopRoutine);
    info->stopRoutine = nullptr;
    if (info->nState == StateSuspended) {
        info->bSkipRoutine = true;
        info->nState = StateRunning;
        info->startGate.Unlock();
    }
    r.operationsLock.Unlock();
    // Outside the lock: the owner's wake-up may take locks of its own. The
    // record may be gone by now; the routine was moved out of it.
    if (stop)
        stop();
    return 1;
}

quint32 GetCurrentThreadId()
{
    return t_currentId;
}

quint32 GetThreadCount()
{
    Registry &r = R();
    EnterReader(r.readerCount, r.readerGuard, r.writerLock);
    const quint32 count = r.threadCount;
    LeaveReader(r.readerCount, r.readerGuard, r.writerLock);
    return count;
}

} // namespace ThreadLib
