#pragma once

#include <cstdint>

// What the download service asks of the download store. The store's notices
// to its observers must only post: they run under the service's table lock.
class IServiceStore
{
public:
    virtual ~IServiceStore() = default;
    // Marks the download queued; false when the store refuses (connecting,
    // downloading, unknown id).
    virtual bool QueueItem(uint32_t urlID) = 0;
    // Marks a download that never ran (or was taken out of the queue) stopped,
    // with an empty block state and no progress.
    virtual void StopItem(uint32_t urlID) = 0;
    // Marks a download failed whose job could not be started.
    virtual void FailItem(uint32_t urlID) = 0;
};
