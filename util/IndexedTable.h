#pragma once

#include "util/ByteBuffer.h"
#include "util/SemaphoreLock.h"
#include "util/TableRow.h"

#include <QHash>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// An in-memory table of byte-string rows with an index on every column (or on
// the first columns its owner names), so a row can be found by the value of any
// of those fields. Readers share the table and a
// writer holds it alone (reader/writer pattern over two semaphore locks; readers
// have priority).
//
// Each column's index maps a value to the group of rows holding it, in the order
// they took that value (insertion, or the update that set it). Every row is in
// the row list (insertion order) and in one group per column; it keeps its own
// links, so a row leaves every list in constant time. Finding, inserting, updating
// and removing one row cost the same whatever the number of rows.
//
// Every result row is a copy: nothing handed out points into the table, so a
// caller can never hold a row that a writer frees meanwhile. The visitors see the
// rows themselves, under the reader lock, and must not call back into the table.
// Abort flags are read between rows and may be set from another thread.
class CIndexedTable
{
public:
    static constexpr uint32_t kDefaultBuckets = 1999;

    // The bucket count is the index's starting size per column; it grows as needed.
    // Only the first nIndexed columns have an index (all of them by default); the
    // others are carried along and can be read and updated, but a lookup by one
    // of them finds nothing. A column nobody looks up by costs no index entry.
    explicit CIndexedTable(uint32_t nColumns, uint32_t nBuckets = kDefaultBuckets,
                           uint32_t nIndexed = UINT32_MAX);
    ~CIndexedTable();
    CIndexedTable(const CIndexedTable &) = delete;
    CIndexedTable &operator=(const CIndexedTable &) = delete;

    // Writers.
    // Makes room in every index for that many rows, so that loading a long list
    // does not grow the indexes step by step. Never shrinks.
    void Reserve(uint32_t nRows);
    // Stores a copy of the row (which must have one field per column) and indexes
    // every column; false, with the row nowhere in the table, when that fails.
    bool Insert(const CTableRow &row);
    // The same, taking the row's fields instead of copying them (the row is
    // left empty when it is taken, untouched when refused for its shape).
    bool Insert(CTableRow &&row);
    // Sets one field of the first row whose key column matches and moves the row to
    // the tail of the new value's group; out = copy of the changed row, empty when
    // none.
    bool Update(CTableRow &out, uint32_t nKeyColumn, const CByteBuffer &keyValue, uint32_t nColumn,
                const CByteBuffer &newValue);
    // Removes the first match; out = its copy, empty when none.
    bool Remove(CTableRow &out, uint32_t nColumn, const CByteBuffer &value);
    uint32_t RemoveAllMatching(std::vector<CTableRow> &out, uint32_t nColumn, const CByteBuffer &value);
    // Removes every row; out = their copies in insertion order.
    uint32_t Clear(std::vector<CTableRow> &out);

    // Readers.
    // Copy of the first match; an empty row (no fields) when none or the column is
    // out of range.
    bool Find(CTableRow &out, uint32_t nColumn, const CByteBuffer &value);
    // Copies of every match in group order; 0 and nothing when none, when the
    // column is out of range or when the abort flag got set.
    uint32_t FindAll(std::vector<CTableRow> &out, uint32_t nColumn, const CByteBuffer &value,
                     const std::atomic<uint32_t> *pAbort = nullptr);
    // Copies of every row in insertion order; 0 and nothing when aborted.
    uint32_t GetAllRows(std::vector<CTableRow> &out, const std::atomic<uint32_t> *pAbort = nullptr);
    uint32_t GetCount();

    // Visitors, for callers that need a few fields of many rows without copies.
    // The visitor returns false to stop the walk; the call then returns false.
    using RowVisitor = std::function<bool(const CTableRow &row)>;
    // Every match in insertion order (a row updated to the value comes at its
    // place of insertion, not at the group's tail). False for a column out of range.
    bool VisitMatches(uint32_t nColumn, const CByteBuffer &value, const RowVisitor &visit);
    // Every row in insertion order.
    bool VisitAll(const RowVisitor &visit);
    // The match Find would copy, seen in place: for lookups by a unique key, with
    // no list of matches made. False when there is none.
    template <typename Visit> bool VisitFirst(uint32_t nColumn, const CByteBuffer &value, Visit &&visit)
    {
        ReadGuard lock(*this);
        const Entry *pEntry = FindRow(nColumn, value);
        if (pEntry == nullptr)
            return false;
        visit(RowOf(pEntry));
        return true;
    }

private:
    struct Entry;
    struct Links
    {
        Entry *pPrev = nullptr;
        Entry *pNext = nullptr;
    };
    struct Group
    {
        Entry *pHead = nullptr;
        Entry *pTail = nullptr;
    };
    // By the value's hash. QHash keeps its entries in open-addressed spans: a
    // third of the memory of a node per entry, which a long list feels.
    using ColumnIndex = QHash<quint64, Group>;

    static uint64_t HashValue(const CByteBuffer &value);
    static const CTableRow &RowOf(const Entry *pEntry);
    bool IndexRow(Entry *pEntry, uint32_t nColumn);
    void UnindexRow(Entry *pEntry, uint32_t nColumn);
    Entry *FindRow(uint32_t nColumn, const CByteBuffer &value) const;
    void RemoveRow(Entry *pEntry); // from every index and the row list; frees it
    static bool Matches(const CTableRow &row, uint32_t nColumn, const CByteBuffer &value);

    void EnterRead();
    void LeaveRead();
    void EnterWrite();
    void LeaveWrite();
    class ReadGuard
    {
    public:
        explicit ReadGuard(CIndexedTable &table)
            : m_table(table)
        {
            m_table.EnterRead();
        }
        ~ReadGuard() { m_table.LeaveRead(); }
        ReadGuard(const ReadGuard &) = delete;
        ReadGuard &operator=(const ReadGuard &) = delete;

    private:
        CIndexedTable &m_table;
    };
    class WriteGuard;

    uint32_t m_nColumns;
    uint32_t m_nIndexed; // the columns with an index: 0 to m_nIndexed - 1
    uint32_t m_nRows = 0;
    uint64_t m_nNextSerial = 0;
    std::vector<ColumnIndex> m_index; // one per indexed column
    Group m_rows;                     // every row in insertion order; owned
    uint32_t m_nReaders = 0;
    CSemaphoreLock m_readerGuard {CSemaphoreLock::kOpen};
    CSemaphoreLock m_writerLock {CSemaphoreLock::kOpen};
};
