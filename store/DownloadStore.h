#pragma once

#include "store/Category.h"
#include "store/DownloadItem.h"
#include "store/DownloadListFields.h"
#include "store/ListColumns.h"
#include "store/NotifyRecord.h"
#include "util/IndexedTable.h"
#include "util/PropertyBag.h"
#include "util/QNObservable.h"
#include "util/RecordDatabase.h"
#include "util/SemaphoreLock.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class CSettings;
class CStoredDownload;
class CURLRow;

// The download list and the categories, in memory and in two record database
// files ("QNURLs.qdb", "QNCats.qdb") in the data folder.
//
// Locks: readers share the tables, a writer holds them alone (the reader/writer
// pattern over m_readerGuard and m_writerLock). Every writing update writes the
// whole record through before it unlocks. Notices (NOTIFY_RECORD) are raised
// after the locks are released, on the thread that made the change: observers
// must copy and post, and must never call back into the store or the download
// service while handling a notice.
//
// After Close every operation fails until the next successful Open.
class CDownloadStore : public CQNObservable
{
public:
    // AddItem results.
    enum : uint32_t { ADD_OK = 0, ADD_EXISTS = 1, ADD_FAILED = 2 };

    CDownloadStore();
    ~CDownloadStore();
    CDownloadStore(const CDownloadStore &) = delete;
    CDownloadStore &operator=(const CDownloadStore &) = delete;

    // Settings read at Open (DaysToKeep, DownloadDir); not owned. Without them no
    // download is purged and the built-in folders start at the root.
    void SetSettings(const CSettings *pSettings) { m_settings = pSettings; }
    // The data folder; default $XDG_DATA_HOME/Quarn Software/QuarnDM.
    void SetDataFolder(const QString &folder) { m_dataFolder = folder; }
    QString GetDataFolder() const;
    // The clock (seconds since 1970 UTC); tests inject one.
    void SetClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }

    void Init();
    // Opens and loads both files. With bRecreate both files are first set aside
    // under a time-stamped name. 1 or 0; on 0 GetLastError says why.
    uint32_t Open(uint32_t bRecreate = 0);
    void Close();
    QString GetLastError() const;
    bool IsCategoryFileCreated() const { return m_categoryFileCreated != 0; }
    // Records skipped while loading (damaged, unreadable) and purged.
    uint32_t GetSkippedCount() const { return m_skippedCount; }
    uint32_t GetPurgedCount() const { return m_purgedCount; }
    // DB_OK, or the result of the last record write that failed (also traced).
    uint32_t GetLastWriteResult() const { return m_lastWriteResult.load(); }

    // Queries.
    // The number of downloads; 0 when closed.
    uint32_t GetCount();
    // 1 and a copy of the download; 0 when it is unknown or the store is closed.
    uint32_t GetItem(uint32_t nURLID, DOWNLOAD_ITEM &out);

    // Updates that write the record. Each writes the whole record before it
    // unlocks; a write the file refuses is reported (0, GetLastWriteResult, a
    // trace line) and sends no notice, while memory keeps the change.
    //
    // ADD_OK (0) and the new id; ADD_EXISTS and the stored id for a known first
    // URL; ADD_FAILED for an address that is not http/https/ftp, an unknown
    // category, a closed store or a failed write (nothing is then listed).
    uint32_t AddItem(uint32_t &nURLID, const DOWNLOAD_ITEM &item);
    // AddItem for many downloads under one hold of the writer lock, the notices
    // after it: ids and results (as AddItem's) by position.
    void AddItems(const std::vector<DOWNLOAD_ITEM> &items, std::vector<uint32_t> &ids,
                  std::vector<uint32_t> &results);
    // 1; 0 when unknown, closed, or the file kept the record (the list in memory
    // no longer holds it, yet it comes back at the next start).
    uint32_t DeleteItem(uint32_t nURLID);
    // 1 when completed downloads were removed and the file took every delete.
    uint32_t DeleteCompleted();
    // The download's status (0 for failed), also 0 when unknown or not written.
    int32_t SetServerSupportResume(uint32_t nURLID, uint32_t bSupport);
    int32_t SetPriority(uint32_t nURLID, int32_t nPriority, int32_t &nOldPriority);
    // The rest: 1; 0 when unknown, refused in the download's status (as each
    // says), closed, or not written.
    // Refused for a category that does not exist.
    uint32_t SetCategory(uint32_t nURLID, uint32_t nCatID);
    uint32_t SetStreamInfo(uint32_t nURLID, uint32_t bCanbeResumed, uint32_t bIsStreaming, uint32_t nMinutes);
    uint32_t SetSize(uint32_t nURLID, int64_t nSize, uint32_t bIsStreaming);
    uint32_t SetSplitDownloadNum(uint32_t nURLID, uint32_t nCount);
    uint32_t SetLogin(uint32_t nURLID, const QString &userName, const QString &password);
    // Writes only when a name changed; announces only a new file name.
    uint32_t SetFileNames(uint32_t nURLID, const QString &fileName, uint32_t bReplaceTemp,
                          const QString &tempFileName);
    uint32_t ResetProgress(uint32_t nURLID);
    // With `pProgress` the block state and figures of what the temporary file
    // holds replace the stored ones, so the failed download resumes from there
    // (an empty state: nothing to resume).
    uint32_t SetFailed(uint32_t nURLID, uint32_t nReason, const CByteBuffer &blockInfo = CByteBuffer(),
                       const JOB_PROGRESS *pProgress = nullptr);
    // Refused while connecting or downloading.
    uint32_t QueueItem(uint32_t nURLID);
    // Refused unless queued, connecting or downloading.
    uint32_t StopItem(uint32_t nURLID, const CByteBuffer &blockInfo, const JOB_PROGRESS *pProgress);
    // A running download's resume state (block state, received bytes,
    // elapsed seconds) written to the file while it runs, so a crash loses
    // only what came after. Only while downloading; no notice.
    uint32_t SaveResumeState(uint32_t nURLID, const CByteBuffer &blockInfo, const JOB_PROGRESS &progress);
    uint32_t CompleteItem(uint32_t nURLID, const JOB_PROGRESS *pProgress, const QString &finalFileName);
    // Refused unless completed.
    uint32_t ResetForRedownload(uint32_t nURLID, const DOWNLOAD_ITEM &newItem, uint32_t bApplyEdits);

    // Updates of memory only: 1; 0 when unknown or closed, and for the status
    // steps when the download is not in the status before the step.
    uint32_t UpdateProgress(uint32_t nURLID, const JOB_PROGRESS &progress);
    uint32_t SetConnecting(uint32_t nURLID);
    uint32_t SetDownloading(uint32_t nURLID);

    // Identifier queries, through the table's column indexes: the count and the
    // ids; 0 and nothing when the abort flag is found set (it is read at every
    // row) or the store is closed. Each status group keeps insertion order.
    //
    // The download list's listings: with `pFields`, a query also hands the
    // display fields of each download it lists to *pFields, in the same order
    // and under the same hold of the reader lock, without expanding the
    // records. A query that ends early may have handed out a part.
    using AbortFlag = std::atomic<int>;
    using ListFieldsSink = std::function<void(DOWNLOAD_LIST_FIELDS &&)>;
    uint32_t GetAllURLIDs(std::vector<uint32_t> &out, const AbortFlag *pAbort = nullptr,
                          const ListFieldsSink *pFields = nullptr);
    uint32_t GetURLIDsByCategory(uint32_t nCatID, std::vector<uint32_t> &out,
                                 const AbortFlag *pAbort = nullptr, const ListFieldsSink *pFields = nullptr);
    uint32_t GetURLIDsByStatus(int32_t nStatus, std::vector<uint32_t> &out, const AbortFlag *pAbort = nullptr,
                               const ListFieldsSink *pFields = nullptr);
    uint32_t GetActiveURLIDs(std::vector<uint32_t> &out, const AbortFlag *pAbort = nullptr,
                             const ListFieldsSink *pFields = nullptr);
    uint32_t GetWaitingURLIDs(std::vector<uint32_t> &out, const AbortFlag *pAbort = nullptr);
    uint32_t GetIncompleteURLIDs(std::vector<uint32_t> &out, const AbortFlag *pAbort = nullptr,
                                 const ListFieldsSink *pFields = nullptr);
    // Period 0 all, 1 a day, 2 a week, 3 thirty days.
    uint32_t GetCompletedURLIDs(uint32_t nPeriod, std::vector<uint32_t> &out,
                                const AbortFlag *pAbort = nullptr, const ListFieldsSink *pFields = nullptr);
    static bool IsCompletedWithin(int64_t nNow, uint32_t nPeriod, int64_t nDate);

    // Sort keys for the list, in the order of `ids`: the numeric kinds here
    // (SORT_RETRIES is always 0), the text kinds (IsTextSortKind) below. 1, or 0
    // and nothing for a kind of the other group or as soon as one id is missing.
    static constexpr uint64_t kProgressScale = 1000000;
    uint32_t GetSortKeys(const std::vector<uint32_t> &ids, std::vector<std::pair<uint32_t, uint64_t>> &out,
                         SORT_KIND nKind);
    uint32_t GetSortStrings(const std::vector<uint32_t> &ids, std::vector<std::pair<uint32_t, QString>> &out,
                            SORT_KIND nKind);

    // Categories (store/DownloadStoreCategories.cpp). The writing ones report a
    // failed write as the download updates do.
    // 1 and a copy; 0 for 0, the root 1, an unknown id or a closed store.
    uint32_t GetCategory(uint32_t nID, CATEGORY &out);
    // The number of children, in the order they were added.
    uint32_t GetChildCategories(uint32_t nParentID, std::vector<CATEGORY> &out);
    // 1 and the new id; 0 for an unknown parent or a failed write (nothing kept).
    uint32_t AddCategory(uint32_t nParentID, uint32_t &nNewID, const QString &name, const QString &dir,
                         int32_t nIconID, const QString &extensions);
    // 1; 0 when unknown or not written (memory keeps the change).
    uint32_t UpdateCategory(uint32_t nID, const QString &name, const QString &dir, int32_t nIconID,
                            const QString &extensions);
    // Downloads of the category move to 0, its child categories to its parent.
    // 1; 0 when unknown, or when a record was not written (then no notice).
    uint32_t DeleteCategory(uint32_t nID);
    // 1; 0 when closed or a record was not written.
    uint32_t ResetDefaultCategories();
    uint32_t ResetDefaultExtensions();
    // Resets the extension lists only when all four built-ins exist and all four
    // lists are empty.
    uint32_t CheckDefaultExtensions();

private:
    // What one update did: applied or refused, its result, whether the record is
    // written, and the notice.
    struct Change
    {
        bool bApplied = true;
        uint32_t nResult = 1;
        bool bWrite = true;
        uint32_t nKind = NOTIFY_URLUPDATE;
        int32_t nValue = -1;
    };
    template <typename F> uint32_t Update(uint32_t nURLID, F &&change);
    // The key of each id in order, read under the read lock; 0 and `out`
    // empty when the store is closed or an id is not stored.
    template <typename Key, typename KeyOf>
    uint32_t CollectSortKeys(const std::vector<uint32_t> &ids, std::vector<std::pair<uint32_t, Key>> &out,
                             KeyOf &&keyOf);
    // A memory-only step of a running download (queued -> connecting ->
    // downloading): refused unless the download is in `nFrom`.
    uint32_t AdvanceStatus(uint32_t nURLID, int32_t nFrom, int32_t nTo);
    void SetStatus(DOWNLOAD_ITEM &item, Change &c, int32_t nStatus);

    bool BeginRead();
    void EndRead();
    bool BeginWrite();
    void EndWrite();
    void Notify(uint32_t nKind, uint32_t nURLID, uint32_t nCatID, int32_t nValue = -1);

    int64_t Now() const;
    CStoredDownload *FindItem(uint32_t nURLID);
    CATEGORY *FindCategoryLocked(uint32_t nID);
    bool IsStoredCategory(uint32_t nCatID);
    void SetRowStatus(DOWNLOAD_ITEM *pItem, int32_t nStatus);
    // The category in the download's row (the caller sets the record's).
    void SetRowCategory(uint32_t nURLID, uint32_t nCatID);
    uint32_t WriteItem(const DOWNLOAD_ITEM &item, bool bAdd = false);
    // AddItem's work with a reserved id (0: take the next one); the caller holds
    // the writer lock and sends the notice.
    uint32_t AddItemLocked(uint32_t &nURLID, const DOWNLOAD_ITEM &item, uint32_t nReservedID = 0);
    uint32_t WriteCategory(const CATEGORY *pCategory, bool bAdd = false);
    void CheckWrite(uint32_t nResult, const char *pWhat, uint32_t nID);
    // The ids of the rows whose column holds one of the values (every row for no
    // values) and that pass the filter, value by value, each in insertion order;
    // 0 and nothing when aborted.
    uint32_t CollectIDs(uint32_t nColumn, const std::vector<uint32_t> &values, std::vector<uint32_t> &out,
                        const AbortFlag *pAbort, const std::function<bool(const CTableRow &)> &filter = {},
                        const ListFieldsSink *pFields = nullptr);

    // Enters a category in the table and writes it; null when the table
    // refused it, `nWritten` the file's answer otherwise.
    CATEGORY *AddCategoryWithID(uint32_t nID, uint32_t nParentID, const QString &name, const QString &dir,
                                int32_t nIconID, const QString &extensions, uint32_t &nWritten);
    CATEGORY BuiltInCategory(uint32_t nID) const;
    bool ResetDefaultExtensionsLocked();
    bool CheckDefaultExtensionsLocked();

    uint32_t OpenDatabase(CRecordDatabase &db, const QString &name, uint32_t nFirstID, uint32_t &bCreated);
    uint32_t LoadURLs(uint32_t bRecreate);
    uint32_t LoadCategories(uint32_t bRecreate);
    bool SetAside(const QString &name);
    bool LockFolder();
    void FreeTables();

    CIndexedTable *m_urlTable = nullptr;
    CIndexedTable *m_categoryTable = nullptr;
    CRecordDatabase m_urlDatabase;
    CRecordDatabase m_categoryDatabase;
    uint32_t m_readerCount = 0;
    CSemaphoreLock m_readerGuard {CSemaphoreLock::kOpen};
    CSemaphoreLock m_writerLock {CSemaphoreLock::kOpen};
    uint32_t m_categoryFileCreated = 0;
    std::atomic<int> m_closing {1};

    const CSettings *m_settings = nullptr;
    QString m_dataFolder;
    std::function<int64_t()> m_clock;
    int m_lockFd = -1;
    QString m_lastError;
    uint32_t m_skippedCount = 0;
    uint32_t m_purgedCount = 0;
    std::atomic<uint32_t> m_lastWriteResult {DB_OK};
};
