/*
 * Exercises an allocator that cuts a byte range into blocks of cells and hands the blocks to
 * connections. A connection passes the block it finished and the one it would like next; free
 * blocks are kept as runs, which are split when newcomers arrive and mended when blocks come back.
 * The tests drive this through Next, and check the saved and restored state with Pairs and Info,
 * which read and write the stored form independently of the allocator. Further tests feed in
 * damaged state, random operations and eight threads sharing one allocator.
 */
#include "engine/jobs/NewBlockAllocator.h"
#include "util/PropertyBag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {
constexpr uint32_t kCell = 4096;
constexpr uint32_t kCells = 16;
// 65536 bytes. The 64-bit type makes products such as 10 * kBlock 64-bit as well.
constexpr uint64_t kBlock = kCell * kCells;

// Asks for a block as a connection does: finished is the block now done and wanted the one to go
// on with, each -1 for none. It also checks that an entry is returned exactly when a block is; -1
// comes with a null entry.
int Next(CNewBlockAllocator &allocator, int finished = -1, int wanted = -1)
{
    BLOCK_ENTRY *entry = nullptr;
    const int block = allocator.GetNextBlock(finished, wanted, &entry);
    EXPECT_EQ(block >= 0, entry != nullptr);
    return block;
}

// Decodes the Data value of a saved state into pairs of first cell and cell count, each a
// little-endian 32-bit number.
std::vector<std::pair<uint32_t, uint32_t>> Pairs(const CByteBuffer &info)
{
    CPropertyBag bag;
    EXPECT_TRUE(bag.Load(info));
    uint32_t length = 0;
    const uint8_t *data = bag.Get(length, QStringLiteral("Data"));
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    auto u32 = [](const uint8_t *p) {
        // The top byte is cast before the shift; as an int, a value of 128 or more would be
        // shifted into the sign bit.
        return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
    };
    // A missing Data value gives no pairs, and fewer than 8 bytes left at the end are ignored.
    for (uint32_t i = 0; data && i + 8 <= length; i += 8)
        pairs.emplace_back(u32(data + i), u32(data + i + 4));
    return pairs;
}

// Builds a stored state by hand, so that tests can write values the allocator itself would refuse.
// Without pairs there is no Data value, and withMode = false leaves Mode out.
CByteBuffer Info(uint32_t blockSize, uint32_t cellSize, uint32_t mode,
                 const std::vector<std::pair<uint32_t, uint32_t>> &pairs, bool withMode = true)
{
    CPropertyBag bag;
    bag.AddDword(QStringLiteral("BlockSize"), blockSize);
    bag.AddDword(QStringLiteral("CellSize"), cellSize);
    if (withMode)
        bag.AddDword(QStringLiteral("Mode"), mode);
    std::vector<uint8_t> bytes;
    for (auto [first, count] : pairs)
        for (uint32_t v : {first, count})
            for (int i = 0; i < 4; ++i)
                bytes.push_back(uint8_t(v >> (8 * i)));
    if (!bytes.empty())
        bag.Add(QStringLiteral("Data"), bytes.data(), uint32_t(bytes.size()));
    CByteBuffer out;
    bag.Save(out);
    return out;
}
} // namespace

TEST(NewBlockAllocator, OneConnectionReadsTenBlocksInOrder)
{
    CNewBlockAllocator allocator;
    ASSERT_EQ(allocator.InitRange(10 * kBlock, 0, kCell, kCells, 0), 1);
    int block = Next(allocator);
    for (int expected = 0; expected < 10; ++expected) {
        ASSERT_EQ(block, expected);
        EXPECT_TRUE(allocator.CheckInvariants());
        // The call that reports block 9 done asks for block 10, which does not exist. It gets -1,
        // and the map is complete.
        block = Next(allocator, block, block + 1);
    }
    EXPECT_EQ(block, -1);
    EXPECT_EQ(allocator.IsComplete(), 1);
}

TEST(NewBlockAllocator, SplitsTheLargestRun)
{
    struct Case
    {
        const char *name;
        uint32_t blocks;
        std::vector<int> expected; // blocks handed out to successive newcomers
    };
    // The expected numbers follow one rule: a run is split at its start plus half its length,
    // rounded down, with the half capped at 512. Thus 1..9 gives 1 + 4 = 5, 1..2 gives 1 + 1 = 2,
    // and the single block 1 gives 1 + 0 = 1.
    const Case cases[] = {
        // The first takes block 0 (the inactive run); the second splits 1..9 at 1 + 4.
        {"second joiner", 10, {0, 5}},
        // A run of 2 gives its second block.
        {"run of two", 3, {0, 2, 1}},
        // 3000 blocks: the first newcomer splits 1..2999 (2999 > 1024) at 1 + 512.
        {"long run", 3000, {0, 513}},
        // Runs 1..4 and 6..9 after the split; the earlier of two equal runs is split.
        {"tie", 10, {0, 5, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CNewBlockAllocator allocator;
        ASSERT_EQ(allocator.InitRange(c.blocks * kBlock, 0, kCell, kCells, 0), 1);
        for (int expected : c.expected) {
            EXPECT_EQ(Next(allocator), expected);
            // Checked after each hand-out, so a broken run list shows at the split that caused it
            // and not at a later one.
            EXPECT_TRUE(allocator.CheckInvariants());
        }
    }
}

TEST(NewBlockAllocator, SecondJoinerContinuesIntoItsOwnRun)
{
    CNewBlockAllocator allocator;
    ASSERT_EQ(allocator.InitRange(10 * kBlock, 0, kCell, kCells, 0), 1);
    EXPECT_EQ(Next(allocator), 0);
    EXPECT_EQ(Next(allocator), 5);
    // Each connection goes on into the run right behind its own block: 1..4 for the first and 6..9
    // for the second. That leaves 2..4 and 7..9.
    EXPECT_EQ(Next(allocator, 0, 1), 1);
    EXPECT_EQ(Next(allocator, 5, 6), 6);
    // A wanted block inside a run (no run begins there) is refused; without a
    // wanted block the largest run 2..4 is split at 2 + 1.
    EXPECT_EQ(Next(allocator, -1, 8), -1);
    // Both remaining runs have three blocks, so the earlier one is split.
    EXPECT_EQ(Next(allocator), 3);
    EXPECT_TRUE(allocator.CheckInvariants());
}

TEST(NewBlockAllocator, GivingBackMendsTheRuns)
{
    // 10 blocks, four connections: 0, 5, 3 (the earlier of two runs of 4), 8.
    CNewBlockAllocator allocator;
    ASSERT_EQ(allocator.InitRange(10 * kBlock, 0, kCell, kCells, 0), 1);
    for (int expected : {0, 5, 3, 8})
        ASSERT_EQ(Next(allocator), expected);
    EXPECT_EQ(allocator.GetRunCount(), 4u); // 1..2, 4, 6..7, 9
    // Block 0: only the block after it is free, the run 1..2 now starts at 0.
    EXPECT_EQ(allocator.UnassignBlock(0), 1);
    // The run grew at its front and no run was added, so the count stays at four: 0..2, 4, 6..7
    // and 9.
    EXPECT_EQ(allocator.GetRunCount(), 4u);
    EXPECT_TRUE(allocator.CheckInvariants());
    // Blocks 3, 5, 8: free on both sides, each joins two runs.
    for (int block : {3, 5, 8}) {
        // Block 3 joins 0..2 and 4 into 0..4, block 5 joins that with 6..7 into 0..7, and block 8
        // adds 9. The count goes from four to three, two and one.
        EXPECT_EQ(allocator.UnassignBlock(block), 1);
        EXPECT_TRUE(allocator.CheckInvariants());
    }
    EXPECT_EQ(allocator.GetRunCount(), 1u);
    EXPECT_EQ(allocator.GetUnassignedCount(), 10u);
    // Refused: not assigned, out of range.
    EXPECT_EQ(allocator.UnassignBlock(5), 0);
    EXPECT_EQ(allocator.UnassignBlock(99), 0);
    EXPECT_EQ(allocator.UnassignBlock(-1), 0);
}

TEST(NewBlockAllocator, GivenBackLastBlockAttachesToThePreviousRun)
{
    CNewBlockAllocator allocator;
    ASSERT_EQ(allocator.InitRange(3 * kBlock, 0, kCell, kCells, 0), 1);
    ASSERT_EQ(Next(allocator), 0);
    ASSERT_EQ(Next(allocator), 2); // a run of two gives its second block
    // Block 2 has no block after it, so it can only join the run before it, which grows from 1 to
    // 1..2.
    ASSERT_EQ(allocator.UnassignBlock(2), 1);
    EXPECT_EQ(allocator.GetRunCount(), 1u);
    EXPECT_TRUE(allocator.CheckInvariants());
    // The run stays active: the first connection continues into it.
    EXPECT_EQ(Next(allocator, 0, 1), 1);
    EXPECT_EQ(Next(allocator, 1, 2), 2);
    // Finishing block 2 still counts although there is nothing to hand out: the call returns -1
    // and the map becomes complete.
    EXPECT_EQ(Next(allocator, 2, 3), -1);
    EXPECT_EQ(allocator.IsComplete(), 1);
}

TEST(NewBlockAllocator, IsolatedBlockGivenBackIsInsertedAndServedFirst)
{
    CNewBlockAllocator allocator;
    ASSERT_EQ(allocator.InitRange(3 * kBlock, 0, kCell, kCells, 0), 1);
    ASSERT_EQ(Next(allocator), 0);
    ASSERT_EQ(Next(allocator), 2); // the second of the run 1..2
    ASSERT_EQ(Next(allocator), 1); // the run of one
    // Block 0 is reported done, but 1 and 2 are held by other connections, so nothing is free. The
    // map is not complete yet.
    ASSERT_EQ(Next(allocator, 0, 1), -1);
    ASSERT_EQ(allocator.UnassignBlock(1), 1); // 0 done, 2 assigned: a new run
    EXPECT_EQ(allocator.GetRunCount(), 1u);
    EXPECT_TRUE(allocator.CheckInvariants());
    EXPECT_EQ(Next(allocator), 1);

    // An inactive run is served before the largest run is split.
    CNewBlockAllocator other;
    ASSERT_EQ(other.InitRange(10 * kBlock, 0, kCell, kCells, 0), 1);
    ASSERT_EQ(Next(other), 0);
    ASSERT_EQ(Next(other), 5);
    ASSERT_EQ(other.UnassignBlock(0), 1); // 0..4 inactive, 6..9 active
    // Splitting 0..4 would give 0 + 2 = 2; getting 0 shows that an inactive run is served from its
    // first block.
    EXPECT_EQ(Next(other), 0);
    EXPECT_TRUE(other.CheckInvariants());
}

TEST(NewBlockAllocator, SavesPairsInBlockOrder)
{
    // 0..2 done, block 3 holds 5 cells, 4 and 5 done.
    CNewBlockAllocator allocator;
    ASSERT_EQ(allocator.InitRange(6 * kBlock, 0, kCell, kCells, 0), 1);
    BLOCK_ENTRY *entry = nullptr;
    int a = allocator.GetNextBlock(-1, -1, &entry);
    ASSERT_EQ(a, 0);
    // Each step finishes one block and moves to the next, and entry is replaced each time. After
    // the third step it belongs to block 3.
    a = allocator.GetNextBlock(a, 1, &entry);
    a = allocator.GetNextBlock(a, 2, &entry);
    a = allocator.GetNextBlock(a, 3, &entry);
    ASSERT_EQ(a, 3);
    // The connection records its progress straight in the entry while it holds the block;
    // SaveBlockInfo picks it up from there.
    entry->nDoneCells = 5;
    int b = Next(allocator);
    ASSERT_EQ(b, 5);
    // Block 6 does not exist, so the wish is dropped and the free block 4 is given. A wanted block
    // inside a run is refused instead, as SecondJoinerContinuesIntoItsOwnRun shows.
    b = Next(allocator, b, 6);
    ASSERT_EQ(b, 4);
    ASSERT_EQ(Next(allocator, b, 5), -1);
    CByteBuffer info;
    ASSERT_EQ(allocator.SaveBlockInfo(info), 1);
    using P = std::vector<std::pair<uint32_t, uint32_t>>;
    // Blocks 0..2 are cells 0 to 47. Block 3 starts at cell 48 with 5 cells done and keeps a pair
    // of its own. Blocks 4 and 5 start at cell 64 and are merged into one pair of 32 cells.
    EXPECT_EQ(Pairs(info), (P {{0, 48}, {48, 5}, {64, 32}}));
    EXPECT_EQ(allocator.GetDoneBytes(), 5 * kBlock + 5 * kCell);
}

TEST(NewBlockAllocator, RestoreRoundTrip)
{
    using P = std::vector<std::pair<uint32_t, uint32_t>>;
    const P stored {{0, 48}, {48, 5}, {64, 16}};
    CNewBlockAllocator allocator;
    ASSERT_EQ(allocator.Init(6 * kBlock, 0, Info(kBlock, kCell, 0, stored)), 1);
    EXPECT_TRUE(allocator.CheckInvariants());
    EXPECT_EQ(allocator.GetDoneCount(), 4u);
    // A partly done block comes back as free, since no connection holds it after a restore, but
    // its count of done cells is kept.
    EXPECT_EQ(allocator.GetBlockState(3), uint32_t(BLOCK_UNASSIGNED));
    EXPECT_EQ(allocator.GetBlockDoneCells(3), 5u);
    EXPECT_EQ(allocator.GetRunCount(), 2u); // 3 and 5
    CByteBuffer saved;
    ASSERT_EQ(allocator.SaveBlockInfo(saved), 1);
    EXPECT_EQ(Pairs(saved), stored);
    EXPECT_EQ(saved, Info(kBlock, kCell, 0, stored)); // byte for byte
    // The unfinished blocks are served again, then the map is complete.
    int first = Next(allocator);
    int second = Next(allocator);
    // Compared as a set, because which of the two blocks comes first does not matter here.
    EXPECT_EQ(std::set<int>({first, second}), std::set<int>({3, 5}));
    Next(allocator, first, -1);
    Next(allocator, second, -1);
    EXPECT_EQ(allocator.IsComplete(), 1);
    CByteBuffer untouched(3);
    // Success with nothing to write: the return value is 1, and the buffer keeps its three bytes.
    EXPECT_EQ(allocator.SaveBlockInfo(untouched), 1);
    EXPECT_EQ(untouched.GetSize(), 3u); // a fully done map saves nothing
}

TEST(NewBlockAllocator, ShortLastBlock)
{
    // 3 blocks and 2 cells: the last block has 1 cell.
    const uint64_t size = 3 * kBlock + 2 * kCell - 100;
    {
        // Ending a stretch of done blocks: only whole blocks count, the short
        // block comes back not done.
        CNewBlockAllocator allocator;
        // The pair covers 3 * 16 + 2 = 50 cells, the three whole blocks and the tail. The tail is
        // 8092 bytes: one full cell and 3996 bytes of a second.
        ASSERT_EQ(allocator.Init(size, 0, Info(kBlock, kCell, 0, {{0, 3 * kCells + 2}})), 1);
        EXPECT_EQ(allocator.GetDoneCount(), 3u);
        EXPECT_EQ(allocator.GetBlockState(3), uint32_t(BLOCK_UNASSIGNED));
        EXPECT_EQ(allocator.GetBlockDoneCells(3), 0u);
    }
    {
        // Done on its own: unassigned with all its cells done.
        CNewBlockAllocator allocator;
        // The pair starts at cell 48, the first cell of block 3, so it is read as a partial count
        // for that block.
        ASSERT_EQ(allocator.Init(size, 0, Info(kBlock, kCell, 0, {{3 * kCells, 2}})), 1);
        EXPECT_EQ(allocator.GetBlockState(3), uint32_t(BLOCK_UNASSIGNED));
        EXPECT_EQ(allocator.GetBlockDoneCells(3), 2u);
    }
}

TEST(NewBlockAllocator, EmptyRangeIsCompleteAtOnce)
{
    CNewBlockAllocator allocator;
    // The range ends where it starts, which is valid and gives no blocks. A size of 0 passed to
    // Init with a stored state is refused, as the "zero range" case below shows.
    ASSERT_EQ(allocator.InitRange(100, 100, kCell, kCells, 0), 1);
    EXPECT_EQ(allocator.GetBlockCount(), 0u);
    EXPECT_EQ(allocator.IsComplete(), 1);
    EXPECT_EQ(Next(allocator), -1);
}

TEST(NewBlockAllocator, DamagedStateBuildsNoMap)
{
    using P = std::vector<std::pair<uint32_t, uint32_t>>;
    const uint64_t size = 10 * kBlock;
    CPropertyBag noBlockSize;
    noBlockSize.AddDword(QStringLiteral("CellSize"), kCell);
    noBlockSize.AddDword(QStringLiteral("Mode"), 0);
    CByteBuffer missing;
    noBlockSize.Save(missing);
    // Used twice: as a whole state that is no property bag, and as a Data value whose 7 bytes do
    // not make up one 8-byte pair.
    const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7};
    CByteBuffer garbage(junk, sizeof junk);
    CPropertyBag odd;
    odd.AddDword(QStringLiteral("BlockSize"), kBlock);
    odd.AddDword(QStringLiteral("CellSize"), kCell);
    odd.AddDword(QStringLiteral("Mode"), 0);
    odd.Add(QStringLiteral("Data"), junk, 7);
    CByteBuffer oddBytes;
    odd.Save(oddBytes);
    struct Case
    {
        const char *name;
        uint64_t size;
        CByteBuffer info;
    };
    // Each state breaks one rule. "run past the end" claims blocks 8 to 10 of a range that ends
    // with block 9. "cells above the short block" claims 5 cells where the last 10 bytes fill part
    // of one. "overlapping pairs" names cells 16 to 31 twice, and "unaligned cell" starts at cell
    // 3, which is no multiple of 16.
    const Case cases[] = {
        {"empty", size, CByteBuffer()},
        {"garbage", size, garbage},
        {"no block size", size, missing},
        {"no mode", size, Info(kBlock, kCell, 0, {}, false)},
        {"zero block size", size, Info(0, kCell, 0, {})},
        {"zero cell size", size, Info(kBlock, 0, 0, {})},
        {"cell above block", size, Info(kCell, kBlock, 0, {{0, 1}})},
        {"mode 1", size, Info(kBlock, kCell, 1, {})},
        {"block past the end", size, Info(kBlock, kCell, 0, {{10 * kCells, 3}})},
        {"run past the end", size, Info(kBlock, kCell, 0, {{8 * kCells, 3 * kCells}})},
        {"cells above the short block", 9 * kBlock + 10, Info(kBlock, kCell, 0, {{9 * kCells, 5}})},
        {"overlapping pairs", size, Info(kBlock, kCell, 0, {{0, 32}, {16, 16}})},
        {"unaligned cell", size, Info(kBlock, kCell, 0, {{3, 2}})},
        {"odd data", size, oddBytes},
        {"zero range", 0, Info(kBlock, kCell, 0, {})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CNewBlockAllocator allocator;
        EXPECT_EQ(allocator.Init(c.size, 0, c.info), 0);
        // A refused state must not look like a finished one: the allocator reports not complete,
        // hands out nothing and refuses to save.
        EXPECT_EQ(allocator.IsComplete(), 0);
        EXPECT_EQ(Next(allocator), -1);
        CByteBuffer out;
        EXPECT_EQ(allocator.SaveBlockInfo(out), 0);
    }
    // A count equal to the cells per block is one whole block.
    CNewBlockAllocator allocator;
    // The pair is {32, 16}: it starts at block 2 and fills it, so the block is done and not merely
    // free with 16 cells done.
    ASSERT_EQ(allocator.Init(size, 0, Info(kBlock, kCell, 0, P {{2 * kCells, kCells}})), 1);
    EXPECT_EQ(allocator.GetBlockState(2), uint32_t(BLOCK_DONE));
    EXPECT_EQ(allocator.GetDoneCount(), 1u);
}

TEST(NewBlockAllocator, RefusesRangesBeyondCellNumbers)
{
    CNewBlockAllocator allocator;
    // 2^50 bytes in cells of 4096 make 2^38 cells, more than the 32-bit cell numbers of the stored
    // pairs can hold.
    EXPECT_EQ(allocator.InitRange(uint64_t(1) << 50, 0, kCell, kCells, 0), 0);
    EXPECT_EQ(allocator.IsComplete(), 0);
}

TEST(NewBlockAllocator, RandomOperationsKeepTheInvariants)
{
    // A fixed seed repeats the same sequence in each run, so the round and step printed on a
    // failure can be reproduced.
    std::mt19937 random(1234);
    for (int round = 0; round < 200; ++round) {
        const uint32_t blocks = 1 + random() % 60;
        CNewBlockAllocator allocator;
        // Takes off less than one block, so the last block may be short but the number of blocks
        // stays the same and the size never reaches 0.
        ASSERT_EQ(allocator.InitRange(blocks * kBlock - random() % kBlock, 0, kCell, kCells, 0), 1);
        std::vector<int> held; // blocks held by connections
        std::set<int> seen;
        for (int step = 0; step < 400 && !allocator.IsComplete(); ++step) {
            // 0 lets a newcomer join, 1 finishes a held block and goes on to the next, and 2 gives
            // a held block back. With nothing held, a newcomer joins whatever the number.
            const int action = random() % 3;
            if (action == 0 || held.empty()) {
                const int block = Next(allocator);
                // -1 is a valid answer here: the blocks not yet done may all be held.
                if (block >= 0) {
                    EXPECT_EQ(std::count(held.begin(), held.end(), block), 0);
                    held.push_back(block);
                }
            } else {
                const size_t i = random() % held.size();
                const int block = held[i];
                if (action == 1) {
                    held.erase(held.begin() + i);
                    const int next = Next(allocator, block, block + 1);
                    if (next >= 0) {
                        EXPECT_EQ(std::count(held.begin(), held.end(), next), 0);
                        held.push_back(next);
                    }
                    seen.insert(block);
                } else {
                    EXPECT_EQ(allocator.UnassignBlock(block), 1);
                    held.erase(held.begin() + i);
                }
            }
            ASSERT_TRUE(allocator.CheckInvariants()) << "round " << round << " step " << step;
            // seen holds each finished block once, so equal counts also show that giving blocks
            // back neither loses nor adds a done block.
            EXPECT_EQ(allocator.GetDoneCount(), seen.size());
        }
        // Whatever happened, finishing every held block and asking again completes.
        for (int guard = 0; !allocator.IsComplete() && guard < 1000; ++guard) {
            if (held.empty()) {
                const int block = Next(allocator);
                // With nothing held and the map not complete, at least one block must be free, so
                // -1 would mean that a block was lost.
                ASSERT_GE(block, 0);
                held.push_back(block);
            }
            const int block = held.back();
            held.pop_back();
            const int next = Next(allocator, block, block + 1);
            if (next >= 0)
                held.push_back(next);
        }
        EXPECT_EQ(allocator.IsComplete(), 1);
    }
}

// Connection threads share one allocator: no block is handed to two threads,
// and every block ends done once.
TEST(NewBlockAllocator, ConcurrentConnectionsNeverShareABlock)
{
    constexpr uint32_t kBlocks = 500;
    CNewBlockAllocator allocator;
    ASSERT_EQ(allocator.InitRange(kBlocks * kBlock, 0, kCell, kCells, 0), 1);
    // Holds for each block the number of the thread that has it, or 0 for none; this is why the
    // threads are numbered from 1.
    std::vector<std::atomic<int>> owners(kBlocks);
    for (auto &owner : owners)
        owner = 0;
    std::atomic<int> clashes {0};
    std::vector<std::thread> threads;
    for (int t = 1; t <= 8; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(t);
            BLOCK_ENTRY *entry = nullptr;
            int block = allocator.GetNextBlock(-1, -1, &entry);
            while (block >= 0) {
                int expected = 0;
                // The exchange succeeds only if the block had no owner. A finished block keeps its
                // owner, so handing out a done block again counts as a clash too.
                if (!owners[block].compare_exchange_strong(expected, t))
                    ++clashes;
                if (random() % 8 == 0) {
                    // Cleared before UnassignBlock, because another thread may get the block as
                    // soon as it is free and would then find the old owner.
                    owners[block] = 0; // a dropped connection gives its block back
                    allocator.UnassignBlock(block);
                    block = allocator.GetNextBlock(-1, -1, &entry);
                    continue;
                }
                // Written while this thread still holds the block; the next call gives it up by
                // reporting it done.
                entry->nDoneCells = kCells;
                block = allocator.GetNextBlock(block, block + 1, &entry);
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(clashes, 0);
    EXPECT_TRUE(allocator.CheckInvariants());
    // A thread leaves when nothing is free for it. Blocks still out then belong to threads that
    // ask again after each finish or return, so the last one leaves a complete map.
    EXPECT_EQ(allocator.IsComplete(), 1);
}
