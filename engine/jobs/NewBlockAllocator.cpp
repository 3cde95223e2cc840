/*
 * Keeps the map of a download's blocks and moves each block between unassigned, assigned and done.
 * InitRange builds a fresh map and Init restores a stored one; GetNextBlock then completes and
 * hands out blocks, UnassignBlock takes them back, and SaveBlockInfo writes the progress. The same
 * facts are held twice, as a state per block and as a chain of runs of unassigned blocks, and the
 * two must change together under m_lock. The first block of a run holds the link to it. The
 * private helpers take no lock themselves and rely on the caller holding it.
 */
#include "engine/jobs/NewBlockAllocator.h"

#include "platform/TraceSink.h"
#include "util/PropertyBag.h"

#include <new>
#include <vector>

namespace {
// Bounds on stored sizes: a cell is read into memory whole, and a block larger
// than this serves no purpose but to make a crafted state expensive.
constexpr uint32_t kMaxCellSize = 1u << 20;
constexpr uint32_t kMaxBlockSize = 1u << 28;

uint32_t ReadU32(const uint8_t *p)
{
    // Assembled byte by byte, so the result depends neither on the machine's byte order nor on the
    // alignment of the pointer.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void AppendU32(std::vector<uint8_t> &out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}
} // namespace

CNewBlockAllocator::CNewBlockAllocator() = default;

CNewBlockAllocator::~CNewBlockAllocator() = default;

// Drops the map and its counters but leaves block size, cell size, mode and range as they were;
// m_bInitialised is what tells whether a map exists.
void CNewBlockAllocator::Reset()
{
    m_chain.RemoveAll();
    m_pBlocks.reset();
    m_pStates.reset();
    m_bInitialised = 0;
    m_nBlockCount = 0;
    m_nDoneCount = 0;
    m_nUnassignedCount = 0;
    m_nLastContiguous = -1;
}

// Allocates the arrays with every block unassigned, but builds no runs and leaves m_bInitialised
// at 0. The caller must set the mode, call RebuildRuns and only then mark the map as initialised.
int CNewBlockAllocator::BuildBlocks(uint64_t rangeEnd, uint32_t startOffset, uint32_t blockSize,
                                    uint32_t cellSize)
{
    Reset();
    // A cell larger than its block would give zero cells per block, a number that Init and
    // SaveBlockInfo depend on.
    if (blockSize == 0 || cellSize == 0 || cellSize > blockSize)
        return 0;
    const uint64_t length = rangeEnd > startOffset ? rangeEnd - startOffset : 0;
    // Rounds up: 150000 bytes in blocks of 65536 give 3 blocks, and the last one is cut below to
    // 18928 bytes. An empty range gives 0 blocks.
    const uint64_t count = (length + blockSize - 1) / blockSize;
    // Cell numbers are u32: the first cell of the last block must fit.
    if (count * (blockSize / cellSize) > 0xFFFFFFFFull)
        return 0;
    try {
        // At least one element is allocated, so an empty range still has valid arrays.
        m_pBlocks.reset(new BLOCK_ENTRY[count ? count : 1]);
        m_pStates.reset(new BLOCK_STATE[count ? count : 1]);
    } catch (const std::bad_alloc &) {
        Reset();
        return 0;
    }
    m_nRangeEnd = rangeEnd;
    m_nStartOffset = startOffset;
    m_nBlockSize = blockSize;
    m_nCellSize = cellSize;
    m_nBlockCount = uint32_t(count);
    for (uint32_t k = 0; k < m_nBlockCount; ++k) {
        m_pBlocks[k].nLength = blockSize;
        m_pStates[k].link = CUnassignedChain::RunLink();
    }
    if (count && length % blockSize)
        m_pBlocks[count - 1].nLength = uint32_t(length % blockSize);
    m_nUnassignedCount = m_nBlockCount;
    return 1;
}

// Derives the chain, the links and the unassigned count from the block states alone. For the
// states unassigned, unassigned, assigned, unassigned, done it makes the runs 0-1 and 3-3, links
// blocks 0 and 3, and counts 3.
void CNewBlockAllocator::RebuildRuns()
{
    m_chain.RemoveAll();
    m_nUnassignedCount = 0;
    uint32_t k = 0;
    while (k < m_nBlockCount) {
        m_pStates[k].bHasLink = false;
        if (m_pStates[k].nState != BLOCK_UNASSIGNED) {
            ++k;
            continue;
        }
        uint32_t last = k;
        while (last + 1 < m_nBlockCount && m_pStates[last + 1].nState == BLOCK_UNASSIGNED) {
            ++last;
            // The outer loop jumps past these blocks, so old links inside the run have to be
            // cleared here.
            m_pStates[last].bHasLink = false;
        }
        CUnassignedChain::RunLink link;
        m_chain.InsertTail(k, last, 0, &link);
        m_pStates[k].bHasLink = true;
        m_pStates[k].link = link;
        m_nUnassignedCount += last - k + 1;
        k = last + 1;
    }
    m_nLastContiguous = -1;
}

int CNewBlockAllocator::InitRange(uint64_t rangeEnd, uint32_t startOffset, uint32_t cellSize,
                                  uint32_t cellsPerBlock, uint32_t mode)
{
    CLockGuard hold(m_lock);
    // Multiplied in 64 bits so that an oversized product is refused rather than wrapped: 65536
    // cells of 65536 bytes make 2^32, one more than a u32 can hold.
    const uint64_t blockSize = uint64_t(cellSize) * cellsPerBlock;
    if (blockSize == 0 || blockSize > 0xFFFFFFFFull)
        return 0;
    if (!BuildBlocks(rangeEnd, startOffset, uint32_t(blockSize), cellSize))
        return 0;
    m_nMode = mode;
    RebuildRuns();
    m_bInitialised = 1;
    return 1;
}

int CNewBlockAllocator::Init(uint64_t rangeEnd, uint32_t startOffset, const CByteBuffer &blockInfo)
{
    CLockGuard hold(m_lock);
    // The old map goes first, so every failure below leaves no map at all.
    Reset();
    if (rangeEnd == 0)
        return 0;
    CPropertyBag bag;
    bag.Load(blockInfo);
    uint32_t length = 0;
    const uint8_t *pBlockSize = bag.Get(length, QStringLiteral("BlockSize"));
    // ReadU32 reads four bytes, so a value of any other length is refused before it is read.
    if (!pBlockSize || length != 4) {
        platform::TraceSink::WriteF("CBlockAllocator::Init-1\r\n");
        return 0;
    }
    const uint32_t blockSize = ReadU32(pBlockSize);
    const uint8_t *pCellSize = bag.Get(length, QStringLiteral("CellSize"));
    if (!pCellSize || length != 4) {
        platform::TraceSink::WriteF("CBlockAllocator::Init-2\r\n");
        return 0;
    }
    const uint32_t cellSize = ReadU32(pCellSize);
    if (blockSize == 0 || cellSize == 0) {
        platform::TraceSink::WriteF("CBlockAllocator::Init-3\r\n");
        return 0;
    }
    const uint8_t *pMode = bag.Get(length, QStringLiteral("Mode"));
    if (!pMode || length != 4)
        return 0;
    // Only mode 0 hands out blocks; any other stored mode would stall every
    // connection, so it is refused like a damaged state.
    if (ReadU32(pMode) != 0 || cellSize > kMaxCellSize || blockSize > kMaxBlockSize
        || blockSize % cellSize != 0)
        return 0;
    if (!BuildBlocks(rangeEnd, startOffset, blockSize, cellSize))
        return 0;
    m_nMode = 0;

    uint32_t dataLength = 0;
    const uint8_t *pData = bag.Get(dataLength, QStringLiteral("Data"));
    // Missing data is valid and means that no cell is finished yet. A length that is no multiple
    // of 8 would let the loop read past the end of the last pair.
    if (pData && dataLength % 8 != 0) {
        Reset();
        return 0;
    }
    const uint32_t cellsPerBlock = blockSize / cellSize;
    for (uint32_t i = 0; pData && i < dataLength; i += 8) {
        const uint32_t firstCell = ReadU32(pData + i);
        const uint32_t count = ReadU32(pData + i + 4);
        // With 16 cells per block, the pair (32, 48) starts at block 2 and marks blocks 2, 3 and 4
        // as done, while (80, 5) leaves block 5 unassigned with 5 finished cells. A pair that
        // starts inside a block, such as (33, 16), is refused.
        const uint32_t k = firstCell / cellsPerBlock;
        bool sound = k < m_nBlockCount && firstCell % cellsPerBlock == 0 && count > 0;
        if (sound && count < cellsPerBlock) {
            // One unfinished block; it stays unassigned with its cells kept.
            BLOCK_ENTRY &entry = m_pBlocks[k];
            // A block that an earlier pair already touched makes the whole state unsound, so
            // nothing is counted twice.
            sound = m_pStates[k].nState == BLOCK_UNASSIGNED && entry.nDoneCells == 0
                && count <= CellsOf(entry.nLength, cellSize);
            if (sound)
                entry.nDoneCells = count;
        } else if (sound) {
            // Whole blocks; a count equal to the cells per block is one block.
            const uint32_t blocks = count / cellsPerBlock;
            // Added in 64 bits, so a huge count cannot wrap round and pass the check.
            sound = uint64_t(k) + blocks <= m_nBlockCount;
            for (uint32_t j = k; sound && j < k + blocks; ++j) {
                if (m_pStates[j].nState != BLOCK_UNASSIGNED || m_pBlocks[j].nDoneCells != 0) {
                    sound = false;
                    break;
                }
                m_pStates[j].nState = BLOCK_DONE;
                m_pBlocks[j].nDoneCells = CellsOf(m_pBlocks[j].nLength, cellSize);
                ++m_nDoneCount;
            }
        }
        // One bad pair discards everything restored so far; a partly restored map is never kept.
        if (!sound) {
            Reset();
            return 0;
        }
    }
    // Runs are built once all pairs are applied, because until then the states still change.
    RebuildRuns();
    m_bInitialised = 1;
    return 1;
}

// Joins neighbouring done blocks into one pair and gives each started block a pair of its own.
// With 16 cells per block, blocks 0 and 1 done and block 2 at 3 cells give (0, 32) and (32, 3).
// Assignment is not stored, so a block in work comes back from Init as unassigned with its cells
// kept.
int CNewBlockAllocator::SaveBlockInfo(CByteBuffer &out, uint64_t *pDoneBytes)
{
    CLockGuard hold(m_lock);
    if (!m_bInitialised)
        return 0;
    // This return leaves *pDoneBytes untouched as well, so the caller needs a value of its own for
    // a finished map.
    if (m_nDoneCount == m_nBlockCount)
        return 1;
    const uint32_t cellsPerBlock = m_nBlockSize / m_nCellSize;
    std::vector<uint8_t> pairs;
    bool open = false;
    uint32_t pairFirst = 0;
    uint32_t pairCount = 0;
    uint64_t doneBytes = 0;
    for (uint32_t k = 0; k < m_nBlockCount; ++k) {
        const uint32_t firstCell = k * cellsPerBlock;
        // Read once: the connection that holds the block may count on.
        const uint32_t done = m_pBlocks[k].nDoneCells;
        // The last cell of a short block is not full: 5 cells of 4096 make 20480 bytes, but a
        // block of 18928 bytes counts as 18928.
        doneBytes += std::min<uint64_t>(uint64_t(done) * m_nCellSize, m_pBlocks[k].nLength);
        if (m_pStates[k].nState == BLOCK_DONE) {
            if (!open) {
                open = true;
                pairFirst = firstCell;
                pairCount = 0;
            }
            pairCount += done;
            continue;
        }
        // The pair of whole blocks is closed before a started block is written, because Init takes
        // a count below the cells per block as exactly one block.
        if (open) {
            AppendU32(pairs, pairFirst);
            AppendU32(pairs, pairCount);
            open = false;
        }
        if (done > 0) {
            AppendU32(pairs, firstCell);
            AppendU32(pairs, done);
        }
    }
    // A row of done blocks that reaches the end of the map has no later block to close its pair.
    if (open) {
        AppendU32(pairs, pairFirst);
        AppendU32(pairs, pairCount);
    }
    CPropertyBag bag;
    bag.AddDword(QStringLiteral("BlockSize"), m_nBlockSize);
    bag.AddDword(QStringLiteral("CellSize"), m_nCellSize);
    bag.AddDword(QStringLiteral("Mode"), m_nMode);
    if (!pairs.empty())
        bag.Add(QStringLiteral("Data"), pairs.data(), uint32_t(pairs.size()));
    if (pDoneBytes != nullptr)
        *pDoneBytes = doneBytes;
    return bag.Save(out) ? 1 : 0;
}

int CNewBlockAllocator::IsComplete()
{
    CLockGuard hold(m_lock);
    // An initialised map of an empty range has 0 of 0 blocks done and so is complete at once.
    return m_bInitialised && m_nDoneCount == m_nBlockCount ? 1 : 0;
}

// Accepts only an assigned block, so reporting the same block twice raises the done count once.
int CNewBlockAllocator::CompleteOneBlock(int block)
{
    if (block < 0 || uint32_t(block) >= m_nBlockCount)
        return 0;
    if (m_nDoneCount == m_nBlockCount) {
        platform::TraceSink::WriteF("CNewBlockAllocator::CompleteOneBlock-1\r\n");
        return 0;
    }
    if (m_pStates[block].nState != BLOCK_ASSIGNED) {
        platform::TraceSink::WriteF("CNewBlockAllocator::CompleteOneBlock--2\r\n");
        return 0;
    }
    m_pStates[block].nState = BLOCK_DONE;
    // Set to the full count whatever the connection had counted so far; CellsOf rounds up, so
    // 18928 bytes are 5 cells of 4096.
    m_pBlocks[block].nDoneCells = CellsOf(m_pBlocks[block].nLength, m_nCellSize);
    ++m_nDoneCount;
    if (m_nMode == 1) {
        if (m_nDoneCount == m_nBlockCount) {
            m_nLastContiguous = int32_t(m_nBlockCount - 1);
        } else if (block == m_nLastContiguous + 1) {
            int32_t last = block;
            while (uint32_t(last + 1) < m_nBlockCount && m_pStates[last + 1].nState == BLOCK_DONE)
                ++last;
            m_nLastContiguous = last;
        }
    }
    return 1;
}

// Takes the wanted block if it is unassigned, and otherwise lets the chain choose. A wanted block
// that is unassigned must be the first of its run, since only there is a link to follow; if it is
// not, the answer is -1. That holds for the block right after one just handed out, because the
// rest of the run then begins there.
int CNewBlockAllocator::AssignOneBlock_FastMode(int wanted)
{
    uint32_t block = 0;
    bool hasNext = false;
    CUnassignedChain::RunLink next;
    if (wanted >= 0 && uint32_t(wanted) < m_nBlockCount && m_pStates[wanted].nState == BLOCK_UNASSIGNED) {
        BLOCK_STATE &state = m_pStates[wanted];
        if (!state.bHasLink) {
            platform::TraceSink::WriteF("CNewBlockAllocator::AssignOneBlock_FastMode--1\r\n");
            return -1;
        }
        bool remaining = false;
        if (!m_chain.AssignedOneBlock(state.link, uint32_t(wanted), &remaining)) {
            platform::TraceSink::WriteF("CNewBlockAllocator::AssignOneBlock_FastMode--2\r\n");
            return -1;
        }
        next = state.link;
        hasNext = remaining;
        block = uint32_t(wanted);
    } else {
        if (m_chain.AssignOneBlock_FastMode(&block, &next, &hasNext) < 0) {
            platform::TraceSink::WriteF("CNewBlockAllocator::AssignOneBlock_FastMode--3\r\n");
            return -1;
        }
        // The chain's choice is checked against the states before anything is marked, so a block
        // in work or done is not handed out again.
        if (block >= m_nBlockCount || m_pStates[block].nState != BLOCK_UNASSIGNED) {
            platform::TraceSink::WriteF("CNewBlockAllocator::AssignOneBlock_FastMode--4\r\n");
            return -1;
        }
    }
    m_pStates[block].nState = BLOCK_ASSIGNED;
    m_pStates[block].bHasLink = false;
    --m_nUnassignedCount;
    // The block after the taken one now starts a run and needs the link. Taking block 4 from the
    // run 4-9 leaves 5-9, so the link moves from block 4 to block 5.
    if (block + 1 < m_nBlockCount && m_pStates[block + 1].nState == BLOCK_UNASSIGNED) {
        if (hasNext && next->nFirst == block + 1) {
            m_pStates[block + 1].bHasLink = true;
            m_pStates[block + 1].link = next;
        } else {
            platform::TraceSink::WriteF("CNewBlockAllocator::AssignOneBlock_FastMode--5\r\n");
        }
    }
    return int(block);
}

// Completing and assigning happen under one lock, so no other thread sees a state in between. The
// finished block is recorded even when nothing is left to hand out and the answer is -1.
int CNewBlockAllocator::GetNextBlock(int finished, int wanted, BLOCK_ENTRY **ppEntry)
{
    CLockGuard hold(m_lock);
    if (ppEntry)
        *ppEntry = nullptr;
    if (!m_bInitialised)
        return -1;
    if (finished >= 0 && uint32_t(finished) >= m_nBlockCount) {
        platform::TraceSink::WriteF("CNewBlockAllocator::GetNextBlock-1\r\n");
        return -1;
    }
    // The result is ignored: a finished block that is refused does not keep the connection from
    // getting its next one.
    if (finished >= 0)
        CompleteOneBlock(finished);
    if (m_nUnassignedCount == 0 || m_nMode == 1)
        return -1;
    const int block = AssignOneBlock_FastMode(wanted);
    // The entry points into the allocator's own array and is valid only until the map is built
    // anew or reset. Its cell count may be above 0 when the block was started earlier, so the work
    // can go on from there.
    if (block >= 0 && ppEntry)
        *ppEntry = &m_pBlocks[block];
    return block;
}

// Puts an assigned block back and mends the chain around it. The finished cells are kept, so the
// next holder need not begin at the block's start.
int CNewBlockAllocator::UnassignBlock(int block)
{
    CLockGuard hold(m_lock);
    if (!m_bInitialised || block < 0 || uint32_t(block) >= m_nBlockCount
        || m_pStates[block].nState != BLOCK_ASSIGNED) {
        platform::TraceSink::WriteF("CBlockAllocator::UnassignBlock-1\r\n");
        return 0;
    }
    const uint32_t b = uint32_t(block);
    const bool before = b > 0 && m_pStates[b - 1].nState == BLOCK_UNASSIGNED;
    const bool after = b + 1 < m_nBlockCount && m_pStates[b + 1].nState == BLOCK_UNASSIGNED;
    BLOCK_STATE &state = m_pStates[b];
    bool mended = false;
    // With runs 2-4 and 6-8, returning block 5 makes a single run 2-8. Block 2 stays its head, so
    // block 6 has to give up its link.
    if (before && after) {
        mended = m_pStates[b + 1].bHasLink && m_chain.UnassignOneBlock_Join(b, m_pStates[b + 1].link);
        if (mended)
            m_pStates[b + 1].bHasLink = false;
    } else if (before) {
        // Returning block 5 behind the run 2-4 extends it to 2-5; the head does not change, so no
        // link moves.
        mended = m_chain.UnassignOneBlock_AttachtoPre(b);
    } else if (after) {
        // Returning block 5 in front of the run 6-8 makes 5-8, so the link passes from block 6 to
        // block 5.
        mended = m_pStates[b + 1].bHasLink && m_chain.UnassignOneBlock_AttachtoNext(b, m_pStates[b + 1].link);
        if (mended) {
            state.bHasLink = true;
            state.link = m_pStates[b + 1].link;
            m_pStates[b + 1].bHasLink = false;
        }
    } else {
        mended = m_chain.UnassignOneBlock_Insert(b, &state.link);
        state.bHasLink = mended;
    }
    // Set before a possible RebuildRuns, which reads the states and counts this block itself; that
    // is why the counter is raised only on the other branch.
    state.nState = BLOCK_UNASSIGNED;
    if (!mended)
        RebuildRuns(); // the chain did not match the states: rebuild it from them
    else
        ++m_nUnassignedCount;
    return 1;
}

uint32_t CNewBlockAllocator::GetBlockSize()
{
    CLockGuard hold(m_lock);
    return m_nBlockSize;
}

uint32_t CNewBlockAllocator::GetCellSize()
{
    CLockGuard hold(m_lock);
    return m_nCellSize;
}

uint32_t CNewBlockAllocator::GetStartOffset()
{
    CLockGuard hold(m_lock);
    return m_nStartOffset;
}

uint32_t CNewBlockAllocator::GetBlockCount()
{
    CLockGuard hold(m_lock);
    return m_nBlockCount;
}

uint32_t CNewBlockAllocator::GetDoneCount()
{
    CLockGuard hold(m_lock);
    return m_nDoneCount;
}

uint32_t CNewBlockAllocator::GetUnassignedCount()
{
    CLockGuard hold(m_lock);
    return m_nUnassignedCount;
}

// Counts the cells of started blocks as well as those of done ones, and caps each block at its
// length because its last cell may be short.
uint64_t CNewBlockAllocator::GetDoneBytes()
{
    CLockGuard hold(m_lock);
    uint64_t bytes = 0;
    for (uint32_t k = 0; k < m_nBlockCount; ++k) {
        const uint64_t cells = m_pBlocks[k].nDoneCells;
        bytes += std::min<uint64_t>(cells * m_nCellSize, m_pBlocks[k].nLength);
    }
    return bytes;
}

uint32_t CNewBlockAllocator::GetBlockState(uint32_t block)
{
    CLockGuard hold(m_lock);
    // A block number out of range gives 0xFFFFFFFF, which is none of the three states.
    return block < m_nBlockCount ? m_pStates[block].nState : 0xFFFFFFFFu;
}

uint32_t CNewBlockAllocator::GetBlockDoneCells(uint32_t block)
{
    CLockGuard hold(m_lock);
    return block < m_nBlockCount ? m_pBlocks[block].nDoneCells.load() : 0;
}

uint32_t CNewBlockAllocator::GetRunCount()
{
    CLockGuard hold(m_lock);
    return uint32_t(m_chain.GetRuns().size());
}

// Recounts everything from the block states and compares it with the counters, then walks the runs
// and compares them with the states.
bool CNewBlockAllocator::CheckInvariants()
{
    CLockGuard hold(m_lock);
    uint32_t done = 0, unassigned = 0, assigned = 0;
    for (uint32_t k = 0; k < m_nBlockCount; ++k) {
        switch (m_pStates[k].nState) {
        case BLOCK_DONE:
            ++done;
            break;
        case BLOCK_ASSIGNED:
            ++assigned;
            break;
        case BLOCK_UNASSIGNED:
            ++unassigned;
            break;
        default:
            return false;
        }
        if (m_pBlocks[k].nDoneCells > CellsOf(m_pBlocks[k].nLength, m_nCellSize))
            return false;
    }
    if (done != m_nDoneCount || unassigned != m_nUnassignedCount
        || done + unassigned + assigned != m_nBlockCount)
        return false;
    // Runs: ordered, disjoint, not adjacent, covering exactly the unassigned
    // blocks, and linked from their first block only.
    std::vector<bool> covered(m_nBlockCount, false);
    // Starting at -2 lets a first run begin at block 0. After the run 0-3, one beginning at 4
    // fails because the two should have been joined, while one beginning at 5 passes.
    int64_t previousLast = -2;
    uint32_t inactive = 0;
    const auto &runs = m_chain.GetRuns();
    for (auto it = runs.begin(); it != runs.end(); ++it) {
        if (it->nFirst > it->nLast || it->nLast >= m_nBlockCount || int64_t(it->nFirst) <= previousLast + 1)
            return false;
        previousLast = it->nLast;
        if (!it->bActive)
            ++inactive;
        const BLOCK_STATE &first = m_pStates[it->nFirst];
        // Compares addresses: the link must lead to this very run, not to another one with equal
        // bounds.
        if (!first.bHasLink || &*first.link != &*it)
            return false;
        for (uint32_t k = it->nFirst; k <= it->nLast; ++k) {
            if (m_pStates[k].nState != BLOCK_UNASSIGNED)
                return false;
            if (k != it->nFirst && m_pStates[k].bHasLink)
                return false;
            covered[k] = true;
        }
    }
    if (inactive != m_chain.GetInactiveCount())
        return false;
    // Catches what the walk over the runs cannot see: an unassigned block that no run contains,
    // which the chain could never hand out.
    for (uint32_t k = 0; k < m_nBlockCount; ++k)
        if ((m_pStates[k].nState == BLOCK_UNASSIGNED) != covered[k])
            return false;
    return true;
}
