#include "engine/net/GenericProtocol.h"

bool IsProtocolResultCode(int result)
{
    return result >= PROTO_UNSUPPORTED_STATUS && result <= PROTO_FAILED;
}

bool IsProtocolFailure(int result)
{
    return IsProtocolResultCode(result) && result != PROTO_REDIRECT
        && result != PROTO_SERVER_FILENAME && result != PROTO_CHUNKED;
}

CGenericProtocol::~CGenericProtocol() = default;
