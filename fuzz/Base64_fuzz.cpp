// Base64 text comes from another process's command line: any bytes must decode or
// fail cleanly, within the output the decoder sized for itself.
#include "store/Base64.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact-size heap copy, so reading one byte past the text is caught.
    std::vector<char> text(data, data + size);
    QByteArray out;
    const int32_t result = Base64Decode(&out, text.data() ? text.data() : "", size);
    if (result != kBase64Ok && result != kBase64UnexpectedError)
        std::abort();
    if (size_t(out.size()) > (size + 3) / 4 * 3)
        std::abort();
    return 0;
}
