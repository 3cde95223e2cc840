#pragma once

#include "util/ByteBuffer.h"
#include "util/PointerList.h"
#include "util/SemaphoreLock.h"
#include "util/TableRow.h"

#include <atomic>
#include <cstdint>
#include <vector>

// An in-memory table of byte-string rows with a hash index on every column, so a
// row can be found by the value of any of its fields. Readers share the table and a
// writer holds it alone (reader/writer pattern over two semaphore locks; readers
// have priority).
//
// Every result row is a copy: nothing handed out points into the table, so a
// caller can never hold a row that a writer frees meanwhile. Abort flags are read
// between rows and may be set from another thread.
class CIndexedTable
{
public:
    static constexpr uint32_t kDefaultBuckets = 1999;

    explicit CIndexedTable(uint32_t nColumns, uint32_t nBuckets = kDefaultBuckets);
    ~CIndexedTable();
    CIndexedTable(const CIndexedTable &) = delete;
    CIndexedTable &operator=(const CIndexedTable &) = delete;

    // Writers.
    // Stores a copy of the row (which must have one field per column) and indexes
    // every column; false, with the row nowhere in the table, when that fails.
    bool Insert(const CTableRow &row);
    // Sets one field of the first row whose key column matches and moves the row to
    // the new value's bucket; out = copy of the changed row, empty when none.
    bool Update(CTableRow &out, uint32_t nKeyColumn, const CByteBuffer &keyValue,
                uint32_t nColumn, const CByteBuffer &newValue);
    // Removes the first match; out = its copy, empty when none.
    bool Remove(CTableRow &out, uint32_t nColumn, const CByteBuffer &value);
    uint32_t RemoveAllMatching(std::vector<CTableRow> &out, uint32_t nColumn, const CByteBuffer &value);
    // Removes every row; out = their copies in insertion order.
    uint32_t Clear(std::vector<CTableRow> &out);

    // Readers.
    // Copy of the first match; an empty row (no fields) when none or the column is
    // out of range.
    bool Find(CTableRow &out, uint32_t nColumn, const CByteBuffer &value);
    // Copies of every match in bucket order; 0 and nothing when none, when the
    // column is out of range or when the abort flag got set.
    uint32_t FindAll(std::vector<CTableRow> &out, uint32_t nColumn, const CByteBuffer &value,
                     const std::atomic<uint32_t> *pAbort = nullptr);
    // Copies of every row in insertion order; 0 and nothing when aborted.
    uint32_t GetAllRows(std::vector<CTableRow> &out, const std::atomic<uint32_t> *pAbort = nullptr);
    uint32_t GetCount();

    // Bucket of a value: sum of (1-based position x byte), wrapping at 2^32, modulo
    // the bucket count; an empty value falls into bucket 0.
    uint32_t Hash(const CByteBuffer &value) const;

private:
    bool IndexRow(CTableRow *pRow, uint32_t nColumn);
    void UnindexRow(CTableRow *pRow, uint32_t nColumn);
    CTableRow *FindRow(uint32_t nColumn, const CByteBuffer &value) const;
    uint32_t CountMatches(uint32_t nColumn, const CByteBuffer &value) const;
    void RemoveRow(CTableRow *pRow); // from every index and the row list; frees it
    static bool Matches(const CTableRow *pRow, uint32_t nColumn, const CByteBuffer &value);

    void EnterRead();
    void LeaveRead();
    void EnterWrite();
    void LeaveWrite();
    class ReadGuard;
    class WriteGuard;

    uint32_t m_nColumns;
    uint32_t m_nRows = 0;
    uint32_t m_nBuckets;
    CPointerList **m_ppBuckets = nullptr; // per column, m_nBuckets lists of CTableRow*
    CPointerList *m_pRows = nullptr;      // every row in insertion order; owned
    uint32_t m_nReaders = 0;
    CSemaphoreLock m_readerGuard;
    CSemaphoreLock m_writerLock;
};
