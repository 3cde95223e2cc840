#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QtGlobal>
#include <cstdint>

namespace platform {

// The rules of the HTTP/1.1 wire that every reader and writer of the program
// shares: the plain HTTP client and the page fetcher over their own sockets,
// and the HTTP/TLS layer (InetRequest). One rule each, so that no two readers
// take the same bytes in two ways.
class HttpWire
{
public:
    // A chunk-size line, given without its CR LF: blanks (space, tab), 1 to 16
    // hexadecimal digits, blanks, then the end of the line or ';' and chunk
    // extensions, which are ignored. No sign, no "0x", nothing else: such a
    // line fails the body. Each reader applies its own ceiling to the size.
    static constexpr int kMaxChunkSizeDigits = 16;
    static bool ParseChunkSize(const QByteArray &line, uint64_t &size);

    // The value of an Authorization or Proxy-Authorization field:
    // "Basic " and the Base64 of the UTF-8 text "user:password".
    static QByteArray BasicCredentials(const QString &user, const QString &password);

    // The path and query of a request line as bytes: what the address leaves
    // unencoded outside printable ASCII (blanks, controls, the bytes of
    // non-ASCII characters) and '"' are percent-encoded from their UTF-8.
    // Everything else, '%' included, goes as it stands, so an address that is
    // already encoded is never encoded twice.
    static QByteArray RequestTarget(const QString &pathAndQuery);

    // Whether two URLs share an origin: scheme, host (case-insensitive) and
    // port, an absent port taken as the scheme's default.
    static bool SameOrigin(const QUrl &a, const QUrl &b);
    // Whether a login given for `from` may be sent to `to`: the same origin,
    // or the upgrade from http to https of the same host with both ports the
    // scheme's default. Never from https to http, another host or another port.
    static bool LoginMayFollow(const QUrl &from, const QUrl &to);
    // Whether a cookie held for `from` may be sent to `to`: a cookie belongs
    // to its host whatever the port. The text of a cookie does not say whether
    // it was Secure, so one held for https never goes to http.
    static bool CookieMayFollow(const QUrl &from, const QUrl &to);
    // The address a redirect's Location names: an absolute one as the server
    // wrote it, a relative one taken against the address that answered by
    // RFC 3986's steps on the text, so no byte of either is rewritten.
    static QString ResolveLocation(const QString &base, const QString &location);
    // An address split for a request: `origin` holds scheme and authority
    // only, `target` the request target from RequestTarget ("/" when the
    // address has no path; the fragment is never sent). False without a
    // scheme or a host.
    static bool SplitAddress(const QString &url, QUrl &origin, QByteArray &target);
    // The scheme's default port: 443 for https, 21 for ftp, else 80.
    static int DefaultPort(const QUrl &url);

    // The redirects whose Location is followed: 301, 302, 303, 307, 308.
    static bool IsRedirect(int status);

    // The three-digit code of a status line ("HTTP/1.1 206 Partial Content"):
    // "HTTP/", the version, blanks, three digits, then the end or a blank;
    // -1 when the line is none.
    static int StatusCode(const QByteArray &line);

    // What a final answer's status means to a download.
    enum class Status {
        Interim,           // 1xx: another status line follows
        Accepted,          // 200-206: the data follows
        Redirect,          // to be followed by its Location
        Unsupported,       // 300, 304-306, and a redirect that was not followed
        AuthRequired,      // 401
        NotFound,          // 404
        ProxyAuthRequired, // 407
        ClientError,       // 400, 402, 403, 405, 406, 408-417
        ServerError,       // 500-505
        Failed,            // anything else
    };
    // redirectsFollowed: the reader follows redirects itself (the HTTP/TLS
    // layer does), so a redirect status that reaches the caller is one it
    // could not follow (no Location, or not to http or https).
    static Status ClassifyStatus(int status, bool redirectsFollowed);
};

} // namespace platform
