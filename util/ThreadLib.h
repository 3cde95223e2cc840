#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

// The program's thread library: every worker thread is created, named,
// resumed and stopped through it, keyed by a registry identifier. Each thread
// runs its routine inside a handler that reports an escaping exception to the
// event log under the source "ThreadLib", and removes its own record when it
// ends. Threads are never joined.
//
// Calling order: CreateThread (the thread waits at its start gate),
// SetThreadName, ResumeThread.
//
// There is no forced termination: TerminateThread abandons a thread. It takes
// the record out of the registry, runs the stop routine its owner registered
// (set a flag, shut a socket down) and returns; the thread ends by itself
// later and frees its own record. Whatever an abandoned thread still touches
// must therefore be kept alive by shared ownership, not by its owner.
namespace ThreadLib {

// A thread routine takes one pointer-sized argument and returns an exit code.
using ThreadRoutine = quint32 (*)(void *argument);

// Builds the registry with `bucketCount` buckets and registers the calling
// thread as the main record. Also ignores SIGPIPE for the process, so that a
// write to a socket the peer has closed fails instead of ending the program.
// 1 on success; 0 for a bucket count of 0 or no memory. A second call while
// initialised changes nothing and returns 1.
int Init(quint32 bucketCount);
// Waits up to 2000 ms for a thread that is just ending, then frees the
// registry. Threads still running keep their records and free them when they
// end, without touching the registry; threads created but never resumed are
// let go without running their routine. Every later call finds nothing.
int Cleanup();

// The identifier of a new thread waiting at its start gate, or 0 (also after
// Cleanup). In a process that never called Init, the first call builds the
// registry with 1999 buckets, as the program's start-up would.
quint32 CreateThread(ThreadRoutine routine, void *argument);
// As CreateThread with a stack of (stackKiB & 0xFFFFFF) KiB; 0 takes the
// default, and a size below the system's minimum is raised to it.
quint32 CreateThreadEx(ThreadRoutine routine, void *argument, quint32 stackKiB);

// Keeps the whole name in the registry; the operating system gets its first
// 15 bytes (its limit), cut at a character boundary. 0 for an unknown id.
int SetThreadName(quint32 id, const QString &name);
QString GetThreadName(quint32 id);
// Opens the start gate of a thread that was created and not yet resumed;
// 0 for an unknown id or a thread already resumed.
int ResumeThread(quint32 id);
// A thread cannot be suspended from outside here: this does nothing and
// returns 1 for a registered thread (0 otherwise), so callers fall through
// to their stop-and-abandon path.
int SuspendThread(quint32 id);
// Registers what TerminateThread calls to wake the thread (may be empty).
int SetStopRoutine(quint32 id, std::function<void()> stop);
// Abandons the thread (see above); 1 when it was registered, 0 for an
// unknown id, an ended or already abandoned thread and the main record.
// A thread never resumed ends without running its routine.
int TerminateThread(quint32 id);

// The registry identifier of the calling thread, 0 when it has none.
quint32 GetCurrentThreadId();
// Registered records, the main record included.
quint32 GetThreadCount();
// The bucket of an identifier: ((id >> 3) * 0x9E3779B1) mod 2^32 mod N.
quint32 BucketOf(quint32 id, quint32 bucketCount);

} // namespace ThreadLib
