#include "engine/net/HTTPS.h"

#include "engine/net/HTTPHeaderReader.h"
#include "platform/HttpWire.h"
#include "platform/TraceSink.h"

using platform::HttpWire;
using platform::InetRequest;
using platform::TraceSink;

namespace {

// Text that goes into a request header must not be able to end the line.
bool HasLineBreak(const QString &text)
{
    for (QChar c : text)
        if (c == u'\r' || c == u'\n' || c == u'\0')
            return true;
    return false;
}

} // namespace

CHTTPS::CHTTPS()
    : m_session(QStringLiteral("Quarn Download Manager"))
    , m_request(m_session)
{
    TraceSink::Write(QStringLiteral("CQNHttps constructor\n"));
}

CHTTPS::~CHTTPS()
{
    m_failed = 1;
    m_cancelled = 1;
    m_request.Close();
}

bool CHTTPS::SplitURL(const QString &url, QString &host, QString &objectPath)
{
    host.clear();
    objectPath.clear();
    const qsizetype scheme = url.indexOf(QLatin1String("https://"));
    if (scheme < 0)
        return false;
    const QString rest = url.mid(scheme + 8);
    qsizetype end = rest.size();
    for (QChar stop : {u'/', u'?', u'#'}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    host = rest.left(end);
    // A URL that names only the host asks for the root.
    objectPath = rest.mid(end);
    if (!objectPath.startsWith(u'/'))
        objectPath.prepend(u'/');
    return !host.isEmpty();
}

OPEN_RESULT CHTTPS::Open(const OPEN_REQUEST &request)
{
    OPEN_RESULT result;
    m_failed = 0;
    m_cancelled = 0;
    m_request.ResetCancel();
    CloseRequest();
    result.Code = OpenRequest(request, result);
    return result;
}

int CHTTPS::OpenRequest(const OPEN_REQUEST &open, OPEN_RESULT &out)
{
    const QString &url = open.URL;
    const QString &user = open.User;
    const QString &cookie = open.Cookie;
    const uint64_t start = open.Start;

    if (!url.contains(QLatin1String("https://")))
        return PROTO_FAILED;
    if (m_cancelled.load()) {
        TraceSink::Write(QStringLiteral("Request Cancelled\r\n"));
        return PROTO_CONNECT_FAILED;
    }
    if (platform::InetSession::TlsContext() == nullptr) {
        TraceSink::Write(QStringLiteral("Initial Connect Failed"));
        return PROTO_CONNECT_FAILED;
    }
    if (!SplitURL(url, m_host, m_objectPath)) {
        TraceSink::Write(QStringLiteral("Initial Connect Failed"));
        return PROTO_CONNECT_FAILED;
    }
    if (HasLineBreak(cookie) || HasLineBreak(user)) {
        TraceSink::Write(QStringLiteral("Open of Request Failed"));
        return PROTO_FAILED;
    }

    InetRequest::Options options;
    if (start > 0)
        options.headers.emplace_back("Range", "bytes=" + QByteArray::number(qulonglong(start)) + "-");
    if (!user.isEmpty())
        options.loginHeaders.emplace_back("Authorization", HttpWire::BasicCredentials(user, open.Password));
    if (!cookie.isEmpty())
        options.cookieHeaders.emplace_back("Cookie", cookie.toUtf8());

    const QString asked = QStringLiteral("https://") + m_host + m_objectPath;
    if (!m_request.Open(asked, options)) {
        switch (m_request.LastError()) {
        case InetRequest::Error::Cancelled:
            TraceSink::Write(QStringLiteral("Request Cancelled\r\n"));
            return PROTO_CONNECT_FAILED;
        case InetRequest::Error::Resolve:
        case InetRequest::Error::Connect:
            TraceSink::Write(QStringLiteral("Initial Connect Failed"));
            return PROTO_CONNECT_FAILED;
        case InetRequest::Error::InvalidUrl:
            TraceSink::Write(QStringLiteral("Open of Request Failed"));
            return PROTO_FAILED;
        default: // TLS and certificate failures, lost connection, bad answer, redirect loop
            TraceSink::Write(QStringLiteral("Send of Request Failed"));
            return PROTO_FAILED;
        }
    }

    int result = MapStatus(out);
    if (result == PROTO_AUTH_REQUIRED && m_request.Url() != asked)
        out.AnsweredURL = m_request.Url(); // the login is that site's, not the asked one's
    if ((result == PROTO_OK || result == PROTO_CHUNKED) && start > 0
        && !CHTTPHeaderReader::AnswersRange(m_request.Status(), m_request.HeaderValue("Content-Range"), start,
                                            0)) {
        // The server ignored or misplaced the range: its data belongs elsewhere.
        // The same code as the HTTP client's: asking again gets the same answer.
        TraceSink::Write(QStringLiteral("Range Not Honoured"));
        out.RangeIgnored = true;
        result = PROTO_UNSUPPORTED_STATUS;
    }
    if (result != PROTO_CHUNKED && out.Length == 0)
        CloseRequest(); // nothing to read
    if (result != PROTO_OK && result != PROTO_CHUNKED)
        CloseRequest();
    return result;
}

int CHTTPS::MapStatus(OPEN_RESULT &out)
{
    // The layer has followed every redirect it could and skipped interim
    // answers: the one status map, told so.
    const int result = CHTTPHeaderReader::MapStatus(m_request.Status(), true);
    if (result != PROTO_OK)
        return result;

    if (m_request.HasHeader("Content-Range"))
        out.Resumable = 1;
    if (const auto announced = m_request.ContentLength())
        out.Length = *announced;
    // Any transfer coding, and a body that runs to the end of the connection,
    // come without a usable length: the caller reads until the data ends.
    const bool untilClose = !m_request.AtEnd() && !m_request.ContentLength();
    if (m_request.HasHeader("Transfer-Encoding") || untilClose) {
        out.LengthKnown = 0;
        return PROTO_CHUNKED;
    }
    return PROTO_OK;
}

uint32_t CHTTPS::Read(void *buffer, uint32_t count, uint32_t /*timeout*/)
{
    if (buffer == nullptr || count == 0) {
        m_failed = 1;
        return 0;
    }
    const qint64 got = m_request.Read(static_cast<char *>(buffer), count);
    if (got > 0) {
        m_failed = 0;
        return uint32_t(got);
    }
    CloseRequest();
    m_failed = 1;
    return 0;
}

uint32_t CHTTPS::ReadSome(void *buffer, uint32_t minimum, uint32_t count, uint32_t /*timeout*/)
{
    if (buffer == nullptr || minimum == 0 || minimum > count) {
        m_failed = 1;
        return 0;
    }
    const qint64 got = m_request.ReadSome(static_cast<char *>(buffer), minimum, count);
    if (got >= qint64(minimum) && got <= qint64(count)) {
        m_failed = 0;
        return uint32_t(got);
    }
    CloseRequest();
    m_failed = 1;
    return 0;
}

void CHTTPS::Close()
{
    // May come from another thread: only flags and the request's cancel, which
    // shuts the socket down under the owner's blocked call. The owner frees the
    // connection on its next Open, Read or on destruction.
    m_failed = 1;
    m_cancelled = 1;
    m_request.Cancel();
}

void CHTTPS::CloseRequest()
{
    m_request.Close();
}
