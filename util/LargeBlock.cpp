#include "util/LargeBlock.h"

#include <cstdint>
#include <sys/mman.h>

void AdviseLargeBlock(void *pStart, size_t nBytes)
{
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kHugePage = uintptr_t {2} << 20;
    const uintptr_t start = reinterpret_cast<uintptr_t>(pStart);
    if (pStart == nullptr || nBytes < kHugePage || start > UINTPTR_MAX - nBytes)
        return;
    const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t last = (start + nBytes) & ~(kHugePage - 1);
    // A refusal (no huge pages here) leaves small pages, which work as before.
    if (first < last)
        ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
    (void)pStart;
    (void)nBytes;
#endif
}
