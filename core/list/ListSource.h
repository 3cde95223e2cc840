#pragma once

#include "core/list/ListRow.h"
#include "store/DownloadItem.h"
#include "store/ListColumns.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

// What the list service reads from the download store: the listings of the
// views and single records; the sort takes its keys from the rows. The
// program binds it to the store (CStoreListSource); tests slow or block the
// listings through it.
class IListSource
{
public:
    using AbortFlag = std::atomic<int>;
    virtual ~IListSource() = default;

    // The ids of a view (kind, id) in store order and their rows, by
    // position, with the finished files looked up (none for a view that does
    // not exist); false and nothing when aborted.
    virtual bool ListRows(int32_t nViewKind, int32_t nViewId, std::vector<uint32_t> &ids,
                          std::vector<LIST_ROW> &rows, const AbortFlag *pAbort) = 0;
    virtual bool GetItem(uint32_t nURLID, DOWNLOAD_ITEM &out) = 0;
    // Seconds since 1970 UTC, for the finished views' periods.
    virtual int64_t Now() const = 0;
};
