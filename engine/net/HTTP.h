#pragma once

#include "engine/net/GenericProtocol.h"
#include "engine/net/TCPSocket.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>

// Plain HTTP/1.1 over one CTCPSocket, directly or through an HTTP proxy: one GET
// with a byte range per Open, the answer's header read up to the empty line, the
// body left on the socket for Read or, when chunked, for ReadChunkSize and
// ReadChunk. Every Open makes a new connection. An Open at a start offset above 0
// takes the data only from a 206 whose Content-Range starts there (and ends no
// later than an end asked for); any other answer fails it with
// PROTO_UNSUPPORTED_STATUS with RangeIgnored set and hands out no byte.
//
// An answer with a body but neither Content-Length nor chunked coding runs to the
// end of the connection: Open reports the length as not known (PROTO_CHUNKED
// unless a server file name was reported) and the chunk readers hand the body out
// in the pieces it arrives in, a size of 0 marking the orderly close.
//
// The answer is read through CHTTPSocketReader, as the page fetcher reads its own.
//
// Limits: IPv4 only; header lines up to 64 KiB and headers up to 1 MiB (a longer
// one fails the Open, it is not cut); no decoding of content codings. Input that
// would end up as a line break inside the request (path, host, cookie, extra
// header, login, user agent) refuses the request instead of being sent.
class CHTTP : public CGenericProtocol
{
public:
    static constexpr const char *kDefaultUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

    CHTTP();
    ~CHTTP() override;

    // The settings' user-agent text (UserAgentString of the connection options);
    // empty sends kDefaultUserAgent.
    void SetUserAgent(const QString &userAgent) { m_strUserAgent = userAgent; }

    bool IsFailed() const override { return m_bFailed.load() != 0; }
    OPEN_RESULT Open(const OPEN_REQUEST &request) override;
    // Exactly count bytes, or 0: then the socket is closed and the failed flag set.
    uint32_t Read(void *buffer, uint32_t count, uint32_t timeout) override;
    // From minimum to count bytes, as they came; 0 as Read.
    uint32_t ReadSome(void *buffer, uint32_t minimum, uint32_t count, uint32_t timeout) override;
    void Close() override;
    int GetProtocolKind() const override { return PROTOCOL_KIND_HTTP; }

    // The size line of the next chunk, by platform::HttpWire's rule; a size
    // above 32 bits fails. For a body that runs to the connection's end: the
    // size of the next piece that arrived, 0 when the server closed in order (a
    // time-out fails).
    bool ReadChunkSize(uint32_t &size, uint32_t timeout);
    // size bytes of chunk data, then the CR LF that ends the chunk; for a body
    // that runs to the connection's end, the piece that ReadChunkSize announced.
    bool ReadChunk(void *buffer, uint32_t size, uint32_t timeout);

    // Splits "http://host[:port][/path]": the port comes from the authority alone
    // (after any user information), 80 by default; the path is "/" when empty.
    static bool SplitURL(const QString &url, QString &host, uint16_t &port, QString &path);

private:
    int SendRequest(const OPEN_REQUEST &request);
    int ReadResponseHeader(const OPEN_REQUEST &request, OPEN_RESULT &result);
    int Cancelled();

    QString m_strHost;
    QString m_strPath;
    CTCPSocket m_socket;
    std::atomic<uint32_t> m_bFailed {0};
    std::atomic<uint32_t> m_bCancelled {0};
    QString m_strUserAgent;
    bool m_bUntilClose = false; // the body of the last answer runs to the connection's end
    QByteArray m_piece;         // the piece ReadChunkSize took for ReadChunk
};
