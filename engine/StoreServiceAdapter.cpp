/*
 * Passes the service's queue, stop and fail requests to the download store, filling in fixed extra
 * arguments.
 */
#include "engine/StoreServiceAdapter.h"

#include "store/DownloadStore.h"

bool CStoreServiceAdapter::QueueItem(uint32_t urlID)
{
    return m_store.QueueItem(urlID) != 0;
}

void CStoreServiceAdapter::StopItem(uint32_t urlID)
{
    m_store.StopItem(urlID, CByteBuffer(), nullptr);
}

void CStoreServiceAdapter::FailItem(uint32_t urlID)
{
    m_store.SetFailed(urlID, 0);
}
