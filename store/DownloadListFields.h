#pragma once

#include "store/ListTexts.h"

#include <QString>
#include <cstdint>

// The fields of a download that the download list shows and sorts by, as the
// store's listings hand them out: the figures and only the texts the list
// needs (file name, URL, URLorg), so that a long list is read without
// expanding whole records. Defaults and meanings as in DOWNLOAD_ITEM.
//
// The texts are shared with the store's record, not copied, and the figures
// follow them largest first with no padding between: a first listing of many
// downloads writes all its rows as new memory, which costs more than anything
// else it does.
struct DOWNLOAD_LIST_FIELDS
{
    QString FileName;
    CListTexts Texts; // URL and URLorg
    int64_t Size = 0;
    int64_t TotalBytesReceived = 0;
    int64_t CreatDate = 0;
    int64_t CompleteDate = 0;
    uint32_t URLID = 0;
    uint32_t CatID = 0;
    int32_t Status = -1;
    uint32_t StopReason = 0;
    int32_t Priority = 5;
    uint32_t Speed = 0;
    uint32_t Elapsed = 0;
    uint32_t TimeLeft = 0;
    uint32_t RetriesUsed = 0;
    uint32_t RetryLimit = 0;
    uint32_t CanbeResumed = 1;
    uint32_t IsStreaming = 0;
    uint32_t ServerSupportResume = 1;
};
