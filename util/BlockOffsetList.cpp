/*
 * Each offset lives in its own heap uint32_t because the list stores only pointers; Push allocates
 * it, and Pop and FreeAll unlink it before deleting it.
 */
#include "util/BlockOffsetList.h"

#include <new>

CBlockOffsetList::~CBlockOffsetList()
{
    FreeAll();
}

bool CBlockOffsetList::Push(uint32_t nOffset, uint32_t nMode)
{
    auto *pOffset = new (std::nothrow) uint32_t(nOffset);
    if (!pOffset)
        return false;
    // Every mode other than PUSH_TAIL inserts at the head.
    const bool bAdded = nMode == PUSH_TAIL ? m_offsets.AddTail(pOffset) : m_offsets.AddHead(pOffset);
    // The list did not take the pointer, so it is still owned here.
    if (!bAdded)
        delete pOffset;
    return bAdded;
}

uint32_t CBlockOffsetList::Pop()
{
    auto *pOffset = static_cast<uint32_t *>(m_offsets.RemoveHead());
    if (!pOffset)
        return 0;
    const uint32_t nOffset = *pOffset;
    delete pOffset;
    return nOffset;
}

void CBlockOffsetList::FreeAll()
{
    while (!m_offsets.IsEmpty())
        delete static_cast<uint32_t *>(m_offsets.RemoveHead());
}

uint32_t CBlockOffsetList::GetCount() const
{
    return m_offsets.GetCount();
}
