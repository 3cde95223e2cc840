#pragma once

#include "core/list/ListSource.h"

#include <memory>

class CDownloadStore;

// The list service's reads over the download store.
class CStoreListSource : public IListSource
{
public:
    // Each fetch holding the source holds the store too.
    explicit CStoreListSource(std::shared_ptr<CDownloadStore> store)
        : m_store(std::move(store))
    {
    }

    bool ListRows(int32_t nViewKind, int32_t nViewId, std::vector<uint32_t> &ids, std::vector<LIST_ROW> &rows,
                  const AbortFlag *pAbort) override;
    bool GetItem(uint32_t nURLID, DOWNLOAD_ITEM &out) override;
    int64_t Now() const override;

private:
    // Sets each finished row's bFileExists at once; false when aborted.
    static bool LookUpFiles(std::vector<LIST_ROW> &rows, const AbortFlag *pAbort);

    std::shared_ptr<CDownloadStore> m_store;
};
