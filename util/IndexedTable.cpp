/*
 * Keeps rows in memory in insertion order and finds them by value through a hash index on each of
 * the leading indexed columns. Every stored entry is threaded into the row list and into one group
 * per indexed column, so it can be unlinked without searching those lists. Public methods take the
 * read or write lock; the private helpers that index, find and remove entries take none and rely
 * on the caller's. Changes that fail while indexing are rolled back before the lock is released.
 */
#include "util/IndexedTable.h"

#include <QHash>
#include <algorithm>
#include <memory>
#include <new>

// Releases the write lock on each way out of a scope, early returns and exceptions included.
class CIndexedTable::WriteGuard
{
public:
    explicit WriteGuard(CIndexedTable &table)
        : m_table(table)
    {
        m_table.EnterWrite();
    }
    ~WriteGuard() { m_table.LeaveWrite(); }
    WriteGuard(const WriteGuard &) = delete;
    WriteGuard &operator=(const WriteGuard &) = delete;

private:
    CIndexedTable &m_table;
};

namespace {

bool IsAborted(const std::atomic<uint32_t> *pAbort)
{
    // Relaxed order is enough because the flag guards no other data; seeing it late only costs a
    // few more rows.
    return pAbort && pAbort->load(std::memory_order_relaxed) != 0;
}

} // namespace

// A stored row with its place in the row list (links[0]) and in each indexed
// column's group (links[1 + column]), and its insertion serial. The links lie in the
// same block, just past the entry: one allocation and one cache line fewer per
// row, which the walks over many rows feel.
struct CIndexedTable::Entry
{
    // Null when the block cannot be had.
    static Entry *Create(CTableRow &&source, uint32_t nIndexed, uint64_t nSerial)
    {
        static_assert(sizeof(Entry) % alignof(Links) == 0, "the links follow the entry");
        // One link pair more than there are indexed columns: with two of them, links[0] serves the
        // row list and links[1] and links[2] the groups.
        void *pBlock = ::operator new(sizeof(Entry) + (nIndexed + 1) * sizeof(Links), std::nothrow);
        if (pBlock == nullptr)
            return nullptr;
        auto *pLinks = reinterpret_cast<Links *>(static_cast<char *>(pBlock) + sizeof(Entry));
        for (uint32_t i = 0; i <= nIndexed; ++i)
            new (pLinks + i) Links();
        // The source is moved from only after the allocation has succeeded, so a failed one leaves
        // the caller's row intact.
        return new (pBlock) Entry(std::move(source), nSerial, pLinks);
    }
    static void Destroy(Entry *pEntry)
    {
        if (pEntry == nullptr)
            return;
        // Placement new calls for an explicit destructor call; the links then go with the same
        // block.
        pEntry->~Entry();
        ::operator delete(pEntry);
    }

    CTableRow row;
    uint64_t nSerial;
    Links *links;

private:
    Entry(CTableRow &&source, uint64_t nSerialIn, Links *pLinks)
        : row(std::move(source))
        , nSerial(nSerialIn)
        , links(pLinks)
    {
    }
};

// Capping the indexed count at nColumns means that an indexed column exists in each stored row, as
// Insert takes only rows of exactly nColumns fields. IndexRow and UnindexRow depend on this when
// they dereference FieldAt.
CIndexedTable::CIndexedTable(uint32_t nColumns, uint32_t nBuckets, uint32_t nIndexed)
    : m_nColumns(nColumns)
    , m_nIndexed(std::min(nColumns, nIndexed))
    , m_index(m_nIndexed)
{
    for (ColumnIndex &index : m_index)
        index.reserve(nBuckets ? nBuckets : kDefaultBuckets);
}

CIndexedTable::~CIndexedTable()
{
    for (Entry *p = m_rows.pHead; p;) {
        // The next pointer lies in the block about to be freed, so it is read first.
        Entry *pNext = p->links[0].pNext;
        Entry::Destroy(p);
        p = pNext;
    }
}

void CIndexedTable::EnterRead()
{
    EnterReader(m_nReaders, m_readerGuard, m_writerLock);
}

void CIndexedTable::LeaveRead()
{
    LeaveReader(m_nReaders, m_readerGuard, m_writerLock);
}

void CIndexedTable::EnterWrite()
{
    m_writerLock.Lock();
}

void CIndexedTable::LeaveWrite()
{
    m_writerLock.Unlock();
}

void CIndexedTable::Reserve(uint32_t nRows)
{
    WriteGuard lock(*this);
    for (ColumnIndex &index : m_index) {
        if (index.capacity() < qsizetype(nRows))
            index.reserve(nRows);
    }
}

const CTableRow &CIndexedTable::RowOf(const Entry *pEntry)
{
    return pEntry->row;
}

uint64_t CIndexedTable::HashValue(const CByteBuffer &value)
{
    // An empty value gets the fixed hash 0 without its data pointer being used. Other values may
    // share a hash, so lookups compare the contents as well.
    return value.GetSize() == 0 ? 0 : uint64_t(qHashBits(value.GetData(), value.GetSize()));
}

bool CIndexedTable::Matches(const CTableRow &row, uint32_t nColumn, const CByteBuffer &value)
{
    const CByteBuffer *pField = row.FieldAt(nColumn);
    return pField && *pField == value;
}

namespace {

// Appends to / unlinks from a list threaded through links[nLink] of its entries.
template <typename Group, typename Entry> void LinkTail(Group &group, Entry *pEntry, uint32_t nLink)
{
    // Appending at the tail keeps the row list in insertion order. In an empty list the entry
    // becomes both head and tail.
    auto &links = pEntry->links[nLink];
    links.pPrev = group.pTail;
    links.pNext = nullptr;
    if (group.pTail)
        group.pTail->links[nLink].pNext = pEntry;
    else
        group.pHead = pEntry;
    group.pTail = pEntry;
}

template <typename Group, typename Entry> void Unlink(Group &group, Entry *pEntry, uint32_t nLink)
{
    // Each side patches either the neighbour or the end of the list. Removing the only entry
    // leaves head and tail null, which UnindexRow uses to spot an empty group.
    auto &links = pEntry->links[nLink];
    if (links.pPrev)
        links.pPrev->links[nLink].pNext = links.pNext;
    else
        group.pHead = links.pNext;
    if (links.pNext)
        links.pNext->links[nLink].pPrev = links.pPrev;
    else
        group.pTail = links.pPrev;
    links = {};
}

} // namespace

bool CIndexedTable::IndexRow(Entry *pEntry, uint32_t nColumn)
{
    // A column without an index counts as success, so Update can treat all columns alike.
    if (nColumn >= m_nIndexed)
        return true;
    try {
        // The subscript creates the group when the hash is new, which may throw. Linking comes
        // after it, so a failure leaves the entry unlinked in this column.
        Group &group = m_index[nColumn][HashValue(*pEntry->row.FieldAt(nColumn))];
        LinkTail(group, pEntry, nColumn + 1);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

void CIndexedTable::UnindexRow(Entry *pEntry, uint32_t nColumn)
{
    if (nColumn >= m_nIndexed)
        return;
    ColumnIndex &index = m_index[nColumn];
    // The group is found from the row's present value, so this must run before the field is
    // changed; afterwards the hash could lead to a different group.
    const auto it = index.find(HashValue(*pEntry->row.FieldAt(nColumn)));
    if (it == index.end())
        return;
    Unlink(it.value(), pEntry, nColumn + 1);
    if (it.value().pHead == nullptr)
        index.erase(it); // no empty groups pile up as values come and go
}

CIndexedTable::Entry *CIndexedTable::FindRow(uint32_t nColumn, const CByteBuffer &value) const
{
    // There is no fallback to a full scan: a column without an index finds nothing.
    if (nColumn >= m_nIndexed)
        return nullptr;
    const ColumnIndex &index = m_index[nColumn];
    const auto it = index.constFind(HashValue(value));
    if (it == index.constEnd())
        return nullptr;
    // A group holds one hash: different values only when their hashes collide.
    for (Entry *p = it.value().pHead; p; p = p->links[nColumn + 1].pNext) {
        if (Matches(p->row, nColumn, value))
            return p;
    }
    return nullptr;
}

void CIndexedTable::RemoveRow(Entry *pEntry)
{
    // The indexes go first because they need the field values, which vanish with the entry.
    for (uint32_t c = 0; c < m_nIndexed; ++c)
        UnindexRow(pEntry, c);
    Unlink(m_rows, pEntry, 0);
    Entry::Destroy(pEntry);
    --m_nRows;
}

bool CIndexedTable::Insert(const CTableRow &row)
{
    return Insert(CTableRow(row));
}

bool CIndexedTable::Insert(CTableRow &&row)
{
    if (row.GetFieldCount() != m_nColumns || m_nColumns == 0)
        return false;
    WriteGuard lock(*this);
    // The pointer owns the entry until it joins the row list, so the early returns below free it.
    // The serial is used up only when the insertion succeeds.
    std::unique_ptr<Entry, void (*)(Entry *)> pEntry(Entry::Create(std::move(row), m_nIndexed, m_nNextSerial),
                                                     &Entry::Destroy);
    if (!pEntry || pEntry->row.GetFieldCount() != m_nColumns)
        return false;
    uint32_t nIndexed = 0;
    while (nIndexed < m_nIndexed && IndexRow(pEntry.get(), nIndexed))
        ++nIndexed;
    // If the third of three indexed columns fails, nIndexed is 2 and columns 0 and 1 are undone.
    // Without this their groups would point to a freed entry.
    if (nIndexed < m_nIndexed) {
        for (uint32_t c = 0; c < nIndexed; ++c)
            UnindexRow(pEntry.get(), c);
        return false;
    }
    // Joining the row list allocates nothing, so from here on the insertion cannot fail, and the
    // table takes over ownership.
    LinkTail(m_rows, pEntry.release(), 0);
    ++m_nNextSerial;
    ++m_nRows;
    return true;
}

bool CIndexedTable::Update(CTableRow &out, uint32_t nKeyColumn, const CByteBuffer &keyValue, uint32_t nColumn,
                           const CByteBuffer &newValue)
{
    // Emptied first, so a failed update leaves a row without fields. The key and the new value
    // must therefore not be fields of out itself.
    out = CTableRow(0);
    if (nColumn >= m_nColumns)
        return false;
    WriteGuard lock(*this);
    // Only the first match is changed, even when several rows share the key value.
    Entry *pEntry = FindRow(nKeyColumn, keyValue);
    if (!pEntry)
        return false;
    // A copy, because SetField overwrites the field and the rollback needs the old value.
    const CByteBuffer oldValue(*pEntry->row.FieldAt(nColumn));
    UnindexRow(pEntry, nColumn);
    if (!pEntry->row.SetField(nColumn, newValue) || !IndexRow(pEntry, nColumn)) {
        // Put the row back as it was so it stays in exactly one group.
        pEntry->row.SetField(nColumn, oldValue);
        IndexRow(pEntry, nColumn);
        return false;
    }
    out = pEntry->row;
    return true;
}

bool CIndexedTable::Remove(CTableRow &out, uint32_t nColumn, const CByteBuffer &value)
{
    out = CTableRow(0);
    WriteGuard lock(*this);
    Entry *pEntry = FindRow(nColumn, value);
    if (!pEntry)
        return false;
    // Copied before RemoveRow frees the entry.
    out = pEntry->row;
    RemoveRow(pEntry);
    return true;
}

uint32_t CIndexedTable::RemoveAllMatching(std::vector<CTableRow> &out, uint32_t nColumn,
                                          const CByteBuffer &value)
{
    out.clear();
    if (nColumn >= m_nIndexed)
        return 0;
    WriteGuard lock(*this);
    // The search starts afresh each time, since RemoveRow frees the entry and may erase its whole
    // group. Each turn removes one match, so the loop ends.
    while (Entry *pEntry = FindRow(nColumn, value)) {
        out.push_back(pEntry->row);
        RemoveRow(pEntry);
    }
    return uint32_t(out.size());
}

uint32_t CIndexedTable::Clear(std::vector<CTableRow> &out)
{
    out.clear();
    WriteGuard lock(*this);
    // Reserving comes before the first row is moved out, so running out of memory here leaves the
    // table whole.
    out.reserve(m_nRows);
    for (Entry *p = m_rows.pHead; p;) {
        Entry *pNext = p->links[0].pNext;
        out.push_back(std::move(p->row));
        Entry::Destroy(p);
        p = pNext;
    }
    // The list head and the groups still point to freed entries until they are reset here; the
    // write lock keeps readers out meanwhile. The serial counter runs on, so later rows still sort
    // after earlier ones.
    m_rows = {};
    for (ColumnIndex &index : m_index)
        index.clear();
    m_nRows = 0;
    return uint32_t(out.size());
}

bool CIndexedTable::Find(CTableRow &out, uint32_t nColumn, const CByteBuffer &value)
{
    ReadGuard lock(*this);
    const Entry *pEntry = FindRow(nColumn, value);
    if (!pEntry) {
        out = CTableRow(0);
        return false;
    }
    out = pEntry->row;
    return true;
}

uint32_t CIndexedTable::FindAll(std::vector<CTableRow> &out, uint32_t nColumn, const CByteBuffer &value,
                                const std::atomic<uint32_t> *pAbort)
{
    out.clear();
    if (nColumn >= m_nIndexed)
        return 0;
    ReadGuard lock(*this);
    // The walk starts at the first match and goes on through the rest of the group, where entries
    // with a colliding hash are skipped.
    for (const Entry *p = FindRow(nColumn, value); p; p = p->links[nColumn + 1].pNext) {
        if (IsAborted(pAbort))
            break;
        if (Matches(p->row, nColumn, value))
            out.push_back(p->row);
    }
    // An aborted search gives no rows rather than some of them. The flag is tested again because
    // it may have been set after the last row.
    if (IsAborted(pAbort))
        out.clear();
    return uint32_t(out.size());
}

uint32_t CIndexedTable::GetAllRows(std::vector<CTableRow> &out, const std::atomic<uint32_t> *pAbort)
{
    out.clear();
    ReadGuard lock(*this);
    out.reserve(m_nRows);
    for (const Entry *p = m_rows.pHead; p; p = p->links[0].pNext) {
        if (IsAborted(pAbort))
            break;
        out.push_back(p->row);
    }
    if (IsAborted(pAbort))
        out.clear();
    return uint32_t(out.size());
}

uint32_t CIndexedTable::GetCount()
{
    ReadGuard lock(*this);
    return m_nRows;
}

bool CIndexedTable::VisitMatches(uint32_t nColumn, const CByteBuffer &value, const RowVisitor &visit)
{
    // False here looks the same to the caller as a visitor that stopped early; a value without
    // matches gives true.
    if (nColumn >= m_nIndexed)
        return false;
    ReadGuard lock(*this);
    // The group is in the order rows took the value; rows updated to it later
    // sort back to their place of insertion.
    std::vector<const Entry *> matches;
    bool bInOrder = true;
    for (const Entry *p = FindRow(nColumn, value); p; p = p->links[nColumn + 1].pNext) {
        if (!Matches(p->row, nColumn, value))
            continue;
        // If row 5 was inserted with the value and row 2 was updated to it later, the group holds
        // 5, 2. The drop in serials marks it for sorting, and the visitor sees 2, 5.
        if (!matches.empty() && matches.back()->nSerial > p->nSerial)
            bInOrder = false;
        matches.push_back(p);
    }
    if (!bInOrder)
        std::sort(matches.begin(), matches.end(),
                  [](const Entry *a, const Entry *b) { return a->nSerial < b->nSerial; });
    // The visitor gets the stored row, not a copy, while the read lock is held; a reference kept
    // beyond the call may outlive the row.
    for (const Entry *p : matches) {
        if (!visit(p->row))
            return false;
    }
    return true;
}

bool CIndexedTable::VisitAll(const RowVisitor &visit)
{
    ReadGuard lock(*this);
    // Update changes a row in place and leaves this list alone, so the order stays that of
    // insertion.
    for (const Entry *p = m_rows.pHead; p; p = p->links[0].pNext) {
        if (!visit(p->row))
            return false;
    }
    return true;
}
