#pragma once

#include "util/PointerList.h"

#include <cstdint>

// The free blocks of a record database file, as a list of heap-held u32 offsets.
// Deleted records go to the tail; an updated record's old blocks go to the head so
// the next allocation takes them first.
class CBlockOffsetList
{
public:
    enum : uint32_t { PUSH_HEAD = 0, PUSH_TAIL = 1 };

    CBlockOffsetList() = default;
    ~CBlockOffsetList();
    CBlockOffsetList(const CBlockOffsetList &) = delete;
    CBlockOffsetList &operator=(const CBlockOffsetList &) = delete;

    // Mode 1 appends at the tail, mode 0 inserts at the head; false when out of memory.
    bool Push(uint32_t nOffset, uint32_t nMode);
    // Removes the head and returns its offset; 0 when empty (0 is never a block
    // offset: blocks start after the header).
    uint32_t Pop();
    void FreeAll();
    uint32_t GetCount() const;

private:
    CPointerList m_offsets;
};
