#include "core/list/StoreListSource.h"

#include "core/list/ListColumns.h"
#include "store/DownloadStore.h"
#include "util/LargeBlock.h"
#include "util/PathsExist.h"

#include <ctime>

namespace {

// The single status a status view lists, or -1 for the views with a query
// of their own.
int32_t StatusOfView(int32_t nViewId)
{
    switch (nViewId) {
    case STATUSVIEW_COMPLETED:
        return STATUS_COMPLETED;
    case STATUSVIEW_QUEUED:
        return STATUS_QUEUED;
    case STATUSVIEW_FAILED:
        return STATUS_FAILED;
    case STATUSVIEW_STOPPED:
        return STATUS_STOPPED;
    case STATUSVIEW_NOT_STARTED:
        return STATUS_NOT_STARTED;
    case STATUSVIEW_SCHEDULED:
        return STATUS_SCHEDULED;
    default:
        return -1;
    }
}

bool Aborted(const IListSource::AbortFlag *pAbort)
{
    return pAbort != nullptr && pAbort->load() != 0;
}

} // namespace

bool CStoreListSource::ListRows(int32_t nViewKind, int32_t nViewId, std::vector<uint32_t> &ids,
                                std::vector<LIST_ROW> &rows, const AbortFlag *pAbort)
{
    ids.clear();
    rows.clear();
    // Room for the largest listing at once: a growing list would copy itself
    // and write twice the memory, while room never written costs nothing.
    const uint32_t nMost = m_store->GetCount();
    ids.reserve(nMost);
    if (rows.capacity() < nMost) {
        rows.reserve(nMost);
        AdviseLargeBlock(rows.data(), rows.capacity() * sizeof(LIST_ROW));
    }
    // The rows come with the ids, read in the same walk of the store.
    const CDownloadStore::ListFieldsSink take = [&rows](DOWNLOAD_LIST_FIELDS &&fields) {
        rows.emplace_back(std::move(fields));
    };
    switch (nViewKind) {
    case LISTMODE_STATUS:
        if (nViewId == STATUSVIEW_ALL)
            m_store->GetAllURLIDs(ids, pAbort, &take);
        else if (nViewId == STATUSVIEW_INCOMPLETE)
            m_store->GetIncompleteURLIDs(ids, pAbort, &take);
        else if (nViewId == STATUSVIEW_RUNNING)
            m_store->GetActiveURLIDs(ids, pAbort, &take);
        else if (StatusOfView(nViewId) >= 0)
            m_store->GetURLIDsByStatus(StatusOfView(nViewId), ids, pAbort, &take);
        break;
    case LISTMODE_CATEGORY:
        m_store->GetURLIDsByCategory(static_cast<uint32_t>(nViewId), ids, pAbort, &take);
        break;
    case LISTMODE_FINISHED:
        if (nViewId >= 0 && nViewId <= 3)
            m_store->GetCompletedURLIDs(static_cast<uint32_t>(nViewId), ids, pAbort, &take);
        break;
    default:
        break; // a view that does not exist lists nothing
    }
    // A listing that ended early (aborted, store closed) has no ids but may
    // have handed out rows.
    if (Aborted(pAbort) || rows.size() != ids.size()) {
        ids.clear();
        rows.clear();
        return !Aborted(pAbort);
    }
    // Outside the store's lock: the disk is slow.
    if (!LookUpFiles(rows, pAbort)) {
        ids.clear();
        rows.clear();
        return false;
    }
    return true;
}

bool CStoreListSource::LookUpFiles(std::vector<LIST_ROW> &rows, const AbortFlag *pAbort)
{
    std::vector<size_t> finished;
    std::vector<QString> paths;
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].bFileExists = false;
        if (rows[i].HasFile()) {
            finished.push_back(i);
            paths.push_back(rows[i].FileName);
        }
    }
    std::vector<uint8_t> exists;
    if (!PathsExist(paths, exists, pAbort))
        return false;
    for (size_t k = 0; k < finished.size(); ++k)
        rows[finished[k]].bFileExists = exists[k] != 0;
    return true;
}

bool CStoreListSource::GetItem(uint32_t nURLID, DOWNLOAD_ITEM &out)
{
    return m_store->GetItem(nURLID, out) != 0;
}

int64_t CStoreListSource::Now() const
{
    return static_cast<int64_t>(std::time(nullptr));
}
