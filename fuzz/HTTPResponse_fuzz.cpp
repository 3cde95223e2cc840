// A server's answer is outside input: any header bytes must map to a result code
// and any chunk-size line must parse or fail, without a crash or a hang.
#include "engine/net/GenericProtocol.h"
#include "engine/net/HTTP.h"
#include "engine/net/HTTPHeaderReader.h"

#include <QByteArray>
#include <QByteArrayList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    // Lines as the client cuts them: at LF, without a CR before it.
    CHTTPHeaderReader reader;
    bool done = false;
    qsizetype at = 0;
    while (!done && at < input.size()) {
        qsizetype end = input.indexOf('\n', at);
        if (end < 0)
            break;  // the rest never ended: a closed connection
        QByteArray line = input.mid(at, end - at);
        if (line.endsWith('\r'))
            line.chop(1);
        done = reader.Feed(line) == CHTTPHeaderReader::Step::Done;
        at = end + 1;
    }
    if (!done)
        reader.Finish();
    const int result = reader.Result();
    if (result > 0 || result < PROTO_UNSUPPORTED_STATUS)
        std::abort();
    if (result == PROTO_REDIRECT && reader.Location().isEmpty())
        std::abort();
    if (result == PROTO_SERVER_FILENAME && reader.ServerFileName().isEmpty())
        std::abort();
    if (result == PROTO_CHUNKED && reader.LengthKnown())
        std::abort();
    if (reader.HasLength() && reader.Length() > uint64_t(INT64_MAX))
        std::abort();

    // The same bytes as chunk-size lines and as Content-Range values: a range
    // that parses is ordered.
    for (const QByteArray &line : input.split('\n')) {
        uint32_t chunk = 0;
        CHTTP::ParseChunkSize(line.trimmed(), chunk);
        uint64_t first = 0;
        uint64_t last = 0;
        if (CHTTPHeaderReader::ParseContentRange(line, first, last) && first > last)
            std::abort();
    }
    return 0;
}
