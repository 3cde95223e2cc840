/*
 * Keeps the download categories in two places that must agree: records held by the rows of
 * m_categoryTable in memory, and m_categoryDatabase on disk. LoadCategories fills the table, from
 * the file or with the four built-ins; later edits run between BeginWrite and EndWrite and touch
 * both. Ids 0 and 1 have no record: downloads of a deleted category are filed under 0, and 1 is
 * the parent of the top-level categories. Helpers ending in Locked expect the caller to hold the
 * store already.
 */
#include "store/DownloadStore.h"

#include "platform/TraceSink.h"
#include "store/CategoryRow.h"
#include "store/DownloadRecordCodec.h"
#include "store/Settings.h"
#include "store/StoredDownload.h"
#include "store/URLRow.h"
#include "util/LanguageText.h"

namespace {

const char *const kCategoryFile = "QNCats";

// Indexed by category id minus 2, so id 2 takes "exe msi" and id 5 the picture types. The loops
// over ids 2 to 5 rely on there being four entries.
const char *const kBuiltInExtensions[4] = {
    "exe msi",
    "mp3 mid wav aif wma",
    "wmv asf mov mpg mpeg qt plj rm rmvb avi flv on2 flh swf mp4",
    "gif jpg jpeg bmp png tif tiff crw emf wmf psd psp tga xpm",
};

CByteBuffer Key(uint32_t value)
{
    return CURLRow::Key(value);
}

} // namespace

// Takes no lock itself although it fills the table and calls a Locked helper, so the caller must
// have the store to itself. With bRecreate the old file is set aside before OpenDatabase runs, so
// that a new one can be started.
uint32_t CDownloadStore::LoadCategories(uint32_t bRecreate)
{
    if (bRecreate && !SetAside(QLatin1String(kCategoryFile)))
        return 0;
    uint32_t bCreated = 0;
    if (!OpenDatabase(m_categoryDatabase, QLatin1String(kCategoryFile), 6, bCreated))
        return 0;
    if (m_categoryDatabase.BeginLoad(QStringLiteral("CATEGORYID")) != DB_OK) {
        m_lastError = QStringLiteral("cannot load the categories");
        return 0;
    }
    m_categoryFileCreated = bCreated;
    if (bCreated) {
        for (uint32_t id = 2; id <= 5; ++id) {
            const CATEGORY c = BuiltInCategory(id);
            uint32_t nWritten = DB_OK; // the built-ins stay in memory whatever the file answered
            AddCategoryWithID(id, 1, c.Name, c.Dir, c.IconID, JoinExtensions(c.FileExt), nWritten);
        }
    } else {
        CPropertyBag bag;
        uint32_t r;
        // r outlives the loop because a read error ends the loop too; only DB_END_OF_FILE counts
        // as a complete load.
        while ((r = m_categoryDatabase.LoadNext(bag)) == DB_OK) {
            auto *p = new CATEGORY;
            CDownloadRecordCodec::CategoryFromBag(bag, *p);
            CCategoryRow row;
            row.SetField0Dword(p->CATEGORYID);
            row.SetField1Dword(p->ParentID);
            row.SetRecord(p);
            // Ids 0 and 1 are reserved, so a stored record that claims one is dropped, as is one
            // the table refuses. Once inserted, the record belongs to its row; a refused one has
            // no other owner and is freed here.
            if (p->CATEGORYID < 2 || !m_categoryTable->Insert(row)) {
                ++m_skippedCount;
                delete p;
            }
        }
        m_skippedCount += m_categoryDatabase.GetSkippedCount();
        m_categoryDatabase.EndLoad();
        if (r != DB_END_OF_FILE) {
            m_lastError = QStringLiteral("cannot read %1").arg(m_categoryDatabase.GetPath());
            return 0;
        }
    }
    CheckDefaultExtensionsLocked();
    return 1;
}

// The pointer leads to the live record, not to a copy. It may be used only while the store is
// held, since DeleteCategory frees records.
CATEGORY *CDownloadStore::FindCategoryLocked(uint32_t nID)
{
    if (nID < 2 || m_categoryTable == nullptr)
        return nullptr;
    CTableRow found;
    if (!m_categoryTable->Find(found, CCategoryRow::COL_ID, Key(nID)) || found.IsEmpty())
        return nullptr;
    return CCategoryRow(found).GetRecord();
}

bool CDownloadStore::IsStoredCategory(uint32_t nCatID)
{
    return nCatID <= 1 || FindCategoryLocked(nCatID) != nullptr;
}

uint32_t CDownloadStore::WriteCategory(const CATEGORY *pCategory, bool bAdd)
{
    CPropertyBag bag;
    CDownloadRecordCodec::CategoryToBag(*pCategory, bag);
    // The code goes back to the caller because a failed write is handled differently: AddCategory
    // undoes the insert, LoadCategories carries on.
    const uint32_t r = bAdd ? m_categoryDatabase.Add(pCategory->CATEGORYID, bag)
                            : m_categoryDatabase.Update(pCategory->CATEGORYID, bag);
    CheckWrite(r, "category", pCategory->CATEGORYID);
    return r;
}

uint32_t CDownloadStore::GetCategory(uint32_t nID, CATEGORY &out)
{
    if (nID < 2 || !BeginRead())
        return 0;
    const CATEGORY *p = FindCategoryLocked(nID);
    if (p != nullptr)
        out = *p;
    EndRead();
    return p != nullptr ? 1 : 0;
}

// Finds direct children only, by a scan of the whole table. A result of 0 means either no children
// or that BeginRead failed.
uint32_t CDownloadStore::GetChildCategories(uint32_t nParentID, std::vector<CATEGORY> &out)
{
    out.clear();
    if (!BeginRead())
        return 0;
    std::vector<CTableRow> rows;
    m_categoryTable->GetAllRows(rows);
    for (const CTableRow &r : rows) {
        const CATEGORY *p = CCategoryRow(r).GetRecord();
        if (p != nullptr && p->ParentID == nParentID)
            out.push_back(*p);
    }
    EndRead();
    return static_cast<uint32_t>(out.size());
}

uint32_t CDownloadStore::AddCategory(uint32_t nParentID, uint32_t &nNewID, const QString &name,
                                     const QString &dir, int32_t nIconID, const QString &extensions)
{
    nNewID = 0;
    if (!BeginWrite())
        return 0;
    uint32_t bOK = 0;
    // Parent 1 is accepted by number because it has no record; parent 0 is refused, as the lookup
    // finds nothing for it.
    if (nParentID == 1 || FindCategoryLocked(nParentID) != nullptr) {
        const uint32_t nID = m_categoryDatabase.NextID();
        uint32_t nWritten = DB_OK;
        CATEGORY *p =
            nID != 0 ? AddCategoryWithID(nID, nParentID, name, dir, nIconID, extensions, nWritten) : nullptr;
        // The category is in the table but not in the file. The row goes first, then the record it
        // points to, so the table never holds a freed pointer.
        if (p != nullptr && nWritten != DB_OK) {
            CTableRow removed;
            m_categoryTable->Remove(removed, CCategoryRow::COL_ID, Key(nID));
            delete p;
        } else if (p != nullptr) {
            nNewID = nID;
            bOK = 1;
        }
    }
    EndWrite();
    return bOK;
}

uint32_t CDownloadStore::UpdateCategory(uint32_t nID, const QString &name, const QString &dir,
                                        int32_t nIconID, const QString &extensions)
{
    if (!BeginWrite())
        return 0;
    CATEGORY *p = FindCategoryLocked(nID);
    uint32_t bOK = 0;
    if (p != nullptr) {
        p->Name = name;
        p->Dir = dir;
        p->IconID = nIconID;
        p->FileExt = SplitExtensions(extensions);
        bOK = WriteCategory(p) == DB_OK ? 1 : 0;
    }
    EndWrite();
    return bOK;
}

uint32_t CDownloadStore::DeleteCategory(uint32_t nID)
{
    if (nID < 2 || !BeginWrite())
        return 0;
    CTableRow removed;
    m_categoryTable->Remove(removed, CCategoryRow::COL_ID, Key(nID));
    CATEGORY *p = removed.IsEmpty() ? nullptr : CCategoryRow(removed).GetRecord();
    uint32_t nMoved = 0;
    bool bWritten = true;
    if (p != nullptr) {
        const uint32_t nDeleted = m_categoryDatabase.Delete(nID);
        CheckWrite(nDeleted, "deleted category", nID);
        bWritten = nDeleted == DB_OK;
        // Children move up to the deleted category's parent, so that no subtree
        // drops out of the tree.
        std::vector<CTableRow> rows;
        m_categoryTable->GetAllRows(rows);
        for (const CTableRow &r : rows) {
            CATEGORY *child = CCategoryRow(r).GetRecord();
            if (child == nullptr || child->ParentID != nID)
                continue;
            // The parent is held twice, in the row's column and in the record, and both must
            // change. Deleting 7 under 3 turns a child's parent from 7 to 3.
            CTableRow out;
            m_categoryTable->Update(out, CCategoryRow::COL_ID, Key(child->CATEGORYID),
                                    CCategoryRow::COL_PARENT, Key(p->ParentID));
            child->ParentID = p->ParentID;
            // The write stands to the left of && so that it still runs after an earlier failure.
            bWritten = WriteCategory(child) == DB_OK && bWritten;
        }
        // Matches are gathered first because the loop below changes the category this visit
        // selects by.
        std::vector<CStoredDownload *> filed;
        m_urlTable->VisitMatches(CURLRow::COL_CATID, Key(nID), [&filed](const CTableRow &row) {
            if (CStoredDownload *item = CURLRow::RecordOf(row))
                filed.push_back(item);
            return true;
        });
        for (CStoredDownload *stored : filed) {
            // Row and record both change before Expand, so that the item written carries category
            // 0.
            SetRowCategory(stored->URLID, 0);
            stored->CatID = 0;
            DOWNLOAD_ITEM item;
            stored->Expand(item);
            bWritten = WriteItem(item) == DB_OK && bWritten;
            ++nMoved;
        }
        delete p;
    }
    EndWrite();
    if (p == nullptr || !bWritten)
        return 0;
    // Sent after EndWrite, so this call no longer holds the store when the notice goes out.
    if (nMoved > 0)
        Notify(NOTIFY_CATEGORYDELETE, 0, nID, -1);
    return 1;
}

// nID must be 2 to 5, since n indexes the built-in lists. Id 3 gives n = 1: name text 171, folder
// text 492, icon 2 and the second extension list.
CATEGORY CDownloadStore::BuiltInCategory(uint32_t nID) const
{
    CATEGORY c;
    const uint32_t n = nID - 2;
    QString downloadDir = m_settings ? m_settings->GetCompletion().DownloadDir : QString();
    if (downloadDir.endsWith(QLatin1Char('/')))
        downloadDir.chop(1);
    c.CATEGORYID = nID;
    c.ParentID = 1;
    c.Name = CLanguageText::Load(170 + n);
    c.Dir = downloadDir + CLanguageText::Load(491 + n);
    c.IconID = static_cast<int32_t>(n + 1);
    c.FileExt = SplitExtensions(QLatin1String(kBuiltInExtensions[n]));
    return c;
}

// On success the table's row holds the new record and nWritten gets the file's answer. When the
// table refuses the row, the result is null and nWritten keeps what the caller put in.
CATEGORY *CDownloadStore::AddCategoryWithID(uint32_t nID, uint32_t nParentID, const QString &name,
                                            const QString &dir, int32_t nIconID, const QString &extensions,
                                            uint32_t &nWritten)
{
    auto *p = new CATEGORY;
    p->CATEGORYID = nID;
    p->ParentID = nParentID;
    p->Name = name;
    p->Dir = dir;
    p->IconID = nIconID;
    p->FileExt = SplitExtensions(extensions);
    CCategoryRow row;
    row.SetField0Dword(nID);
    row.SetField1Dword(nParentID);
    row.SetRecord(p);
    if (!m_categoryTable->Insert(row)) {
        delete p;
        return nullptr;
    }
    nWritten = WriteCategory(p, true);
    return p;
}

// ParentID is not restored, so a built-in keeps its place in the tree. Its folder is worked out
// again from the current download folder.
uint32_t CDownloadStore::ResetDefaultCategories()
{
    if (!BeginWrite())
        return 0;
    bool bWritten = true;
    for (uint32_t id = 2; id <= 5; ++id) {
        CATEGORY *p = FindCategoryLocked(id); // a deleted built-in stays deleted
        if (p == nullptr)
            continue;
        const CATEGORY c = BuiltInCategory(id);
        p->Name = c.Name;
        p->Dir = c.Dir;
        p->IconID = c.IconID;
        p->FileExt = c.FileExt;
        bWritten = WriteCategory(p) == DB_OK && bWritten;
    }
    EndWrite();
    return bWritten ? 1 : 0;
}

bool CDownloadStore::ResetDefaultExtensionsLocked()
{
    bool bWritten = true;
    for (uint32_t id = 2; id <= 5; ++id) {
        CATEGORY *p = FindCategoryLocked(id);
        if (p == nullptr)
            continue;
        p->FileExt = SplitExtensions(QLatin1String(kBuiltInExtensions[id - 2]));
        bWritten = WriteCategory(p) == DB_OK && bWritten;
    }
    return bWritten;
}

uint32_t CDownloadStore::ResetDefaultExtensions()
{
    if (!BeginWrite())
        return 0;
    const bool bWritten = ResetDefaultExtensionsLocked();
    EndWrite();
    return bWritten ? 1 : 0;
}

uint32_t CDownloadStore::CheckDefaultExtensions()
{
    // Takes the write side although it may only read, because the check can refill and store the
    // lists.
    if (!BeginWrite())
        return 0;
    const bool bWritten = CheckDefaultExtensionsLocked();
    EndWrite();
    return bWritten ? 1 : 0;
}

// Refills only when all four built-ins exist and each has an empty list. With one deleted and
// three empty the count is 3 and nothing changes, so a single emptied list is left alone.
bool CDownloadStore::CheckDefaultExtensionsLocked()
{
    uint32_t nEmpty = 0;
    for (uint32_t id = 2; id <= 5; ++id) {
        const CATEGORY *p = FindCategoryLocked(id);
        if (p != nullptr && p->FileExt.isEmpty())
            ++nEmpty;
    }
    return nEmpty == 4 ? ResetDefaultExtensionsLocked() : true;
}
