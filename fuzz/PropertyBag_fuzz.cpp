// Property bags come from users' files: parsing arbitrary bytes must never read out
// of bounds, and whatever parses must save back to exactly the same bytes.
#include "util/PropertyBag.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    CPropertyBag bag;
    bag.SetDword(QStringLiteral("before"), 1);
    if (!bag.Load(data, uint32_t(size))) {
        if (bag.GetLength(QStringLiteral("before")) != 4)
            abort(); // a refused input must leave the bag as it was
        return 0;
    }
    CByteBuffer saved;
    if (!bag.Save(saved) || saved.GetSize() != size
        || (size && std::memcmp(saved.GetData(), data, size) != 0))
        abort();

    // Lookups decode every stored key; a change and a repack must keep the rest.
    const uint32_t nBefore = bag.GetSize();
    uint32_t nLength = 0;
    const bool bHadKey = bag.Get(nLength, QStringLiteral("URLID")) != nullptr;
    if (!bag.SetDword(QStringLiteral("URLID"), 7))
        abort();
    if (!bHadKey && bag.GetSize() != nBefore + 18)
        abort();
    CPropertyBag copy;
    if (!bag.Save(saved) || !copy.Load(saved) || copy.GetLength(QStringLiteral("urlid")) != 4)
        abort();
    return 0;
}
