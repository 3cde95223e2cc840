/*
 * Looks up a stored download and copies its fields into a task, so an engine job can run from the
 * record. The lookup comes before the first assignment, which keeps the task unchanged on failure.
 */
#include "engine/FillTaskFromStore.h"

#include "store/DownloadStore.h"

uint32_t FillTaskFromStore(JOB_TASK_INFO &task, CDownloadStore &store, uint32_t urlID)
{
    DOWNLOAD_ITEM item;
    if (!store.GetItem(urlID, item))
        return 0;
    task.m_strFileName = item.FileName;
    task.m_strTempFileName = item.TempFileName;
    // A negative size becomes 0; cast directly, -1 would turn into 18446744073709551615.
    task.m_ullSize = item.Size > 0 ? uint64_t(item.Size) : 0;
    task.m_strURL = item.URL;
    task.m_strUserName = item.UserName;
    task.m_strPasswd = item.Passwd;
    task.m_strComment = item.Comment;
    task.m_strCookie = item.Cookie;
    task.m_BlockInfo = item.BlockInfo;
    task.m_ullTotalBytesReceived = item.TotalBytesReceived > 0 ? uint64_t(item.TotalBytesReceived) : 0;
    task.m_dwElapsed = item.Elapsed;
    task.m_dwSplitDownloadNum = item.SplitDownloadNum;
    task.m_dwExpectedRecordingMinutes = item.ExpectedRecordingMinutes;
    task.m_dwPriority = uint32_t(item.Priority);
    task.m_dwIsStreaming = item.IsStreaming;
    task.m_dwLengthKnown = item.CanbeResumed;
    return 1;
}
