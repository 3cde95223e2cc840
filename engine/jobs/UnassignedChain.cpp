/*
 * Hands out and takes back download blocks by trimming, splitting and merging a sorted list of
 * free runs. A connection goes on into its own run through AssignedOneBlock, while
 * AssignOneBlock_FastMode finds a block when none is wanted. Of the four Unassign methods, the
 * caller picks the one that fits the neighbours of the returned block. All of them share
 * m_inactive, which has to equal the number of runs with bActive 0, so a run that is removed or
 * changes state must adjust it in the same step.
 */
#include "engine/jobs/UnassignedChain.h"

#include "platform/TraceSink.h"

// Ends every RunLink still kept outside, so the blocks holding one must be reset too.
void CUnassignedChain::RemoveAll()
{
    m_runs.clear();
    m_inactive = 0;
}

// Order against the earlier runs is not checked: the caller appends in ascending block order, as
// the searches and the neighbour test in Join rely on it.
bool CUnassignedChain::InsertTail(uint32_t first, uint32_t last, uint32_t active, RunLink *pLink)
{
    if (last < first) {
        platform::TraceSink::WriteF("CUnassignedChain::InsertTail-1\r\n");
        return false;
    }
    m_runs.push_back(UNASSIGNED_RUN {active, first, last});
    if (!active)
        ++m_inactive;
    if (pLink)
        *pLink = std::prev(m_runs.end());
    return true;
}

// The count of inactive runs stays as it is, since only an active run gets past the checks.
bool CUnassignedChain::AssignedOneBlock(RunLink link, uint32_t block, bool *pRemaining)
{
    if (link == m_runs.end()) {
        platform::TraceSink::WriteF("CUnassignedChain::AssignedOneBlock-1\r\n");
        return false;
    }
    if (!link->bActive || link->nFirst != block) {
        platform::TraceSink::WriteF("CUnassignedChain::AssignedOneBlock-2\r\n");
        return false;
    }
    // With block 7, a run 7..9 becomes 8..9 and the link stays good; a run 7..7 is erased and the
    // link is dead afterwards.
    if (link->nFirst == link->nLast) {
        m_runs.erase(link);
        *pRemaining = false;
    } else {
        ++link->nFirst;
        *pRemaining = true;
    }
    return true;
}

CUnassignedChain::RunLink CUnassignedChain::GetInactiveCell()
{
    for (auto it = m_runs.begin(); it != m_runs.end(); ++it)
        if (!it->bActive)
            return it;
    platform::TraceSink::WriteF("CUnassignedChain::GetInactiveCell-1\r\n");
    return m_runs.end();
}

CUnassignedChain::RunLink CUnassignedChain::FindLargestRun()
{
    auto best = m_runs.end();
    uint32_t bestLength = 0;
    for (auto it = m_runs.begin(); it != m_runs.end(); ++it) {
        const uint32_t length = it->nLast - it->nFirst + 1;
        if (length > bestLength) { // strictly larger: the earlier run wins a tie
            best = it;
            bestLength = length;
        }
    }
    return best;
}

CUnassignedChain::RunLink CUnassignedChain::FindRunEndingAt(uint32_t block)
{
    for (auto it = m_runs.begin(); it != m_runs.end(); ++it)
        if (it->nLast == block)
            return it;
    return m_runs.end();
}

int CUnassignedChain::AssignOneBlock_FastMode(uint32_t *pBlock, RunLink *pNext, bool *pHasNext)
{
    *pHasNext = false;
    if (m_runs.empty()) {
        platform::TraceSink::WriteF("CUnassignedChain::AssignOneBlock_FastMode-no Fragments\r\n");
        return -1;
    }
    // An inactive run has no connection heading into it, so it is used before any active one is
    // cut. From 10..19 block 10 is handed out and 11..19 stays as an active run.
    if (m_inactive > 0) {
        auto run = GetInactiveCell();
        if (run != m_runs.end()) {
            *pBlock = run->nFirst;
            // Right for both branches: the run is either erased or turned active.
            --m_inactive;
            if (run->nFirst == run->nLast) {
                m_runs.erase(run);
            } else {
                ++run->nFirst;
                run->bActive = 1;
                *pNext = run;
                *pHasNext = true;
            }
            return 1;
        }
        m_inactive = 0; // the count was wrong; mend it and split instead
    }
    auto run = FindLargestRun();
    const uint32_t length = run->nLast - run->nFirst + 1;
    // The only block left is taken and its run vanishes, so a link kept to that run is dead from
    // here.
    if (length == 1) {
        *pBlock = run->nFirst;
        if (!run->bActive)
            --m_inactive;
        m_runs.erase(run);
    } else if (length == 2) {
        *pBlock = run->nLast;
        // From 4..5 block 5 goes out and 4..4 stays for the connection before it. Nothing free
        // follows block 5, so *pHasNext stays false.
        run->nLast = run->nFirst;
    } else {
        // The front part stays with the connection already heading into it, at most 512 blocks.
        // Run 0..9 gives block 5 and leaves 0..4 and 6..9; run 0..1999 gives block 512 and leaves
        // 0..511 and 513..1999.
        const uint32_t distance = length > 1024 ? 512 : length / 2;
        const uint32_t last = run->nLast;
        *pBlock = run->nFirst + distance;
        run->nLast = *pBlock - 1;
        *pNext = m_runs.insert(std::next(run), UNASSIGNED_RUN {1, *pBlock + 1, last});
        *pHasNext = true;
    }
    return 1;
}

// For a block with free runs on both sides: 0..4 and 6..9 with block 5 become 0..9. The merged run
// keeps the state of the earlier one, and `later` is dead afterwards.
bool CUnassignedChain::UnassignOneBlock_Join(uint32_t block, RunLink later)
{
    // Block 0 has no predecessor, and block - 1 would wrap to the largest value.
    if (block == 0) {
        platform::TraceSink::WriteF("CUnassignedChain::UnassignOneBlock_Join-1\r\n");
        return false;
    }
    auto earlier = FindRunEndingAt(block - 1);
    if (earlier == m_runs.end()) {
        platform::TraceSink::WriteF("CUnassignedChain::UnassignOneBlock_Join-2\r\n");
        return false;
    }
    if (later == m_runs.end() || later->nFirst != block + 1) {
        platform::TraceSink::WriteF("CUnassignedChain::UnassignOneBlock_Join-3\r\n");
        return false;
    }
    // In an ascending list these two must be neighbours; if not, the list is left unchanged.
    if (std::next(earlier) != later) {
        platform::TraceSink::WriteF("CUnassignedChain::UnassignOneBlock_Join-4\r\n");
        return false;
    }
    earlier->nLast = later->nLast;
    if (!later->bActive)
        --m_inactive;
    m_runs.erase(later);
    return true;
}

// For a block with a free run only before it. The run's start and state do not change, so links
// and the count stay right.
bool CUnassignedChain::UnassignOneBlock_AttachtoPre(uint32_t block)
{
    if (block == 0) {
        platform::TraceSink::WriteF("CUnassignedChain::UnassignOneBlock_AttachtoPre-1\r\n");
        return false;
    }
    auto earlier = FindRunEndingAt(block - 1);
    if (earlier == m_runs.end()) {
        platform::TraceSink::WriteF("CUnassignedChain::UnassignOneBlock_AttachtoPre-2\r\n");
        return false;
    }
    earlier->nLast = block;
    return true;
}

bool CUnassignedChain::UnassignOneBlock_AttachtoNext(uint32_t block, RunLink next)
{
    if (next == m_runs.end()) {
        platform::TraceSink::WriteF("UnassignOneBlock_AttachtoNext-1\r\n");
        return false;
    }
    if (next->nFirst != block + 1) {
        platform::TraceSink::WriteF("UnassignOneBlock_AttachtoNext-2\r\n");
        return false;
    }
    next->nFirst = block;
    // The active state meant that a connection was working on this very block. Now that it is
    // given back, nobody heads into the run: active 6..9 with block 5 becomes inactive 5..9.
    if (next->bActive) {
        next->bActive = 0;
        ++m_inactive;
    }
    return true;
}

// For a block without free neighbours. It goes before the first run that begins at or after it,
// which keeps the order, and starts inactive.
bool CUnassignedChain::UnassignOneBlock_Insert(uint32_t block, RunLink *pLink)
{
    auto it = m_runs.begin();
    while (it != m_runs.end() && it->nFirst < block)
        ++it;
    *pLink = m_runs.insert(it, UNASSIGNED_RUN {0, block, block});
    ++m_inactive;
    return true;
}
