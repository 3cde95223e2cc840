#include "util/RecordDatabase.h"

#include "platform/TraceSink.h"
#include "util/FileRoutines.h"
#include "util/LittleEndian.h"
#include "util/ParallelRecordScan.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <new>

CRecordDatabase::CRecordDatabase() = default;

CRecordDatabase::~CRecordDatabase()
{
    if (m_nState != STATE_CLOSED)
        Close(0);
}

// ---- file access -------------------------------------------------------------

bool CRecordDatabase::ReadAt(uint32_t nOffset, uint8_t *pBuffer, uint32_t nCount, uint32_t &nRead)
{
    nRead = 0;
    if (!m_pFile || !m_pFile->Seek(nOffset, FILE_BEGIN))
        return false;
    while (nRead < nCount) {
        const uint32_t n = m_pFile->Read(pBuffer + nRead, nCount - nRead);
        if (n == 0)
            break; // end of file (or an error, which the caller sees as a short read)
        nRead += n;
    }
    return true;
}

bool CRecordDatabase::WriteAt(uint32_t nOffset, const uint8_t *pBuffer, uint32_t nCount)
{
    if (m_pScan)
        m_pScan->Forget(); // what its window holds may be overwritten now
    if (!m_pFile || !m_pFile->Seek(nOffset, FILE_BEGIN))
        return false;
    uint32_t nWritten = 0;
    while (nWritten < nCount) {
        const uint32_t n = m_pFile->Write(pBuffer + nWritten, nCount - nWritten);
        if (n == 0)
            return false;
        nWritten += n;
    }
    return true;
}

bool CRecordDatabase::ReadBlockHeader(uint32_t nOffset, DB_BLOCK_HEADER &header)
{
    uint8_t bytes[DB_BLOCK_HEADER::kSize] = {}; // a short read leaves zeros
    uint32_t nRead = 0;
    const bool bOk = ReadAt(nOffset, bytes, sizeof bytes, nRead);
    header.Parse(bytes);
    return bOk && nRead == sizeof bytes;
}

void CRecordDatabase::SyncFile()
{
    if (m_pFile)
        m_pFile->Flush();
}

// A block offset lies on the block grid, after the header and below the limit.
bool CRecordDatabase::IsBlockOffset(uint32_t nOffset, uint32_t nLimit) const
{
    return nOffset >= m_nHeaderSize && nOffset < nLimit && (nOffset - m_nHeaderSize) % m_nBlockSize == 0;
}

// ---- open and close ----------------------------------------------------------

uint32_t CRecordDatabase::Open(uint32_t &bCreated, const QString &strDirectory, const QString &strName,
                               const QString &strSignature, uint32_t nVersionA, uint32_t nVersionB,
                               uint32_t nFirstId, uint32_t nHeaderSize, uint32_t nBlockSize)
{
    bCreated = 0;
    if (m_nState != STATE_CLOSED)
        return DB_ALREADY_OPEN;
    if (nHeaderSize < DB_HEADER::kFixedSize || nBlockSize <= DB_BLOCK_HEADER::kSize)
        return DB_OPEN_FAILED;

    QString strPath = strDirectory;
    if (!strPath.endsWith(QLatin1Char('/')))
        strPath += QLatin1Char('/');
    strPath += strName + QStringLiteral(".qdb");
    const bool bExists = FileExists(strPath) != 0;

    m_pFile = new CRawFile;
    if (!m_pFile->Open(strPath, FILE_MODE_READWRITE, false, false)) {
        CloseFile();
        return DB_OPEN_FAILED;
    }
    m_strPath = strPath;
    m_nHeaderSize = nHeaderSize;
    m_nBlockSize = nBlockSize;
    m_pHeader = new DB_HEADER;

    uint32_t nResult = DB_OK;
    if (bExists) {
        // Missing bytes of a short file count as zero.
        CByteBuffer bytes(nHeaderSize);
        uint32_t nRead = 0;
        if (bytes.GetSize() != nHeaderSize || !ReadAt(0, bytes.GetData(), nHeaderSize, nRead))
            nResult = DB_OPEN_FAILED;
        else if (!m_pHeader->Parse(bytes.GetData(), nHeaderSize))
            nResult = DB_OPEN_FAILED;
        else if (m_pHeader->nVersionA != nVersionA || m_pHeader->nVersionB != nVersionB)
            nResult = DB_VERSION_MISMATCH;
        else if (m_pHeader->strName != strName || m_pHeader->strSignature != strSignature)
            nResult = DB_SIGNATURE_MISMATCH;
    } else {
        m_pHeader->nVersionA = nVersionA;
        m_pHeader->nVersionB = nVersionB;
        m_pHeader->nNextId = nFirstId;
        m_pHeader->strName = strName;
        m_pHeader->strSignature = strSignature;
        // The file may hold cookies and passwords: only its owner reads it.
        QFile::setPermissions(strPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (WriteHeader(nHeaderSize) != DB_OK)
            nResult = DB_OPEN_FAILED;
        else
            SyncFile();
    }

    if (nResult != DB_OK) {
        FreeState();
        if (!bExists)
            RemoveFile(strPath); // no half-made file for the next start to refuse
        return nResult;
    }
    bCreated = bExists ? 0 : 1;
    m_nState = STATE_OPEN;
    return DB_OK;
}

uint32_t CRecordDatabase::Close(uint32_t bSkipHeader)
{
    if (m_nState == STATE_CLOSED)
        return DB_OK;
    uint32_t nResult = DB_OK;
    if (!bSkipHeader)
        nResult = WriteHeader(m_nHeaderSize);
    SyncFile();
    FreeState();
    return nResult;
}

void CRecordDatabase::CloseFile()
{
    if (m_pFile)
        m_pFile->Close();
    delete m_pFile;
    m_pFile = nullptr;
}

void CRecordDatabase::FreeState()
{
    CloseFile();
    m_pIndex.reset();
    delete m_pFreeBlocks;
    m_pFreeBlocks = nullptr;
    delete m_pHeader;
    m_pHeader = nullptr;
    m_nBlockSize = m_nHeaderSize = m_nBlockCount = m_nScanOffset = m_nFileSize = 0;
    m_strKeyField.clear();
    m_strPath.clear();
    m_claimed.clear();
    m_duplicates.clear();
    ReleaseScanBuffers();
    m_bScanDone = false;
    m_nState = STATE_CLOSED;
}

void CRecordDatabase::ReleaseScanBuffers()
{
    m_pScan.reset();
    std::unordered_set<uint32_t>().swap(m_claimed);
}

uint32_t CRecordDatabase::WriteHeader(uint32_t nHeaderSize)
{
    CByteBuffer serialized;
    if (!m_pHeader || !m_pHeader->Serialize(serialized) || serialized.GetSize() > nHeaderSize)
        return DB_IO_FAILED;
    CByteBuffer bytes(nHeaderSize); // zero bytes after the property record
    if (bytes.GetSize() != nHeaderSize)
        return DB_IO_FAILED;
    std::memcpy(bytes.GetData(), serialized.GetData(), serialized.GetSize());
    return WriteAt(0, bytes.GetData(), nHeaderSize) ? DB_OK : DB_IO_FAILED;
}

uint32_t CRecordDatabase::NextID()
{
    return ReserveIDs(1);
}

uint32_t CRecordDatabase::ReserveIDs(uint32_t nCount)
{
    if (m_nState == STATE_CLOSED || !m_pHeader || nCount == 0 || m_pHeader->nNextId > UINT32_MAX - nCount)
        return 0;
    const uint32_t nId = m_pHeader->nNextId;
    m_pHeader->nNextId = nId + nCount;
    if (WriteHeader(m_nHeaderSize) != DB_OK) {
        m_pHeader->nNextId = nId;
        return 0;
    }
    // An identifier handed out must never come back after a crash.
    SyncFile();
    return nId;
}

// ---- loading -----------------------------------------------------------------

// A last block cut short can only be a write that failed (a full disk, a
// crash): chains are written last block first, so no whole record ends in it.
// It is cut off, so it is neither read as a record nor written after.
void CRecordDatabase::ReclaimHalfBlock()
{
    if (m_nFileSize <= m_nHeaderSize)
        return;
    const uint32_t nTail = (m_nFileSize - m_nHeaderSize) % m_nBlockSize;
    if (nTail == 0)
        return;
    const uint32_t nEnd = m_nFileSize - nTail;
    if (!m_pFile->Seek(nEnd, FILE_BEGIN) || !m_pFile->SetEndOfFile())
        return; // read-only or failing: the scan treats it as before
    platform::TraceSink::WriteF("CRecordDatabase: %s: a half-written block at offset %u reclaimed\r\n",
                                qUtf8Printable(m_strPath), nEnd);
    m_nFileSize = nEnd;
}

uint32_t CRecordDatabase::BeginLoad(const QString &strKeyField)
{
    if (m_nState == STATE_CLOSED)
        return DB_NOT_READY;
    delete m_pFreeBlocks;
    m_pIndex = std::make_unique<Index>();
    m_pFreeBlocks = new CBlockOffsetList;
    m_nBlockCount = 0;
    m_nScanOffset = m_nHeaderSize;
    m_strKeyField = strKeyField;
    const qint64 nSize = m_pFile->GetSize();
    m_nFileSize = nSize < 0 ? 0 : nSize > UINT32_MAX ? UINT32_MAX : uint32_t(nSize);
    ReclaimHalfBlock();
    m_bScanDone = false;
    m_claimed.clear();
    m_duplicates.clear();
    m_layout = DB_FILE_LAYOUT {m_nHeaderSize, m_nBlockSize, m_nFileSize, m_strKeyField};
    m_pScan = std::make_unique<CRecordScan>(*m_pFile, m_layout);
    m_nSkipped = 0;
    m_nDuplicates = 0;
    m_nState = STATE_LOADING;
    return DB_OK;
}

void CRecordDatabase::ReportSkipped(uint32_t nOffset, const char *pReason)
{
    ++m_nSkipped;
    platform::TraceSink::WriteF("CRecordDatabase: %s: record at offset %u skipped: %s\r\n",
                                qUtf8Printable(m_strPath), nOffset, pReason);
}

// The checks of a record read by a scan that depend on the records before it,
// and its place in the index. False when it is skipped: a fault of its own, a
// chain running into another record's blocks, or a repeated identifier (the
// first copy stays; the later one is freed at the end of loading, once every
// block has been scanned).
bool CRecordDatabase::AdoptRecord(const CRecordScan::RECORD &record)
{
    const std::vector<uint32_t> &further = record.further;
    for (uint32_t nBlock : further) {
        if (m_claimed.count(nBlock)) {
            ReportSkipped(record.nOffset, "chain runs into another record");
            return false;
        }
    }
    if (record.pFault != nullptr) {
        ReportSkipped(record.nOffset, record.pFault);
        return false;
    }
    uint32_t nExisting = 0;
    if (FindFirstBlock(record.nId, nExisting)) {
        m_duplicates.push_back(record.nOffset);
        m_claimed.insert(further.begin(), further.end());
        platform::TraceSink::WriteF("CRecordDatabase: %s: record %u at offset %u repeats the one at %u\r\n",
                                    qUtf8Printable(m_strPath), record.nId, record.nOffset, nExisting);
        return false;
    }
    if (!IndexRecord(record.nId, record.nOffset)) {
        ReportSkipped(record.nOffset, "out of memory");
        return false;
    }
    // Only further blocks are claimed: a chain never continues into a first
    // block (that is refused by its header).
    m_claimed.insert(further.begin(), further.end());
    return true;
}

// One step of the scan: the block at m_nScanOffset is counted and, when free,
// listed. 1 and the block, 7 past the end, 10 when it cannot be read.
uint32_t CRecordDatabase::AdoptBlock(uint32_t nHeaderBytes, const DB_BLOCK_HEADER &header)
{
    if (nHeaderBytes == 0)
        return DB_IO_FAILED; // inside the file, yet nothing could be read
    // A truncated last block still counts, so no new block lands on top of it.
    ++m_nBlockCount;
    if (header.nInUse == 0)
        m_pFreeBlocks->Push(m_nScanOffset, CBlockOffsetList::PUSH_TAIL);
    m_nScanOffset += m_nBlockSize;
    return DB_OK;
}

bool CRecordDatabase::ScanEnded()
{
    if (m_nScanOffset < m_nFileSize && m_nScanOffset <= UINT32_MAX - m_nBlockSize)
        return false;
    m_bScanDone = true;
    return true;
}

uint32_t CRecordDatabase::LoadNext(CPropertyBag &bag)
{
    if (m_nState == STATE_CLOSED || !m_pIndex || !m_pFreeBlocks)
        return DB_NOT_READY;
    if (m_nState != STATE_LOADING || m_bScanDone)
        return DB_END_OF_FILE;

    while (!ScanEnded()) {
        const uint32_t nOffset = m_nScanOffset;
        DB_BLOCK_HEADER header;
        const uint32_t nHeaderBytes = m_pScan->ReadHeader(nOffset, header);
        if (AdoptBlock(nHeaderBytes, header) != DB_OK)
            return DB_IO_FAILED;
        if (header.nInUse == 0 || header.nFirst == 0)
            continue; // free, or a further block of a record, read with its first block
        m_pScan->ReadRecord(nOffset, header, bag, m_scanned);
        if (AdoptRecord(m_scanned))
            return DB_OK;
        bag.RemoveAll();
    }
    return DB_END_OF_FILE;
}

uint32_t CRecordDatabase::LoadAll(IRecordLoadSink &sink, uint32_t nWorkers)
{
    if (m_nState == STATE_CLOSED || !m_pIndex || !m_pFreeBlocks)
        return DB_NOT_READY;
    if (m_nState != STATE_LOADING || m_bScanDone)
        return DB_END_OF_FILE;

    CParallelRecordScan scan(*m_pFile, m_layout, m_nScanOffset, sink, nWorkers);
    while (CParallelRecordScan::WINDOW *pWindow = scan.Next()) {
        for (CParallelRecordScan::BLOCK &block : pWindow->blocks) {
            if (AdoptBlock(block.nHeaderBytes, block.header) != DB_OK)
                return DB_IO_FAILED;
            if (block.header.nInUse == 0 || block.header.nFirst == 0)
                continue;
            CParallelRecordScan::RECORD &record = pWindow->records[block.nRecord];
            if (AdoptRecord(record.scanned))
                sink.Accept(std::move(record.product));
        }
    }
    ScanEnded();
    return DB_END_OF_FILE;
}

// Counts the blocks not yet scanned and collects the free ones, without loading
// records: a caller that stopped loading early must not have new blocks appended
// on top of blocks that are still in use.
void CRecordDatabase::FinishScan()
{
    if (m_nState != STATE_LOADING || m_bScanDone)
        return;
    while (!ScanEnded()) {
        DB_BLOCK_HEADER header;
        m_pScan->ReadHeader(m_nScanOffset, header); // an unreadable block counts as free
        AdoptBlock(DB_BLOCK_HEADER::kSize, header);
    }
}

uint32_t CRecordDatabase::EndLoad()
{
    if (m_nState == STATE_CLOSED || !m_pIndex)
        return DB_NOT_READY;
    FinishScan();
    uint32_t nResult = DB_OK;
    for (uint32_t nOffset : m_duplicates) {
        ++m_nDuplicates;
        if (FreeChain(nOffset, CBlockOffsetList::PUSH_TAIL) != DB_OK)
            nResult = DB_IO_FAILED;
    }
    m_duplicates.clear();
    m_claimed.clear();
    ReleaseScanBuffers();
    m_nState = STATE_LOADED;
    return nResult;
}

uint32_t CRecordDatabase::GetRecordCount() const
{
    return m_pIndex ? uint32_t(m_pIndex->size()) : 0;
}

// ---- writing -----------------------------------------------------------------

uint32_t CRecordDatabase::AllocateBlock()
{
    if (const uint32_t nOffset = m_pFreeBlocks->Pop())
        return nOffset;
    const uint64_t nOffset = uint64_t(m_nHeaderSize) + uint64_t(m_nBlockCount) * m_nBlockSize;
    if (nOffset + m_nBlockSize > UINT32_MAX)
        return 0; // offsets are u32: the file stays below 4 GiB
    ++m_nBlockCount;
    return uint32_t(nOffset);
}

// Writes the bytes as a chain of blocks. All blocks are allocated first, in chain
// order; they are written last to first, so the first block, which makes the record
// visible to a load, goes to the file only when the rest of the chain is there.
uint32_t CRecordDatabase::WriteChain(const CByteBuffer &bytes, uint32_t &nFirstOffset)
{
    nFirstOffset = 0;
    const uint32_t nPiece = m_nBlockSize - DB_BLOCK_HEADER::kSize;
    const uint32_t nLength = bytes.GetSize();
    const uint32_t nBlocks = nLength == 0 ? 1 : nLength / nPiece + (nLength % nPiece ? 1 : 0);

    std::vector<uint32_t> offsets;
    offsets.reserve(nBlocks);
    const uint32_t nOldCount = m_nBlockCount;
    const uint32_t nOldEnd = m_nHeaderSize + nOldCount * m_nBlockSize;
    bool bWritten = false; // some block of the chain may be (partly) in the file
    auto giveBack = [&] {
        // Blocks added at the end are cut off again (a full disk gets its room
        // back); reused ones are zeroed and go back to the free list, head first
        // in reverse, so the list is as it was. No half record is left for a load.
        bool bCut = false;
        for (auto it = offsets.rbegin(); it != offsets.rend(); ++it) {
            if (*it >= nOldEnd) {
                bCut = true;
                continue;
            }
            if (bWritten)
                ZeroBlock(*it);
            m_pFreeBlocks->Push(*it, CBlockOffsetList::PUSH_HEAD);
        }
        if (bCut) {
            m_nBlockCount = nOldCount;
            if (!m_pFile->Seek(nOldEnd, FILE_BEGIN) || !m_pFile->SetEndOfFile())
                platform::TraceSink::WriteF("CRecordDatabase: %s: cutting a failed write at %u failed\r\n",
                                            qUtf8Printable(m_strPath), nOldEnd);
        }
    };
    for (uint32_t i = 0; i < nBlocks; ++i) {
        const uint32_t nOffset = AllocateBlock();
        if (nOffset == 0) {
            giveBack();
            return DB_IO_FAILED;
        }
        offsets.push_back(nOffset);
    }

    CByteBuffer block(m_nBlockSize);
    if (block.GetSize() != m_nBlockSize) {
        giveBack();
        return DB_IO_FAILED;
    }
    for (uint32_t i = nBlocks; i-- > 0;) {
        const uint32_t nStart = i * nPiece;
        const uint32_t nCount = std::min(nPiece, nLength - nStart);
        uint8_t *p = block.GetData();
        std::memset(p, 0, m_nBlockSize);
        le::WriteU32(p, 1);
        le::WriteU32(p + 4, nCount);
        le::WriteU32(p + 8, i == 0 ? 1 : 0);
        le::WriteU32(p + 12, i + 1 < nBlocks ? offsets[i + 1] : 0);
        if (nCount)
            std::memcpy(p + DB_BLOCK_HEADER::kSize, bytes.GetData() + nStart, nCount);
        bWritten = true;
        if (!WriteAt(offsets[i], p, m_nBlockSize)) {
            giveBack();
            return DB_IO_FAILED;
        }
    }
    nFirstOffset = offsets[0];
    return DB_OK;
}

void CRecordDatabase::ZeroBlock(uint32_t nOffset)
{
    CByteBuffer zeros(m_nBlockSize);
    if (zeros.GetSize() == m_nBlockSize)
        WriteAt(nOffset, zeros.GetData(), m_nBlockSize);
}

// Frees the chain that starts at nFirstOffset: each block goes to the free list and
// is zeroed whole, so deleted data (cookies, passwords) does not linger in the file.
// The walk is bounded by the block count and stays on the block grid.
uint32_t CRecordDatabase::FreeChain(uint32_t nFirstOffset, uint32_t nFreeMode)
{
    const uint64_t nEnd64 = uint64_t(m_nHeaderSize) + uint64_t(m_nBlockCount) * m_nBlockSize;
    const uint32_t nEnd = nEnd64 > UINT32_MAX ? UINT32_MAX : uint32_t(nEnd64);
    CByteBuffer zeros(m_nBlockSize);
    if (zeros.GetSize() != m_nBlockSize)
        return DB_IO_FAILED;

    uint32_t nResult = DB_OK;
    uint32_t nOffset = nFirstOffset;
    for (uint32_t nSteps = 0; nOffset != 0 && nSteps < m_nBlockCount; ++nSteps) {
        if (!IsBlockOffset(nOffset, nEnd))
            break;
        DB_BLOCK_HEADER header;
        if (!ReadBlockHeader(nOffset, header) || header.nInUse != 1 || (nSteps > 0 && header.nFirst != 0))
            break;
        if (!WriteAt(nOffset, zeros.GetData(), m_nBlockSize))
            nResult = DB_IO_FAILED;
        m_pFreeBlocks->Push(nOffset, nFreeMode);
        nOffset = header.nNext;
    }
    return nResult;
}

bool CRecordDatabase::FindFirstBlock(uint32_t nId, uint32_t &nOffset)
{
    const auto it = m_pIndex->find(nId);
    if (it == m_pIndex->end())
        return false;
    nOffset = it.value();
    return true;
}

bool CRecordDatabase::IndexRecord(uint32_t nId, uint32_t nFirstOffset)
{
    try {
        (*m_pIndex)[nId] = nFirstOffset;
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

uint32_t CRecordDatabase::AddRecord(uint32_t nId, CPropertyBag &bag)
{
    uint32_t nExisting = 0;
    if (FindFirstBlock(nId, nExisting))
        return DB_ID_EXISTS;
    CByteBuffer bytes;
    if (!bag.Save(bytes))
        return DB_IO_FAILED;
    uint32_t nFirst = 0;
    const uint32_t nResult = WriteChain(bytes, nFirst);
    if (nResult != DB_OK)
        return nResult;
    if (!IndexRecord(nId, nFirst))
        return DB_IO_FAILED;
    return DB_OK;
}

uint32_t CRecordDatabase::DeleteRecord(uint32_t nId, uint32_t nFreeMode)
{
    const auto it = m_pIndex->find(nId);
    if (it == m_pIndex->end())
        return DB_ID_NOT_FOUND;
    const uint32_t nFirst = it.value();
    m_pIndex->erase(it);
    return FreeChain(nFirst, nFreeMode);
}

bool CRecordDatabase::ReadyToChange()
{
    if (!m_pIndex || !m_pFreeBlocks || m_nState == STATE_CLOSED)
        return false;
    FinishScan();
    return true;
}

uint32_t CRecordDatabase::Add(uint32_t nId, CPropertyBag &bag)
{
    if (!ReadyToChange())
        return DB_NOT_READY;
    return AddRecord(nId, bag);
}

uint32_t CRecordDatabase::Delete(uint32_t nId)
{
    if (!ReadyToChange())
        return DB_NOT_READY;
    return DeleteRecord(nId, CBlockOffsetList::PUSH_TAIL);
}

uint32_t CRecordDatabase::Update(uint32_t nId, CPropertyBag &bag)
{
    if (!ReadyToChange())
        return DB_NOT_READY;
    uint32_t nOldFirst = 0;
    if (!FindFirstBlock(nId, nOldFirst))
        return DB_ID_NOT_FOUND;
    CByteBuffer bytes;
    if (!bag.Save(bytes))
        return DB_IO_FAILED;

    // New version first: until it is complete the old one stays valid on disk.
    uint32_t nNewFirst = 0;
    const uint32_t nWritten = WriteChain(bytes, nNewFirst);
    if (nWritten != DB_OK)
        return nWritten;
    (*m_pIndex)[nId] = nNewFirst; // the identifier is indexed: no allocation
    // The old blocks go to the head of the free list: the next write takes them.
    return FreeChain(nOldFirst, CBlockOffsetList::PUSH_HEAD);
}
