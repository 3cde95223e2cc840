// A server's answer is outside input: any header bytes must map to a result code
// and any chunk-size line or status line must parse or fail by the one wire
// rule, without a crash or a hang.
#include "engine/net/GenericProtocol.h"
#include "engine/net/HTTPHeaderReader.h"
#include "platform/HttpWire.h"

#include <QByteArray>
#include <QByteArrayList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    // Credentials carry any login and nothing else: the value decodes back to it.
    const qsizetype colon = input.indexOf(':');
    const QString user = QString::fromUtf8(input.left(colon < 0 ? input.size() : colon));
    const QString password = colon < 0 ? QString() : QString::fromUtf8(input.mid(colon + 1));
    const QByteArray credentials = platform::HttpWire::BasicCredentials(user, password);
    if (!credentials.startsWith("Basic ") || credentials.contains('\r') || credentials.contains('\n')
        || QByteArray::fromBase64(credentials.mid(6)) != (user + QLatin1Char(':') + password).toUtf8())
        std::abort();

    // Lines as the client cuts them: at LF, without a CR before it.
    CHTTPHeaderReader reader;
    bool done = false;
    qsizetype at = 0;
    while (!done && at < input.size()) {
        qsizetype end = input.indexOf('\n', at);
        if (end < 0)
            break; // the rest never ended: a closed connection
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

    // The same bytes as chunk-size lines, status lines and Content-Range values.
    using platform::HttpWire;
    for (const QByteArray &line : input.split('\n')) {
        uint64_t chunk = 0;
        if (HttpWire::ParseChunkSize(line, chunk)) {
            // The size is what its digits say: written out again, it reads the same.
            const QByteArray digits = QByteArray::number(chunk, 16);
            uint64_t again = 1;
            if (!HttpWire::ParseChunkSize(digits, again) || again != chunk)
                std::abort();
        }
        const int status = HttpWire::StatusCode(line);
        if (status < -1 || status > 999)
            std::abort();
        // A layer that follows redirects never hands one on to be followed.
        if (HttpWire::ClassifyStatus(status, true) == HttpWire::Status::Redirect)
            std::abort();
        if ((HttpWire::ClassifyStatus(status, false) == HttpWire::Status::Redirect)
            != HttpWire::IsRedirect(status))
            std::abort();
        uint64_t first = 0;
        uint64_t last = 0;
        if (CHTTPHeaderReader::ParseContentRange(line, first, last) && first > last)
            std::abort();
    }
    return 0;
}
