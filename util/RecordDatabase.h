#pragma once

#include "util/BlockOffsetList.h"
#include "util/ByteBuffer.h"
#include "util/DbHeader.h"
#include "util/PropertyBag.h"
#include "util/RawFile.h"
#include "util/RecordLoadSink.h"
#include "util/RecordScan.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

// Result codes of CRecordDatabase.
enum : uint32_t {
    DB_OK = 1,
    DB_ALREADY_OPEN = 2,
    DB_OPEN_FAILED = 4, // cannot open or create the file, or unusable sizes
    DB_VERSION_MISMATCH = 5,
    DB_SIGNATURE_MISMATCH = 6, // name or signature differ
    DB_END_OF_FILE = 7,        // LoadNext: no further record
    DB_ID_EXISTS = 8,
    DB_ID_NOT_FOUND = 9,
    DB_IO_FAILED = 10, // a read or write of the file failed; see each call
    DB_NOT_READY = 11, // the call does not fit the state (not open, not loaded)
};

// A small embedded database: one file of property-bag records, each identified by a
// u32 taken from one of its own fields, stored in fixed-size blocks chained by file
// offset, after a header that names the database and carries the identifier counter.
//
// Block n lies at header size + n x block size. Each block starts with 16 bytes
// {in use 1/0, data bytes (at most block size - 16), first of record 1/0, file
// offset of the next block or 0}, then data and zero padding. Header and block sizes
// are not stored: a file must be opened with the sizes it was created with.
//
// The file holds no index: loading reads it once and rebuilds an index of
// identifier -> first block and a list of free blocks. Every change is written
// through at once. Everything read from the file is checked before use: a damaged
// record (broken chain, truncated data, unparsable bag, missing key field) is
// skipped and counted, never indexed, and never makes loading hang.
//
// No locks inside: one caller at a time.
class CRecordDatabase
{
public:
    enum : uint32_t { STATE_CLOSED = 0, STATE_OPEN = 1, STATE_LOADING = 2, STATE_LOADED = 3 };

    CRecordDatabase();
    ~CRecordDatabase(); // Close(0) when open
    CRecordDatabase(const CRecordDatabase &) = delete;
    CRecordDatabase &operator=(const CRecordDatabase &) = delete;

    // Opens dir/name.qdb, creating it with a fresh header when absent (bCreated = 1).
    // 1, 2, 4, 5 or 6; on 4, 5 and 6 nothing stays open.
    uint32_t Open(uint32_t &bCreated, const QString &strDirectory, const QString &strName,
                  const QString &strSignature, uint32_t nVersionA, uint32_t nVersionB, uint32_t nFirstId,
                  uint32_t nHeaderSize, uint32_t nBlockSize);

    // Loading: BeginLoad, LoadNext until it returns 7, EndLoad. LoadNext gives one
    // record per call (1) and skips damaged ones; 10 when the file cannot be read.
    uint32_t BeginLoad(const QString &strKeyField);
    uint32_t LoadNext(CPropertyBag &bag);
    // Instead of LoadNext: every record left, through the sink. The blocks are
    // read and the records parsed (the sink's Parse) on up to nWorkers threads,
    // a window of blocks at a time; the checks that depend on the records
    // before, the index and the sink's Accept run on the calling thread in file
    // order, so what is kept, skipped and freed is what LoadNext would give.
    // 7 at the end, 10 when the file cannot be read (the records before were
    // accepted), 11 as LoadNext.
    uint32_t LoadAll(IRecordLoadSink &sink, uint32_t nWorkers);
    // Ends loading: completes the scan of the block headers when the caller stopped
    // early, so that no new block can overwrite one not yet scanned, and frees the
    // later copies of duplicated identifiers. 1, or 10 when freeing failed.
    uint32_t EndLoad();

    // Writes, after BeginLoad. 10 when the file could not be written; 11 before
    // BeginLoad.
    uint32_t Add(uint32_t nId, CPropertyBag &bag); // 1 or 8
    // Writes the new version before freeing the old blocks, so a crash in between
    // leaves the old record. 1, 9 (nothing written) or 10 (the old record stays).
    uint32_t Update(uint32_t nId, CPropertyBag &bag);
    uint32_t Delete(uint32_t nId); // 1 or 9

    // Returns the next identifier and stores its successor in the file header at
    // once; 0 when the database is not open or the header cannot be written (the
    // counter then stays where it was).
    uint32_t NextID();
    // The first of nCount consecutive identifiers, stored with one header write
    // and one sync; 0 as NextID, or when the counter would wrap.
    uint32_t ReserveIDs(uint32_t nCount);

    // Rewrites the header unless bSkipHeader, then closes and frees everything.
    // 1, or 10 when the header could not be written (the database is closed anyway).
    uint32_t Close(uint32_t bSkipHeader);

    uint32_t GetState() const { return m_nState; }
    QString GetPath() const { return m_strPath; }
    // Damaged records skipped and duplicated identifiers freed by the last load.
    uint32_t GetSkippedCount() const { return m_nSkipped; }
    uint32_t GetDuplicateCount() const { return m_nDuplicates; }
    uint32_t GetRecordCount() const;
    // While loading: the number of blocks in the file, the most records it can hold.
    uint32_t GetFileBlockCount() const
    {
        return m_nBlockSize == 0 || m_nFileSize <= m_nHeaderSize
            ? 0
            : (m_nFileSize - m_nHeaderSize) / m_nBlockSize + 1;
    }

private:
    uint32_t WriteHeader(uint32_t nHeaderSize);
    uint32_t AddRecord(uint32_t nId, CPropertyBag &bag);
    uint32_t DeleteRecord(uint32_t nId, uint32_t nFreeMode);
    uint32_t WriteChain(const CByteBuffer &bytes, uint32_t &nFirstOffset);
    uint32_t FreeChain(uint32_t nFirstOffset, uint32_t nFreeMode);
    // Best effort: a block given back after a failed write holds no half record.
    void ZeroBlock(uint32_t nOffset);
    // Cuts a last block that is shorter than a block off the file (BeginLoad).
    void ReclaimHalfBlock();

    bool ReadBlockHeader(uint32_t nOffset, DB_BLOCK_HEADER &header);
    bool ReadAt(uint32_t nOffset, uint8_t *pBuffer, uint32_t nCount, uint32_t &nRead);
    bool WriteAt(uint32_t nOffset, const uint8_t *pBuffer, uint32_t nCount);
    void ReleaseScanBuffers();
    bool IsBlockOffset(uint32_t nOffset, uint32_t nLimit) const;
    uint32_t AllocateBlock(); // 0 when the file would pass 4 GiB
    bool FindFirstBlock(uint32_t nId, uint32_t &nOffset);
    bool IndexRecord(uint32_t nId, uint32_t nFirstOffset); // false when out of memory
    uint32_t AdoptBlock(uint32_t nHeaderBytes, const DB_BLOCK_HEADER &header);
    bool AdoptRecord(const CRecordScan::RECORD &record);
    bool ScanEnded(); // true (and the scan marked done) past the last block
    void FinishScan();
    // Open with its index and free list, scan finished: ready for a change.
    bool ReadyToChange();
    void SyncFile();
    void CloseFile();
    void FreeState();
    void ReportSkipped(uint32_t nOffset, const char *pReason);

    uint32_t m_nBlockSize = 0;
    uint32_t m_nHeaderSize = 0;
    uint32_t m_nBlockCount = 0;
    uint32_t m_nScanOffset = 0;
    QString m_strKeyField;
    uint32_t m_nState = STATE_CLOSED;
    // Identifier -> offset of the record's first block. A plain hash map: the
    // index is only ever read by identifier, and a long list must not pay for a
    // table row with an index per column. QHash keeps its entries in
    // open-addressed spans, a fraction of the memory of a node per entry.
    using Index = QHash<quint32, quint32>;
    std::unique_ptr<Index> m_pIndex;
    CBlockOffsetList *m_pFreeBlocks = nullptr;
    DB_HEADER *m_pHeader = nullptr;
    CRawFile *m_pFile = nullptr;

    QString m_strPath;
    uint32_t m_nFileSize = 0; // while loading
    bool m_bScanDone = false;
    std::unordered_set<uint32_t> m_claimed; // while loading: blocks of indexed records
    std::vector<uint32_t> m_duplicates;     // while loading: later copies of an id
    DB_FILE_LAYOUT m_layout;                // while loading
    std::unique_ptr<CRecordScan> m_pScan;   // while loading: reads for LoadNext
    CRecordScan::RECORD m_scanned;          // while loading: LoadNext's record
    uint32_t m_nSkipped = 0;
    uint32_t m_nDuplicates = 0;
};
