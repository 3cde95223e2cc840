#include "core/list/ListService.h"

#include "core/list/ListColumns.h"
#include "core/list/ListRowRules.h"
#include "engine/jobs/JobTaskInfo.h"
#include "platform/TraceSink.h"
#include "store/DownloadStore.h"
#include "util/QNObservable.h"
#include "util/ThreadLib.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <unordered_set>

namespace {

constexpr int kInitialSortColumn = LIST_COLUMN_CREATED;
constexpr int32_t kNoView = -13;

struct FetchRequest
{
    std::atomic<int> cancelled {0};
    int32_t nViewId = 0;
    int32_t nViewKind = 0;
    uint64_t nGeneration = 0;
};

} // namespace

struct CListService::Core
{
    std::shared_ptr<IListSource> source;
    int sourceUsers = 0;

    std::mutex lock;
    std::condition_variable changed; // fetches ended, source users left
    IListNoticeSink *pSink = nullptr;
    std::map<uint32_t, std::shared_ptr<FetchRequest>> fetches;
    uint32_t dwFetchThread = 0;
    int32_t nViewKind = LISTMODE_STATUS;
    int32_t nViewId = kNoView;
    uint64_t nGeneration = 0;
    int nSortColumn = kInitialSortColumn;
    bool bAscending = true;
    bool bStopping = false;

    // A fetched list waiting for the user-interface thread.
    bool bPending = false;
    uint64_t nPendingGeneration = 0;
    std::vector<uint32_t> pendingIds;
    std::vector<LIST_ROW> pendingRows;
    // The rows of the list a view change put away, for the next fetch to
    // empty and fill again: freeing them is the fetch's work, not the
    // user-interface thread's, and their memory is already the program's.
    std::vector<uint32_t> spareIds;
    std::vector<LIST_ROW> spareRows;

    std::unordered_set<uint32_t> progressed;

    // Takes the source for one fetch; null when it was released or the
    // fetch is no longer wanted.
    std::shared_ptr<IListSource> EnterSource(const FetchRequest &request)
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!source || request.cancelled.load() != 0)
            return nullptr;
        ++sourceUsers;
        return source;
    }

    void LeaveSource()
    {
        std::lock_guard<std::mutex> hold(lock);
        --sourceUsers;
        changed.notify_all();
    }
};

struct FetchArgs
{
    std::shared_ptr<CListService::Core> core;
    std::shared_ptr<FetchRequest> request;
};

namespace {

quint32 GetListThread(void *argument)
{
    std::unique_ptr<FetchArgs> args(static_cast<FetchArgs *>(argument));
    CListService::Core &core = *args->core;
    FetchRequest &request = *args->request;
    const uint32_t self = ThreadLib::GetCurrentThreadId();

    std::vector<uint32_t> ids;
    std::vector<LIST_ROW> rows;
    {
        std::lock_guard<std::mutex> hold(core.lock);
        ids.swap(core.spareIds);
        rows.swap(core.spareRows);
    }
    bool ok = false;
    if (auto source = core.EnterSource(request)) {
        ok = source->ListRows(request.nViewKind, request.nViewId, ids, rows, &request.cancelled);
        if (ok) {
            int column;
            bool ascending;
            {
                std::lock_guard<std::mutex> hold(core.lock);
                column = core.nSortColumn;
                ascending = core.bAscending;
            }
            SortListRows(ids, rows, column, ascending);
        }
        source.reset();
        core.LeaveSource();
    }

    std::lock_guard<std::mutex> hold(core.lock);
    if (ok && request.cancelled.load() == 0 && !core.bStopping && request.nGeneration == core.nGeneration
        && request.nViewId == core.nViewId && request.nViewKind == core.nViewKind
        && self == core.dwFetchThread) {
        core.dwFetchThread = 0;
        core.bPending = true;
        core.nPendingGeneration = request.nGeneration;
        core.pendingIds = std::move(ids);
        core.pendingRows = std::move(rows);
        if (core.pSink)
            core.pSink->PostListReady(static_cast<uint32_t>(core.pendingIds.size()));
    }
    core.fetches.erase(self);
    core.changed.notify_all();
    return 0;
}

} // namespace

CListService::CListService(std::shared_ptr<IListSource> source)
    : m_core(std::make_shared<Core>())
{
    m_core->source = std::move(source);
}

CListService::~CListService()
{
    Stop(0);
    std::lock_guard<std::mutex> hold(m_core->lock);
    m_core->pSink = nullptr;
}

void CListService::Prepare()
{
    std::lock_guard<std::mutex> hold(m_core->lock);
    m_core->nSortColumn = kInitialSortColumn;
    m_core->bAscending = true;
    m_core->bStopping = false;
}

void CListService::SetNoticeSink(IListNoticeSink *pSink)
{
    std::lock_guard<std::mutex> hold(m_core->lock);
    m_core->pSink = pSink;
}

int CListService::Start(CQNObservable &subject)
{
    m_subject = &subject;
    subject.Attach(this);
    return 1;
}

int CListService::Stop(uint32_t waitMs)
{
    {
        std::lock_guard<std::mutex> hold(m_core->lock);
        m_core->bStopping = true;
    }
    if (m_subject) {
        m_subject->Detach(this);
        m_subject = nullptr;
    }
    std::unique_lock<std::mutex> hold(m_core->lock);
    for (auto &entry : m_core->fetches)
        entry.second->cancelled.store(1);
    m_core->bPending = false;
    m_core->pendingIds.clear();
    m_core->pendingRows.clear();
    m_core->spareIds = {};
    m_core->spareRows = {};
    // The wait releases the lock, so an ending fetch can take itself out.
    return m_core->changed.wait_for(hold, std::chrono::milliseconds(waitMs),
                                    [this] { return m_core->fetches.empty(); })
        ? 1
        : 0;
}

int CListService::ReleaseSource(uint32_t waitMs)
{
    std::unique_lock<std::mutex> hold(m_core->lock);
    for (auto &entry : m_core->fetches)
        entry.second->cancelled.store(1);
    // A fetch still inside holds its own share of the source (and so of the
    // store): letting go after the wait frees nothing under it.
    const bool left = m_core->changed.wait_for(hold, std::chrono::milliseconds(waitMs),
                                               [this] { return m_core->sourceUsers == 0; });
    m_core->source.reset();
    if (!left)
        platform::TraceSink::Write(QStringLiteral("CListService::ReleaseSource-1\r\n"));
    return left ? 1 : 0;
}

void CListService::ReplaceRows(std::vector<uint32_t> ids, std::vector<LIST_ROW> rows)
{
    if (m_rowObserver)
        m_rowObserver->BeginReset();
    m_ids = std::move(ids);
    m_rows = std::move(rows);
    RebuildIndex();
    if (m_rowObserver)
        m_rowObserver->EndReset();
}

void CListService::RebuildIndex()
{
    m_rowOf.clear();
    m_rowOf.reserve(m_ids.size());
    for (size_t row = 0; row < m_ids.size(); ++row)
        m_rowOf.emplace(m_ids[row], static_cast<uint32_t>(row));
}

void CListService::PutRowsAway()
{
    if (m_rowObserver)
        m_rowObserver->BeginReset();
    std::vector<uint32_t> ids;
    std::vector<LIST_ROW> rows;
    ids.swap(m_ids);
    rows.swap(m_rows);
    m_rowOf.clear();
    {
        std::lock_guard<std::mutex> hold(m_core->lock);
        // Quick view changes: the larger list stays the spare.
        if (rows.capacity() >= m_core->spareRows.capacity()) {
            m_core->spareIds.swap(ids);
            m_core->spareRows.swap(rows);
        }
    }
    if (m_rowObserver)
        m_rowObserver->EndReset();
}

void CListService::SetView(int32_t nViewKind, int32_t nViewId, bool bForce)
{
    {
        std::lock_guard<std::mutex> hold(m_core->lock);
        if (m_core->bStopping)
            return;
        if (!bForce && nViewKind == m_core->nViewKind && nViewId == m_core->nViewId) {
            if (m_core->pSink)
                m_core->pSink->PostListReady(GetCount());
            return;
        }
        for (auto &entry : m_core->fetches)
            entry.second->cancelled.store(1);
        m_core->nViewKind = nViewKind;
        m_core->nViewId = nViewId;
        ++m_core->nGeneration;
        m_core->bPending = false;
        m_core->pendingIds.clear();
        m_core->pendingRows.clear();
        m_core->progressed.clear();
    }
    PutRowsAway();
    {
        std::lock_guard<std::mutex> hold(m_core->lock);
        if (m_core->pSink)
            m_core->pSink->PostListReady(0);
    }
    StartFetch();
}

void CListService::StartFetch()
{
    auto request = std::make_shared<FetchRequest>();
    auto args = std::make_unique<FetchArgs>(FetchArgs {m_core, request});
    const uint32_t thread = ThreadLib::CreateThread(&GetListThread, args.get());
    if (thread == 0)
        return;
    ThreadLib::SetThreadName(thread, QStringLiteral("CListService-GetListThread"));
    {
        std::lock_guard<std::mutex> hold(m_core->lock);
        request->nViewKind = m_core->nViewKind;
        request->nViewId = m_core->nViewId;
        request->nGeneration = m_core->nGeneration;
        m_core->dwFetchThread = thread;
        m_core->fetches[thread] = request;
    }
    if (ThreadLib::ResumeThread(thread)) {
        args.release(); // the fetch owns them now
        return;
    }
    // A thread never resumed ends without running its routine: the
    // arguments stay ours.
    std::lock_guard<std::mutex> hold(m_core->lock);
    m_core->fetches.erase(thread);
    m_core->dwFetchThread = 0;
}

void CListService::SortBy(int nColumn)
{
    if (m_ids.empty() || nColumn < 0 || nColumn >= kListColumnCount)
        return;
    int column;
    bool ascending;
    {
        std::lock_guard<std::mutex> hold(m_core->lock);
        if (nColumn == m_core->nSortColumn) {
            m_core->bAscending = !m_core->bAscending;
        } else {
            m_core->nSortColumn = nColumn;
            m_core->bAscending = true;
        }
        column = m_core->nSortColumn;
        ascending = m_core->bAscending;
    }
    // Sorted in place by the rows' own fields: a failed sort leaves the rows
    // as they were.
    if (m_rowObserver)
        m_rowObserver->BeginReset();
    const bool sorted = SortListRows(m_ids, m_rows, column, ascending);
    if (sorted)
        RebuildIndex();
    if (m_rowObserver)
        m_rowObserver->EndReset();
    if (!sorted)
        return;
    std::lock_guard<std::mutex> hold(m_core->lock);
    if (m_core->pSink)
        m_core->pSink->PostListReady(GetCount());
}

uint32_t CListService::AdoptFetchedList()
{
    std::vector<uint32_t> ids;
    std::vector<LIST_ROW> rows;
    {
        std::lock_guard<std::mutex> hold(m_core->lock);
        if (!m_core->bPending || m_core->nPendingGeneration != m_core->nGeneration)
            return GetCount();
        m_core->bPending = false;
        ids = std::move(m_core->pendingIds);
        rows = std::move(m_core->pendingRows);
        m_core->pendingIds.clear();
        m_core->pendingRows.clear();
    }
    ReplaceRows(std::move(ids), std::move(rows));
    return GetCount();
}

int CListService::RefreshChangedRows()
{
    std::unordered_set<uint32_t> changed;
    std::shared_ptr<IListSource> source;
    {
        std::lock_guard<std::mutex> hold(m_core->lock);
        changed.swap(m_core->progressed);
        source = m_core->source;
    }
    if (!source || changed.empty())
        return 0;
    int refreshed = 0;
    DOWNLOAD_ITEM item;
    for (uint32_t id : changed) {
        const int row = FindItem(id);
        if (row < 0 || !source->GetItem(id, item))
            continue;
        LIST_ROW &shown = m_rows[static_cast<size_t>(row)];
        LIST_ROW fresh = LIST_ROW::FromItem(item);
        const uint32_t columns = ChangedListColumns(shown, fresh);
        shown = std::move(fresh);
        // Cell by cell: only what a second of progress changed is drawn again.
        if (columns != 0 && m_rowObserver)
            m_rowObserver->CellsChanged(row, columns);
        ++refreshed;
    }
    return refreshed;
}

uint32_t CListService::GetItemId(int nRow) const
{
    return nRow >= 0 && static_cast<size_t>(nRow) < m_ids.size() ? m_ids[static_cast<size_t>(nRow)] : 0;
}

int CListService::FindItem(uint32_t nURLID) const
{
    const auto it = m_rowOf.find(nURLID);
    return it == m_rowOf.end() ? -1 : static_cast<int>(it->second);
}

const LIST_ROW *CListService::GetRow(int nRow) const
{
    return nRow >= 0 && static_cast<size_t>(nRow) < m_rows.size() ? &m_rows[static_cast<size_t>(nRow)]
                                                                  : nullptr;
}

int CListService::GetTaskInfo(int nRow, JOB_TASK_INFO &task, uint32_t &nURLID) const
{
    const uint32_t id = GetItemId(nRow);
    std::shared_ptr<IListSource> source;
    {
        std::lock_guard<std::mutex> hold(m_core->lock);
        source = m_core->source;
    }
    DOWNLOAD_ITEM item;
    if (id == 0 || !source || !source->GetItem(id, item))
        return 0;
    FillTaskFromItem(task, item);
    nURLID = id;
    return 1;
}

QString CListService::GetOriginalURL(int nRow) const
{
    const LIST_ROW *row = GetRow(nRow);
    return row ? row->Texts.URLorg() : QString();
}

QString CListService::GetCellText(int nRow, int nColumn) const
{
    const LIST_ROW *row = GetRow(nRow);
    return row ? FormatListCell(*row, nColumn) : QString();
}

int32_t CListService::GetViewKind() const
{
    std::lock_guard<std::mutex> hold(m_core->lock);
    return m_core->nViewKind;
}

int32_t CListService::GetViewId() const
{
    std::lock_guard<std::mutex> hold(m_core->lock);
    return m_core->nViewId;
}

int CListService::GetSortColumn() const
{
    std::lock_guard<std::mutex> hold(m_core->lock);
    return m_core->nSortColumn;
}

bool CListService::IsAscending() const
{
    std::lock_guard<std::mutex> hold(m_core->lock);
    return m_core->bAscending;
}

RowAction CListService::DecideRowNotice(uint32_t nKind, uint32_t nURLID, uint32_t nCatID, int32_t nValue,
                                        DOWNLOAD_ITEM &item, bool &known, int &row) const
{
    std::shared_ptr<IListSource> source;
    int32_t viewKind;
    int32_t viewId;
    {
        std::lock_guard<std::mutex> hold(m_core->lock);
        source = m_core->source;
        viewKind = m_core->nViewKind;
        viewId = m_core->nViewId;
    }
    known = nKind != NOTIFY_URLDELETE && source && source->GetItem(nURLID, item);
    row = FindItem(nURLID);

    ROW_NOTICE notice;
    notice.nKind = nKind;
    notice.bListed = row >= 0;
    notice.nStatus = nKind == NOTIFY_STATUSUPDATE ? nValue : (known ? item.Status : -1);
    notice.nCatID = nCatID;
    notice.bCompletedInPeriod = known && viewKind == LISTMODE_FINISHED && viewId >= 0
        && CDownloadStore::IsCompletedWithin(source->Now(), static_cast<uint32_t>(viewId), item.CompleteDate);

    RowAction action = DecideRowAction(viewKind, viewId, notice);
    if ((action == RowAction::Append || action == RowAction::Refresh) && !known)
        action = action == RowAction::Append ? RowAction::None : RowAction::Refresh;
    if (const char *line = RowTraceLine(viewKind, viewId, notice, action))
        platform::TraceSink::Write(QString::fromLatin1(line));
    return action;
}

int CListService::HandleRowNotice(uint32_t nKind, uint32_t nURLID, uint32_t nCatID, int32_t nValue,
                                  uint32_t &nCount)
{
    DOWNLOAD_ITEM item;
    bool known = false;
    int row = -1;
    const RowAction action = DecideRowNotice(nKind, nURLID, nCatID, nValue, item, known, row);
    switch (action) {
    case RowAction::Append: {
        const int at = static_cast<int>(m_ids.size());
        if (m_rowObserver)
            m_rowObserver->BeginInsert(at);
        m_ids.push_back(nURLID);
        m_rows.push_back(LIST_ROW::FromItem(item));
        m_rowOf[nURLID] = static_cast<uint32_t>(at);
        if (m_rowObserver)
            m_rowObserver->EndInsert();
        break;
    }
    case RowAction::Remove:
        RemoveRows({row});
        break;
    case RowAction::Refresh:
        if (known)
            m_rows[static_cast<size_t>(row)] = LIST_ROW::FromItem(item);
        if (m_rowObserver)
            m_rowObserver->RowsChanged(row, row);
        break;
    case RowAction::None:
        break;
    }
    nCount = GetCount();
    return action == RowAction::None ? 0 : 1;
}

void CListService::RemoveRows(const std::vector<int> &rows)
{
    if (rows.empty())
        return;
    // Runs of neighbouring rows, each told to the model on its own; past a
    // few runs the model is reset instead, since each told run moves every
    // row after it in the views too.
    constexpr size_t kMaxToldRuns = 16;
    std::vector<std::pair<int, int>> runs;
    for (int row : rows) {
        if (!runs.empty() && runs.back().second + 1 == row)
            runs.back().second = row;
        else
            runs.emplace_back(row, row);
    }
    for (int row : rows)
        m_rowOf.erase(m_ids[static_cast<size_t>(row)]);
    const bool reset = runs.size() > kMaxToldRuns;
    if (reset && m_rowObserver)
        m_rowObserver->BeginReset();
    if (!reset) {
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            if (m_rowObserver)
                m_rowObserver->BeginRemove(run->first, run->second);
            m_ids.erase(m_ids.begin() + run->first, m_ids.begin() + run->second + 1);
            m_rows.erase(m_rows.begin() + run->first, m_rows.begin() + run->second + 1);
            if (m_rowObserver)
                m_rowObserver->EndRemove();
        }
    } else {
        // One pass: every kept row moves once.
        size_t kept = static_cast<size_t>(rows.front());
        size_t next = 0;
        for (size_t row = kept; row < m_ids.size(); ++row) {
            if (next < rows.size() && static_cast<size_t>(rows[next]) == row) {
                ++next;
                continue;
            }
            m_ids[kept] = m_ids[row];
            m_rows[kept] = std::move(m_rows[row]);
            ++kept;
        }
        m_ids.resize(kept);
        m_rows.resize(kept);
    }
    // The rows after the first removed one moved up.
    for (size_t row = static_cast<size_t>(rows.front()); row < m_ids.size(); ++row)
        m_rowOf[m_ids[row]] = static_cast<uint32_t>(row);
    if (reset && m_rowObserver)
        m_rowObserver->EndReset();
}

int CListService::HandleListNotices(const std::vector<NOTIFY_RECORD> &records, uint32_t &nCount)
{
    int changed = 0;
    std::vector<int> removals;
    auto removeGathered = [&] {
        std::sort(removals.begin(), removals.end());
        removals.erase(std::unique(removals.begin(), removals.end()), removals.end());
        RemoveRows(removals);
        removals.clear();
    };
    for (const NOTIFY_RECORD &record : records) {
        if (record.nKind < NOTIFY_URLINSERT || record.nKind > NOTIFY_STATUSUPDATE)
            continue;
        if (record.nKind == NOTIFY_URLDELETE) {
            // Rows keep their places until the gathered ones leave together.
            DOWNLOAD_ITEM item;
            bool known = false;
            int row = -1;
            const RowAction action =
                DecideRowNotice(record.nKind, record.nURLID, record.nCatID, record.nValue, item, known, row);
            if (action == RowAction::Remove)
                removals.push_back(row);
            changed |= action == RowAction::None ? 0 : 1;
            continue;
        }
        removeGathered();
        uint32_t count = 0;
        changed |= HandleRowNotice(record.nKind, record.nURLID, record.nCatID, record.nValue, count);
    }
    removeGathered();
    nCount = GetCount();
    return changed;
}

int CListService::HandleNotification_urlinsert(uint32_t nURLID, uint32_t nCatID, int32_t nValue,
                                               uint32_t &nCount)
{
    return HandleRowNotice(NOTIFY_URLINSERT, nURLID, nCatID, nValue, nCount);
}

int CListService::HandleNotification_urldelete(uint32_t nURLID, uint32_t nCatID, int32_t nValue,
                                               uint32_t &nCount)
{
    return HandleRowNotice(NOTIFY_URLDELETE, nURLID, nCatID, nValue, nCount);
}

int CListService::HandleNotification_urlupdate(uint32_t nURLID, uint32_t nCatID, int32_t nValue,
                                               uint32_t &nCount)
{
    return HandleRowNotice(NOTIFY_URLUPDATE, nURLID, nCatID, nValue, nCount);
}

int CListService::HandleNotification_statusupdate(uint32_t nURLID, uint32_t nCatID, int32_t nValue,
                                                  uint32_t &nCount)
{
    return HandleRowNotice(NOTIFY_STATUSUPDATE, nURLID, nCatID, nValue, nCount);
}

int CListService::HandleListNotice(const NOTIFY_RECORD &record, uint32_t &nCount)
{
    nCount = GetCount();
    if (record.nKind < NOTIFY_URLINSERT || record.nKind > NOTIFY_STATUSUPDATE)
        return 0;
    return HandleRowNotice(record.nKind, record.nURLID, record.nCatID, record.nValue, nCount);
}

int CListService::HandleNotice(const NOTIFY_RECORD &notice)
{
    const NOTIFY_RECORD *record = &notice;
    std::lock_guard<std::mutex> hold(m_core->lock);
    if (m_core->bStopping)
        return 0;
    if (record->nKind == NOTIFY_PROGRESS) {
        m_core->progressed.insert(record->nURLID);
        return 0;
    }
    if (record->nKind < NOTIFY_URLINSERT || record->nKind > NOTIFY_STATUSUPDATE || m_core->pSink == nullptr)
        return 0;
    auto copy = std::make_unique<NOTIFY_RECORD>();
    copy->CopyHead(*record);
    m_core->pSink->PostListNotify(std::move(copy));
    return 1;
}
