/*
 * Keeps the download list in memory as an indexed table of rows that point to records, and mirrors
 * it in a record file on disk. Readers enter as a group and writers alone; a thread gets in only
 * while the store is open. Changes to a single download go through Update, which expands the
 * record, lets a small function edit it, keeps and writes the result, and sends the notice once
 * the lock is free. Row columns such as status, category and completion date repeat fields of the
 * record and must change with it, or the index queries give wrong answers. Open takes a lock on
 * the folder before it touches the files, and Close gives it up last.
 */
#include "store/DownloadStore.h"

#include "platform/Folders.h"
#include "platform/TraceSink.h"
#include "store/CategoryRow.h"
#include "store/DownloadLoadSink.h"
#include "store/DownloadRecordCodec.h"
#include "store/Settings.h"
#include "store/StoredDownload.h"
#include "store/StoredPasswordCipher.h"
#include "store/StoredPasswordKey.h"
#include "store/URLRow.h"
#include "util/FileRoutines.h"
#include "util/ParallelRecordScan.h"
#include "util/SystemTime.h"

#include <QFile>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr uint32_t kBuckets = 3989;
constexpr uint32_t kHeaderSize = 1024;
constexpr uint32_t kBlockSize = 8192;
// OpenDatabase sets a file with another signature aside and starts an empty one, so changing this
// would take every existing list out of use.
const char *const kSignature = "QuarnDM";
const char *const kURLFile = "QNURLs";
// Records a bulk deletion writes per hold of the writer lock.
constexpr size_t kDeleteBatch = 64;

// Lookups must build their key bytes as the rows do, so this goes through CURLRow.
CByteBuffer Key(uint32_t value)
{
    return CURLRow::Key(value);
}

} // namespace

// ---------------------------------------------------------------- lifecycle

// The locks are built open (see the header), so that Close before Init cannot hang.
CDownloadStore::CDownloadStore() = default;

// Waits like Close until the threads still inside have left.
CDownloadStore::~CDownloadStore()
{
    Close();
}

void CDownloadStore::Init()
{
    // The locks are usable since construction; a closed store stays closed until Open.
}

// A folder set on the store takes precedence over the default under the user's data home.
QString CDownloadStore::GetDataFolder() const
{
    if (!m_dataFolder.isEmpty())
        return m_dataFolder;
    return platform::Folders::DataHome() + QStringLiteral("/Quarn Software/QuarnDM");
}

QString CDownloadStore::GetLastError() const
{
    return m_lastError;
}

// Seconds since 1970, from the clock set on the store if there is one.
int64_t CDownloadStore::Now() const
{
    return m_clock ? m_clock() : static_cast<int64_t>(::time(nullptr));
}

bool CDownloadStore::LockFolder()
{
    const QString folder = GetDataFolder();
    if (!platform::Folders::CreatePath(folder, 0700)) {
        m_lastError = QStringLiteral("cannot create the data folder %1").arg(folder);
        return false;
    }
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/QNStore.lock"));
    // Close-on-exec matters here: the lock belongs to the open file, so a child process that
    // inherited the descriptor would keep the folder locked after this program has ended.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_lastError = QStringLiteral("cannot open the store lock in %1: %2")
                          .arg(folder, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // Does not wait: when another program holds the folder, Open fails at once with a message.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        m_lastError = QStringLiteral("the download list in %1 is in use by another program").arg(folder);
        return false;
    }
    // The lock lasts as long as this descriptor stays open; closing it is what releases the
    // folder.
    m_lockFd = fd;
    return true;
}

// Renames the file instead of deleting it, so its contents can still be recovered. A file that
// does not exist is a success, since nothing is then in the way of a new one.
bool CDownloadStore::SetAside(const QString &name)
{
    const QString path = GetDataFolder() + QLatin1Char('/') + name + QStringLiteral(".qdb");
    if (!FileExists(path))
        return true;
    SYSTEMTIME utc;
    GetUTCTime(utc);
    QString stamp;
    FormatTimeStamp(utc, stamp);
    QString target = path + QLatin1Char('.') + stamp;
    // Two files set aside within one time stamp must not overwrite each other: the second gets
    // "-1" after the stamp, the third "-2".
    for (int n = 1; FileExists(target); ++n)
        target = path + QLatin1Char('.') + stamp + QStringLiteral("-%1").arg(n);
    if (!RenameFile(path, target)) {
        m_lastError = QStringLiteral("cannot set aside the damaged file %1").arg(path);
        platform::TraceSink::Write(m_lastError);
        return false;
    }
    platform::TraceSink::Write(QStringLiteral("download store: %1 set aside as %2").arg(path, target));
    return true;
}

uint32_t CDownloadStore::OpenDatabase(CRecordDatabase &db, const QString &name, uint32_t nFirstID,
                                      uint32_t &bCreated)
{
    const QString folder = GetDataFolder();
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".qdb");
    // A wrong version counts as damage below, just like a wrong signature, so these numbers also
    // decide which existing files are kept.
    uint32_t r =
        db.Open(bCreated, folder, name, QLatin1String(kSignature), 3, 0, nFirstID, kHeaderSize, kBlockSize);
    if (r == DB_OK)
        return 1;
    bool bDamaged = r == DB_VERSION_MISMATCH || r == DB_SIGNATURE_MISMATCH;
    if (r == DB_OPEN_FAILED && FileExists(path)) {
        // Opened, yet refused: the header is damaged. A file we cannot open at all
        // (permission, full disk) is not damaged and is left alone.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            bDamaged = true;
            ::close(fd);
        }
    }
    if (!bDamaged) {
        m_lastError = QStringLiteral("cannot open %1 (%2)").arg(path).arg(r);
        return 0;
    }
    // If the old file cannot be moved, nothing is created, because the new database needs the same
    // path.
    if (!SetAside(name))
        return 0;
    // One more try with the path now free. A second failure is reported and not repeated.
    r = db.Open(bCreated, folder, name, QLatin1String(kSignature), 3, 0, nFirstID, kHeaderSize, kBlockSize);
    if (r != DB_OK) {
        m_lastError = QStringLiteral("cannot create %1 (%2)").arg(path).arg(r);
        return 0;
    }
    return 1;
}

uint32_t CDownloadStore::Open(uint32_t bRecreate)
{
    // As a writer (see Close): readers may still be inside when the store is open.
    m_writerLock.Lock();
    // An open store is left as it is, and bRecreate then has no effect.
    if (m_urlTable != nullptr) {
        m_writerLock.Unlock();
        return 1;
    }
    m_lastError.clear();
    m_skippedCount = 0;
    m_purgedCount = 0;
    m_categoryFileCreated = 0;
    // The folder lock comes before any database is opened, so two programs cannot both load and
    // write the same files.
    uint32_t bOK = LockFolder() ? 1 : 0;
    if (bOK) {
        m_urlTable = new CIndexedTable(CURLRow::COLUMNS, kBuckets, CURLRow::INDEXED_COLUMNS);
        m_categoryTable = new CIndexedTable(CCategoryRow::COLUMNS, kBuckets);
        // Categories are not loaded when the downloads failed, so m_lastError keeps the first
        // reason.
        bOK = LoadURLs(bRecreate) && LoadCategories(bRecreate);
    }
    if (bOK && m_categoryFileCreated) {
        // The user categories are gone: their downloads are filed under none (in
        // memory; the file follows at the next write of each download).
        std::vector<CStoredDownload *> filed;
        // Collected first and changed after the walk, because SetRowCategory updates the very
        // table being visited. A download in category 5 keeps it; one in category 6 goes to 0.
        m_urlTable->VisitAll([&filed](const CTableRow &row) {
            CStoredDownload *p = CURLRow::RecordOf(row);
            if (p != nullptr && p->CatID > 5)
                filed.push_back(p);
            return true;
        });
        for (CStoredDownload *p : filed) {
            SetRowCategory(p->URLID, 0);
            p->CatID = 0;
        }
    }
    if (!bOK) {
        platform::TraceSink::Write(QStringLiteral("download store: open failed: %1").arg(m_lastError));
        // Undoes whatever part of the opening succeeded. With m_urlTable null again, readers and
        // writers are turned away and a later Open starts from the beginning.
        FreeTables();
        m_urlDatabase.Close(1);
        m_categoryDatabase.Close(1);
        if (m_lockFd >= 0) {
            ::close(m_lockFd);
            m_lockFd = -1;
        }
    } else {
        // Cleared last, when tables and files are complete. Until then a thread that sees the flag
        // set does not even wait for the lock.
        m_closing = 0;
    }
    m_writerLock.Unlock();
    return bOK;
}

uint32_t CDownloadStore::LoadURLs(uint32_t bRecreate)
{
    // Without settings the limit is 0 and nothing is purged.
    const uint32_t nDaysToKeep = m_settings ? m_settings->GetCompletion().DaysToKeep : 0;
    const int64_t now = Now();
    // The old list is renamed, not erased, when a fresh one is asked for.
    if (bRecreate && !SetAside(QLatin1String(kURLFile)))
        return 0;
    uint32_t bCreated = 0;
    if (!OpenDatabase(m_urlDatabase, QLatin1String(kURLFile), 1, bCreated))
        return 0;
    if (m_urlDatabase.BeginLoad(QStringLiteral("URLID")) != DB_OK) {
        m_lastError = QStringLiteral("cannot load the download list");
        return 0;
    }
    // Purged records are deleted only after the scan: deleting while it runs
    // would free blocks the scan has still to pass.
    std::vector<uint32_t> purge;
    // The block count serves as an estimate of the number of rows.
    m_urlTable->Reserve(m_urlDatabase.GetFileBlockCount());
    // The records are read and parsed on worker threads and kept here, in file order.
    const uint32_t nWorkers = CParallelRecordScan::WorkerCount();
    // The function given here runs on the loading thread, so it may change the table, the purge
    // list and the counters without a lock of its own. It owns each record it receives and must
    // either list it or delete it.
    CDownloadLoadSink
        sink(GetStoredPasswordCipher(), nWorkers, [&](uint32_t nURLID, CStoredDownload *p, CURLRow &row) {
            if (p == nullptr) {
                platform::TraceSink::WriteF("download store: record %u has a damaged date and is skipped\n",
                                            nURLID);
                ++m_skippedCount;
                return;
            }
            // 0 days keeps every completed download, as the completion page says.
            if (m_settings != nullptr && nDaysToKeep != 0 && p->Status == STATUS_COMPLETED
                && p->CompleteDate <= now
                && (now - p->CompleteDate) / 86400 > static_cast<int64_t>(nDaysToKeep)) {
                // Whole days are compared: with 7 days to keep, a download finished 7 days and 23
                // hours ago counts as 7 and stays, and one finished 8 full days ago goes. A
                // completion date later than now, as after the clock was set back, is not purged.
                purge.push_back(p->URLID);
                delete p;
                return;
            }
            // No job survives a restart, so an active state from the file is brought to rest. An
            // interrupted stream becomes failed, other downloads stopped. This happens in memory;
            // the file keeps the old state until the download is next written.
            if (p->Status == STATUS_QUEUED || p->Status == STATUS_CONNECTING
                || p->Status == STATUS_DOWNLOADING) {
                p->Status = p->IsStreaming ? STATUS_FAILED : STATUS_STOPPED;
                // The row was made from the stored status and would otherwise be found under it.
                row.SetField3Dword(static_cast<uint32_t>(p->Status));
            }
            // A row does not own its record, so a record whose row is refused has to be deleted
            // here.
            if (!m_urlTable->Insert(std::move(row))) {
                platform::TraceSink::WriteF("download store: record %u cannot be listed and is skipped\n",
                                            p->URLID);
                ++m_skippedCount;
                delete p;
            }
        });
    const uint32_t r = m_urlDatabase.LoadAll(sink, nWorkers);
    // Adds the records the database itself passed over to those refused above.
    m_skippedCount += m_urlDatabase.GetSkippedCount();
    m_urlDatabase.EndLoad();
    // Reaching the end of the file is the success result of a scan; any other result means that
    // part of the list was not read.
    if (r != DB_END_OF_FILE) {
        m_lastError = QStringLiteral("cannot read %1").arg(m_urlDatabase.GetPath());
        return 0;
    }
    // A purged record is already absent from memory. If its deletion fails it is not counted, and
    // it comes up for purging again at the next load.
    for (uint32_t id : purge)
        if (m_urlDatabase.Delete(id) == DB_OK)
            ++m_purgedCount;
    return 1;
}

// The store owns the records and the rows merely point to them, so Clear hands the rows out and
// each record is deleted here. The caller holds the writer lock. The pointers are set to null,
// which makes a second call harmless and is what BeginRead and BeginWrite test.
void CDownloadStore::FreeTables()
{
    if (m_urlTable != nullptr) {
        std::vector<CTableRow> rows;
        m_urlTable->Clear(rows);
        for (const CTableRow &r : rows)
            delete CURLRow(r).GetRecord();
        delete m_urlTable;
        m_urlTable = nullptr;
    }
    if (m_categoryTable != nullptr) {
        std::vector<CTableRow> rows;
        m_categoryTable->Clear(rows);
        for (const CTableRow &r : rows)
            delete CCategoryRow(r).GetRecord();
        delete m_categoryTable;
        m_categoryTable = nullptr;
    }
}

void CDownloadStore::Close()
{
    // Set before waiting for the lock, so that no new reader joins the group while Close waits for
    // it to drain.
    m_closing = 1;
    // The writer lock alone, as every writer: the reader group holds it and needs
    // the guard to leave, so waiting for it with the guard held never ends. New
    // readers see the flag and stay out, so the group drains. No time limit:
    // freeing while a thread is still inside would pull the records from under it.
    m_writerLock.Lock();
    FreeTables();
    m_urlDatabase.Close(0);
    m_categoryDatabase.Close(0);
    // Released after the databases are closed, so another program cannot open files that are still
    // being finished.
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    m_writerLock.Unlock();
}

// ---------------------------------------------------------------- locks, notices

bool CDownloadStore::BeginRead()
{
    // A first look without any lock, to keep newcomers away from a store that is closing. A true
    // result must be paired with EndRead; after false EndRead must not be called.
    if (m_closing)
        return false;
    EnterReader(m_readerCount, m_readerGuard, m_writerLock);
    // Close may have run between the first look and the entry. From here on the group holds the
    // writer lock, so the answer stays true until EndRead.
    if (m_closing || m_urlTable == nullptr) {
        LeaveReader(m_readerCount, m_readerGuard, m_writerLock);
        return false;
    }
    return true;
}

void CDownloadStore::EndRead()
{
    LeaveReader(m_readerCount, m_readerGuard, m_writerLock);
}

bool CDownloadStore::BeginWrite()
{
    // Same pattern as BeginRead: a look before the wait and another after it, since the tables may
    // have been freed in the meantime. EndWrite belongs to a true result only.
    if (m_closing)
        return false;
    m_writerLock.Lock();
    if (m_closing || m_urlTable == nullptr) {
        m_writerLock.Unlock();
        return false;
    }
    return true;
}

void CDownloadStore::EndWrite()
{
    m_writerLock.Unlock();
}

// Called with no lock held, so an observer may call back into the store. The record lives on the
// stack; an observer has to copy what it wants to keep.
void CDownloadStore::Notify(uint32_t nKind, uint32_t nURLID, uint32_t nCatID, int32_t nValue)
{
    NOTIFY_RECORD record;
    record.nKind = nKind;
    record.nURLID = nURLID;
    record.nCatID = nCatID;
    record.nValue = nValue;
    SetChanged();
    NotifyAll(&record);
}

// ---------------------------------------------------------------- helpers (locked)

CStoredDownload *CDownloadStore::FindItem(uint32_t nURLID)
{
    // Null when the id is not listed. The pointer is good only while the caller holds its lock,
    // since a writer may delete the record after that.
    CStoredDownload *p = nullptr;
    m_urlTable->VisitFirst(CURLRow::COL_URLID, Key(nURLID),
                           [&p](const CTableRow &row) { p = CURLRow::RecordOf(row); });
    return p;
}

// The row in the table changes at once, whereas pItem is the working copy that Update keeps later.
// A change function must therefore decide on a refusal before it comes here.
void CDownloadStore::SetRowStatus(DOWNLOAD_ITEM *pItem, int32_t nStatus)
{
    CTableRow out;
    m_urlTable->Update(out, CURLRow::COL_URLID, Key(pItem->URLID), CURLRow::COL_STATUS,
                       Key(static_cast<uint32_t>(nStatus)));
    pItem->Status = nStatus;
}

// The new status in the row and the record, told as a status notice.
void CDownloadStore::SetStatus(DOWNLOAD_ITEM &item, Change &c, int32_t nStatus)
{
    SetRowStatus(&item, nStatus);
    c.nKind = NOTIFY_STATUSUPDATE;
    c.nValue = nStatus;
}

// Changes the row alone; the caller sets CatID in the record as well. As with the status, this
// takes effect immediately and cannot be refused afterwards.
void CDownloadStore::SetRowCategory(uint32_t nURLID, uint32_t nCatID)
{
    CTableRow out;
    m_urlTable->Update(out, CURLRow::COL_URLID, Key(nURLID), CURLRow::COL_CATID, Key(nCatID));
}

void CDownloadStore::CheckWrite(uint32_t nResult, const char *pWhat, uint32_t nID)
{
    if (nResult == DB_OK)
        return;
    // Holds the latest failure. A later success does not clear it.
    m_lastWriteResult = nResult;
    platform::TraceSink::WriteF("download store: writing %s %u failed (%u)\n", pWhat, nID, nResult);
}

// Writes the complete record, even when a single field has changed. The caller holds the writer
// lock.
uint32_t CDownloadStore::WriteItem(const DOWNLOAD_ITEM &item, bool bAdd)
{
    CPropertyBag bag;
    CDownloadRecordCodec::ItemToBag(item, bag);
    const uint32_t r = bAdd ? m_urlDatabase.Add(item.URLID, bag) : m_urlDatabase.Update(item.URLID, bag);
    CheckWrite(r, "download", item.URLID);
    return r;
}

// ---------------------------------------------------------------- queries

uint32_t CDownloadStore::GetCount()
{
    if (!BeginRead())
        return 0;
    const uint32_t n = m_urlTable->GetCount();
    EndRead();
    return n;
}

uint32_t CDownloadStore::GetItem(uint32_t nURLID, DOWNLOAD_ITEM &out)
{
    if (!BeginRead())
        return 0;
    const CStoredDownload *p = FindItem(nURLID);
    // Copied out under the lock. Past EndRead the pointer is compared with null and not followed.
    if (p != nullptr)
        p->Expand(out);
    EndRead();
    return p != nullptr ? 1 : 0;
}

// ---------------------------------------------------------------- writing updates

template <typename F> uint32_t CDownloadStore::Update(uint32_t nURLID, F &&change)
{
    if (!BeginWrite())
        return 0;
    // Filled in by the change function: whether the change applies, whether it goes to the file,
    // what to announce and what to return.
    Change c;
    uint32_t nCatID = 0;
    {
        // Notices go out after the write lock is left, on every way out.
        const auto endWrite = qScopeGuard([this] { EndWrite(); });
        CStoredDownload *p = FindItem(nURLID);
        if (p == nullptr)
            return 0;
        // The change is made on the download expanded from what the store keeps,
        // then kept again (a refused change has changed nothing).
        DOWNLOAD_ITEM item;
        p->Expand(item);
        change(item, c);
        if (c.bApplied) {
            // The row repeats the completion date for GetCompletedURLIDs. Status and category are
            // put into their rows by the change functions themselves, through SetRowStatus and
            // SetRowCategory.
            if (item.CompleteDate != p->CompleteDate) {
                CTableRow out;
                m_urlTable->Update(out, CURLRow::COL_URLID, Key(nURLID), CURLRow::COL_COMPLETEDATE,
                                   CURLRow::TimeKey(item.CompleteDate));
            }
            p->Assign(item);
        }
        // A change the file did not take is reported and not announced: the memory
        // keeps it, yet the next start would not see it.
        if (c.bApplied && c.bWrite && WriteItem(item) != DB_OK)
            c.bApplied = false;
        // Read after the change, so a download that was moved is announced with its new category.
        nCatID = item.CatID;
    }
    // A change with kind 0 is kept without being announced.
    if (c.bApplied && c.nKind != 0)
        Notify(c.nKind, nURLID, nCatID, c.nValue);
    return c.bApplied ? c.nResult : 0;
}

uint32_t CDownloadStore::AddItem(uint32_t &nURLID, const DOWNLOAD_ITEM &item)
{
    // Stays 0 on failure. For an address that is already listed it becomes the id of the existing
    // download, with ADD_EXISTS and no notice.
    nURLID = 0;
    if (!BeginWrite())
        return ADD_FAILED;
    const uint32_t nResult = AddItemLocked(nURLID, item);
    EndWrite();
    if (nResult == ADD_OK)
        Notify(NOTIFY_URLINSERT, nURLID, item.CatID);
    return nResult;
}

void CDownloadStore::AddItems(const std::vector<DOWNLOAD_ITEM> &items, std::vector<uint32_t> &ids,
                              std::vector<uint32_t> &results)
{
    // Both vectors get their full size before anything can fail, so a caller may index them
    // whatever happens and finds ADD_FAILED for items that were not reached.
    ids.assign(items.size(), 0);
    results.assign(items.size(), ADD_FAILED);
    if (items.empty() || items.size() > UINT32_MAX || !BeginWrite())
        return;
    // One synced header write for the whole batch instead of one per download;
    // ids of rows that are not added stay unused, as after any failed add.
    const uint32_t nFirstID = m_urlDatabase.ReserveIDs(uint32_t(items.size()));
    // Item i takes nFirstID + i: with a first id of 100 the third item gets 102. The items are
    // listed one after another, so when two in a batch share an original address the second finds
    // the first and returns its id. A first id of 0 leaves all results at ADD_FAILED.
    if (nFirstID != 0) {
        for (size_t i = 0; i < items.size(); ++i)
            results[i] = AddItemLocked(ids[i], items[i], nFirstID + uint32_t(i));
    }
    EndWrite();
    // The batch is added under one hold of the lock and announced afterwards, in the order of the
    // items.
    for (size_t i = 0; i < items.size(); ++i) {
        if (results[i] == ADD_OK)
            Notify(NOTIFY_URLINSERT, ids[i], items[i].CatID);
    }
}

// The caller holds the writer lock. Address, duplicate and category are checked before an id is
// drawn, so a refused download does not use one up unless it was reserved in advance.
uint32_t CDownloadStore::AddItemLocked(uint32_t &nURLID, const DOWNLOAD_ITEM &item, uint32_t nReservedID)
{
    nURLID = 0;
    const QString url = item.URL.trimmed();
    const QString urlOrg = item.URLorg.trimmed();
    // Only addresses that loading accepts are stored, so none is blanked at the
    // next start.
    if (!IsDownloadURL(url) || !IsDownloadURL(urlOrg))
        return ADD_FAILED;
    uint32_t nKnownID = 0;
    const QByteArray orgBytes = urlOrg.toUtf8();
    // The index narrows the search and the comparison of the full bytes decides, so a match on the
    // key alone is not taken for a duplicate. Duplicates are judged by the original address, not
    // the current one. The walk stops at the first hit.
    m_urlTable->VisitMatches(CURLRow::COL_URLORG, CURLRow::TextKey(orgBytes), [&](const CTableRow &row) {
        const CStoredDownload *pKnown = CURLRow::RecordOf(row);
        if (pKnown != nullptr && pKnown->Bytes(CStoredDownload::URLORG) == QByteArrayView(orgBytes))
            nKnownID = pKnown->URLID;
        return nKnownID == 0;
    });
    if (nKnownID != 0) {
        nURLID = nKnownID;
        return ADD_EXISTS;
    }
    if (!IsStoredCategory(item.CatID))
        return ADD_FAILED;
    const uint32_t nID = nReservedID != 0 ? nReservedID : m_urlDatabase.NextID();
    if (nID == 0)
        return ADD_FAILED;
    DOWNLOAD_ITEM added = item;
    added.URLID = nID;
    added.URL = url;
    added.URLorg = urlOrg;
    // The creation date is the moment of adding; whatever the caller filled in is replaced.
    added.CreatDate = Now();
    auto *p = new CStoredDownload(added);
    // Listed first and written second. Both happen under the writer lock, so no reader can see a
    // download whose write then fails.
    if (!m_urlTable->Insert(CURLRow(p))) {
        delete p;
        return ADD_FAILED;
    }
    if (WriteItem(added, true) != DB_OK) {
        // Not stored means not listed: the id is not used again.
        CTableRow removed;
        // The row goes before the record, because it points to it.
        m_urlTable->Remove(removed, CURLRow::COL_URLID, Key(nID));
        delete p;
        return ADD_FAILED;
    }
    nURLID = nID;
    return ADD_OK;
}

uint32_t CDownloadStore::DeleteItem(uint32_t nURLID)
{
    if (!BeginWrite())
        return 0;
    CTableRow removed;
    m_urlTable->Remove(removed, CURLRow::COL_URLID, Key(nURLID));
    CStoredDownload *p = removed.IsEmpty() ? nullptr : CURLRow(removed).GetRecord();
    uint32_t nCatID = 0;
    uint32_t nWritten = DB_OK;
    if (p != nullptr) {
        // Saved for the notice, which is sent after the record has been deleted.
        nCatID = p->CatID;
        nWritten = m_urlDatabase.Delete(nURLID);
        CheckWrite(nWritten, "deleted download", nURLID);
        delete p;
    }
    EndWrite();
    // The pointer no longer refers to a record here and is only compared with null. A failed write
    // returns 0 and sends no notice.
    if (p == nullptr || nWritten != DB_OK)
        return 0;
    Notify(NOTIFY_URLDELETE, nURLID, nCatID);
    return 1;
}

uint32_t CDownloadStore::DeleteCompleted()
{
    if (!BeginWrite())
        return 0;
    std::vector<CTableRow> rows;
    // All completed rows leave the table in one step, so readers see either all of them or none.
    m_urlTable->RemoveAllMatching(rows, CURLRow::COL_STATUS, Key(STATUS_COMPLETED));
    EndWrite();
    // Out of the table no reader reaches them; the file forgets them a few at
    // a time, so the jobs' progress writes go on between the batches.
    bool bWritten = true;
    // 150 rows go in batches of 64, 64 and 22. The lock is free between them.
    for (size_t first = 0; first < rows.size(); first += kDeleteBatch) {
        const size_t last = std::min(rows.size(), first + kDeleteBatch);
        const bool bOpen = BeginWrite();
        for (size_t i = first; i < last; ++i) {
            // If the store was closed between two batches, the file is no longer written and the
            // result counts as not ready, yet the records are still deleted, since nothing else
            // refers to them now.
            const uint32_t nWritten = bOpen ? m_urlDatabase.Delete(rows[i].GetField0Dword()) : DB_NOT_READY;
            CheckWrite(nWritten, "deleted download", rows[i].GetField0Dword());
            bWritten = bWritten && nWritten == DB_OK;
            // Last in the loop body. The id is read from the row itself, not from the record.
            delete CURLRow::RecordOf(rows[i]);
        }
        if (bOpen)
            EndWrite();
    }
    // 1 means that there was something to delete and the file took all of it. No notice goes out
    // for the single downloads.
    return !rows.empty() && bWritten ? 1 : 0;
}

int32_t CDownloadStore::SetServerSupportResume(uint32_t nURLID, uint32_t bSupport)
{
    return static_cast<int32_t>(Update(nURLID, [&](DOWNLOAD_ITEM &item, Change &c) {
        item.ServerSupportResume = bSupport;
        // On success the caller gets the status of the download, not a plain 1.
        c.nResult = static_cast<uint32_t>(item.Status);
    }));
}

int32_t CDownloadStore::SetPriority(uint32_t nURLID, int32_t nPriority, int32_t &nOldPriority)
{
    return static_cast<int32_t>(Update(nURLID, [&](DOWNLOAD_ITEM &item, Change &c) {
        // Set only when the download exists; otherwise the caller's variable keeps its value. The
        // return value is the status, as in SetServerSupportResume.
        nOldPriority = item.Priority;
        item.Priority = nPriority;
        c.nResult = static_cast<uint32_t>(item.Status);
    }));
}

uint32_t CDownloadStore::SetCategory(uint32_t nURLID, uint32_t nCatID)
{
    return Update(nURLID, [&](DOWNLOAD_ITEM &item, Change &c) {
        // Tested before the row is touched, because SetRowCategory cannot be taken back by
        // refusing the change.
        if (!IsStoredCategory(nCatID)) {
            c.bApplied = false;
            return;
        }
        SetRowCategory(item.URLID, nCatID);
        item.CatID = nCatID;
    });
}

uint32_t CDownloadStore::SetStreamInfo(uint32_t nURLID, uint32_t bCanbeResumed, uint32_t bIsStreaming,
                                       uint32_t nMinutes)
{
    return Update(nURLID, [&](DOWNLOAD_ITEM &item, Change &) {
        item.CanbeResumed = bCanbeResumed;
        item.IsStreaming = bIsStreaming;
        item.ExpectedRecordingMinutes = nMinutes;
    });
}

uint32_t CDownloadStore::SetSize(uint32_t nURLID, int64_t nSize, uint32_t bIsStreaming)
{
    return Update(nURLID, [&](DOWNLOAD_ITEM &item, Change &) {
        item.Size = nSize;
        item.IsStreaming = bIsStreaming;
    });
}

uint32_t CDownloadStore::SetSplitDownloadNum(uint32_t nURLID, uint32_t nCount)
{
    // At least one part: a count of 0 is stored as 1.
    return Update(nURLID,
                  [&](DOWNLOAD_ITEM &item, Change &) { item.SplitDownloadNum = nCount == 0 ? 1 : nCount; });
}

uint32_t CDownloadStore::SetLogin(uint32_t nURLID, const QString &userName, const QString &password)
{
    return Update(nURLID, [&](DOWNLOAD_ITEM &item, Change &) {
        item.UserName = userName;
        // Plain text in memory; ItemToBag enciphers it when the record is written.
        item.Passwd = password;
    });
}

uint32_t CDownloadStore::SetFileNames(uint32_t nURLID, const QString &fileName, uint32_t bReplaceTemp,
                                      const QString &tempFileName)
{
    return Update(nURLID, [&](DOWNLOAD_ITEM &item, Change &c) {
        const bool bNameChanged = item.FileName != fileName;
        if (bNameChanged)
            item.FileName = fileName;
        bool bTempChanged = false;
        if (bReplaceTemp) {
            // Without bReplaceTemp the given temporary name is ignored, so an empty one does not
            // erase the stored name.
            bTempChanged = item.TempFileName != tempFileName;
            item.TempFileName = tempFileName;
        }
        // Nothing is written when both names are already as asked. A new temporary name alone is
        // written but not announced.
        c.bWrite = bNameChanged || bTempChanged;
        c.nKind = bNameChanged ? static_cast<uint32_t>(NOTIFY_URLUPDATE) : 0u;
    });
}

uint32_t CDownloadStore::ResetProgress(uint32_t nURLID)
{
    return Update(nURLID, [&](DOWNLOAD_ITEM &item, Change &) {
        item.Size = 0;
        item.TotalBytesReceived = 0;
        item.Elapsed = 0;
        item.TimeLeft = 0;
        item.Speed = 0;
        item.RetriesUsed = 0;
        item.RetryLimit = 0;
        item.StopReason = 0;
        // The block state, the temporary file name and the byte count describe the same partial
        // data and are cleared together. Status and dates stay as they are.
        item.BlockInfo.Free();
        item.TempFileName.clear();
    });
}

uint32_t CDownloadStore::SetFailed(uint32_t nURLID, uint32_t nReason, const CByteBuffer &blockInfo,
                                   const JOB_PROGRESS *pProgress)
{
    return Update(nURLID, [&](DOWNLOAD_ITEM &item, Change &c) {
        // Without progress figures the stored block state and counts are kept, so a job that
        // failed before it reported anything does not erase what an earlier one had received.
        if (pProgress != nullptr) {
            item.BlockInfo = blockInfo;
            item.TotalBytesReceived = static_cast<int64_t>(pProgress->nReceived);
            item.Elapsed = pProgress->nElapsed;
            item.TimeLeft = 0;
            item.Speed = 0;
            // What cannot be resumed will not grow any more, so the bytes received become the
            // size.
            if (!item.CanbeResumed)
                item.Size = item.TotalBytesReceived;
        }
        SetStatus(item, c, STATUS_FAILED);
        item.StopReason = nReason;
    });
}

uint32_t CDownloadStore::QueueItem(uint32_t nURLID)
{
    const int64_t now = Now();
    return Update(nURLID, [&](DOWNLOAD_ITEM &item, Change &c) {
        // A download with a running job is refused, which keeps its status in step with that job.
        if (item.Status == STATUS_CONNECTING || item.Status == STATUS_DOWNLOADING) {
            c.bApplied = false;
            return;
        }
        if (item.Status == STATUS_COMPLETED) {
            // Starts over; the size, block state and temporary file are kept.
            item.TotalBytesReceived = 0;
            item.Elapsed = 0;
            item.TimeLeft = 0;
            item.Speed = 0;
            // The completion date goes with the completed state; Update carries the change into
            // the row.
            item.CompleteDate = 0;
        }
        // The first start is kept when the download is stopped and queued again.
        if (item.StartDate == 0)
            item.StartDate = now;
        SetStatus(item, c, STATUS_QUEUED);
    });
}

uint32_t CDownloadStore::StopItem(uint32_t nURLID, const CByteBuffer &blockInfo,
                                  const JOB_PROGRESS *pProgress)
{
    const int64_t now = Now();
    return Update(nURLID, [&](DOWNLOAD_ITEM &item, Change &c) {
        const int32_t nOld = item.Status;
        // Relies on the order of the status values: queued up to downloading form the range that
        // can be stopped. Renumbering them would change what is accepted here.
        if (nOld < STATUS_QUEUED || nOld > STATUS_DOWNLOADING) {
            c.bApplied = false;
            return;
        }
        int32_t nNew;
        // A resumable download that was started by the schedule returns to it; any other just
        // stops.
        if (item.CanbeResumed)
            nNew = item.StartState == STATUS_SCHEDULED ? STATUS_SCHEDULED : STATUS_STOPPED;
        else if (nOld == STATUS_DOWNLOADING)
            nNew = STATUS_COMPLETED; // what was received is all there is
        else
            nNew = STATUS_STOPPED; // nothing received: not a completed download
        // Only a job that was receiving data has a newer block state. One stopped while queued or
        // connecting keeps what was stored.
        if (nOld == STATUS_DOWNLOADING) {
            item.BlockInfo = blockInfo;
            if (pProgress != nullptr) {
                item.TotalBytesReceived = static_cast<int64_t>(pProgress->nReceived);
                item.Elapsed = pProgress->nElapsed;
                item.TimeLeft = pProgress->nSecondsLeft;
            }
            item.Speed = 0;
            item.RetriesUsed = 0;
            item.RetryLimit = 0;
            // A recording stopped after 5000 bytes ends as completed with a size of 5000.
            if (!item.CanbeResumed)
                item.Size = item.TotalBytesReceived;
        } else if (nOld == STATUS_CONNECTING) {
            item.RetriesUsed = 0;
            item.RetryLimit = 0;
        }
        // Reached by downloads that cannot be resumed and were already receiving, the one case
        // that yields completed above.
        if (nNew == STATUS_COMPLETED)
            item.CompleteDate = now;
        SetStatus(item, c, nNew);
    });
}

uint32_t CDownloadStore::SaveResumeState(uint32_t nURLID, const CByteBuffer &blockInfo,
                                         const JOB_PROGRESS &progress)
{
    return Update(nURLID, [&](DOWNLOAD_ITEM &item, Change &c) {
        // A save that arrives after the download was stopped or completed is refused, so it cannot
        // replace the final block state and counts with older ones.
        if (item.Status != STATUS_DOWNLOADING) {
            c.bApplied = false;
            return;
        }
        // Block state and byte count go into the same write, so after a crash the two still match.
        item.BlockInfo = blockInfo;
        item.TotalBytesReceived = static_cast<int64_t>(progress.nReceived);
        item.Elapsed = progress.nElapsed;
        c.nKind = 0; // the progress notices already show these figures
    });
}

uint32_t CDownloadStore::CompleteItem(uint32_t nURLID, const JOB_PROGRESS *pProgress,
                                      const QString &finalFileName)
{
    const int64_t now = Now();
    return Update(nURLID, [&](DOWNLOAD_ITEM &item, Change &c) {
        // Another status is noted in the trace but not refused: the file is finished, whatever the
        // list said.
        if (item.Status != STATUS_DOWNLOADING)
            platform::TraceSink::WriteF("currentstatus = %d\r\n", item.Status);
        // With the file complete there is nothing left to resume, so the block state and the
        // temporary name are dropped.
        item.BlockInfo.Free();
        item.FileName = finalFileName;
        item.TempFileName.clear();
        if (pProgress != nullptr) {
            item.TotalBytesReceived = static_cast<int64_t>(pProgress->nReceived);
            item.Elapsed = pProgress->nElapsed;
        }
        item.TimeLeft = 0;
        item.Speed = 0;
        item.RetriesUsed = 0;
        // Has to follow the progress figures above, or the size would be an older count.
        item.Size = item.TotalBytesReceived;
        item.CompleteDate = now;
        SetStatus(item, c, STATUS_COMPLETED);
    });
}

uint32_t CDownloadStore::ResetForRedownload(uint32_t nURLID, const DOWNLOAD_ITEM &newItem,
                                            uint32_t bApplyEdits)
{
    return Update(nURLID, [&](DOWNLOAD_ITEM &item, Change &c) {
        // Only a completed download can be started afresh this way; the test comes before the row
        // is changed.
        if (item.Status != STATUS_COMPLETED) {
            c.bApplied = false;
            return;
        }
        // The caller decides in which status the new run begins.
        SetStatus(item, c, newItem.Status);
        if (bApplyEdits) {
            // An unsuitable or unknown category is passed over and the old one stays, while the
            // other edits still apply. The addresses are not among the edits.
            if (newItem.CatID != item.CatID && newItem.CatID > 1
                && FindCategoryLocked(newItem.CatID) != nullptr) {
                SetRowCategory(item.URLID, newItem.CatID);
                item.CatID = newItem.CatID;
            }
            item.Priority = newItem.Priority;
            item.Comment = newItem.Comment;
            item.SplitDownloadNum = newItem.SplitDownloadNum;
            item.UserName = newItem.UserName;
            item.Passwd = newItem.Passwd;
            item.LiveStopOnConnectLost = newItem.LiveStopOnConnectLost;
            item.ExpectedRecordingMinutes = newItem.ExpectedRecordingMinutes;
            // An empty name means that the user gave none, and the old one is kept.
            if (!newItem.FileName.isEmpty())
                item.FileName = newItem.FileName;
        }
        // StopItem consults this later to decide between scheduled and stopped.
        item.StartState = newItem.StartState;
        item.TempFileName.clear();
        item.Size = 0;
        item.StartDate = 0;
        item.CompleteDate = 0;
        item.IsStreaming = 0;
        item.StopReason = 0;
        item.Speed = 0;
        item.TimeLeft = 0;
        item.TotalBytesReceived = 0;
        item.Elapsed = 0;
        item.RetriesUsed = 0;
        item.RetryLimit = 0;
        // Resumable until SetStreamInfo records something else for the new run.
        item.CanbeResumed = 1;
    });
}

// ---------------------------------------------------------------- memory-only updates

uint32_t CDownloadStore::UpdateProgress(uint32_t nURLID, const JOB_PROGRESS &progress)
{
    return Update(nURLID, [&](DOWNLOAD_ITEM &item, Change &c) {
        // A job that is still connecting reports 0 bytes, which must not wipe the count from an
        // earlier run. Once the status is downloading, 0 is a real figure and is taken.
        if (progress.nReceived != 0 || item.Status == STATUS_DOWNLOADING)
            item.TotalBytesReceived = static_cast<int64_t>(progress.nReceived);
        item.Elapsed = progress.nElapsed;
        item.TimeLeft = progress.nSecondsLeft;
        item.Speed = progress.nSpeed;
        item.RetriesUsed = progress.nRetriesUsed;
        item.RetryLimit = progress.nRetryLimit;
        if (!item.CanbeResumed)
            item.Size = item.TotalBytesReceived;
        // Progress comes often, so it stays in memory. The file gets the figures from
        // SaveResumeState or the next change that is written.
        c.bWrite = false;
        c.nKind = NOTIFY_PROGRESS;
    });
}

uint32_t CDownloadStore::SetConnecting(uint32_t nURLID)
{
    return AdvanceStatus(nURLID, STATUS_QUEUED, STATUS_CONNECTING);
}

uint32_t CDownloadStore::SetDownloading(uint32_t nURLID)
{
    return AdvanceStatus(nURLID, STATUS_CONNECTING, STATUS_DOWNLOADING);
}

// Moves on only from the expected status, so a report that comes in late, say after a stop, cannot
// bring the download back to life.
uint32_t CDownloadStore::AdvanceStatus(uint32_t nURLID, int32_t nFrom, int32_t nTo)
{
    return Update(nURLID, [&](DOWNLOAD_ITEM &item, Change &c) {
        c.bWrite = false;
        if (item.Status != nFrom) {
            c.bApplied = false;
            return;
        }
        SetStatus(item, c, nTo);
    });
}

// ---------------------------------------------------------------- identifier queries

uint32_t CDownloadStore::CollectIDs(uint32_t nColumn, const std::vector<uint32_t> &values,
                                    std::vector<uint32_t> &out, const AbortFlag *pAbort,
                                    const std::function<bool(const CTableRow &)> &filter,
                                    const ListFieldsSink *pFields)
{
    out.clear();
    if (!BeginRead())
        return 0;
    // One record of fields, its texts handed on with each download.
    DOWNLOAD_LIST_FIELDS fields;
    // The flag is read at every row, so that a long walk stops at once.
    const auto take = [&](const CTableRow &row) {
        // False ends the walk, while a row the filter rejects returns true and is just passed
        // over.
        if (pAbort != nullptr && pAbort->load(std::memory_order_relaxed) != 0)
            return false;
        if (filter && !filter(row))
            return true;
        out.push_back(row.GetField0Dword());
        // The sink runs inside the read, so it must not call anything that writes to the store:
        // the writer would wait for this reader to leave. `fields` is moved from here and filled
        // again for the next row.
        if (pFields != nullptr) {
            CURLRow::RecordOf(row)->ExpandListFields(fields);
            (*pFields)(std::move(fields));
        }
        return true;
    };
    // No values takes every row; else each value's group in turn, each in
    // insertion order, through the column's index.
    bool bDone = true;
    if (values.empty())
        bDone = m_urlTable->VisitAll(take);
    // The groups follow the order of `values`, so the caller's list also decides the order of the
    // result.
    for (size_t g = 0; g < values.size() && bDone; ++g)
        bDone = m_urlTable->VisitMatches(nColumn, Key(values[g]), take);
    EndRead();
    // An aborted query looks like one that found nothing: no ids and 0. The sink may already have
    // received some rows by then. The flag is read again because it can be set after the last row.
    if (!bDone || (pAbort != nullptr && pAbort->load() != 0)) {
        out.clear();
        out.shrink_to_fit();
        return 0;
    }
    return static_cast<uint32_t>(out.size());
}

uint32_t CDownloadStore::GetAllURLIDs(std::vector<uint32_t> &out, const AbortFlag *pAbort,
                                      const ListFieldsSink *pFields)
{
    // The column plays no part here, since an empty value list walks the whole table.
    return CollectIDs(CURLRow::COL_STATUS, {}, out, pAbort, {}, pFields);
}

uint32_t CDownloadStore::GetURLIDsByCategory(uint32_t nCatID, std::vector<uint32_t> &out,
                                             const AbortFlag *pAbort, const ListFieldsSink *pFields)
{
    return CollectIDs(CURLRow::COL_CATID, {nCatID}, out, pAbort, {}, pFields);
}

uint32_t CDownloadStore::GetURLIDsByStatus(int32_t nStatus, std::vector<uint32_t> &out,
                                           const AbortFlag *pAbort, const ListFieldsSink *pFields)
{
    return CollectIDs(CURLRow::COL_STATUS, {static_cast<uint32_t>(nStatus)}, out, pAbort, {}, pFields);
}

uint32_t CDownloadStore::GetActiveURLIDs(std::vector<uint32_t> &out, const AbortFlag *pAbort,
                                         const ListFieldsSink *pFields)
{
    // Downloads receiving data come first, followed by those still connecting.
    return CollectIDs(CURLRow::COL_STATUS, {STATUS_DOWNLOADING, STATUS_CONNECTING}, out, pAbort, {}, pFields);
}

uint32_t CDownloadStore::GetWaitingURLIDs(std::vector<uint32_t> &out, const AbortFlag *pAbort)
{
    // Scheduled downloads come before queued ones.
    return CollectIDs(CURLRow::COL_STATUS, {STATUS_SCHEDULED, STATUS_QUEUED}, out, pAbort);
}

uint32_t CDownloadStore::GetIncompleteURLIDs(std::vector<uint32_t> &out, const AbortFlag *pAbort,
                                             const ListFieldsSink *pFields)
{
    // Grouped by status in the order written here, and by insertion within a group.
    return CollectIDs(CURLRow::COL_STATUS,
                      {STATUS_FAILED, STATUS_STOPPED, STATUS_QUEUED, STATUS_NOT_STARTED, STATUS_SCHEDULED,
                       STATUS_CONNECTING, STATUS_DOWNLOADING},
                      out, pAbort, {}, pFields);
}

uint32_t CDownloadStore::GetCompletedURLIDs(uint32_t nPeriod, std::vector<uint32_t> &out,
                                            const AbortFlag *pAbort, const ListFieldsSink *pFields)
{
    // Read once, so all rows are judged against the same moment.
    const int64_t now = Now();
    return CollectIDs(
        CURLRow::COL_STATUS, {STATUS_COMPLETED}, out, pAbort,
        [&](const CTableRow &row) { return IsCompletedWithin(now, nPeriod, CURLRow::CompleteDateOf(row)); },
        pFields);
}

bool CDownloadStore::IsCompletedWithin(int64_t nNow, uint32_t nPeriod, int64_t nDate)
{
    // A date in the future is in no period, not even the unlimited one.
    if (nDate > nNow)
        return false;
    // The periods are rolling spans counted back from now, not calendar days, and their far end is
    // included: with now at 1000000, period 1 takes 913600 and leaves out 913599. Unknown periods
    // match nothing.
    switch (nPeriod) {
    case 0:
        return true;
    case 1:
        return nDate + 86400 >= nNow;
    case 2:
        return nDate + 7 * 86400 >= nNow;
    case 3:
        return nDate + 30 * 86400 >= nNow;
    default:
        return false;
    }
}

// All or nothing: one id that is no longer listed empties the result and returns 0, so a caller
// cannot sort on partial keys. `out` is appended to and must come in empty, which both callers see
// to. The keys are copies and stay valid after the read ends.
template <typename Key, typename KeyOf>
uint32_t CDownloadStore::CollectSortKeys(const std::vector<uint32_t> &ids,
                                         std::vector<std::pair<uint32_t, Key>> &out, KeyOf &&keyOf)
{
    if (!BeginRead())
        return 0;
    out.reserve(ids.size());
    bool bOK = true;
    for (uint32_t id : ids) {
        const CStoredDownload *p = FindItem(id);
        if (p == nullptr) {
            bOK = false;
            break;
        }
        out.emplace_back(id, keyOf(*p));
    }
    EndRead();
    if (!bOK) {
        out.clear();
        return 0;
    }
    return 1;
}

uint32_t CDownloadStore::GetSortKeys(const std::vector<uint32_t> &ids,
                                     std::vector<std::pair<uint32_t, uint64_t>> &out, SORT_KIND nKind)
{
    out.clear();
    // Text kinds belong to GetSortStrings, and the two methods refuse each other's kinds.
    if (IsTextSortKind(nKind) || nKind >= SORT_KIND_COUNT)
        return 0;
    return CollectSortKeys(ids, out, [nKind](const CStoredDownload &d) -> uint64_t {
        switch (nKind) {
        // 2000 of 4000 bytes give 500000. The product is formed in 128 bits because in 64 it would
        // overflow for downloads of many terabytes. Without a known size, or with nothing
        // received, the key is 0, which also avoids a division by zero.
        case SORT_PROGRESS:
            // Per million of the size, so that unfinished downloads sort apart.
            if (d.Size > 0 && d.TotalBytesReceived > 0)
                return static_cast<uint64_t>(static_cast<unsigned __int128>(d.TotalBytesReceived)
                                             * kProgressScale / static_cast<uint64_t>(d.Size));
            return 0;
        case SORT_STATUS:
            return static_cast<uint64_t>(static_cast<uint32_t>(d.Status));
        case SORT_SIZE:
            return static_cast<uint64_t>(d.Size);
        case SORT_RECEIVED:
            return static_cast<uint64_t>(d.TotalBytesReceived);
        case SORT_SPEED:
            return d.Speed;
        case SORT_PRIORITY:
            return static_cast<uint64_t>(static_cast<uint32_t>(d.Priority));
        case SORT_ELAPSED:
            return d.Elapsed;
        case SORT_TIME_LEFT:
            return d.TimeLeft;
        default:
            return 0;
        }
    });
}

uint32_t CDownloadStore::GetSortStrings(const std::vector<uint32_t> &ids,
                                        std::vector<std::pair<uint32_t, QString>> &out, SORT_KIND nKind)
{
    out.clear();
    if (!IsTextSortKind(nKind))
        return 0;
    return CollectSortKeys(ids, out, [nKind](const CStoredDownload &d) {
        if (nKind == SORT_FILE_NAME)
            return d.FileName;
        if (nKind == SORT_URL)
            return d.GetText(CStoredDownload::URL);
        // What remains is the creation date. It is written in local time, year first and with
        // fixed widths, so comparing the texts as strings orders them by that time.
        const time_t t = static_cast<time_t>(d.CreatDate);
        struct tm local
        {
        };
        // Zeroed, so a time that cannot be converted gives an empty text, which sorts first.
        char buffer[64] = {};
        if (localtime_r(&t, &local) != nullptr)
            strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S", &local);
        return QString::fromLatin1(buffer);
    });
}
