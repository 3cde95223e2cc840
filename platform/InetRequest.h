#pragma once

#include "platform/InetSession.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

typedef struct ssl_st SSL;

namespace platform {

// One blocking HTTP/1.1 GET over http or https, the program's stand-in for the
// system Internet library. Open() resolves, connects (directly or through the
// environment's proxy), makes the TLS handshake with certificate and host-name
// checks, sends the request, follows redirects and reads the final response's
// header; Read() then hands out the de-chunked body. Every wait is bounded by the
// time-outs of the options, and each response head as a whole by the read
// time-out, so a head sent a byte at a time ends as a time-out. Cancel() may be called from any thread: it
// makes the blocked call of the owning thread fail; everything else belongs to the owner.
//
// Limits: GET only, one connection per request (no keep-alive, no cache, no
// cookie store), no content decoding (asks for identity), IPv4 and IPv6.
class InetRequest
{
public:
    enum class Error {
        None,
        InvalidUrl, // not http(s), no host
        Cancelled,
        Resolve,     // host name did not resolve
        Connect,     // no TCP connection to the server or the proxy tunnel
        Tls,         // handshake failed (protocol, version)
        Certificate, // chain, dates or host name not acceptable
        Send,
        Receive, // connection lost or closed early
        Timeout,
        BadResponse, // malformed or oversized response head or chunk framing
        TooManyRedirects,
    };

    using Header = std::pair<QByteArray, QByteArray>;

    struct Options
    {
        // Added to every request of the redirect chain.
        std::vector<Header> headers;
        // Added while the request stays where the first URL's login may go
        // (HttpWire::LoginMayFollow): its origin, or its upgrade to https.
        std::vector<Header> loginHeaders;
        // Added while the request stays where the first URL's cookie may go
        // (HttpWire::CookieMayFollow): its host.
        std::vector<Header> cookieHeaders;
        int connectTimeoutSec = 120;
        int readTimeoutSec = 120;
        int maxRedirects = 10;
        bool useProxy = true;
    };

    explicit InetRequest(const InetSession &session);
    ~InetRequest();
    InetRequest(const InetRequest &) = delete;
    InetRequest &operator=(const InetRequest &) = delete;

    // Runs the request up to the final response's header. False on failure
    // (see LastError). A proxy's 407 to the tunnel is returned as the response.
    bool Open(const QString &url, const Options &options);
    bool Open(const QString &url) { return Open(url, Options()); }

    int Status() const { return m_status; }
    // The address that gave the final answer, after redirects, as it was
    // requested.
    QString Url() const { return m_url; }
    bool HasHeader(const QByteArray &name) const;
    // The first header of that name (case-insensitive), trimmed; empty if none.
    QByteArray HeaderValue(const QByteArray &name) const;
    const std::vector<Header> &Headers() const { return m_headers; }
    // Content-Length as announced; nothing when absent or not a number.
    std::optional<uint64_t> ContentLength() const { return m_contentLength; }
    bool IsChunked() const { return m_bodyMode == BodyMode::Chunked; }

    // Fills buf with up to n body bytes, returning fewer only when the body ends
    // or fails. 0: the end of the body (AtEnd) or a failure (LastError).
    int64_t Read(char *buf, int64_t n);
    // Waits until at least `minimum` body bytes came (fewer only when the body
    // ends or fails), then adds what has already arrived without waiting for
    // more, up to n. Over TLS that is every record already taken from the
    // socket, so one call hands out many records. A chunked body stops at the
    // minimum. 0: as Read.
    int64_t ReadSome(char *buf, int64_t minimum, int64_t n);
    bool AtEnd() const { return m_bodyMode == BodyMode::Done; }

    Error LastError() const { return m_error; }
    QString ErrorText() const { return m_errorText; }

    // Any thread: fails the owner's current or next blocking call. Uses only an
    // atomic flag, a wake-up descriptor and shutdown(2); the owner frees the
    // TLS state and closes the socket.
    void Cancel();
    bool IsCancelled() const { return m_cancelled.load(); }
    // Owner thread: forgets an earlier Cancel() before a new Open().
    void ResetCancel();
    // Owner thread: closes the connection and drops the response.
    void Close();

private:
    enum class BodyMode { None, Length, Chunked, UntilClose, Done };
    enum class Wait { Ready, Timeout, Cancelled, Failed };

    // One request to `url` (scheme and authority) for `target`; `first` is
    // the origin of the chain's first address.
    bool OpenOnce(const QUrl &url, const QByteArray &target, const Options &options, const QUrl &first);
    bool Connect(const QByteArray &host, uint16_t port);
    bool ConnectTunnel(const QUrl &url, const InetSession::Proxy &proxy);
    bool StartTls(const QByteArray &host);
    bool SendAll(const QByteArray &bytes);
    bool ReadHead(const QUrl &url);
    bool ReadHeadLines();
    bool ReadLine(QByteArray &line);
    bool ReadFields(std::vector<Header> &fields);
    void SetBodyMode();
    int64_t ReadBodyPart(char *buf, int64_t n);
    bool ReadChunkHeader();

    // The bytes of a body read to its length or to the close that can be had
    // without a wait: 0 when none, -1 on failure.
    int64_t TakeArrived(char *buf, int64_t n);

    // Raw transport, reading through m_in; a large read bypasses it.
    int64_t Receive(char *buf, int64_t n);
    bool FillInput();
    // One transport read into buf: the count, 0 at the end of the stream
    // (m_eof), -1 on failure; without wait, kNothingYet when none has arrived.
    int64_t TransportRead(char *buf, int64_t n, bool wait);
    static constexpr int64_t kNothingYet = -2;
    Wait WaitFor(short events, int timeoutSec);

    bool Fail(Error error, const QString &text);
    void CloseConnection();

    const InetSession &m_session;
    std::atomic<bool> m_cancelled {false};
    int m_wakeFd = -1;
    std::mutex m_fdMutex; // guards m_fd against Cancel()'s shutdown
    int m_fd = -1;
    SSL *m_ssl = nullptr;
    int m_readTimeoutSec = 120;
    int m_connectTimeoutSec = 120;
    // While a response head is read: the time by which it must be whole.
    std::optional<std::chrono::steady_clock::time_point> m_headDeadline;

    QByteArray m_in;
    qsizetype m_inPos = 0;
    bool m_eof = false;

    QString m_url;
    int m_status = 0;
    std::vector<Header> m_headers;
    std::optional<uint64_t> m_contentLength;
    BodyMode m_bodyMode = BodyMode::None;
    uint64_t m_remaining = 0; // of the body (Length) or of the current chunk
    Error m_error = Error::None;
    QString m_errorText;
};

} // namespace platform
