/*
 * Carries a download's stored record into the task a job runs on, and from that task into the
 * request that opens a connection. A waiting entry is built from the record first, then the retry
 * settings. Requests read the task's current fields, so a URL, login or cookie changed by a
 * redirect takes effect at the next open.
 */
#include "engine/jobs/JobTaskInfo.h"

#include "store/DownloadStore.h"
#include "store/Settings.h"

OPEN_REQUEST MakeOpenRequest(const JOB_TASK_INFO &task, const PROXY_SETTINGS &proxy, uint64_t start,
                             uint64_t end)
{
    OPEN_REQUEST request;
    request.Proxy = proxy;
    request.URL = task.m_strURL;
    request.Start = start;
    request.End = end;
    request.User = task.m_strUserName;
    request.Password = task.m_strPasswd;
    request.Timeout = task.m_dwConnectTimeout;
    request.ExtraHeader = task.m_strExtraHeader;
    request.Cookie = task.m_strCookie;
    return request;
}

uint32_t FillTaskFromStore(JOB_TASK_INFO &task, uint32_t nURLID, CDownloadStore &store)
{
    DOWNLOAD_ITEM item;
    // The task is written only after the lookup succeeds; a 0 return leaves it untouched.
    if (store.GetItem(nURLID, item) == 0)
        return 0;
    FillTaskFromItem(task, item);
    return 1;
}

void FillTaskFromItem(JOB_TASK_INFO &task, const DOWNLOAD_ITEM &item)
{
    task.m_strFileName = item.FileName;
    task.m_strTempFileName = item.TempFileName;
    // A negative size would wrap to a huge unsigned number, so -1 becomes 0, which makes
    // PrepareAfterOpen take the server's length.
    task.m_ullSize = item.Size > 0 ? static_cast<uint64_t>(item.Size) : 0;
    task.m_strURL = item.URL;
    task.m_strUserName = item.UserName;
    task.m_strPasswd = item.Passwd;
    task.m_strComment = item.Comment;
    task.m_strCookie = item.Cookie;
    task.m_BlockInfo = item.BlockInfo;
    task.m_ullTotalBytesReceived =
        item.TotalBytesReceived > 0 ? static_cast<uint64_t>(item.TotalBytesReceived) : 0;
    task.m_dwElapsed = item.Elapsed;
    task.m_dwSplitDownloadNum = item.SplitDownloadNum;
    task.m_dwExpectedRecordingMinutes = item.ExpectedRecordingMinutes;
    // Values outside 0 to 5 become 5: both -1 and 7 give 5, while 0 stays 0.
    task.m_dwPriority = item.Priority >= 0 && item.Priority <= 5 ? static_cast<uint32_t>(item.Priority) : 5u;
    task.m_dwIsStreaming = item.IsStreaming;
    task.m_dwLengthKnown = item.CanbeResumed;
}

void ApplyRetrySettings(JOB_TASK_INFO &task, const CSettings &settings)
{
    const CONNECTION_OPTIONS connection = settings.GetConnection();
    task.m_dwRetryCount = connection.RetryCount;
    task.m_dwRetryForever = connection.RetryForever;
}

WAITING_JOB *BuildWaitingJob(uint32_t nURLID, CDownloadStore &store, const CSettings &settings)
{
    auto *task = new JOB_TASK_INFO;
    if (FillTaskFromStore(*task, nURLID, store) == 0) {
        delete task;
        return nullptr;
    }
    // The record fill leaves the retry fields alone, so they are set here.
    ApplyRetrySettings(*task, settings);
    auto *entry = new WAITING_JOB;
    entry->m_dwURLID = nURLID;
    entry->m_dwPriority = task->m_dwPriority;
    entry->m_pTask = task;
    return entry;
}
