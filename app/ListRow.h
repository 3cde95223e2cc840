#pragma once

#include "store/DownloadItem.h"

#include <QString>
#include <cstdint>

// The display fields of one download as the list shows them, copied from the
// store when the row is fetched or changed, so that drawing never reads the
// store.
struct LIST_ROW
{
    uint32_t URLID = 0;
    uint32_t CatID = 0;
    int32_t Status = -1;
    uint32_t StopReason = 0;
    int32_t Priority = 5;
    int64_t Size = 0;
    int64_t TotalBytesReceived = 0;
    uint32_t Speed = 0;
    uint32_t Elapsed = 0;
    uint32_t TimeLeft = 0;
    uint32_t RetriesUsed = 0;
    uint32_t RetryLimit = 0;
    int64_t CreatDate = 0;
    int64_t CompleteDate = 0;
    uint32_t CanbeResumed = 1;
    uint32_t IsStreaming = 0;
    uint32_t ServerSupportResume = 1;
    QString FileName;
    QString URLorg;
    QString URL;
    // Whether the finished file exists, looked up when the row is read, so
    // drawing never touches the disk.
    bool bFileExists = false;

    static LIST_ROW FromItem(const DOWNLOAD_ITEM &item);
};

// The text of a cell (empty for the icon and progress columns and for a column
// outside the table).
QString FormatListCell(const LIST_ROW &row, int column);

// The percentage the progress cell shows: received / size (a size of 0 counts
// as 1), capped at 100, truncated.
int ProgressPercent(int64_t received, int64_t size);
