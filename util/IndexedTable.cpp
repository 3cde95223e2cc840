#include "util/IndexedTable.h"

#include <cstring>
#include <memory>
#include <new>

class CIndexedTable::ReadGuard
{
public:
    explicit ReadGuard(CIndexedTable &table) : m_table(table) { m_table.EnterRead(); }
    ~ReadGuard() { m_table.LeaveRead(); }
    ReadGuard(const ReadGuard &) = delete;
    ReadGuard &operator=(const ReadGuard &) = delete;

private:
    CIndexedTable &m_table;
};

class CIndexedTable::WriteGuard
{
public:
    explicit WriteGuard(CIndexedTable &table) : m_table(table) { m_table.EnterWrite(); }
    ~WriteGuard() { m_table.LeaveWrite(); }
    WriteGuard(const WriteGuard &) = delete;
    WriteGuard &operator=(const WriteGuard &) = delete;

private:
    CIndexedTable &m_table;
};

namespace {

bool IsAborted(const std::atomic<uint32_t> *pAbort)
{
    return pAbort && pAbort->load(std::memory_order_relaxed) != 0;
}

} // namespace

CIndexedTable::CIndexedTable(uint32_t nColumns, uint32_t nBuckets)
    : m_nColumns(nColumns), m_nBuckets(nBuckets ? nBuckets : kDefaultBuckets)
{
    m_pRows = new CPointerList;
    m_ppBuckets = new CPointerList *[m_nColumns];
    for (uint32_t c = 0; c < m_nColumns; ++c)
        m_ppBuckets[c] = new CPointerList[m_nBuckets];
    // Both locks start taken; release them once so they become usable.
    m_readerGuard.Unlock();
    m_writerLock.Unlock();
}

CIndexedTable::~CIndexedTable()
{
    while (!m_pRows->IsEmpty())
        delete static_cast<CTableRow *>(m_pRows->RemoveHead());
    for (uint32_t c = 0; c < m_nColumns; ++c)
        delete[] m_ppBuckets[c];
    delete[] m_ppBuckets;
    delete m_pRows;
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

uint32_t CIndexedTable::Hash(const CByteBuffer &value) const
{
    const uint8_t *p = value.GetData();
    uint32_t sum = 0;
    for (uint32_t i = 0; i < value.GetSize(); ++i)
        sum += (i + 1) * uint32_t(p[i]);
    return sum % m_nBuckets;
}

bool CIndexedTable::Matches(const CTableRow *pRow, uint32_t nColumn, const CByteBuffer &value)
{
    const CByteBuffer *pField = pRow->FieldAt(nColumn);
    return pField && *pField == value;
}

bool CIndexedTable::IndexRow(CTableRow *pRow, uint32_t nColumn)
{
    return m_ppBuckets[nColumn][Hash(*pRow->FieldAt(nColumn))].AddTail(pRow) != 0;
}

void CIndexedTable::UnindexRow(CTableRow *pRow, uint32_t nColumn)
{
    m_ppBuckets[nColumn][Hash(*pRow->FieldAt(nColumn))].Remove(pRow);
}

CTableRow *CIndexedTable::FindRow(uint32_t nColumn, const CByteBuffer &value) const
{
    if (nColumn >= m_nColumns)
        return nullptr;
    for (auto *pNode = m_ppBuckets[nColumn][Hash(value)].GetHeadNode(); pNode; pNode = pNode->pNext) {
        auto *pRow = static_cast<CTableRow *>(pNode->pItem);
        if (Matches(pRow, nColumn, value))
            return pRow;
    }
    return nullptr;
}

uint32_t CIndexedTable::CountMatches(uint32_t nColumn, const CByteBuffer &value) const
{
    if (nColumn >= m_nColumns)
        return 0;
    uint32_t nCount = 0;
    for (auto *pNode = m_ppBuckets[nColumn][Hash(value)].GetHeadNode(); pNode; pNode = pNode->pNext) {
        if (Matches(static_cast<CTableRow *>(pNode->pItem), nColumn, value))
            ++nCount;
    }
    return nCount;
}

void CIndexedTable::RemoveRow(CTableRow *pRow)
{
    for (uint32_t c = 0; c < m_nColumns; ++c)
        UnindexRow(pRow, c);
    m_pRows->Remove(pRow);
    delete pRow;
    --m_nRows;
}

bool CIndexedTable::Insert(const CTableRow &row)
{
    if (row.GetFieldCount() != m_nColumns || m_nColumns == 0)
        return false;
    WriteGuard lock(*this);
    std::unique_ptr<CTableRow> pCopy(new (std::nothrow) CTableRow(row));
    if (!pCopy || pCopy->GetFieldCount() != m_nColumns)
        return false;
    uint32_t nIndexed = 0;
    while (nIndexed < m_nColumns && IndexRow(pCopy.get(), nIndexed))
        ++nIndexed;
    if (nIndexed < m_nColumns || !m_pRows->AddTail(pCopy.get())) {
        for (uint32_t c = 0; c < nIndexed; ++c)
            UnindexRow(pCopy.get(), c);
        return false;
    }
    pCopy.release();
    ++m_nRows;
    return true;
}

bool CIndexedTable::Update(CTableRow &out, uint32_t nKeyColumn, const CByteBuffer &keyValue,
                           uint32_t nColumn, const CByteBuffer &newValue)
{
    out = CTableRow(0);
    if (nColumn >= m_nColumns)
        return false;
    WriteGuard lock(*this);
    CTableRow *pRow = FindRow(nKeyColumn, keyValue);
    if (!pRow)
        return false;
    const CByteBuffer oldValue(*pRow->FieldAt(nColumn));
    UnindexRow(pRow, nColumn);
    if (!pRow->SetField(nColumn, newValue) || !IndexRow(pRow, nColumn)) {
        // Put the row back as it was so it stays in exactly one bucket.
        UnindexRow(pRow, nColumn);
        pRow->SetField(nColumn, oldValue);
        IndexRow(pRow, nColumn);
        return false;
    }
    out = *pRow;
    return true;
}

bool CIndexedTable::Remove(CTableRow &out, uint32_t nColumn, const CByteBuffer &value)
{
    out = CTableRow(0);
    WriteGuard lock(*this);
    CTableRow *pRow = FindRow(nColumn, value);
    if (!pRow)
        return false;
    out = *pRow;
    RemoveRow(pRow);
    return true;
}

uint32_t CIndexedTable::RemoveAllMatching(std::vector<CTableRow> &out, uint32_t nColumn,
                                          const CByteBuffer &value)
{
    out.clear();
    if (nColumn >= m_nColumns)
        return 0;
    WriteGuard lock(*this);
    out.reserve(CountMatches(nColumn, value));
    while (CTableRow *pRow = FindRow(nColumn, value)) {
        out.push_back(*pRow);
        RemoveRow(pRow);
    }
    return uint32_t(out.size());
}

uint32_t CIndexedTable::Clear(std::vector<CTableRow> &out)
{
    out.clear();
    WriteGuard lock(*this);
    out.reserve(m_nRows);
    while (!m_pRows->IsEmpty()) {
        auto *pRow = static_cast<CTableRow *>(m_pRows->GetHeadNode()->pItem);
        out.push_back(*pRow);
        RemoveRow(pRow);
    }
    m_nRows = 0;
    return uint32_t(out.size());
}

bool CIndexedTable::Find(CTableRow &out, uint32_t nColumn, const CByteBuffer &value)
{
    ReadGuard lock(*this);
    const CTableRow *pRow = FindRow(nColumn, value);
    if (!pRow) {
        out = CTableRow(0);
        return false;
    }
    out = *pRow;
    return true;
}

uint32_t CIndexedTable::FindAll(std::vector<CTableRow> &out, uint32_t nColumn,
                                const CByteBuffer &value, const std::atomic<uint32_t> *pAbort)
{
    out.clear();
    if (nColumn >= m_nColumns)
        return 0;
    ReadGuard lock(*this);
    for (auto *pNode = m_ppBuckets[nColumn][Hash(value)].GetHeadNode(); pNode; pNode = pNode->pNext) {
        if (IsAborted(pAbort))
            break;
        const auto *pRow = static_cast<const CTableRow *>(pNode->pItem);
        if (Matches(pRow, nColumn, value))
            out.push_back(*pRow);
    }
    if (IsAborted(pAbort))
        out.clear();
    return uint32_t(out.size());
}

uint32_t CIndexedTable::GetAllRows(std::vector<CTableRow> &out, const std::atomic<uint32_t> *pAbort)
{
    out.clear();
    ReadGuard lock(*this);
    out.reserve(m_nRows);
    for (auto *pNode = m_pRows->GetHeadNode(); pNode; pNode = pNode->pNext) {
        if (IsAborted(pAbort))
            break;
        out.push_back(*static_cast<const CTableRow *>(pNode->pItem));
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
