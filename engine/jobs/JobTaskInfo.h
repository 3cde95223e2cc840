#pragma once

#include "engine/net/GenericProtocol.h"
#include "util/ByteBuffer.h"

#include <QString>
#include <atomic>
#include <cstdint>

class CDownloadStore;
class CSettings;
struct DOWNLOAD_ITEM;

// One waiting or running download as the engine needs it: where to fetch from,
// with which login, into which files, how to retry and how far earlier runs got.
// Built by a producer, owned by the waiting queue and then by the running job.
//
// The flags the first connection learns from the server are read meanwhile by
// the other connections and the one-second timer, so they are atomic. The texts
// are written by the first connection before any other connection starts.
// The password is held in the clear in memory only; never log it.
struct JOB_TASK_INFO
{
    uint32_t m_dwBlockMode = 0;
    CByteBuffer m_BlockInfo;
    uint64_t m_ullTotalBytesReceived = 0;
    uint32_t m_dwElapsed = 0;
    QString m_strFileName;
    QString m_strTempFileName;
    uint64_t m_ullSize = 0;
    QString m_strURL;
    QString m_strUserName;
    QString m_strPasswd;
    QString m_strExtraHeader;
    QString m_strComment;
    QString m_strCookie;
    uint32_t m_dwConnectTimeout = 120;
    uint32_t m_dwReadTimeout = 120;
    std::atomic<uint32_t> m_dwSplitDownloadNum {0};
    uint32_t m_dwRetryDelay = 5000;
    uint32_t m_dwRetryCount = 10;
    uint32_t m_dwRetryForever = 0;
    std::atomic<uint32_t> m_dwIsStreaming {0};
    std::atomic<uint32_t> m_dwLengthKnown {1};
    std::atomic<uint32_t> m_dwServerSupportResume {1};
    uint32_t m_dwStartOffset = 0;
    uint32_t m_dwReadSize = 0;
    uint32_t m_dwLiveStopOnConnectLost = 1;
    uint32_t m_dwExpectedRecordingMinutes = 0;
    uint32_t m_dwPriority = 5;

    JOB_TASK_INFO() = default;
    JOB_TASK_INFO(const JOB_TASK_INFO &) = delete;
    JOB_TASK_INFO &operator=(const JOB_TASK_INFO &) = delete;
};

// The Open of one of the task's connections: its URL, login, extra header,
// cookie and connect time-out, for the bytes start..end (end 0: to the end).
OPEN_REQUEST MakeOpenRequest(const JOB_TASK_INFO &task, const PROXY_SETTINGS &proxy, uint64_t start,
                             uint64_t end);

// The envelope in which a task reaches the download service; it owns the task.
struct WAITING_JOB
{
    uint32_t m_dwURLID = 0;
    uint32_t m_dwPriority = 5; // 0 (served first) to 5
    JOB_TASK_INFO *m_pTask = nullptr;

    WAITING_JOB() = default;
    ~WAITING_JOB() { delete m_pTask; }
    WAITING_JOB(const WAITING_JOB &) = delete;
    WAITING_JOB &operator=(const WAITING_JOB &) = delete;
};

// Copies the stored record of the download into the task: names, size, URL,
// login, comment, cookie, the resume state (block state deep, bytes received,
// elapsed seconds), connections, recording limit, priority, streaming flag and
// whether the length is known (the record's CanbeResumed). The other fields
// keep what they hold. 1, or 0 with the task untouched when the store has no
// record of the download. A damaged record's negative counts read as 0 and a
// priority outside 0-5 as 5 (not set), so the task never asks for a huge size
// or a list the queue refuses.
uint32_t FillTaskFromStore(JOB_TASK_INFO &task, uint32_t nURLID, CDownloadStore &store);
// The same copy from a record already read.
void FillTaskFromItem(JOB_TASK_INFO &task, const DOWNLOAD_ITEM &item);

// What every producer does after filling: the connection settings decide how
// often the first connection is retried (RetryCount, RetryForever).
void ApplyRetrySettings(JOB_TASK_INFO &task, const CSettings &settings);

// The one way to queue a stored download (start, resume, re-download, paste,
// the scheduler's start): a task filled from the record, the retry settings
// applied, wrapped with the record's priority. The caller owns the entry until
// it hands it to the download service; nullptr when the store has no record of
// the download.
WAITING_JOB *BuildWaitingJob(uint32_t nURLID, CDownloadStore &store, const CSettings &settings);
