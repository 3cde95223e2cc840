#pragma once

#include "engine/ServiceStore.h"

class CDownloadStore;

// The download service's view of the download store.
class CStoreServiceAdapter : public IServiceStore
{
public:
    explicit CStoreServiceAdapter(CDownloadStore &store) : m_store(store) {}

    bool QueueItem(uint32_t urlID) override;
    void StopItem(uint32_t urlID) override;
    void FailItem(uint32_t urlID) override;

private:
    CDownloadStore &m_store;
};
