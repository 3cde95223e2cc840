#pragma once

#include "util/PropertyBag.h"

#include <QString>
#include <cstdint>
#include <vector>

class CRawFile;

// The 16 bytes at the start of every block of a record database file (see
// CRecordDatabase for the layout).
struct DB_BLOCK_HEADER
{
    static constexpr uint32_t kSize = 16;

    uint32_t nInUse = 0;
    uint32_t nDataLength = 0;
    uint32_t nFirst = 0;
    uint32_t nNext = 0;

    // From kSize bytes.
    void Parse(const uint8_t *p);
};

// The shape of a record database file as a load sees it.
struct DB_FILE_LAYOUT
{
    uint32_t nHeaderSize = 0;
    uint32_t nBlockSize = 0;
    uint32_t nFileSize = 0; // as found when the load began
    QString strKeyField;

    // A block offset lies on the block grid, after the header and below the limit.
    bool IsBlockOffset(uint32_t nOffset, uint32_t nLimit) const
    {
        return nOffset >= nHeaderSize && nOffset < nLimit && (nOffset - nHeaderSize) % nBlockSize == 0;
    }
};

// Reads a record database file for one thread while it loads: block headers
// front to back through a window of many blocks (one read instead of two per
// block), and a record's chain with every check that needs nothing but the
// file. The checks that depend on the records before it (a chain running into
// another record's blocks, a repeated identifier) are the database's. Reads are
// positional, so several scans may read one open file at once.
class CRecordScan
{
public:
    // One record as read from its first block on.
    struct RECORD
    {
        uint32_t nOffset = 0; // its first block
        // The further blocks read (none for most records: no allocation). When
        // the chain went on to a block whose own header refuses it, that block
        // ends the list: whether another record claims it is checked before the
        // refusal counts.
        std::vector<uint32_t> further;
        const char *pFault = nullptr; // why the record cannot load; null when it can
        uint32_t nId = 0;             // its key, when it can
    };

    CRecordScan(const CRawFile &file, const DB_FILE_LAYOUT &layout);
    CRecordScan(const CRecordScan &) = delete;
    CRecordScan &operator=(const CRecordScan &) = delete;

    // The header of the block at nOffset, through the window (moved to nOffset
    // when it does not hold the header). The bytes read: 0 when none could be;
    // the bytes a short read leaves out count as zero.
    uint32_t ReadHeader(uint32_t nOffset, DB_BLOCK_HEADER &header);
    // Reads the record whose first block, with the header given, lies at
    // nOffset: follows and checks its chain, parses its bytes into bag and
    // reads its key. A record that cannot load leaves bag empty.
    void ReadRecord(uint32_t nOffset, const DB_BLOCK_HEADER &first, CPropertyBag &bag, RECORD &out);
    // The file was written: what the window holds may be stale.
    void Forget() { m_windowFilled = 0; }

private:
    static constexpr uint32_t kWindowSize = 256 * 1024;

    const char *ReadChain(uint32_t nOffset, const DB_BLOCK_HEADER &first, std::vector<uint32_t> &further);
    // From the window when it holds the whole range, else straight from the file.
    uint32_t Read(uint32_t nOffset, uint8_t *pBuffer, uint32_t nCount);
    bool InWindow(uint32_t nOffset, uint32_t nCount) const;
    // Without moving the window: a chain's further blocks lie anywhere.
    uint32_t ReadHeaderHere(uint32_t nOffset, DB_BLOCK_HEADER &header);
    bool FillWindow(uint32_t nOffset);

    const CRawFile &m_file;
    const DB_FILE_LAYOUT m_layout;
    std::vector<uint8_t> m_window; // the file from m_windowStart on
    uint32_t m_windowStart = 0;
    uint32_t m_windowFilled = 0; // bytes of the window read from the file
    std::vector<uint8_t> m_data; // the record being read
};
