#pragma once

#include "core/list/ListRow.h"
#include "core/list/ListRowRules.h"
#include "core/list/ListSort.h"
#include "core/list/ListSource.h"
#include "store/NotifyRecord.h"
#include "store/StoreObserver.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class CQNObservable;
struct JOB_TASK_INFO;

// How the list service reaches the list view: the two posted notices. Both
// are called from any thread (the fetch thread, a thread that changed the
// store) and must only post.
class IListNoticeSink
{
public:
    virtual ~IListNoticeSink() = default;
    // UM_LIST_READY: a new list is ready (or the count to show again).
    virtual void PostListReady(uint32_t nCount) = 0;
    // UM_LIST_NOTIFY: a copy of a store notice; the receiver owns it.
    virtual void PostListNotify(std::unique_ptr<NOTIFY_RECORD> record) = 0;
};

// What the rows do, told on the user-interface thread around each change, so
// that a model can announce it.
class IListRowObserver
{
public:
    virtual ~IListRowObserver() = default;
    virtual void BeginReset() = 0;
    virtual void EndReset() = 0;
    virtual void BeginInsert(int nRow) = 0;
    virtual void EndInsert() = 0;
    // Rows nFirst..nLast leave the list.
    virtual void BeginRemove(int nFirst, int nLast) = 0;
    virtual void EndRemove() = 0;
    virtual void RowsChanged(int nFirst, int nLast) = 0;
    // Only the cells of the columns in nColumns (bit n: column n) changed.
    virtual void CellsChanged(int nRow, uint32_t nColumns) = 0;
};

// The model of the download list: the rows of the current view (ids and
// copied display fields) in display order, the view, the sort, and the row
// rules that keep the rows current from the store's notices.
//
// Threads: the rows belong to the user-interface thread (every call below but
// Start, Stop and HandleNotification runs there). A view change fetches its
// list on a thread of its own ("CListService-GetListThread"), which builds and
// sorts the rows without the lock and hands them over through a pending slot;
// the user-interface thread adopts them on UM_LIST_READY. Store notices arrive
// on the thread that changed the store and are only copied and posted.
//
// The fetch threads share the service's state and its source by shared
// ownership, so a fetch that outlives Stop or ReleaseSource touches nothing
// freed: the source holds its own share of the store.
class CListService : public CStoreObserver
{
public:
    explicit CListService(std::shared_ptr<IListSource> source);
    ~CListService() override;
    CListService(const CListService &) = delete;
    CListService &operator=(const CListService &) = delete;

    // The document's prepare step: sort column 8 ascending, not stopping.
    void Prepare();
    void SetNoticeSink(IListNoticeSink *pSink);
    void SetRowObserver(IListRowObserver *pObserver) { m_rowObserver = pObserver; }

    // Attaches to the store's notices; 1.
    int Start(CQNObservable &subject);
    // Stops taking notices and fetches: detaches, cancels every fetch and waits
    // up to `waitMs` for them; 1 when none was left, 0 on time-out. The lock is
    // not held while waiting.
    int Stop(uint32_t waitMs = 5000);
    // Cancels the fetches, waits up to `waitMs` until none is inside the
    // source and lets go of it; a fetch still inside keeps its own share. 1
    // when none was inside, 0 on time-out.
    int ReleaseSource(uint32_t waitMs = 5000);

    void SetView(int32_t nViewKind, int32_t nViewId, bool bForce);
    // The same column again reverses the order; an empty list changes nothing.
    void SortBy(int nColumn);
    // UM_LIST_READY: takes over a fetched list when one is waiting for the
    // current view. The row count.
    uint32_t AdoptFetchedList();
    // UM_REFRESH_ACTIVE_ROWS: reads the downloads whose progress changed since
    // the last call again; the number of rows refreshed.
    int RefreshChangedRows();

    uint32_t GetCount() const { return static_cast<uint32_t>(m_ids.size()); }
    uint32_t GetItemId(int nRow) const;
    int FindItem(uint32_t nURLID) const;
    QString GetOriginalURL(int nRow) const;
    // The task of the download at the row, filled from its stored record
    // (resume state, names, address, login, comment, cookie, connections,
    // recording limit, priority, streaming and length flags), and its id. 1,
    // or 0 for a row outside the list or a record that cannot be read.
    int GetTaskInfo(int nRow, JOB_TASK_INFO &task, uint32_t &nURLID) const;
    QString GetCellText(int nRow, int nColumn) const;
    // The row's copied fields; null outside the list.
    const LIST_ROW *GetRow(int nRow) const;
    int32_t GetViewKind() const;
    int32_t GetViewId() const;
    int GetSortColumn() const;
    bool IsAscending() const;

    // Row updates for UM_LIST_NOTIFY: 1 when the list changed (or a listed
    // row was refreshed), and the new count.
    int HandleNotification_urlinsert(uint32_t nURLID, uint32_t nCatID, int32_t nValue, uint32_t &nCount);
    int HandleNotification_urldelete(uint32_t nURLID, uint32_t nCatID, int32_t nValue, uint32_t &nCount);
    int HandleNotification_urlupdate(uint32_t nURLID, uint32_t nCatID, int32_t nValue, uint32_t &nCount);
    int HandleNotification_statusupdate(uint32_t nURLID, uint32_t nCatID, int32_t nValue, uint32_t &nCount);
    // Dispatches a posted notice by kind; kinds other than 1-4 are ignored (0).
    int HandleListNotice(const NOTIFY_RECORD &record, uint32_t &nCount);
    // The same for notices gathered in order: the rows that neighbouring
    // deletions remove leave in one pass, so deleting many downloads costs
    // one move of the rows, not one per download. 1 when the list changed.
    int HandleListNotices(const std::vector<NOTIFY_RECORD> &records, uint32_t &nCount);

    // Store notices (any thread): kinds 1-4 are copied and posted, progress
    // marks the download for the next refresh.
    int HandleNotice(const NOTIFY_RECORD &notice) override;

    struct Core;

private:
    int HandleRowNotice(uint32_t nKind, uint32_t nURLID, uint32_t nCatID, int32_t nValue, uint32_t &nCount);
    // What a notice does to the rows; `item` and `known` say what the store
    // holds, `row` where the download is listed (-1: not listed).
    RowAction DecideRowNotice(uint32_t nKind, uint32_t nURLID, uint32_t nCatID, int32_t nValue,
                              DOWNLOAD_ITEM &item, bool &known, int &row) const;
    // Removes the rows (ascending, each once) in one pass over the list.
    void RemoveRows(const std::vector<int> &rows);
    void RebuildIndex();
    void ReplaceRows(std::vector<uint32_t> ids, std::vector<LIST_ROW> rows);
    // Empties the list, keeping its rows as the next fetch's spare.
    void PutRowsAway();
    void StartFetch();

    std::shared_ptr<Core> m_core;
    CQNObservable *m_subject = nullptr;
    IListRowObserver *m_rowObserver = nullptr;
    std::vector<uint32_t> m_ids;
    std::vector<LIST_ROW> m_rows;
    // Row of each listed id, kept beside the order, so a notice finds its
    // row at the same cost at any length of the list.
    std::unordered_map<uint32_t, uint32_t> m_rowOf;
};
