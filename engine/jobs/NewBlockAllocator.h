#pragma once

#include "engine/jobs/UnassignedChain.h"
#include "util/ByteBuffer.h"
#include "util/SemaphoreLock.h"

#include <atomic>
#include <cstdint>
#include <memory>

// One block of the file. Done cells are counted from the block's start; the
// connection thread that holds the block raises the count while other threads
// may save the map, hence the atomic.
struct BLOCK_ENTRY
{
    uint32_t nLength = 0;
    std::atomic<uint32_t> nDoneCells {0};
};

enum : uint32_t { BLOCK_DONE = 0, BLOCK_ASSIGNED = 1, BLOCK_UNASSIGNED = 2 };

struct BLOCK_STATE
{
    uint32_t nState = BLOCK_UNASSIGNED;
    bool bHasLink = false; // the run that begins at this block
    CUnassignedChain::RunLink link;
};

// Cuts a file's byte range into blocks, hands them to connection threads,
// takes failed ones back and writes/reads the resume state ("BlockInfo", a
// property bag with "BlockSize", "CellSize", "Mode" and "Data" pairs of
// (first cell, cell count), all u32 little-endian). Every public operation takes
// the allocator's lock.
class CNewBlockAllocator
{
public:
    CNewBlockAllocator();
    ~CNewBlockAllocator();
    CNewBlockAllocator(const CNewBlockAllocator &) = delete;
    CNewBlockAllocator &operator=(const CNewBlockAllocator &) = delete;

    // A fresh map: every block unassigned, one inactive run. 1, or 0 (nothing
    // built) when the range needs more blocks than cell numbers can address or
    // memory runs out.
    int InitRange(uint64_t rangeEnd, uint32_t startOffset, uint32_t cellSize, uint32_t cellsPerBlock,
                  uint32_t mode);
    // Restores a stored map. 0 and no map for stored bytes that are missing,
    // damaged, out of bounds or in a mode other than 0: the caller builds a fresh
    // map instead, so a damaged state never stalls or corrupts a download.
    int Init(uint64_t rangeEnd, uint32_t startOffset, const CByteBuffer &blockInfo);
    // 1 when written; 1 with `out` untouched when every block is done; 0 when
    // there is no map. `pDoneBytes` gets the bytes of the cells written out,
    // from the same look at the map.
    int SaveBlockInfo(CByteBuffer &out, uint64_t *pDoneBytes = nullptr);
    int IsComplete();

    // Completes `finished` (-1: none) and hands out the next block, `wanted`
    // first when it continues a run. The block index, or -1 with *ppEntry null.
    int GetNextBlock(int finished, int wanted, BLOCK_ENTRY **ppEntry);
    int UnassignBlock(int block);

    uint32_t GetBlockSize();
    uint32_t GetCellSize();
    uint32_t GetStartOffset();
    uint32_t GetBlockCount();
    uint32_t GetDoneCount();
    uint32_t GetUnassignedCount();
    // Bytes of finished cells, for a resumed job's received counter.
    uint64_t GetDoneBytes();

    // A consistency check of the map and its runs, for tests; true when sound.
    bool CheckInvariants();
    // State and done cells of one block, for tests.
    uint32_t GetBlockState(uint32_t block);
    uint32_t GetBlockDoneCells(uint32_t block);
    uint32_t GetRunCount();

    // Cells of block `block` (the last block may be short).
    static uint32_t CellsOf(uint32_t length, uint32_t cellSize) { return (length + cellSize - 1) / cellSize; }

private:
    void Reset();
    int BuildBlocks(uint64_t rangeEnd, uint32_t startOffset, uint32_t blockSize, uint32_t cellSize);
    int CompleteOneBlock(int block);
    int AssignOneBlock_FastMode(int wanted);
    void RebuildRuns();

    CSemaphoreLock m_lock {CSemaphoreLock::kOpen};
    uint32_t m_bInitialised = 0;
    uint64_t m_nRangeEnd = 0;
    uint32_t m_nStartOffset = 0;
    uint32_t m_nBlockSize = 65536;
    uint32_t m_nCellSize = 4096;
    uint32_t m_nMode = 0;
    std::unique_ptr<BLOCK_ENTRY[]> m_pBlocks;
    std::unique_ptr<BLOCK_STATE[]> m_pStates;
    uint32_t m_nBlockCount = 0;
    CUnassignedChain m_chain;
    uint32_t m_nDoneCount = 0;
    uint32_t m_nUnassignedCount = 0;
    int32_t m_nLastContiguous = -1;
};
