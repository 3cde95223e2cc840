#pragma once

#include <cstdint>
#include <list>

// A stretch of consecutive unassigned blocks. Active means a connection works on
// the block right before the run and will continue into it.
struct UNASSIGNED_RUN
{
    uint32_t bActive = 0;
    uint32_t nFirst = 0;
    uint32_t nLast = 0;
};

// The free stretches of a block map, in ascending block order, plus the count
// of inactive runs. List iterators stay valid until their run is removed, so a
// block may keep one as the link to the run that begins at it. No lock: the
// allocator that owns the chain guards it.
class CUnassignedChain
{
public:
    using Runs = std::list<UNASSIGNED_RUN>;
    using RunLink = Runs::iterator;

    void RemoveAll();

    // Appends a run; false (with a diagnostic) when last lies before first.
    bool InsertTail(uint32_t first, uint32_t last, uint32_t active, RunLink *pLink = nullptr);

    // Continuation: `link` must be an active run beginning at `block`. The run
    // then begins one block later; an emptied run is removed and *pRemaining is
    // set false.
    bool AssignedOneBlock(RunLink link, uint32_t block, bool *pRemaining);

    // Picks a block without a wanted one: the first inactive run, else a split
    // of the largest run. On success *pBlock is the block handed out and, when a
    // run now begins right after it, *pNext names that run (*pHasNext true).
    int AssignOneBlock_FastMode(uint32_t *pBlock, RunLink *pNext, bool *pHasNext);

    // Giving a block back, by the states of its neighbours.
    bool UnassignOneBlock_Join(uint32_t block, RunLink later);
    bool UnassignOneBlock_AttachtoPre(uint32_t block);
    bool UnassignOneBlock_AttachtoNext(uint32_t block, RunLink next);
    bool UnassignOneBlock_Insert(uint32_t block, RunLink *pLink);

    const Runs &GetRuns() const { return m_runs; }
    uint32_t GetInactiveCount() const { return m_inactive; }

private:
    RunLink FindLargestRun();
    RunLink GetInactiveCell();
    RunLink FindRunEndingAt(uint32_t block);

    Runs m_runs;
    uint32_t m_inactive = 0;
};
