/*
 * Runs one HTTP or HTTPS GET at a time over its own socket, directly or through a proxy, and hands
 * the body to the caller as it arrives. Open loops over redirects, and for each address OpenOnce
 * connects, tunnels and starts TLS where needed, sends the request and reads the head. The head
 * settles m_bodyMode and m_remaining, which then steer Read and ReadSome until the body is done.
 * Bytes received past the head wait in m_in and are used up before the socket is read again.
 * Failures go through Fail, and Cancel may come from another thread, so the blocking steps watch
 * its flag and wake descriptor.
 */
#include "platform/InetRequest.h"

#include "platform/HttpWire.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr qsizetype kMaxLine = 16 * 1024; // one header or chunk-size line
// Counts continuation lines too, and bounds a chunked body's trailer as well as the response head.
constexpr int kMaxHeaderLines = 256;
// Both the size of one refill of m_in and the threshold from which Receive bypasses m_in
// altogether.
constexpr int64_t kInputBlock = 16 * 1024;
// What OpenSSL may take from the socket in one receive: several records at
// once, which the following reads decrypt without a system call.
constexpr size_t kTlsReadBuffer = 64 * 1024;

// "host" or "[v6]" with ":port" when it is not the scheme's default.
QByteArray Authority(const QUrl &url, bool alwaysPort)
{
    // QUrl gives an IPv6 host without brackets, so a colon in the host means an address literal
    // whose brackets must be put back before a port can follow.
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int port = url.port(HttpWire::DefaultPort(url));
    // For https on port 443 this gives "host" in a Host field, but "host:443" for CONNECT, which
    // must name the port even when it is the default.
    if (alwaysPort || port != HttpWire::DefaultPort(url))
        host += ':' + QByteArray::number(port);
    return host;
}

// Digits only, no sign, no overflow; a list of equal values ("5, 5") is one value.
std::optional<uint64_t> ParseLength(const QByteArray &text)
{
    std::optional<uint64_t> result;
    for (const QByteArray &part : text.split(',')) {
        const QByteArray digits = part.trimmed();
        // An empty item, as in "5,,5" or a trailing comma, makes the whole value malformed; so
        // does an empty text, which splits into one empty item.
        if (digits.isEmpty())
            return std::nullopt;
        uint64_t value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return std::nullopt;
            const uint64_t digit = uint64_t(c - '0');
            // Tested before the multiplication, which would wrap silently. With
            // 1844674407370955161 so far, a next digit 5 gives exactly UINT64_MAX and passes,
            // while for 6 the limit drops to 1844674407370955160 and the value is refused.
            if (value > (UINT64_MAX - digit) / 10)
                return std::nullopt;
            value = value * 10 + digit;
        }
        if (result && *result != value)
            return std::nullopt;
        result = value;
    }
    return result;
}

// OpenSSL's socket BIO writes with write(2), which raises SIGPIPE when the peer
// is gone. This one is the same but sends with MSG_NOSIGNAL, so no TLS call
// needs the signal blocked around it (four system calls each time).
int SendWithoutSignal(BIO *bio, const char *data, int size)
{
    // A retry flag left from an earlier call would make SSL_get_error report a real failure as
    // "want write", and the caller would wait instead of giving up.
    BIO_clear_retry_flags(bio);
    if (size <= 0)
        return 0;
    const int fd = int(BIO_get_fd(bio, nullptr));
    ssize_t sent;
    do {
        // BIO_sock_should_retry judges by errno, so a value left by some earlier call must not be
        // there when send returns 0.
        errno = 0;
        sent = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    // A full socket buffer is not an error: the flag turns it into SSL_ERROR_WANT_WRITE, on which
    // the callers poll and try again.
    if (sent <= 0 && BIO_sock_should_retry(int(sent)))
        BIO_set_retry_write(bio);
    return int(sent);
}

const BIO_METHOD *SocketWithoutSignal()
{
    // Built once, on first use, and kept for the life of the process, since the BIOs made from it
    // refer to it. If the allocation fails, OpenSSL's own socket method serves instead.
    static const BIO_METHOD *method = [] {
        const BIO_METHOD *socket = BIO_s_socket();
        BIO_METHOD *m = BIO_meth_new(BIO_TYPE_SOCKET, "socket without SIGPIPE");
        if (m == nullptr)
            return socket;
        BIO_meth_set_write(m, SendWithoutSignal);
        // Everything but the write is borrowed from the stock socket BIO, so descriptor handling,
        // reading and clean-up behave as OpenSSL expects.
        BIO_meth_set_read(m, BIO_meth_get_read(socket));
        BIO_meth_set_puts(m, BIO_meth_get_puts(socket));
        BIO_meth_set_ctrl(m, BIO_meth_get_ctrl(socket));
        BIO_meth_set_create(m, BIO_meth_get_create(socket));
        BIO_meth_set_destroy(m, BIO_meth_get_destroy(socket));
        return static_cast<const BIO_METHOD *>(m);
    }();
    return method;
}

QString OpenSslErrorText()
{
    // Takes the oldest entry of this thread's queue, normally the root cause, and drops the rest
    // so that they cannot colour the verdict on a later TLS call.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return QStringLiteral("TLS failure");
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace

InetRequest::InetRequest(const InetSession &session)
    : m_session(session)
{
    // Non-blocking because ResetCancel reads until nothing is left. When the descriptor cannot be
    // made, m_wakeFd is negative and cancelling relies on the flag and the socket shutdown.
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

InetRequest::~InetRequest()
{
    CloseConnection();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

// The flag is set before anything wakes the worker, so whoever wakes finds it set. The cancel is
// sticky: Open does not clear it, and requests keep failing until ResetCancel is called.
void InetRequest::Cancel()
{
    m_cancelled.store(true);
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        // The result does not matter: the write could fail for a full counter, and then the
        // descriptor is readable already, which is what wakes the poll.
        [[maybe_unused]] const ssize_t ignored = ::write(m_wakeFd, &one, sizeof one);
    }
    // The lock keeps the descriptor from being closed between the test and the shutdown; its
    // number could otherwise belong to another file by then. The shutdown ends a pending receive
    // without freeing the number, which stays CloseConnection's job.
    std::lock_guard guard(m_fdMutex);
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

// Must run before the object is used again after a Cancel. Draining matters as much as the flag: a
// wake descriptor left readable would make the next WaitFor report a cancel at once.
void InetRequest::ResetCancel()
{
    m_cancelled.store(false);
    uint64_t count = 0;
    if (m_wakeFd >= 0)
        while (::read(m_wakeFd, &count, sizeof count) > 0) { }
}

// Forgets the answer but keeps m_error, m_errorText and m_url, so a caller can still ask what
// happened after closing.
void InetRequest::Close()
{
    CloseConnection();
    m_status = 0;
    m_headers.clear();
    m_contentLength.reset();
    m_bodyMode = BodyMode::None;
    m_remaining = 0;
}

// Leaves status, headers and body mode alone, which lets callers drop the transport while the
// answer stays readable. It may be called repeatedly or with nothing open. The TLS state goes
// first, while its descriptor is still valid; its BIO does not close the socket, so the close
// below is the one close.
void InetRequest::CloseConnection()
{
    if (m_ssl != nullptr) {
        SSL_free(m_ssl); // no close_notify: the request is over either way
        m_ssl = nullptr;
    }
    {
        std::lock_guard guard(m_fdMutex);
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // Unread bytes belong to the old connection and would otherwise be taken as the start of the
    // next answer.
    m_in.clear();
    m_inPos = 0;
    m_eof = false;
}

// Always returns false, so a caller can fail and return in one statement. A pending cancel
// overrides the given error: shutting the socket down surfaces as a lost connection or failed
// send, and the caller should see Cancelled. With the body mode at None, later reads return 0 and
// m_error tells the failure from a normal end.
bool InetRequest::Fail(Error error, const QString &text)
{
    if (m_cancelled.load()) {
        m_error = Error::Cancelled;
        m_errorText = QStringLiteral("cancelled");
    } else {
        m_error = error;
        m_errorText = text;
    }
    CloseConnection();
    m_bodyMode = BodyMode::None;
    return false;
}

bool InetRequest::HasHeader(const QByteArray &name) const
{
    return std::any_of(m_headers.begin(), m_headers.end(),
                       [&](const Header &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// The first field of that name wins. A missing field and an empty one both give an empty result,
// so HasHeader is needed to tell them apart.
QByteArray InetRequest::HeaderValue(const QByteArray &name) const
{
    for (const Header &h : m_headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

// True means a final answer was read, whatever its status: a 404 or a redirect that cannot be
// followed also succeeds. On false the reason is in m_error. The body is still to be read
// afterwards.
bool InetRequest::Open(const QString &url, const Options &options)
{
    Close();
    m_error = Error::None;
    m_errorText.clear();
    // At least one second, because WaitFor treats a zero or negative span as already expired.
    m_readTimeoutSec = std::max(1, options.readTimeoutSec);
    m_connectTimeoutSec = std::max(1, options.connectTimeoutSec);

    // Control characters would let the URL add lines to the request.
    for (QChar c : url)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return Fail(Error::InvalidUrl, QStringLiteral("control character in URL"));
    // The path and query go out as the wire rule writes them, never
    // normalised by a URL parser, so both HTTP clients send the same target.
    QString current = url;
    QUrl first;
    for (int hop = 0;; ++hop) {
        QUrl origin;
        QByteArray target;
        if (!HttpWire::SplitAddress(current, origin, target)
            || (origin.scheme() != QLatin1String("http") && origin.scheme() != QLatin1String("https")))
            return Fail(Error::InvalidUrl, QStringLiteral("not an http or https URL: ") + current);
        // Logins and cookies were given for this address, so each later hop is measured against it
        // and not against the hop before.
        if (hop == 0)
            first = origin;
        if (m_cancelled.load())
            return Fail(Error::Cancelled, QStringLiteral("cancelled"));
        if (!OpenOnce(origin, target, options, first))
            return false;
        const QByteArray location = HeaderValue("Location");
        if (!HttpWire::IsRedirect(m_status) || location.isEmpty())
            break;
        // Resolved against the address that has just answered, so a relative Location on a second
        // hop is taken from the second server.
        const QString next = HttpWire::ResolveLocation(current, QString::fromUtf8(location));
        const QString scheme = next.section(u':', 0, 0).toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            break; // not ours to follow: the redirect itself is the answer
        // With a limit of 2, hops 0 and 1 are followed and a redirect answering hop 2 fails; with
        // a limit of 0 the first redirect fails.
        if (hop >= options.maxRedirects)
            return Fail(Error::TooManyRedirects,
                        QStringLiteral("more than %1 redirects").arg(options.maxRedirects));
        CloseConnection();
        current = next;
    }
    // The address that gave the final answer, which differs from the argument after a redirect.
    m_url = current;
    return true;
}

// One hop: connection, request and head. The state is cleared first so that a Location or
// Content-Length from the previous hop cannot be read as this one's.
bool InetRequest::OpenOnce(const QUrl &url, const QByteArray &target, const Options &options,
                           const QUrl &first)
{
    CloseConnection();
    m_status = 0;
    m_headers.clear();
    m_contentLength.reset();
    m_bodyMode = BodyMode::None;

    const bool secure = url.scheme() == QLatin1String("https");
    const QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    const auto proxy = options.useProxy ? InetSession::ProxyFor(url) : std::nullopt;
    if (proxy) {
        if (!Connect(proxy->host, proxy->port))
            return false;
        if (secure) {
            if (!ConnectTunnel(url, *proxy))
                return false;
            // ConnectTunnel sets the status back to 0 when the tunnel stands, so any other value
            // is the proxy's refusal, to be returned as the answer without starting TLS.
            if (m_status != 0)
                return true; // the proxy's own answer (407)
        }
    } else if (!Connect(host, uint16_t(url.port(HttpWire::DefaultPort(url))))) {
        return false;
    }
    // Uses the target's host name even through a proxy, since the TLS session runs inside the
    // tunnel and ends at the target.
    if (secure && !StartTls(host))
        return false;

    const QByteArray line = proxy && !secure ? "http://" + Authority(url, false) + target : target;
    QByteArray request = "GET " + line + " HTTP/1.1\r\n";
    request += "Host: " + Authority(url, false) + "\r\n";
    request += "User-Agent: " + m_session.Agent().toUtf8() + "\r\n";
    request += "Accept: */*\r\n";
    // No content coding is undone here, so the server is asked for the plain bytes.
    request += "Accept-Encoding: identity\r\n";
    request += "Cache-Control: no-cache\r\nPragma: no-cache\r\n";
    // One connection serves one request, so nothing has to be drained for reuse and a body may
    // simply end with the connection.
    request += "Connection: close\r\n";
    // For https the proxy's login went out with CONNECT; repeating it here would hand it to the
    // target server.
    if (proxy && !secure && !proxy->authorization.isEmpty())
        request += "Proxy-Authorization: " + proxy->authorization + "\r\n";
    auto addHeaders = [&](const std::vector<Header> &headers) {
        for (const Header &h : headers)
            request += h.first + ": " + h.second + "\r\n";
    };
    addHeaders(options.headers);
    // On a chain from A to B and back to A, B gets no login and A gets it again. The general
    // headers above go to every hop, so secrets belong in the login or cookie lists.
    if (HttpWire::LoginMayFollow(first, url))
        addHeaders(options.loginHeaders);
    if (HttpWire::CookieMayFollow(first, url))
        addHeaders(options.cookieHeaders);
    request += "\r\n";

    if (!SendAll(request))
        return false;
    return ReadHead(url);
}

// Tries the resolved addresses in turn until one accepts. The connect timeout applies to each
// address separately, so a host with three dead addresses can take three times as long.
bool InetRequest::Connect(const QByteArray &host, uint16_t port)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    // The lookup itself cannot be interrupted; the flag is looked at after it.
    const int rc = getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found);
    if (m_cancelled.load()) {
        if (found != nullptr)
            freeaddrinfo(found);
        return Fail(Error::Cancelled, QString());
    }
    if (rc != 0 || found == nullptr)
        return Fail(Error::Resolve, QStringLiteral("cannot resolve %1").arg(QString::fromUtf8(host)));

    QString why = QStringLiteral("cannot connect to %1:%2").arg(QString::fromUtf8(host)).arg(port);
    for (addrinfo *ai = found; ai != nullptr; ai = ai->ai_next) {
        const int fd =
            ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0)
            continue;
        {
            // Published before connecting so that Cancel can reach the socket during the attempt.
            std::lock_guard guard(m_fdMutex);
            m_fd = fd;
        }
        bool connected = ::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0;
        // On a non-blocking socket this is the usual case. Poll reports a refused connection as
        // ready too, so SO_ERROR has to tell success from failure.
        if (!connected && errno == EINPROGRESS) {
            const Wait wait = WaitFor(POLLOUT, m_connectTimeoutSec);
            int error = 0;
            socklen_t length = sizeof error;
            if (wait == Wait::Ready && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0
                && error == 0)
                connected = true;
            else if (wait == Wait::Timeout)
                why += QStringLiteral(" (timed out)");
        }
        if (connected && !m_cancelled.load()) {
            freeaddrinfo(found);
            return true;
        }
        // Closes the failed socket before the next address gets a new one, so m_fd refers to one
        // open socket at most.
        CloseConnection();
        if (m_cancelled.load())
            break;
    }
    freeaddrinfo(found);
    return Fail(Error::Connect, why);
}

// Returns true in two cases: with m_status 0 the tunnel is open and TLS can start; with 407 the
// proxy's answer stands as the result. Any other status outside 200 to 299 is a failed connection.
bool InetRequest::ConnectTunnel(const QUrl &url, const InetSession::Proxy &proxy)
{
    const QByteArray authority = Authority(url, true);
    QByteArray request = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
    request += "User-Agent: " + m_session.Agent().toUtf8() + "\r\n";
    if (!proxy.authorization.isEmpty())
        request += "Proxy-Authorization: " + proxy.authorization + "\r\n";
    request += "\r\n";
    if (!SendAll(request) || !ReadHead(url))
        return false;
    if (m_status == 407) {
        // The proxy wants a login: that answer is the request's result.
        CloseConnection();
        // Done rather than None: the answer is valid and simply has no body to read.
        m_bodyMode = BodyMode::Done;
        return true;
    }
    if (m_status < 200 || m_status > 299)
        return Fail(Error::Connect, QStringLiteral("proxy refused the tunnel with %1").arg(m_status));
    // The TLS layer reads the socket directly and would never see bytes already taken into m_in;
    // they would later pass for decrypted data.
    if (m_inPos < m_in.size())
        return Fail(Error::BadResponse, QStringLiteral("proxy sent data after the tunnel answer"));
    // The tunnel's answer must leave no trace, both for OpenOnce's test of the status and for the
    // target's own head.
    m_status = 0;
    m_headers.clear();
    m_contentLength.reset();
    m_bodyMode = BodyMode::None;
    return true;
}

bool InetRequest::StartTls(const QByteArray &host)
{
    SSL_CTX *context = InetSession::TlsContext();
    if (context == nullptr)
        return Fail(Error::Tls, QStringLiteral("no TLS context"));
    // SSL_get_error also looks at this thread's error queue, so leftovers from other TLS work must
    // go before the call it judges. The sending and reading loops clear it for the same reason.
    ERR_clear_error();
    m_ssl = SSL_new(context);
    if (m_ssl == nullptr)
        return Fail(Error::Tls, OpenSslErrorText());
    // Names get SNI and a name check; address literals an address check.
    unsigned char address[sizeof(in6_addr)];
    // The parsed address is not used; the calls just tell whether the host is a literal. SNI does
    // not allow literals, and they must match an address entry of the certificate, not a name.
    const bool literal = inet_pton(AF_INET, host.constData(), address) == 1
        || inet_pton(AF_INET6, host.constData(), address) == 1;
    const bool ok = literal ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), host.constData()) == 1
                            : SSL_set_tlsext_host_name(m_ssl, host.constData()) == 1
            && SSL_set1_host(m_ssl, host.constData()) == 1;
    BIO *socket = ok ? BIO_new(SocketWithoutSignal()) : nullptr;
    if (socket == nullptr)
        return Fail(Error::Tls, OpenSslErrorText());
    // The BIO may use the descriptor but not close it, because closing has to happen under
    // m_fdMutex in CloseConnection.
    BIO_set_fd(socket, m_fd, BIO_NOCLOSE);
    SSL_set_bio(m_ssl, socket, socket); // the TLS state owns it now
    SSL_set_default_read_buffer_len(m_ssl, kTlsReadBuffer);
    // Without read-ahead OpenSSL fetches one record at a time and the larger buffer gains nothing.
    // The price is that bytes can sit inside OpenSSL while poll sees an idle socket, hence the
    // SSL_has_pending test in TakeArrived.
    SSL_set_read_ahead(m_ssl, 1);

    for (;;) {
        if (m_cancelled.load())
            return Fail(Error::Cancelled, QString());
        const int rc = SSL_connect(m_ssl);
        if (rc == 1)
            return true;
        const int error = SSL_get_error(m_ssl, rc);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            const Wait wait = WaitFor(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, m_readTimeoutSec);
            if (wait == Wait::Timeout)
                return Fail(Error::Timeout, QStringLiteral("TLS handshake timed out"));
            if (wait != Wait::Ready)
                return Fail(Error::Cancelled, QString());
            continue;
        }
        // Asked before the general error so that a rejected certificate is reported as such, with
        // its reason, and not as an unspecific handshake failure.
        const long verify = SSL_get_verify_result(m_ssl);
        if (verify != X509_V_OK) {
            ERR_clear_error();
            return Fail(Error::Certificate, QString::fromUtf8(X509_verify_cert_error_string(verify)));
        }
        return Fail(Error::Tls, OpenSslErrorText());
    }
}

// Ready means try the call again, not that data is there. The time limit covers this one wait, so
// a body that keeps trickling in is not cut off; a response head has its own overall deadline on
// top.
InetRequest::Wait InetRequest::WaitFor(short events, int timeoutSec)
{
    using namespace std::chrono;
    auto deadline = steady_clock::now() + seconds(timeoutSec);
    if (m_headDeadline)
        deadline = std::min(deadline, *m_headDeadline);
    for (;;) {
        if (m_cancelled.load())
            return Wait::Cancelled;
        pollfd fds[2] = {{m_fd, events, 0}, {m_wakeFd, POLLIN, 0}};
        // Recomputed on each turn, so interrupted polls do not extend the wait. Less than a whole
        // millisecond rounds down to 0 and counts as expired.
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0)
            return Wait::Timeout;
        // Without a wake descriptor the socket alone is polled; Cancel's shutdown then ends the
        // wait.
        const int rc = ::poll(fds, m_wakeFd >= 0 ? 2 : 1, int(std::min<long long>(left, INT32_MAX)));
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            return Wait::Failed;
        }
        if (rc == 0)
            continue; // the deadline check above decides
        if (m_cancelled.load() || (m_wakeFd >= 0 && fds[1].revents != 0))
            return Wait::Cancelled;
        return Wait::Ready; // readiness, hang-up or error: the next call tells
    }
}

bool InetRequest::SendAll(const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        if (m_cancelled.load())
            return Fail(Error::Cancelled, QString());
        const char *data = bytes.constData() + sent;
        const int count = int(std::min<qsizetype>(bytes.size() - sent, 64 * 1024));
        short waitFor = POLLOUT;
        if (m_ssl != nullptr) {
            ERR_clear_error();
            // After a want-read or want-write OpenSSL demands the same data again. That holds here
            // because sent has not moved, so data and count come out unchanged.
            const int rc = SSL_write(m_ssl, data, count);
            if (rc > 0) {
                sent += rc;
                continue;
            }
            const int error = SSL_get_error(m_ssl, rc);
            // TLS may have to receive before it can send, so the direction to wait for is the one
            // OpenSSL names.
            if (error == SSL_ERROR_WANT_READ)
                waitFor = POLLIN;
            else if (error != SSL_ERROR_WANT_WRITE)
                return Fail(Error::Send, QStringLiteral("sending the request failed"));
        } else {
            const ssize_t rc = ::send(m_fd, data, size_t(count), MSG_NOSIGNAL);
            if (rc > 0) {
                sent += rc;
                continue;
            }
            if (rc < 0 && errno == EINTR)
                continue;
            if (rc == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                return Fail(Error::Send, QStringLiteral("sending the request failed"));
        }
        const Wait wait = WaitFor(waitFor, m_readTimeoutSec);
        if (wait == Wait::Timeout)
            return Fail(Error::Timeout, QStringLiteral("sending the request timed out"));
        // A cancel lands here as well; Fail sees the flag and reports Cancelled instead.
        if (wait != Wait::Ready)
            return Fail(Error::Send, QStringLiteral("sending the request failed"));
    }
    return true;
}

// Reads whatever the transport has next into m_in. True with data, or at the end
// of the stream (m_eof); false on failure, time-out or cancel.
bool InetRequest::FillInput()
{
    // Overwrites the buffer, so it may be called just when everything in it has been consumed.
    m_in.resize(kInputBlock);
    m_inPos = 0;
    const int64_t got = TransportRead(m_in.data(), kInputBlock, true);
    // On failure Fail has emptied m_in already, and at the end of the stream nothing came; both
    // leave it with size 0.
    m_in.resize(std::max<int64_t>(got, 0));
    return got >= 0;
}

// Returns the bytes read, 0 at the end of the stream with m_eof set, or -1 after Fail. With wait
// false it returns kNothingYet instead of blocking, and the request stays usable.
int64_t InetRequest::TransportRead(char *buf, int64_t n, bool wait)
{
    const int count = int(std::min<int64_t>(n, INT32_MAX));
    for (;;) {
        if (m_cancelled.load()) {
            Fail(Error::Cancelled, QString());
            return -1;
        }
        short waitFor = POLLIN;
        if (m_ssl != nullptr) {
            ERR_clear_error();
            const int rc = SSL_read(m_ssl, buf, count);
            if (rc > 0)
                return rc;
            const int error = SSL_get_error(m_ssl, rc);
            // The peer's close_notify is the one orderly end of a TLS stream. A connection that
            // just drops takes the error path below, so a cut-off body without a length is not
            // mistaken for a whole one.
            if (error == SSL_ERROR_ZERO_RETURN) {
                m_eof = true;
                return m_cancelled.load() ? (Fail(Error::Cancelled, QString()), -1) : 0;
            }
            if (error == SSL_ERROR_WANT_WRITE)
                waitFor = POLLOUT;
            else if (error != SSL_ERROR_WANT_READ) {
                Fail(Error::Receive, QStringLiteral("connection lost: ") + OpenSslErrorText());
                return -1;
            }
        } else {
            const ssize_t rc = ::recv(m_fd, buf, size_t(count), 0);
            if (rc > 0)
                return rc;
            if (rc == 0) {
                m_eof = true;
                // Cancel's shutdown also makes recv return 0. Without this test a cancelled body
                // that runs until close would look complete.
                return m_cancelled.load() ? (Fail(Error::Cancelled, QString()), -1) : 0;
            }
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                Fail(Error::Receive,
                     QStringLiteral("connection lost: %1").arg(QString::fromUtf8(strerror(errno))));
                return -1;
            }
        }
        if (!wait)
            return kNothingYet;
        const Wait waited = WaitFor(waitFor, m_readTimeoutSec);
        if (waited == Wait::Ready)
            continue;
        if (waited == Wait::Timeout)
            Fail(Error::Timeout, QStringLiteral("no data within %1 s").arg(m_readTimeoutSec));
        else
            Fail(Error::Receive, QStringLiteral("connection lost"));
        return -1;
    }
}

// The one source of body bytes for ReadBodyPart. What is left in m_in after the head comes first,
// otherwise the start of the body would be lost or out of order. Returns fewer than n bytes when
// fewer are at hand, and 0 just at the end of the stream.
int64_t InetRequest::Receive(char *buf, int64_t n)
{
    if (m_inPos >= m_in.size()) {
        if (m_eof)
            return 0;
        // A large read goes straight into the caller's buffer: no copy.
        if (n >= kInputBlock)
            return TransportRead(buf, n, true);
        if (!FillInput())
            return -1;
        if (m_eof)
            return 0;
    }
    const int64_t count = std::min<int64_t>(n, m_in.size() - m_inPos);
    std::memcpy(buf, m_in.constData() + m_inPos, size_t(count));
    m_inPos += count;
    return count;
}

// A line may span several refills, so its pieces are collected until the LF. Either CR LF or a
// bare LF ends it. The stream ending first is a failure, even when part of a line has come.
bool InetRequest::ReadLine(QByteArray &line)
{
    line.clear();
    for (;;) {
        if (m_inPos >= m_in.size()) {
            if (!m_eof && !FillInput())
                return false;
            if (m_eof)
                return Fail(Error::Receive, QStringLiteral("connection closed in the response head"));
        }
        const qsizetype end = m_in.indexOf('\n', m_inPos);
        const qsizetype stop = end < 0 ? m_in.size() : end;
        line.append(m_in.constData() + m_inPos, stop - m_inPos);
        m_inPos = end < 0 ? m_in.size() : end + 1;
        // Checked after each piece, so a line without an end can grow to at most 32 KiB, the limit
        // plus one block, before it is refused.
        if (line.size() > kMaxLine)
            return Fail(Error::BadResponse, QStringLiteral("response line too long"));
        if (end >= 0) {
            if (line.endsWith('\r'))
                line.chop(1);
            return true;
        }
    }
}

bool InetRequest::ReadHead(const QUrl &url)
{
    Q_UNUSED(url);
    // One deadline for the whole head, interim answers included. Otherwise a server sending a byte
    // now and then would restart the read timeout each time and hold the request for ever.
    m_headDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(m_readTimeoutSec);
    const bool read = ReadHeadLines();
    m_headDeadline.reset();
    return read;
}

bool InetRequest::ReadHeadLines()
{
    QByteArray line;
    for (;;) {
        if (!ReadLine(line))
            return false;
        const int status = HttpWire::StatusCode(line);
        if (status < 100)
            return Fail(Error::BadResponse, QStringLiteral("malformed status line"));
        m_status = status;
        // Starts from an empty list each time, so the fields of an interim answer do not mix with
        // those of the final one.
        if (!ReadFields(m_headers))
            return false;
        // Interim answers (100 Continue and the like) precede the real one.
        if (m_status >= 200 || m_status == 101)
            break;
    }
    if (m_status == 101)
        return Fail(Error::BadResponse, QStringLiteral("unexpected protocol switch"));
    SetBodyMode();
    // SetBodyMode leaves None just when it has failed, so this passes its verdict on.
    return m_bodyMode != BodyMode::None;
}

// Field lines up to the empty line: "name: value", a line that starts with a
// blank continues the one before; at most kMaxHeaderLines.
bool InetRequest::ReadFields(std::vector<Header> &fields)
{
    fields.clear();
    QByteArray line;
    for (int count = 0;; ++count) {
        if (!ReadLine(line))
            return false;
        if (line.isEmpty())
            return true;
        // The empty line is tested first: 256 lines followed by it are accepted, a 257th line is
        // not.
        if (count >= kMaxHeaderLines)
            return Fail(Error::BadResponse, QStringLiteral("too many header lines"));
        if ((line[0] == ' ' || line[0] == '\t') && !fields.empty()) {
            fields.back().second += ' ' + line.trimmed(); // folded continuation
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // Refuses a line without a colon and one with an empty name. A blank-led first line also
        // gets here, since there is no field it could continue.
        if (colon <= 0)
            return Fail(Error::BadResponse, QStringLiteral("malformed header line"));
        fields.emplace_back(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
}

void InetRequest::SetBodyMode()
{
    m_remaining = 0;
    QByteArray lengths;
    // Repeated fields are joined so that ParseLength compares them: 5 and 5 give 5, while 5 and 6
    // give no value and fail below.
    for (const Header &h : m_headers)
        if (h.first.compare("Content-Length", Qt::CaseInsensitive) == 0)
            lengths += (lengths.isEmpty() ? "" : ",") + h.second;
    if (!lengths.isEmpty())
        m_contentLength = ParseLength(lengths);

    // These answers have no body even if a Content-Length is given, and waiting for one would end
    // in a timeout.
    if (m_status == 204 || m_status == 304) {
        m_bodyMode = BodyMode::Done;
        return;
    }
    // Comes before the length because Transfer-Encoding overrides Content-Length in HTTP/1.1; the
    // framing, not the count, then says where the body ends.
    if (HasHeader("Transfer-Encoding")) {
        // Only chunked framing is undone; a body whose last coding is something
        // else runs to the end of the connection.
        const QList<QByteArray> codings = HeaderValue("Transfer-Encoding").toLower().split(',');
        m_bodyMode = codings.last().trimmed() == "chunked" ? BodyMode::Chunked : BodyMode::UntilClose;
        return;
    }
    if (!lengths.isEmpty() && !m_contentLength) {
        Fail(Error::BadResponse, QStringLiteral("malformed Content-Length"));
        return;
    }
    if (m_contentLength) {
        m_remaining = *m_contentLength;
        // A zero length is finished at once, so in Length mode m_remaining is above 0.
        m_bodyMode = m_remaining == 0 ? BodyMode::Done : BodyMode::Length;
        return;
    }
    m_bodyMode = BodyMode::UntilClose;
}

// Blocks until n bytes are there or the body ends or fails. Bytes gathered before a failure are
// still returned, so a short count calls for a look at m_error.
int64_t InetRequest::Read(char *buf, int64_t n)
{
    int64_t total = 0;
    while (total < n && m_bodyMode != BodyMode::None && m_bodyMode != BodyMode::Done) {
        const int64_t got = ReadBodyPart(buf + total, n - total);
        if (got <= 0)
            break;
        total += got;
    }
    return total;
}

// Waits for the minimum, then adds what can be had without waiting. With a minimum of 4096 and n
// of 65536 it returns once 4096 bytes are in, plus whatever is already buffered, up to 65536.
int64_t InetRequest::ReadSome(char *buf, int64_t minimum, int64_t n)
{
    minimum = std::clamp<int64_t>(minimum, 1, std::max<int64_t>(n, 1));
    int64_t total = 0;
    // Each part may be larger than the minimum: it is asked for all of n.
    while (total < minimum && m_bodyMode != BodyMode::None && m_bodyMode != BodyMode::Done) {
        const int64_t got = ReadBodyPart(buf + total, n - total);
        if (got <= 0)
            return total;
        total += got;
    }
    while (total < n) {
        const int64_t got = TakeArrived(buf + total, n - total);
        if (got <= 0)
            break; // a failure shows on the next call; these bytes are good
        total += got;
    }
    return total;
}

// Must not block, so it serves bodies whose next bytes are plain data. On an unencrypted
// connection it takes what m_in holds and leaves the socket alone.
int64_t InetRequest::TakeArrived(char *buf, int64_t n)
{
    const bool counted = m_bodyMode == BodyMode::Length;
    if (!counted && m_bodyMode != BodyMode::UntilClose)
        return 0; // a chunk's framing may not have arrived whole
    if (counted)
        n = int64_t(std::min<uint64_t>(uint64_t(n), m_remaining));
    int64_t got = 0;
    if (m_inPos < m_in.size()) {
        got = std::min<int64_t>(n, m_in.size() - m_inPos);
        std::memcpy(buf, m_in.constData() + m_inPos, size_t(got));
        m_inPos += got;
    } else if (m_ssl != nullptr && SSL_has_pending(m_ssl) == 1) {
        // Records OpenSSL holds already; completing a partial one may find
        // its rest in the socket, never waits for it.
        got = TransportRead(buf, n, false);
        if (got == kNothingYet)
            return 0;
        // An end of stream means different things: with a length it cuts the body short and fails,
        // without one it is how the body finishes.
        if (got == 0 && counted) {
            Fail(Error::Receive, QStringLiteral("connection closed before the end of the body"));
            return -1;
        }
        if (got == 0)
            m_bodyMode = BodyMode::Done;
        if (got <= 0)
            return got;
    }
    if (counted) {
        m_remaining -= uint64_t(got);
        if (m_remaining == 0)
            m_bodyMode = BodyMode::Done;
    }
    return got;
}

// Delivers one piece in the current framing: a positive count, 0 when the body is over, or -1
// after a failure. Keeping m_remaining and m_bodyMode right is its job, so callers just loop.
int64_t InetRequest::ReadBodyPart(char *buf, int64_t n)
{
    switch (m_bodyMode) {
    case BodyMode::Length: {
        // Never asks for more than is still due, so bytes past the stated length are not passed
        // off as body.
        const int64_t got = Receive(buf, int64_t(std::min<uint64_t>(uint64_t(n), m_remaining)));
        if (got <= 0) {
            if (got == 0)
                Fail(Error::Receive, QStringLiteral("connection closed before the end of the body"));
            return -1;
        }
        m_remaining -= uint64_t(got);
        if (m_remaining == 0)
            m_bodyMode = BodyMode::Done;
        return got;
    }
    case BodyMode::UntilClose: {
        const int64_t got = Receive(buf, n);
        if (got == 0)
            m_bodyMode = BodyMode::Done;
        return got;
    }
    case BodyMode::Chunked: {
        // Zero here means the next thing on the wire is a size line. For "5", "hello", "0" and an
        // empty line, the first call sets 5 and delivers the data, and the second meets the 0 and
        // ends the body.
        if (m_remaining == 0 && !ReadChunkHeader())
            return -1;
        if (m_bodyMode == BodyMode::Done)
            return 0;
        const int64_t got = Receive(buf, int64_t(std::min<uint64_t>(uint64_t(n), m_remaining)));
        if (got <= 0) {
            if (got == 0)
                Fail(Error::Receive, QStringLiteral("connection closed inside a chunk"));
            return -1;
        }
        m_remaining -= uint64_t(got);
        // The line end after the data is consumed at once, so that the next call really does start
        // at a size line. Anything else there means the sizes and the data disagree.
        if (m_remaining == 0) {
            QByteArray end;
            if (!ReadLine(end))
                return -1;
            if (!end.isEmpty()) {
                Fail(Error::BadResponse, QStringLiteral("chunk not followed by CR LF"));
                return -1;
            }
        }
        return got;
    }
    default:
        return 0;
    }
}

bool InetRequest::ReadChunkHeader()
{
    QByteArray line;
    if (!ReadLine(line))
        return false;
    uint64_t size = 0;
    if (!HttpWire::ParseChunkSize(line, size))
        return Fail(Error::BadResponse, QStringLiteral("malformed chunk size"));
    // The count is set to the chunk's data alone; the line end behind it is not included.
    if (size > 0) {
        m_remaining = size;
        return true;
    }
    // The last chunk: trailer fields, read by the header's rules and dropped.
    std::vector<Header> trailer;
    if (!ReadFields(trailer))
        return false;
    // The body is complete and the connection is not reused, so it is closed here already. The
    // caller recognises the end by the mode, as the return value is true for a data chunk as well.
    m_bodyMode = BodyMode::Done;
    CloseConnection();
    return true;
}

} // namespace platform
