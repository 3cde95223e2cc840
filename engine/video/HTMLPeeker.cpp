/*
 * Fetches a video page on a worker thread, lets the parser library find the streams in it, and
 * hands back one stream's address with a file name made from the title. PeekHTMLFile copies the
 * configuration into a new PEEK_STATE, starts either the plain socket thread or the InetRequest
 * thread, and waits on doneLock until Finish has stored the outcome. Peeker and thread share that
 * state through shared_ptr, so a thread given up after a time-out or an abort still has valid
 * memory. Stopping sets nAbort first and then closes the socket or cancels the request, to wake a
 * blocked read.
 */
#include "engine/video/HTMLPeeker.h"

#include "engine/net/GenericProtocol.h"
#include "engine/net/HTTPHeaderReader.h"
#include "engine/net/HTTPSocketReader.h"
#include "engine/net/ProxySettings.h"
#include "engine/net/TCPSocket.h"
#include "engine/video/HTMLPeekerMap.h"
#include "platform/HttpWire.h"
#include "platform/InetRequest.h"
#include "platform/InetSession.h"
#include "store/Settings.h"
#include "util/PathNames.h"
#include "util/SemaphoreLock.h"
#include "util/ThreadLib.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

constexpr quint32 kDefaultWaitMs = 60000;
constexpr int kReadTimeoutSec = 10000; // per read; Abort and the caller's wait bound it
// The whole header block: a server that sends it a byte at a time gives up the page.
constexpr int kHeaderTimeoutSec = 30;
constexpr qsizetype kPiece = 4096;
const char16_t kQualityText[] = u"mp4"; // static: it is posted by address

// Guards the poster, the settings source and the parser override, which are not atomic.
// PeekHTMLFile copies them under this lock, so a change affects only fetches started later.
std::mutex g_configLock;
CHTMLPeeker::Poster g_poster;
std::function<PEEK_SETTINGS()> g_settingsSource;
std::shared_ptr<CParserLibrary> g_parserOverride;
std::atomic<quint32> g_waitLimit {kDefaultWaitMs};

// Finds the characters that could end a header line or cut the text short; the socket thread
// applies it before building a request.
bool HasControlBreak(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(u'\0'));
}

} // namespace

// Everything one fetch shares between the caller and its thread. A new one is made for each
// PeekHTMLFile call, so a thread left over from an earlier call cannot write into a later result.
struct CHTMLPeeker::PEEK_STATE
{
    // Inputs, set before the thread starts.
    QString strPageURL;
    PEEK_SETTINGS settings;
    std::shared_ptr<CParserLibrary> parser;
    Poster poster;

    // Zero before the thread is created and again after Finish, which AbortState takes to mean
    // that there is nothing to stop.
    std::atomic<quint32> nThreadID {0};
    // Only ever goes from 0 to 1. The threads poll it between steps, and Finish drops the result
    // once it is set.
    std::atomic<quint32> nAbort {0};
    CTCPSocket socket;       // socket path; Close may come from another thread
    CSemaphoreLock doneLock; // created taken; released when the thread ends

    std::mutex lock; // guards everything below
    std::condition_variable endedSignal;
    // Says that the thread is through, whatever the outcome; bFinished says that a result was
    // stored as well.
    bool bEnded = false;
    // Points to a local object of the fetch thread, so it may be used only while lock is held.
    platform::InetRequest *pInet = nullptr; // while the layer's request runs
    bool bFinished = false;
    QString strVideoURL;
    QString strTitle;
    QString strType;
    QString strCookies;
    int nITag = 0;
};

namespace {

struct FetchResult
{
    QString videoURL, title, type, cookies;
    int itag = 0;
};

// The last step of both thread functions, on success and on failure. A null result means failure.
// An exit that skipped it would leave PeekHTMLFile waiting until its time limit.
void Finish(const std::shared_ptr<CHTMLPeeker::PEEK_STATE> &state, const FetchResult *result)
{
    {
        std::lock_guard<std::mutex> guard(state->lock);
        // The abort flag is tested under the lock together with the store, so the fields are
        // filled completely or not at all.
        if (result && !state->nAbort.load()) {
            state->strVideoURL = result->videoURL;
            state->strTitle = result->title;
            state->strType = result->type;
            state->strCookies = result->cookies;
            state->nITag = result->itag;
            state->bFinished = true;
        }
        state->bEnded = true;
    }
    // Cleared before the waiters are woken, so a later AbortState returns at once.
    state->nThreadID = 0;
    state->endedSignal.notify_all();
    // Released last: PeekHTMLFile may go on from here and read the fields stored above.
    state->doneLock.Unlock();
}

// Resolves the page through the parser library and picks one stream: with the
// quality setting on, the first that is not webm; otherwise the first mp4, or
// the first of all after posting the quality notice.
void ChooseVideoStream(CHTMLPeeker::PEEK_STATE &state, const QString &pageURL, const QString &pageText,
                       FetchResult &out)
{
    std::vector<VIDEO_STREAM> streams;
    if (state.parser)
        state.parser->ParseVideoPage(pageURL, pageText, out.title, streams);
    // Points into the local streams, so the chosen fields are copied to out before the function
    // returns. If it stays null, the video address remains empty and PeekHTMLFile reports failure.
    const VIDEO_STREAM *chosen = nullptr;
    if (!streams.empty()) {
        // For the types "video/webm" and "video/mp4" in that order, both branches take the second.
        // For webm alone, this branch chooses nothing, while the other one posts the notice and
        // takes it anyway.
        if (state.settings.YouTubeVideoDownloadQuality != 0) {
            for (const VIDEO_STREAM &s : streams) {
                if (!s.strType.toLower().contains(QStringLiteral("webm"))) {
                    chosen = &s;
                    break;
                }
            }
        } else {
            for (const VIDEO_STREAM &s : streams) {
                if (s.strType.contains(QStringLiteral("mp4"))) {
                    chosen = &s;
                    break;
                }
            }
            if (!chosen) {
                // Posted, never sent: the fetch does not wait for the windows.
                if (state.poster)
                    state.poster(CHTMLPeeker::UM_SHOW_VIDEO_QUALITY, reinterpret_cast<quintptr>(kQualityText),
                                 0);
                chosen = &streams.front();
            }
        }
    }
    if (chosen) {
        out.itag = chosen->strITag.toInt();
        out.videoURL = chosen->strURL;
        out.type = chosen->strType;
    }
}

// The first 204,800 bytes, up to a NUL, as UTF-8 with invalid sequences
// replaced. No locale is touched: it is process-wide.
QString RedecodePageText(const QByteArray &body)
{
    // A body that starts with a zero byte gives empty text, which the caller treats as a failed
    // fetch.
    qsizetype end = body.indexOf('\0');
    if (end < 0)
        end = body.size();
    return QString::fromUtf8(body.constData(), std::min(end, CHTMLPeeker::kMaxPageTextBytes));
}

// Fills data completely or fails. It reads in pieces so that an abort is noticed between them:
// 10,000 bytes arrive as 4096, 4096 and 1808.
bool ReadExact(CHTMLPeeker::PEEK_STATE &state, char *data, qsizetype count)
{
    for (qsizetype done = 0; done < count;) {
        if (state.nAbort.load())
            return false;
        const qsizetype piece = std::min(kPiece, count - done);
        if (!state.socket.ReceiveExact(data + done, size_t(piece), kReadTimeoutSec))
            return false;
        done += piece;
    }
    return true;
}

// The chunks of the body, joined, read through the client's chunk readers; the
// whole body stays within kMaxBodyBytes.
bool ReadChunkedBody(CHTMLPeeker::PEEK_STATE &state, CHTTPSocketReader &reader, QByteArray &body)
{
    for (;;) {
        uint64_t size = 0;
        if (state.nAbort.load() || !reader.ReadChunkSize(size, kReadTimeoutSec))
            return false;
        // A chunk of size zero marks the end of a chunked body.
        if (size == 0)
            return true;
        if (quint64(body.size()) + size > quint64(CHTMLPeeker::kMaxBodyBytes))
            return false;
        const qsizetype at = body.size();
        // The buffer grows first, so the chunk is read straight into its place behind the earlier
        // ones. After a failed read it holds unfilled bytes, and the caller must discard it.
        body.resize(at + qsizetype(size));
        if (!reader.ReadChunkData(body.data() + at, size, kReadTimeoutSec))
            return false;
    }
}

// The page's bytes after a header the client's reader accepted: a length of
// 1 to kMaxBodyBytes or chunks (which win over a length, as for the client);
// a body without either is refused.
bool ReadPageBody(CHTMLPeeker::PEEK_STATE &state, CHTTPSocketReader &reader, const CHTTPHeaderReader &head,
                  QByteArray &body)
{
    if (!head.LengthKnown())
        return ReadChunkedBody(state, reader, body);
    // The announced length is tested before the resize below, so a header cannot demand a buffer
    // larger than the limit.
    if (!head.HasLength() || head.Length() == 0 || head.Length() > quint64(CHTMLPeeker::kMaxBodyBytes))
        return false;
    body.resize(qsizetype(head.Length()));
    return ReadExact(state, body.data(), body.size());
}

// Whether an answer's data is the page: the statuses whose data a client takes.
bool IsPageAnswer(int result)
{
    // Both fetch threads use this test, one with the header reader's result and the other with the
    // result mapped from the status code.
    return result == PROTO_OK || result == PROTO_CHUNKED || result == PROTO_SERVER_FILENAME;
}

platform::InetSession &Session()
{
    // Created at the first fetch that needs it and then shared by all threads using this path; the
    // language makes that first creation thread-safe.
    static platform::InetSession session(QStringLiteral("Quarn Download Manager"));
    return session;
}

} // namespace

// ---------------------------------------------------------------------------
// Configuration

void CHTMLPeeker::SetNoticePoster(Poster poster)
{
    std::lock_guard<std::mutex> guard(g_configLock);
    g_poster = std::move(poster);
}

void CHTMLPeeker::SetSettingsSource(std::function<PEEK_SETTINGS()> source)
{
    std::lock_guard<std::mutex> guard(g_configLock);
    g_settingsSource = std::move(source);
}

PEEK_SETTINGS CHTMLPeeker::SettingsFrom(const CSettings &settings)
{
    const PROXY_SETTINGS proxy = HttpProxySettingsFrom(settings.GetProxy());
    PEEK_SETTINGS out;
    out.HttpEnabled = proxy.HttpEnabled;
    out.HttpProxy = proxy.HttpProxy;
    out.HttpPort = proxy.HttpPort;
    out.HttpLogin = proxy.HttpLogin;
    out.HttpUsername = proxy.HttpUsername;
    out.HttpPassword = proxy.HttpPassword;
    out.UserAgentString = settings.GetConnection().UserAgentString;
    out.YouTubeVideoDownloadQuality = settings.GetDownload().YouTubeVideoDownloadQuality;
    return out;
}

void CHTMLPeeker::SetWaitLimit(quint32 milliseconds)
{
    // Takes effect at the next wait; a PeekHTMLFile already waiting keeps the limit it read.
    g_waitLimit = milliseconds;
}

quint32 CHTMLPeeker::WaitLimit()
{
    return g_waitLimit.load();
}

void CHTMLPeeker::SetParserLibrary(std::shared_ptr<CParserLibrary> library)
{
    // A null library removes the override, and PeekHTMLFile then uses CParserLibrary::Current().
    std::lock_guard<std::mutex> guard(g_configLock);
    g_parserOverride = std::move(library);
}

// ---------------------------------------------------------------------------
// Text routines

QString CHTMLPeeker::CleanTitle(const QString &title)
{
    // Tabs and line breaks vanish, while spaces and characters with a meaning in paths or file
    // names become '_': "A: B/C" gives "A__B_C". Replacing '/' matters because PeekHTMLFile puts
    // the name behind the last slash of its result.
    QString out;
    out.reserve(title.size());
    for (QChar c : title) {
        if (c == u'\t' || c == u'\r' || c == u'\n')
            continue;
        if (c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<'
            || c == u'>' || c == u'|' || c == u' ')
            out += u'_';
        else
            out += c;
    }
    return out;
}

// Removes the first occurrence of key with its value. For the key "begin=", "?id=1&begin=0&x=2"
// becomes "?id=1&x=2", where the '&' after the value goes too.
void CHTMLPeeker::RemoveQueryParameter(QString &url, const QString &key)
{
    const qsizetype k = url.indexOf(key);
    if (k < 0)
        return;
    const qsizetype amp = url.indexOf(u'&', k);
    if (amp >= 0)
        url.remove(k, amp - k + 1);
    else
        url.truncate(std::max<qsizetype>(0, k - 1));
}

// An empty host is the sign of failure, for another scheme, a bad port or a missing host name;
// port may already be set then, so callers must test host. After the scheme, "u:p@host:8080/a?b#c"
// gives host "host:8080", path "/a?b" and port 8080.
void CHTMLPeeker::SplitURL(const QString &url, QString &host, QString &path, quint16 &port)
{
    host.clear();
    path.clear();
    port = 0;
    qsizetype start;
    quint16 defaultPort;
    if (url.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive)) {
        start = 7;
        defaultPort = 80;
    } else if (url.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)) {
        start = 8;
        defaultPort = 443;
    } else {
        return;
    }
    qsizetype end = start;
    // A query or fragment can follow the host directly, so '/' alone is not enough to end it:
    // "host?x" gives the host "host" and the path "/?x".
    while (end < url.size() && url[end] != u'/' && url[end] != u'?' && url[end] != u'#')
        ++end;
    QString authority = url.mid(start, end - start);
    // Without an '@' lastIndexOf gives -1, so the cut starts at 0 and keeps everything.
    authority = authority.mid(authority.lastIndexOf(u'@') + 1); // a login is never sent as the host
    QString rest = url.mid(end);
    // The fragment is meant for the client alone and is not part of a request.
    rest.truncate(rest.indexOf(u'#') < 0 ? rest.size() : rest.indexOf(u'#'));
    if (!rest.startsWith(u'/'))
        rest.prepend(u'/'); // a URL without a path asks for "/"
    const qsizetype colon = authority.lastIndexOf(u':');
    port = defaultPort;
    if (colon >= 0) {
        bool ok = false;
        const uint value = authority.mid(colon + 1).toUInt(&ok, 10);
        if (!ok || value == 0 || value > 65535)
            return;
        port = quint16(value);
    }
    if (authority.isEmpty() || colon == 0)
        return;
    // The host keeps an explicit port, as the Host header needs it; the socket thread strips it
    // again before connecting.
    host = authority;
    path = rest;
}

// Joins the name and value of each cookie and leaves out the attributes. Two header lines with
// "a=1; Path=/" and "b=2" give "a=1;b=2;".
QString CHTMLPeeker::CollectCookies(const QString &header)
{
    QString cookies;
    const QString key = QStringLiteral("set-cookie: ");
    for (qsizetype at = header.indexOf(key, 0, Qt::CaseInsensitive); at >= 0;
         at = header.indexOf(key, at, Qt::CaseInsensitive)) {
        at += key.size();
        // A cookie ends at its ';' or at the end of its line: a header line
        // break never becomes part of a cookie value.
        qsizetype eol = header.indexOf(u'\r', at);
        if (eol < 0)
            eol = header.size();
        const qsizetype semi = header.indexOf(u';', at);
        // A ';' beyond the line end belongs to a later header line and must not end this cookie.
        if (semi >= 0 && semi < eol) {
            cookies += header.mid(at, semi - at + 1);
        } else {
            const QString value = header.mid(at, eol - at).trimmed();
            if (!value.isEmpty())
                cookies += value + u';';
        }
    }
    return cookies;
}

// ---------------------------------------------------------------------------
// Fetch threads

quint32 CHTMLPeeker::HTMLPeekerThreadFunc(void *argument)
{
    // Takes over the heap copy made by PeekHTMLFile and frees it on every return. The local
    // shared_ptr keeps the state alive even after the peeker has dropped it.
    std::unique_ptr<std::shared_ptr<PEEK_STATE>> holder(static_cast<std::shared_ptr<PEEK_STATE> *>(argument));
    const std::shared_ptr<PEEK_STATE> state = *holder;
    PEEK_STATE &s = *state;
    const PEEK_SETTINGS &settings = s.settings;

    QString host, path;
    quint16 port;
    SplitURL(s.strPageURL, host, path, port);
    const qsizetype videoId = path.indexOf(QStringLiteral("video_id="));
    if (videoId >= 0) {
        // 9 is the length of "video_id=". The value runs to the next "&amp;", or to the end
        // without one: "/get?video_id=abc&amp;t=1" becomes "/watch?v=abc". Only the request path
        // changes; the parser still receives the original page address.
        const qsizetype from = videoId + 9;
        const qsizetype amp = path.indexOf(QStringLiteral("&amp;"), from);
        path = QStringLiteral("/watch?v=") + path.mid(from, amp < 0 ? -1 : amp - from);
    }
    // An enabled proxy without a host name is ignored, and the connection goes directly to the
    // page's host.
    const bool proxy = settings.HttpEnabled && !settings.HttpProxy.isEmpty();
    // Text from a page or a setting never adds a line to the request.
    if (host.isEmpty() || HasControlBreak(host) || HasControlBreak(path)
        || HasControlBreak(settings.UserAgentString)
        || (proxy
            && (HasControlBreak(settings.HttpProxy) || HasControlBreak(settings.HttpUsername)
                || HasControlBreak(settings.HttpPassword)))) {
        Finish(state, nullptr);
        return 0;
    }

    path = QString::fromLatin1(platform::HttpWire::RequestTarget(path));
    // A proxy needs the whole address in the request line to know which server to ask; a direct
    // server gets the path only.
    QString request = proxy ? QStringLiteral("GET http://") + host + path + QStringLiteral(" HTTP/1.1\n")
                            : QStringLiteral("GET ") + path + QStringLiteral(" HTTP/1.1\n");
    request += QStringLiteral("Host: ") + host + u'\n';
    request += QStringLiteral("Accept: */*\n");
    if (proxy && settings.HttpLogin) {
        request += QStringLiteral("Proxy-Authorization: ")
            + QString::fromLatin1(
                       platform::HttpWire::BasicCredentials(settings.HttpUsername, settings.HttpPassword))
            + QStringLiteral("\r\n");
    }
    request += QStringLiteral("Range: bytes= 0-\n");
    if (!settings.UserAgentString.isEmpty())
        request += QStringLiteral("User-Agent: ") + settings.UserAgentString + u'\n';
    else
        request += QStringLiteral("User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n");
    request += QStringLiteral("Pragma: no-cache\nCache-Control: no-cache\nConnection: Keep-Alive\n\n");

    // The port is passed to Connect separately, so "host:8080" is reduced to "host" here.
    QString connectHost = host.section(u':', 0, 0);
    quint16 connectPort = port;
    if (proxy) {
        connectHost = settings.HttpProxy;
        connectPort = quint16(settings.HttpPort);
    }

    FetchResult result;
    // The flag is tested again after Connect because an abort may arrive while the connection is
    // being made. Each later step depends on ok, so a failure falls through to the common Close
    // and Finish.
    bool ok = !s.nAbort.load() && s.socket.Create()
        && s.socket.Connect(connectHost.toUtf8().constData(), connectPort) && !s.nAbort.load();
    if (ok) {
        const QByteArray bytes = request.toUtf8();
        ok = s.socket.SendAll(bytes.constData(), size_t(bytes.size()));
    }
    CHTTPSocketReader reader(s.socket);
    CHTTPHeaderReader head;
    QByteArray header;
    ok = ok
        && reader.ReadHeader(head, kHeaderTimeoutSec, kMaxHeaderBytes, &header)
            == CHTTPSocketReader::Head::Done
        && IsPageAnswer(head.Result()) && !s.nAbort.load();
    QByteArray body;
    if (ok) {
        // Cookies are taken from the raw header block, since a page may set several under the same
        // header name.
        result.cookies = CollectCookies(QString::fromUtf8(header));
        ok = ReadPageBody(s, reader, head, body);
    }
    // The connection is given up before the parser runs, which may take long and needs only the
    // text.
    s.socket.Close();
    QString text;
    if (ok) {
        text = RedecodePageText(body);
        ok = !text.isEmpty() && !s.nAbort.load();
    }
    if (ok) {
        ChooseVideoStream(s, s.strPageURL, text, result);
        // Without an address or a title PeekHTMLFile rejects the result, so there is nothing to
        // tidy.
        if (!result.videoURL.isEmpty() && !result.title.isEmpty()) {
            RemoveQueryParameter(result.videoURL, QStringLiteral("begin="));
            RemoveQueryParameter(result.videoURL, QStringLiteral("noflv="));
        }
    }
    Finish(state, ok ? &result : nullptr);
    return 0;
}

// The counterpart of the socket thread for https and for callers that ask for it. It does not
// collect cookies, so a successful PeekHTMLFile returns an empty cookie string on this path.
quint32 CHTMLPeeker::HTMLPeekerThreadFuncInet(void *argument)
{
    std::unique_ptr<std::shared_ptr<PEEK_STATE>> holder(static_cast<std::shared_ptr<PEEK_STATE> *>(argument));
    const std::shared_ptr<PEEK_STATE> state = *holder;
    PEEK_STATE &s = *state;

    QByteArray bytes;
    bool ok = false;
    {
        platform::InetRequest request(Session());
        {
            // The request is registered before nAbort is tested, while the stopping side sets
            // nAbort before it looks at pInet. An abort is therefore seen by the test below or
            // cancels the registered request.
            std::lock_guard<std::mutex> guard(s.lock);
            s.pInet = &request;
        }
        if (!s.nAbort.load() && request.Open(s.strPageURL)) {
            // The layer followed the redirects: only an accepted answer is the page.
            const int status = request.Status();
            if (IsPageAnswer(CHTTPHeaderReader::MapStatus(status, true)) && !s.nAbort.load()) {
                ok = true;
                char piece[1024];
                for (;;) {
                    const qint64 n = request.Read(piece, sizeof piece);
                    if (n <= 0)
                        break;
                    // Each piece counts up to its first zero byte.
                    const qsizetype len = qsizetype(qstrnlen(piece, size_t(n)));
                    // Tested before the append, so the collected page never exceeds kMaxBodyBytes;
                    // going over discards the whole page.
                    if (bytes.size() + len > kMaxBodyBytes || s.nAbort.load()) {
                        ok = false;
                        break;
                    }
                    bytes.append(piece, len);
                }
            }
        }
        // The pointer is cleared under the lock while request still exists. The guard is declared
        // later and so is destroyed first, and nobody can cancel a request that is gone.
        std::lock_guard<std::mutex> guard(s.lock);
        s.pInet = nullptr;
    }
    FetchResult result;
    const QString text = QString::fromUtf8(bytes);
    ok = ok && !text.isEmpty() && !s.nAbort.load();
    if (ok)
        ChooseVideoStream(s, s.strPageURL, text, result);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Finish(state, ok ? &result : nullptr);
    return 0;
}

// ---------------------------------------------------------------------------
// The peeker

CHTMLPeeker::CHTMLPeeker()
    : m_mapKey(this)
{
    // Registration lets the global map reach this peeker; the destructor takes it out again.
    if (auto map = CHTMLPeekerMap::Global())
        map->Add(this);
}

CHTMLPeeker::~CHTMLPeeker()
{
    if (auto map = CHTMLPeekerMap::Global())
        map->Remove(this); // stops a running fetch
    else
        Abort();
}

// Blocks until the fetch ends, is aborted or reaches WaitLimit(). The outputs are written only on
// success, so result and cookies keep their old contents after a failure.
int CHTMLPeeker::PeekHTMLFile(const QString &pageUrl, const void *cancel, QString &result, QString &cookies,
                              int useWinINet)
{
    (void)cancel; // the caller's flag is not consulted; Abort stops a fetch
    auto state = std::make_shared<PEEK_STATE>();
    state->strPageURL = pageUrl;
    {
        // The settings source runs with g_configLock held, so it must not call a setter that takes
        // the same lock; that would deadlock.
        std::lock_guard<std::mutex> guard(g_configLock);
        if (g_settingsSource)
            state->settings = g_settingsSource();
        state->parser = g_parserOverride;
        state->poster = g_poster;
    }
    if (!state->parser)
        state->parser = CParserLibrary::Current();
    {
        // Published before the thread starts, so that Abort from another thread can find the
        // fetch.
        std::lock_guard<std::mutex> guard(m_stateLock);
        m_state = state;
    }
    // https goes through the HTTP/TLS layer: never as plain http.
    const bool inet = useWinINet || pageUrl.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
    // The thread function takes a plain pointer, so a shared_ptr on the heap carries the reference
    // across. The thread frees it once it runs; if no thread was created, it is deleted here.
    auto *argument = new std::shared_ptr<PEEK_STATE>(state);
    const quint32 id =
        ThreadLib::CreateThreadEx(inet ? HTMLPeekerThreadFuncInet : HTMLPeekerThreadFunc, argument, 4096);
    if (!id) {
        delete argument;
        return kPeekFailure;
    }
    // Stored before the thread is resumed; a later store could overwrite the zero that Finish
    // writes and make an ended thread look alive.
    state->nThreadID = id;
    ThreadLib::SetThreadName(id, QStringLiteral("HTMLPeekerThreadFunc in PeekHTMLFile"));
    // A weak reference, so the registered stop routine does not keep the state alive by itself.
    std::weak_ptr<PEEK_STATE> weak = state;
    ThreadLib::SetStopRoutine(id, [weak] {
        if (auto s = weak.lock()) {
            s->nAbort = 1;
            s->socket.Close();
            std::lock_guard<std::mutex> guard(s->lock);
            if (s->pInet)
                s->pInet->Cancel();
        }
    });
    if (!ThreadLib::ResumeThread(id))
        return kPeekFailure;

    // doneLock is taken from the start, so this wait succeeds only after Finish or AbortState has
    // released it.
    if (!state->doneLock.TimedLock(WaitLimit())) {
        // Time-out: stop the fetch and abandon its thread, which owns its state.
        state->nAbort = 1;
        ThreadLib::TerminateThread(id);
        // Forget it: destroying the peeker then does not wait for it again.
        std::lock_guard<std::mutex> guard(m_stateLock);
        // Another call may have put its own state here meanwhile, and that one must stay reachable
        // for Abort.
        if (m_state == state)
            m_state.reset();
        return kPeekFailure;
    }
    // AbortState can release doneLock while the thread is still running, so the fields are read
    // under the lock and bFinished decides whether they count.
    std::lock_guard<std::mutex> guard(state->lock);
    if (!state->bFinished || state->strVideoURL.isEmpty() || state->strTitle.isEmpty())
        return kPeekFailure;
    QString name = CleanTitle(state->strTitle) + u'.' + state->strType;
    MakeValidFileName(name);
    // The file name travels as a last path part behind the stream's address: title "My clip" and
    // type "mp4" add "/My_clip.mp4".
    result = state->strVideoURL + u'/' + name;
    cookies = state->strCookies;
    return kPeekSuccess;
}

void CHTMLPeeker::Abort()
{
    std::shared_ptr<PEEK_STATE> state;
    {
        // Only the pointer is copied under m_stateLock. AbortState may wait for seconds, and
        // holding the lock that long would block PeekHTMLFile.
        std::lock_guard<std::mutex> guard(m_stateLock);
        state = m_state;
    }
    AbortState(state);
}

void CHTMLPeeker::AbortState(const std::shared_ptr<PEEK_STATE> &state)
{
    if (!state)
        return;
    const quint32 id = state->nThreadID.load();
    if (!id)
        return;
    // The flag comes first, so a thread woken by the closed socket already finds it set and does
    // not store a result.
    state->nAbort = 1;
    state->socket.Close();
    {
        std::unique_lock<std::mutex> guard(state->lock);
        if (state->pInet)
            state->pInet->Cancel();
        // Waits up to ten times 500 ms, about 5 seconds. wait_for gives up the lock while
        // sleeping, which lets Finish take it and set bEnded.
        for (int i = 0; i < 10 && !state->bEnded; ++i)
            state->endedSignal.wait_for(guard, std::chrono::milliseconds(500));
        if (state->bEnded)
            return;
    }
    // Still running (blocked in the parser library, say): abandon it and let
    // the caller go; the thread finishes on its own shared state.
    ThreadLib::TerminateThread(id);
    // Lets a PeekHTMLFile that is still waiting go on; it finds bFinished false and reports
    // failure.
    state->doneLock.Unlock();
}
