#pragma once

#include "core/list/ListSource.h"

class CDownloadStore;

// The list service's reads over the download store.
class CStoreListSource : public IListSource
{
public:
    explicit CStoreListSource(CDownloadStore &store)
        : m_store(store)
    {
    }

    bool ListRows(int32_t nViewKind, int32_t nViewId, std::vector<uint32_t> &ids, std::vector<LIST_ROW> &rows,
                  const AbortFlag *pAbort) override;
    bool GetItem(uint32_t nURLID, DOWNLOAD_ITEM &out) override;
    int64_t Now() const override;

private:
    // Sets each finished row's bFileExists at once; false when aborted.
    static bool LookUpFiles(std::vector<LIST_ROW> &rows, const AbortFlag *pAbort);

    CDownloadStore &m_store;
};
