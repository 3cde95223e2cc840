/*
 * Fetches one web page on a worker thread and publishes the links found in it. Start records a
 * GRAB in the registry and hands the thread a share of it; the thread opens the page, follows
 * redirects, picks a body reader by how the length is known, and passes the bytes to CLinkParser.
 * Results land in SHARED under its lock, and the grab tests its own abort flag under that same
 * lock before writing. Where both locks are needed, the shared lock is taken before clientLock.
 * The thread's last steps are to leave the registry and post the end message.
 */
#include "core/leech/LinkGrabber.h"

#include "core/leech/LinkRules.h"
#include "engine/net/HTTP.h"
#include "engine/net/HTTPS.h"
#include "platform/TraceSink.h"
#include "util/ThreadLib.h"
#include "util/URLNames.h"

#include <QElapsedTimer>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

using platform::TraceSink;

namespace {

std::atomic<uint32_t> g_fetchLimitMs {60000};
std::atomic<uint32_t> g_waitSeconds {15};
constexpr uint32_t kPiece = 4096;

enum class BODY { Read, Cut, Failed };

} // namespace

struct CLinkGrabber::SHARED
{
    mutable std::mutex lock;
    std::condition_variable ended;
    uint32_t nStatusID = 0;
    QString strPageURL;
    QString strFileName;
    std::vector<FOUND_LINK> links;
    // A registered GRAB holds a share of SHARED and SHARED holds a share of the GRAB, a cycle that
    // keeps both alive while the thread runs. Erasing the entry breaks it; a path that ended a
    // grab without the erase would leak the state and make WaitAllEnded time out.
    std::map<quint64, std::shared_ptr<GRAB>> registry; // running grabs by serial
    quint64 nNewest = 0;
    Poster post;
};

struct CLinkGrabber::GRAB
{
    quint64 nSerial = 0;
    GRAB_REQUEST request;
    std::shared_ptr<SHARED> shared;
    std::atomic<int> abort {0};
    std::mutex clientLock; // guards pClient against a Close from the window
    CGenericProtocol *pClient = nullptr;

    bool Aborted() const { return abort.load() != 0; }

    // Writes the status unless this grab was aborted; posts the change.
    void SetStatus(uint32_t id)
    {
        {
            // Start raises the flag and resets the fields in one locked step. Testing the flag
            // under the same lock means a late status is either written before the reset and wiped
            // by it, or not written at all.
            std::lock_guard<std::mutex> guard(shared->lock);
            if (Aborted())
                return;
            shared->nStatusID = id;
        }
        // Posted after the lock is released: the mutex is not recursive, so a poster that called
        // StatusID directly would deadlock inside the guard.
        shared->post(UM_GRABBER_STATUS);
    }

    // Publishes the client for CloseClient, or withdraws it with null. The thread withdraws it
    // before destroying the client, which keeps CloseClient from touching a freed object.
    void SetClient(CGenericProtocol *client)
    {
        std::lock_guard<std::mutex> guard(clientLock);
        pClient = client;
    }

    void CloseClient()
    {
        std::lock_guard<std::mutex> guard(clientLock);
        if (pClient)
            pClient->Close();
    }
};

namespace {

using GRAB = CLinkGrabber::GRAB;

// The client of the page's scheme; null for any other scheme.
std::unique_ptr<CGenericProtocol> ClientFor(const QString &url, const QString &userAgent)
{
    if (url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
        auto http = std::make_unique<CHTTP>();
        http->SetUserAgent(userAgent);
        return http;
    }
    if (url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return std::make_unique<CHTTPS>();
    return nullptr;
}

// A body of a known length: its first kMaxPageBytes bytes.
BODY ReadKnownLength(GRAB &grab, CGenericProtocol &client, uint64_t length, const QElapsedTimer &clock,
                     QByteArray &body)
{
    // For a length of 10000 the reads are 4096, 4096 and 1808 bytes. For 20 MiB, wanted is
    // 16777216, and even a full read returns Cut because length exceeds it.
    const uint64_t wanted = std::min<uint64_t>(length, uint64_t(CLinkGrabber::kMaxPageBytes));
    body.resize(qsizetype(wanted));
    uint64_t at = 0;
    while (at < wanted) {
        if (grab.Aborted() || clock.elapsed() > g_fetchLimitMs.load())
            break;
        const uint32_t piece = uint32_t(std::min<uint64_t>(kPiece, wanted - at));
        if (client.Read(body.data() + at, piece, g_waitSeconds.load()) != piece)
            return BODY::Failed;
        at += piece;
    }
    if (grab.Aborted())
        return BODY::Failed;
    if (at < wanted) { // out of time: what came is the page
        body.truncate(qsizetype(at));
        return BODY::Cut;
    }
    return length > wanted ? BODY::Cut : BODY::Read;
}

// A chunked body, or one that runs to the end of the connection (the HTTP
// client hands out such a body as chunks): any failed read fails it whole.
BODY ReadChunked(GRAB &grab, CHTTP &http, const QElapsedTimer &clock, QByteArray &body)
{
    const uint32_t wait = g_waitSeconds.load();
    for (;;) {
        if (grab.Aborted())
            return BODY::Failed;
        if (clock.elapsed() > g_fetchLimitMs.load())
            return BODY::Cut;
        uint32_t size = 0;
        if (!http.ReadChunkSize(size, wait))
            return BODY::Failed;
        if (size == 0)
            return BODY::Read;
        // With 1000 bytes of room, a 1000-byte chunk is taken whole and the next size decides
        // between Read and Cut; a 1001-byte chunk gives its first 1000 bytes and ends the page as
        // Cut.
        const qsizetype room = CLinkGrabber::kMaxPageBytes - body.size();
        const qsizetype at = body.size();
        if (qsizetype(size) <= room) {
            body.resize(at + qsizetype(size));
            if (!http.ReadChunk(body.data() + at, size, wait))
                return BODY::Failed;
            continue;
        }
        // Past the bound: only the bytes that still fit are read. The chunk's
        // data is contiguous on the connection, so a plain read takes them.
        body.resize(at + room);
        return http.Read(body.data() + at, uint32_t(room), wait) == uint32_t(room) ? BODY::Cut : BODY::Failed;
    }
}

// An HTTPS body without a length: the TLS layer de-chunks and tells only that
// the data ended, so what came before the end is the page.
BODY ReadToEnd(GRAB &grab, CGenericProtocol &client, const QElapsedTimer &clock, QByteArray &body)
{
    char piece[kPiece];
    for (;;) {
        if (grab.Aborted())
            return BODY::Failed;
        if (clock.elapsed() > g_fetchLimitMs.load())
            return BODY::Cut;
        const uint32_t got = client.Read(piece, kPiece, g_waitSeconds.load());
        if (got == 0)
            return BODY::Read;
        const qsizetype room = CLinkGrabber::kMaxPageBytes - body.size();
        // When the body becomes exactly full, got equals room and the loop goes on: a following 0
        // means the page fit, while more data appends nothing and returns Cut.
        body.append(piece, std::min<qsizetype>(room, got));
        if (qsizetype(got) > room)
            return BODY::Cut;
    }
}

// The chunked code overrides a stated length. A stated length of zero fails at once, and an empty
// body from a reader becomes Failed too, for instance when time ran out before the first piece, so
// the parser is given at least one byte.
BODY ReadPageBody(GRAB &grab, CGenericProtocol &client, const OPEN_RESULT &open, const QElapsedTimer &clock,
                  QByteArray &body)
{
    BODY result;
    if (open.LengthKnown && open.Code != PROTO_CHUNKED)
        result = open.Length == 0 ? BODY::Failed : ReadKnownLength(grab, client, open.Length, clock, body);
    else if (auto *http = dynamic_cast<CHTTP *>(&client))
        result = ReadChunked(grab, *http, clock, body);
    else
        result = ReadToEnd(grab, client, clock, body);
    if (result != BODY::Failed && body.isEmpty())
        result = BODY::Failed;
    return result;
}

QString Resolve(const QString &from, const QString &location)
{
    return QUrl(from).resolved(QUrl(location)).toString(QUrl::FullyEncoded);
}

} // namespace

CLinkGrabber::CLinkGrabber(Poster post)
    : m_shared(std::make_shared<SHARED>())
{
    CLinkParser::Init();
    // Calling an empty std::function throws, so a missing poster becomes one that does nothing. It
    // is set before any grab thread exists, which lets the grabs call it without the lock.
    m_shared->post = post ? std::move(post) : Poster([](uint32_t) {});
}

CLinkGrabber::~CLinkGrabber()
{
    AbortAll();
}

void CLinkGrabber::SetTimeLimits(uint32_t fetchMs, uint32_t waitSeconds)
{
    g_fetchLimitMs = fetchMs;
    g_waitSeconds = std::max<uint32_t>(waitSeconds, 1);
}

void CLinkGrabber::AbortAll()
{
    std::lock_guard<std::mutex> guard(m_shared->lock);
    for (auto &[serial, grab] : m_shared->registry) {
        // The flag goes up before the close. The thread works the other way round, publishing its
        // client and then testing the flag, so an abort that falls in between is caught by one
        // side or the other. Entries stay registered until their threads remove them.
        grab->abort = 1;
        grab->CloseClient();
    }
}

bool CLinkGrabber::Start(const GRAB_REQUEST &request)
{
    auto grab = std::make_shared<GRAB>();
    grab->request = request;
    grab->shared = m_shared;
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        for (auto &[serial, running] : m_shared->registry) {
            running->abort = 1;
            running->CloseClient();
        }
        m_shared->links.clear();
        m_shared->nStatusID = 0;
        m_shared->strPageURL = request.PageURL;
        m_shared->strFileName.clear();
        // Serials begin at 1 and grow with each start, so an old grab's erase cannot remove a
        // newer entry. Registering before the thread exists lets WaitAllEnded count this grab from
        // the start.
        grab->nSerial = ++m_shared->nNewest;
        m_shared->registry[grab->nSerial] = grab;
    }
    // The thread routine takes one raw pointer, so a share of the grab travels in a heap cell. The
    // unique_ptr frees that cell on failure and lets go of it once the resume has succeeded.
    auto argument = std::make_unique<std::shared_ptr<GRAB>>(grab);
    const quint32 id = ThreadLib::CreateThread(&CLinkGrabber::GetLinksThreadFunc, argument.get());
    if (id != 0) {
        ThreadLib::SetThreadName(id, QStringLiteral("GetLinks"));
        if (ThreadLib::ResumeThread(id)) {
            argument.release(); // the thread owns its share now
            return true;
        }
        // Abandoned before it ran: it ends without its routine, so the
        // argument stays ours.
        ThreadLib::TerminateThread(id);
    }
    // No thread will remove the entry on this path, so it is done here. Aborted grabs may still be
    // registered, hence the test before waking the waiters.
    std::lock_guard<std::mutex> guard(m_shared->lock);
    m_shared->registry.erase(grab->nSerial);
    if (m_shared->registry.empty())
        m_shared->ended.notify_all();
    return false;
}

bool CLinkGrabber::WaitAllEnded(uint32_t milliseconds)
{
    std::unique_lock<std::mutex> guard(m_shared->lock);
    return m_shared->ended.wait_for(guard, std::chrono::milliseconds(milliseconds),
                                    [this] { return m_shared->registry.empty(); });
}

bool CLinkGrabber::IsRunning() const
{
    std::lock_guard<std::mutex> guard(m_shared->lock);
    // Before the first Start nNewest is 0, which is no key, so the answer is false. Older aborted
    // grabs do not count here, while RunningCount includes them.
    return m_shared->registry.count(m_shared->nNewest) != 0;
}

int CLinkGrabber::RunningCount() const
{
    std::lock_guard<std::mutex> guard(m_shared->lock);
    return int(m_shared->registry.size());
}

uint32_t CLinkGrabber::StatusID() const
{
    std::lock_guard<std::mutex> guard(m_shared->lock);
    return m_shared->nStatusID;
}

QString CLinkGrabber::PageURL() const
{
    std::lock_guard<std::mutex> guard(m_shared->lock);
    return m_shared->strPageURL;
}

QString CLinkGrabber::FileName() const
{
    std::lock_guard<std::mutex> guard(m_shared->lock);
    return m_shared->strFileName;
}

std::vector<FOUND_LINK> CLinkGrabber::Links() const
{
    std::lock_guard<std::mutex> guard(m_shared->lock);
    return m_shared->links;
}

quint32 CLinkGrabber::GetLinksThreadFunc(void *argument)
{
    std::unique_ptr<std::shared_ptr<GRAB>> owned(static_cast<std::shared_ptr<GRAB> *>(argument));
    GRAB &grab = **owned;
    SHARED &shared = *grab.shared;
    QElapsedTimer clock;
    // Started before the first connection, so redirects and slow opens use up time that the body
    // would otherwise have.
    clock.start();

    grab.SetStatus(kStatusConnecting);
    QString url = grab.request.PageURL.trimmed();
    QString host, base;
    bool ok = CLinkRules::SplitPageURL(url, host, base);
    if (ok && url.indexOf(QLatin1Char('/'), url.indexOf(QLatin1String("://")) + 3) < 0)
        url += QLatin1Char('/');

    std::unique_ptr<CGenericProtocol> client;
    OPEN_RESULT open;
    for (int redirects = 0; ok && !grab.Aborted();) {
        grab.SetClient(nullptr);
        client = ClientFor(url, grab.request.UserAgent);
        if (!client) {
            ok = false;
            break;
        }
        grab.SetClient(client.get());
        // An abort that came before SetClient found no client to close, so the flag is read again
        // here.
        if (grab.Aborted())
            break;
        OPEN_REQUEST request;
        if (client->GetProtocolKind() == PROTOCOL_KIND_HTTP)
            request.Proxy = grab.request.Proxy;
        request.URL = url;
        request.Timeout = g_waitSeconds.load();
        open = client->Open(request);
        grab.SetStatus(kStatusSent);
        if (open.Code != PROTO_REDIRECT)
            break;
        // The tenth redirect is followed and the eleventh fails, which allows at most eleven
        // opens.
        if (++redirects > kMaxRedirects || open.Location.isEmpty()) {
            ok = false;
            break;
        }
        url = Resolve(url, open.Location);
        grab.SetStatus(kStatusRedirect);
    }

    QString fileName;
    if (ok && open.Code == PROTO_SERVER_FILENAME && !open.ServerFileName.isEmpty())
        fileName = open.ServerFileName;
    else if (ok
             && (open.Code == PROTO_OK || open.Code == PROTO_CHUNKED || open.Code == PROTO_SERVER_FILENAME))
        GetFileNameFromURL(url, fileName);
    else
        ok = false;

    QByteArray body;
    BODY read = BODY::Failed;
    // Here ok without an abort means the loop ended after an Open, so client is not null below.
    if (ok && !grab.Aborted()) {
        {
            std::lock_guard<std::mutex> guard(shared.lock);
            if (!grab.Aborted()) {
                shared.strPageURL = url;
                shared.strFileName = fileName;
            }
        }
        grab.SetStatus(kStatusReading);
        read = ReadPageBody(grab, *client, open, clock, body);
        if (read == BODY::Cut)
            TraceSink::WriteF("CLinkGrabber::GetLinks-%lld\r\n", static_cast<long long>(body.size()));
    }
    grab.SetClient(nullptr);
    client.reset();

    if (read != BODY::Failed && !grab.Aborted()) {
        grab.SetStatus(kStatusParsing);
        // Parsing runs outside the lock so the getters are not held up; just the hand-over of the
        // result is guarded.
        std::vector<FOUND_LINK> links = CLinkParser::ParseLinks(body, url, grab.request.Images, &grab.abort);
        std::lock_guard<std::mutex> guard(shared.lock);
        if (!grab.Aborted())
            shared.links = std::move(links);
    }
    if (!grab.Aborted())
        grab.SetStatus(read == BODY::Failed ? kStatusFailed : read == BODY::Cut ? kStatusCut : kStatusDone);

    {
        std::lock_guard<std::mutex> guard(shared.lock);
        // The share in owned keeps the grab and its shared state alive past this erase. Posting
        // afterwards means a handler that calls IsRunning for the newest grab gets false. An
        // aborted grab posts the message too.
        shared.registry.erase(grab.nSerial);
        if (shared.registry.empty())
            shared.ended.notify_all();
    }
    shared.post(UM_GRABBER_DONE);
    return 0;
}
