/*
 * Turns an OPEN_REQUEST into one GET on a new connection, and the header of the answer into an
 * OPEN_RESULT. Open runs SendRequest and, when that succeeds, ReadResponseHeader, which leaves the
 * body on the socket. The caller then takes the body with Read or ReadSome, or with ReadChunkSize
 * and ReadChunk in turn when it is chunked or runs to the connection's end. Both chunk readers
 * follow m_bUntilClose, which the header step sets, so they depend on the Open before them.
 */
#include "engine/net/HTTP.h"

#include "engine/net/HTTPHeaderReader.h"
#include "engine/net/HTTPSocketReader.h"
#include "platform/HttpWire.h"
#include "platform/TraceSink.h"
#include "util/TextConversion.h"

#include <QStringList>

#include <algorithm>
#include <climits>
#include <cstring>

using platform::TraceSink;

namespace {

constexpr qsizetype kMaxHeader = 1024 * 1024;
// The most that one ReadChunkSize call takes from a body that runs to the connection's end.
constexpr uint32_t kChunkPiece = 4096;

int Seconds(uint32_t timeout)
{
    // The wait is handed on as an int; without the cap a value above INT_MAX could turn negative.
    return int(std::min<uint32_t>(timeout, INT_MAX));
}

bool HasLineBreakOrNul(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0));
}

// Extra header text must be whole header lines, each ended by its own CR LF: no
// bare CR or LF, no empty line that would end the header early, no NUL.
bool IsWellFormedExtraHeader(const QString &text)
{
    if (text.isEmpty())
        return true;
    if (!text.endsWith(QLatin1String("\r\n")) || text.contains(QChar(0)))
        return false;
    // The closing CR LF goes first, as split would otherwise yield an empty last line and refuse
    // every text. "A: 1", CR LF, CR LF, "B: 2", CR LF still gives an empty middle line and is
    // refused.
    const QStringList lines = text.left(text.size() - 2).split(QLatin1String("\r\n"));
    return std::all_of(lines.begin(), lines.end(),
                       [](const QString &line) { return !line.isEmpty() && !HasLineBreakOrNul(line); });
}

QString Credentials(const QString &user, const QString &password)
{
    return QString::fromLatin1(platform::HttpWire::BasicCredentials(user, password));
}

} // namespace

CHTTP::CHTTP()
{
    TraceSink::Write(QStringLiteral("CQNHttp constructor\n"));
}

CHTTP::~CHTTP()
{
    m_bFailed = 1;
    m_bCancelled = 1;
    m_socket.Close();
}

bool CHTTP::SplitURL(const QString &url, QString &host, uint16_t &port, QString &path)
{
    static const QLatin1String scheme("http://");
    if (!url.startsWith(scheme, Qt::CaseInsensitive))
        return false;
    const QString rest = url.mid(scheme.size());
    qsizetype end = rest.size();
    for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0)
            end = std::min(end, at);
    }
    QString authority = rest.left(end);
    path = rest.mid(end);
    const qsizetype fragment = path.indexOf(QLatin1Char('#'));
    if (fragment >= 0)
        path.truncate(fragment); // never sent: it is the client's own
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));

    // User information ("user:password@") is the engine's business; it passes
    // the login apart.
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    // The last @ counts, so one inside the password does not cut the host short: "u:p@q@host"
    // gives "host".
    if (at >= 0)
        authority = authority.mid(at + 1);
    const qsizetype colon = authority.indexOf(QLatin1Char(':'));
    host = colon < 0 ? authority : authority.left(colon);
    port = 80;
    if (colon >= 0) {
        uint32_t number = 0;
        qsizetype i = colon + 1;
        // Stopping at the first value above 65535 keeps number from overflowing however many
        // digits follow: "99999999" stops at 99999 and is refused below.
        for (; i < authority.size() && authority[i].isDigit() && number <= 65535; ++i)
            number = number * 10 + uint32_t(authority[i].digitValue());
        // A colon without digits, as in "host:", keeps port 80; an explicit port 0 is refused.
        if (i > colon + 1) {
            if (number == 0 || number > 65535)
                return false;
            port = uint16_t(number);
        }
    }
    return !host.isEmpty();
}

int CHTTP::Cancelled()
{
    // A cancel shares its code with a failed connect to the server, even when a proxy was being
    // called; the trace line is what tells them apart.
    TraceSink::Write(QStringLiteral("Request Cancelled\r\n"));
    return PROTO_CONNECT_FAILED;
}

OPEN_RESULT CHTTP::Open(const OPEN_REQUEST &request)
{
    OPEN_RESULT result;
    m_bFailed = 0;
    m_bCancelled = 0;
    // Left over from an earlier answer, the flag would make the chunk readers hand out a chunked
    // body raw, size lines included.
    m_bUntilClose = false;
    m_piece.clear();
    result.Code = SendRequest(request);
    if (result.Code == PROTO_OK)
        result.Code = ReadResponseHeader(request, result);
    return result;
}

int CHTTP::SendRequest(const OPEN_REQUEST &open)
{
    const PROXY_SETTINGS &proxy = open.Proxy;
    uint16_t port = 80;
    if (!SplitURL(open.URL, m_strHost, port, m_strPath))
        return PROTO_FAILED;
    // These texts end up in the request's header, where a CR LF inside one would begin a header
    // line of its own. The check comes before anything is connected or sent.
    if (HasLineBreakOrNul(m_strPath) || HasLineBreakOrNul(m_strHost) || HasLineBreakOrNul(open.Cookie)
        || HasLineBreakOrNul(open.User) || HasLineBreakOrNul(open.Password)
        || HasLineBreakOrNul(m_strUserAgent) || !IsWellFormedExtraHeader(open.ExtraHeader)) {
        TraceSink::Write(QStringLiteral("Request refused: line break or NUL in its header data\r\n"));
        return PROTO_FAILED;
    }

    m_strPath = QString::fromLatin1(platform::HttpWire::RequestTarget(m_strPath));

    const bool viaProxy = proxy.HttpEnabled != 0;
    const QString portText = QString::number(port);
    // The default port is left out: port 80 gives "h", port 8080 gives "h:8080". The Host line and
    // the proxy form of the request line share this text.
    const QString hostAndPort = port == 80 ? m_strHost : m_strHost + QLatin1Char(':') + portText;
    QString request;
    if (viaProxy)
        request += QLatin1String("GET http://") + hostAndPort + m_strPath + QLatin1String(" HTTP/1.1\r\n");
    else
        request += QLatin1String("GET ") + m_strPath + QLatin1String(" HTTP/1.1\r\n");
    request += QLatin1String("Host: ") + hostAndPort + QLatin1String("\r\n");
    request += QLatin1String("Accept: */*\r\n");
    if (!open.Cookie.isEmpty())
        request += QLatin1String("Cookie: ") + open.Cookie + QLatin1String("\r\n");
    if (!open.User.isEmpty() || !open.Password.isEmpty())
        request +=
            QLatin1String("Authorization: ") + Credentials(open.User, open.Password) + QLatin1String("\r\n");
    if (viaProxy && proxy.HttpLogin != 0)
        request += QLatin1String("Proxy-Authorization: ")
            + Credentials(proxy.HttpUsername, proxy.HttpPassword) + QLatin1String("\r\n");
    // Sent from offset 0 too, as a Content-Range in the answer is what marks the file resumable.
    // End is inclusive: Start 100 and End 199 ask for 100 bytes with "bytes=100-199", while End 0
    // leaves the range open as "bytes=100-".
    request += QLatin1String("Range: bytes=") + QString::number(open.Start) + QLatin1Char('-')
        + (open.End > 0 ? QString::number(open.End) : QString()) + QLatin1String("\r\n");
    request += QLatin1String("User-Agent: ")
        + (m_strUserAgent.isEmpty() ? QString::fromLatin1(kDefaultUserAgent) : m_strUserAgent)
        + QLatin1String("\r\n");
    request += QLatin1String("Pragma: no-cache\r\nCache-Control: no-cache\r\n");
    request += open.ExtraHeader;
    // The extra header brings its own line ends, so this line can follow directly; its second CR
    // LF is the empty line that ends the header.
    request += QLatin1String("Connection: Keep-Alive\r\n\r\n");

    // Whatever an earlier answer left unread goes with its connection and cannot be taken for the
    // new answer.
    m_socket.Close();
    if (m_bCancelled)
        return Cancelled();

    const QString &target = viaProxy ? proxy.HttpProxy : m_strHost;
    const uint32_t targetPort = viaProxy ? proxy.HttpPort : port;
    // The code names the side that was called, so the caller can tell an unreachable proxy from an
    // unreachable server.
    const int connectFailure = viaProxy ? PROTO_PROXY_CONNECT_FAILED : PROTO_CONNECT_FAILED;
    std::unique_ptr<char[]> targetText;
    // The proxy port is a 32-bit setting, and the cast below would turn 65616 into 80; a port
    // outside 1 to 65535 therefore counts as a failed connect.
    if (ConvertWideToOem(target, int(target.size()), targetText) == 0 || targetPort == 0
        || targetPort > 65535)
        return connectFailure;
    if (!m_socket.Connect(targetText.get(), uint16_t(targetPort))) {
        TraceSink::Write(QStringLiteral("Initial Connect Failed"));
        return m_bCancelled ? Cancelled() : connectFailure;
    }
    // A Close from another thread may arrive just as Connect succeeds, so the flag is looked at
    // once more before the request goes out.
    if (m_bCancelled)
        return Cancelled();

    std::unique_ptr<char[]> bytes;
    const int count = ConvertWideToUTF8(request, int(request.size()), bytes);
    // The count includes the ending zero byte, so 1 stands for an empty text.
    if (count <= 1) {
        TraceSink::Write(QStringLiteral("Send the invalid Header data"));
        return PROTO_FAILED;
    }
    // All bytes or none: a request cut short would leave the server waiting. The
    // zero byte that ends the converted text is not sent.
    if (!m_socket.SendAll(bytes.get(), size_t(count - 1))) {
        TraceSink::Write(QStringLiteral("Send of Header Failed"));
        return PROTO_FAILED;
    }
    return PROTO_OK;
}

int CHTTP::ReadResponseHeader(const OPEN_REQUEST &request, OPEN_RESULT &out)
{
    const int timeout = Seconds(request.Timeout);
    const uint64_t start = request.Start;
    CHTTPHeaderReader reader;
    switch (CHTTPSocketReader(m_socket).ReadHeader(reader, timeout, kMaxHeader)) {
    case CHTTPSocketReader::Head::TooLong:
        TraceSink::Write(QStringLiteral("Response header too long\r\n"));
        return PROTO_FAILED;
    case CHTTPSocketReader::Head::Closed:
        // Without a cancel, a broken connection is judged by the reader's own result below.
        if (m_bCancelled)
            return Cancelled();
        break;
    case CHTTPSocketReader::Head::Done:
        break;
    }
    int result = reader.Result();
    // Only answers that bring file data have to match the range; a redirect or an error keeps its
    // own code. With start 1000, a 206 with "bytes 1000-1999/5000" passes and one with "bytes
    // 0-4999/5000" does not. From offset 0 a plain 200 will do as well.
    const bool dataFollows = result == PROTO_OK || result == PROTO_CHUNKED || result == PROTO_SERVER_FILENAME;
    if (dataFollows && start > 0
        && !CHTTPHeaderReader::AnswersRange(reader.Status(), reader.ContentRange(), start, request.End)) {
        // A 200 from the first byte, or a 206 for another range: the data belongs
        // elsewhere in the file. PROTO_UNSUPPORTED_STATUS, not PROTO_FAILED: asking
        // again gets the same answer, and the engine fails a reopen on this code
        // instead of retrying it for ever.
        TraceSink::Write(QStringLiteral("Range Not Honoured\r\n"));
        m_socket.Close();
        out.RangeIgnored = true;
        return PROTO_UNSUPPORTED_STATUS;
    }
    const int status = reader.Status();
    // 204 and 205 carry no body, so they keep a known length of 0 instead of waiting for the
    // connection to end.
    if (dataFollows && reader.LengthKnown() && !reader.HasLength() && status != 204 && status != 205) {
        // Neither a length nor chunks: the body ends where the connection does.
        m_bUntilClose = true;
        out.LengthKnown = 0;
        // PROTO_SERVER_FILENAME is kept, as it announces the name; LengthKnown 0 then carries the
        // news that the length is open.
        if (result == PROTO_OK)
            result = PROTO_CHUNKED;
    }
    if (!reader.LengthKnown())
        out.LengthKnown = 0;
    if (reader.Resumable())
        out.Resumable = 1;
    if (reader.HasLength())
        out.Length = reader.Length();
    if (result == PROTO_REDIRECT)
        out.Location = reader.Location();
    if (result == PROTO_SERVER_FILENAME)
        out.ServerFileName = reader.ServerFileName();
    return result;
}

uint32_t CHTTP::Read(void *buffer, uint32_t count, uint32_t timeout)
{
    if (m_socket.IsConnected() && m_socket.ReceiveExact(buffer, count, Seconds(timeout))) {
        m_bFailed = 0;
        return count;
    }
    // After a short read the place in the stream is no longer known, so the connection is given up
    // rather than read on from a wrong byte.
    m_socket.Close();
    m_bFailed = 1;
    return 0;
}

uint32_t CHTTP::ReadSome(void *buffer, uint32_t minimum, uint32_t count, uint32_t timeout)
{
    // Replaces the default, which stops at exactly minimum bytes, with one socket call that also
    // takes what else has already arrived.
    const size_t got =
        m_socket.IsConnected() ? m_socket.ReceiveSome(buffer, minimum, count, Seconds(timeout)) : 0;
    if (got > 0) {
        m_bFailed = 0;
        return uint32_t(got);
    }
    m_socket.Close();
    m_bFailed = 1;
    return 0;
}

void CHTTP::Close()
{
    // Both flags go up before the socket closes, so a thread woken from a blocking call by the
    // close finds m_bCancelled set and reports a cancel.
    m_bFailed = 1;
    m_bCancelled = 1;
    m_socket.Close();
}

bool CHTTP::ReadChunkSize(uint32_t &size, uint32_t timeout)
{
    if (m_bUntilClose) {
        m_piece.resize(kChunkPiece);
        const size_t got =
            m_socket.IsConnected() ? m_socket.Receive(m_piece.data(), kChunkPiece, Seconds(timeout)) : 0;
        m_piece.resize(qsizetype(got));
        // Zero bytes can mean two things. With a cancel, a lost connection or a socket error, a
        // time-out included, the body is incomplete and the call fails; otherwise the server
        // closed in order, and the call succeeds with size 0, like the last chunk of a chunked
        // body.
        if (got == 0
            && (m_bCancelled || !m_socket.IsConnected() || m_socket.GetLastError() != TCP_ERROR_NONE)) {
            m_socket.Close();
            m_bFailed = 1;
            return false;
        }
        if (got == 0)
            m_socket.Close(); // the server's orderly close ends the body
        size = uint32_t(got);
        return true;
    }
    // Read as 64 bits so that a chunk too large for size is refused and not cut: 0x100000005 would
    // otherwise pass as 5.
    uint64_t announced = 0;
    if (!CHTTPSocketReader(m_socket).ReadChunkSize(announced, Seconds(timeout)) || announced > UINT32_MAX) {
        m_bFailed = 1;
        return false;
    }
    size = uint32_t(announced);
    return true;
}

bool CHTTP::ReadChunk(void *buffer, uint32_t size, uint32_t timeout)
{
    if (m_bUntilClose) {
        // A piece is handed out whole and once: size must be what ReadChunkSize just reported, and
        // the size 0 that marks the end has no piece to fetch. A second call finds m_piece empty
        // and fails.
        if (size == 0 || size != uint32_t(m_piece.size())) {
            m_bFailed = 1;
            return false;
        }
        std::memcpy(buffer, m_piece.constData(), size);
        m_piece.clear();
        m_bFailed = 0;
        return true;
    }
    if (!CHTTPSocketReader(m_socket).ReadChunkData(static_cast<char *>(buffer), size, Seconds(timeout))) {
        m_bFailed = 1;
        return false;
    }
    m_bFailed = 0;
    return true;
}
