#include "util/RecordScan.h"

#include "util/LittleEndian.h"
#include "util/RawFile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>

void DB_BLOCK_HEADER::Parse(const uint8_t *p)
{
    nInUse = le::ReadU32(p);
    nDataLength = le::ReadU32(p + 4);
    nFirst = le::ReadU32(p + 8);
    nNext = le::ReadU32(p + 12);
}

CRecordScan::CRecordScan(const CRawFile &file, const DB_FILE_LAYOUT &layout)
    : m_file(file)
    , m_layout(layout)
{
}

bool CRecordScan::FillWindow(uint32_t nOffset)
{
    m_windowFilled = 0;
    if (m_window.size() != kWindowSize) {
        try {
            m_window.resize(kWindowSize);
        } catch (const std::bad_alloc &) {
            m_window.clear();
            return false;
        }
    }
    m_windowStart = nOffset;
    m_windowFilled = m_file.ReadAt(nOffset, m_window.data(), kWindowSize);
    return true;
}

bool CRecordScan::InWindow(uint32_t nOffset, uint32_t nCount) const
{
    return nOffset >= m_windowStart && uint64_t(nOffset) + nCount <= uint64_t(m_windowStart) + m_windowFilled;
}

uint32_t CRecordScan::Read(uint32_t nOffset, uint8_t *pBuffer, uint32_t nCount)
{
    if (!InWindow(nOffset, nCount))
        return m_file.ReadAt(nOffset, pBuffer, nCount);
    std::memcpy(pBuffer, m_window.data() + (nOffset - m_windowStart), nCount);
    return nCount;
}

uint32_t CRecordScan::ReadHeader(uint32_t nOffset, DB_BLOCK_HEADER &header)
{
    if (!InWindow(nOffset, DB_BLOCK_HEADER::kSize))
        FillWindow(nOffset); // at the end of the file, or without a window, Read goes to the file
    return ReadHeaderHere(nOffset, header);
}

uint32_t CRecordScan::ReadHeaderHere(uint32_t nOffset, DB_BLOCK_HEADER &header)
{
    uint8_t bytes[DB_BLOCK_HEADER::kSize] = {}; // a short read leaves zeros
    const uint32_t nRead = Read(nOffset, bytes, sizeof bytes);
    header.Parse(bytes);
    return nRead;
}

// The chain must stay on the block grid inside the file, visit each block once,
// pass only through in-use further blocks, and every block's data must be present
// in full. Its bytes go to m_data. The fault, or null.
const char *CRecordScan::ReadChain(uint32_t nFirstOffset, const DB_BLOCK_HEADER &first,
                                   std::vector<uint32_t> &further)
{
    const uint32_t nBlockSize = m_layout.nBlockSize;
    const uint32_t nMaxData = nBlockSize - DB_BLOCK_HEADER::kSize;
    const uint32_t nMaxBlocks = m_layout.nFileSize / nBlockSize + 1;
    // Most records have one block: a set of visited blocks is made only for a
    // long chain, where a search of the chain would cost too much.
    constexpr size_t kShortChain = 32;
    std::unordered_set<uint32_t> visited;
    const auto isVisited = [&](uint32_t nBlock) {
        if (nBlock == nFirstOffset)
            return true;
        if (further.size() <= kShortChain)
            return std::find(further.begin(), further.end(), nBlock) != further.end();
        if (visited.empty())
            visited.insert(further.begin(), further.end());
        return visited.count(nBlock) != 0;
    };
    m_data.clear();
    further.clear();

    uint32_t nOffset = nFirstOffset;
    DB_BLOCK_HEADER header = first;
    for (;;) {
        if (further.size() >= nMaxBlocks)
            return "chain longer than the file";
        const uint32_t nLength = std::min(header.nDataLength, nMaxData);
        const size_t nOld = m_data.size();
        m_data.resize(nOld + nLength);
        if (nLength && Read(nOffset + DB_BLOCK_HEADER::kSize, m_data.data() + nOld, nLength) != nLength)
            return "data truncated";
        if (m_data.size() > UINT32_MAX - nMaxData)
            return "record too long";
        if (header.nNext == 0)
            return nullptr;

        const uint32_t nNext = header.nNext;
        if (!m_layout.IsBlockOffset(nNext, m_layout.nFileSize))
            return "next block offset outside the block grid or the file";
        if (isVisited(nNext))
            return "chain loops";
        // From here on the database asks first whether another record claims it.
        further.push_back(nNext);
        if (!visited.empty())
            visited.insert(nNext);
        if (ReadHeaderHere(nNext, header) != DB_BLOCK_HEADER::kSize || header.nInUse != 1
            || header.nFirst != 0)
            return "chain runs into a free, first or truncated block";
        nOffset = nNext;
    }
}

void CRecordScan::ReadRecord(uint32_t nOffset, const DB_BLOCK_HEADER &first, CPropertyBag &bag, RECORD &out)
{
    out.nOffset = nOffset;
    out.nId = 0;
    out.pFault = ReadChain(nOffset, first, out.further);
    if (out.pFault == nullptr && !bag.Load(m_data.data(), uint32_t(m_data.size())))
        out.pFault = "record does not parse"; // Load keeps the old content: emptied below
    uint32_t nKeyLength = 0;
    const uint8_t *pKey = out.pFault == nullptr ? bag.Get(nKeyLength, m_layout.strKeyField) : nullptr;
    if (out.pFault == nullptr && (!pKey || nKeyLength < 4))
        out.pFault = "record lacks its key field";
    if (out.pFault != nullptr) {
        bag.RemoveAll();
        return;
    }
    out.nId = le::ReadU32(pKey);
}
