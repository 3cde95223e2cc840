#pragma once

#include <cstdint>
#include <vector>

// Kinds of the download store's change notices.
enum : uint32_t {
    NOTIFY_URLINSERT = 1,
    NOTIFY_URLDELETE = 2,
    NOTIFY_URLUPDATE = 3,
    NOTIFY_STATUSUPDATE = 4, // value = the new status
    NOTIFY_PROGRESS = 5,
    NOTIFY_CATEGORYDELETE = 6,
    NOTIFY_SELECTION = 7, // raised by the download list, never by the store
};

// One change notice. It lives on the notifying thread's stack: an observer
// copies what it needs (CopyHead) and posts it on.
struct NOTIFY_RECORD
{
    uint32_t nKind = 0;
    uint32_t nURLID = 0;
    uint32_t nCatID = 0;
    int32_t nValue = -1;
    std::vector<uint32_t> ids; // selection notices only

    // Copies kind, download, category and value, not the id list.
    void CopyHead(const NOTIFY_RECORD &other)
    {
        nKind = other.nKind;
        nURLID = other.nURLID;
        nCatID = other.nCatID;
        nValue = other.nValue;
    }
};

// Progress of a running job.
struct JOB_PROGRESS
{
    uint64_t nReceived = 0;
    uint32_t nSpeed = 0;
    uint32_t nElapsed = 0;
    uint32_t nSecondsLeft = 0;
    uint32_t nRetriesUsed = 0;
    uint32_t nRetryLimit = 0; // 0 = without limit
};
