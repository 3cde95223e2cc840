/*
 * Sorts the shared Open results into codes and failures by their numeric range, and builds a
 * ReadSome on top of Read for clients that bring none of their own.
 */
#include "engine/net/GenericProtocol.h"

#include <cstdint>

bool IsProtocolResultCode(int result)
{
    return result >= PROTO_UNSUPPORTED_STATUS && result <= PROTO_FAILED;
}

bool IsProtocolFailure(int result)
{
    return IsProtocolResultCode(result) && result != PROTO_REDIRECT && result != PROTO_SERVER_FILENAME
        && result != PROTO_CHUNKED;
}

CGenericProtocol::~CGenericProtocol() = default;

uint32_t CGenericProtocol::ReadSome(void *buffer, uint32_t minimum, uint32_t count, uint32_t timeout)
{
    if (buffer == nullptr || minimum == 0 || minimum > count)
        return 0;
    // Read may hand out less than it was asked for (the HTTPS client does).
    auto *bytes = static_cast<uint8_t *>(buffer);
    for (uint32_t done = 0; done < minimum;) {
        const uint32_t got = Read(bytes + done, minimum - done, timeout);
        // A count above what was asked for would carry done past minimum, so it fails like a 0.
        if (got == 0 || got > minimum - done)
            return 0;
        done += got;
    }
    return minimum;
}
