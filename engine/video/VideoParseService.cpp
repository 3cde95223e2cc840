/*
 * Turns page addresses into queued video results and posts a notice for each when a poster is set.
 * The type passed to RequestParse picks the way: 1 starts a thread that fetches and resolves the
 * page, 0 builds the result at once from the address itself. Both end in SHARED::PushResult, whose
 * queue TakeResults copies and ClearResults empties. Shutdown flags the running requests and waits
 * a bounded time; threads still running then carry on through their references to SHARED.
 */
#include "engine/video/VideoParseService.h"

#include "engine/video/HTMLPeeker.h"
#include "util/PathNames.h"
#include "util/SemaphoreLock.h"
#include "util/ThreadLib.h"

#include <map>

namespace {

std::atomic<int> g_liveParseThreads {0};

} // namespace

// A running parse: owned by its thread.
struct PARSE_REQUEST
{
    QString strURL;
    std::atomic<quint32> nAbort {0};
    quint32 nThreadID = 0;
    // Forms a cycle with SHARED's request map, which erasing the request breaks; without the erase
    // neither would be freed.
    std::shared_ptr<CVideoParseService::SHARED> service;
};

// What the service shares with its parse threads.
struct CVideoParseService::SHARED
{
    void PushResult(const QString &videoURL, const QString &fileName)
    {
        {
            std::lock_guard<std::mutex> guard(resultsLock);
            results.push_back({videoURL, fileName});
        }
        // Posted after the lock is released, so the receiver can take it at once.
        Poster post;
        {
            std::lock_guard<std::mutex> guard(configLock);
            // Called from a copy outside the lock, so a poster that itself calls SetPoster does
            // not deadlock.
            post = poster;
        }
        if (post)
            post(UM_VIDEO_PARSE_DONE, 0, 0);
    }

    std::mutex resultsLock; // the results' critical section
    std::vector<VIDEO_PARSE_RESULT> results;

    std::mutex configLock; // guards poster and fetcher
    Poster poster;
    PageFetcher fetcher;

    CSemaphoreLock requestLock {CSemaphoreLock::kOpen};
    std::map<quint32, std::shared_ptr<PARSE_REQUEST>> requests;
    CSemaphoreLock allDone; // held from creation; released when the last request ends after stop
    std::atomic<quint32> stop {0};
};

CVideoParseService::CVideoParseService(const QString &libraryPath)
    : m_shared(std::make_shared<SHARED>())
{
    m_parser = CParserLibrary::Load(libraryPath);
    if (m_parser)
        CParserLibrary::SetCurrent(m_parser);
}

CVideoParseService::~CVideoParseService()
{
    Shutdown();
}

void CVideoParseService::SetPoster(Poster poster)
{
    std::lock_guard<std::mutex> guard(m_shared->configLock);
    m_shared->poster = std::move(poster);
}

void CVideoParseService::SetPageFetcher(PageFetcher fetcher)
{
    std::lock_guard<std::mutex> guard(m_shared->configLock);
    m_shared->fetcher = std::move(fetcher);
}

// ---------------------------------------------------------------------------
// Site table

void CVideoParseService::InitSiteTable()
{
    // One record is filled and appended per site; each entry keeps its own copy.
    std::vector<SITE_INFO> table;
    SITE_INFO site;
    site.NAME = QStringLiteral("Youtube");
    site.DETECTTYPE = 1;
    site.DOMAIN = QStringLiteral("youtube.com");
    site.PATTERN = QStringLiteral("://www.youtube.com/watch");
    table.push_back(site);
    site.NAME = QStringLiteral("DailyMotion");
    site.DOMAIN = QStringLiteral("dailymotion.com");
    // The record still holds the previous site's values: DETECTTYPE 1 carries over, but a kept
    // pattern would reject every DailyMotion page.
    site.PATTERN.clear();
    table.push_back(site);
    site.NAME = QStringLiteral("Metacafe");
    site.DOMAIN = QStringLiteral("metacafe.com");
    table.push_back(site);
    ReplaceSiteTable(std::move(table));
}

void CVideoParseService::ReplaceSiteTable(std::vector<SITE_INFO> sites)
{
    std::lock_guard<std::mutex> guard(m_siteLock);
    m_siteTable.swap(sites);
    // The old table is freed when `sites` goes, still under the lock: cheap.
}

std::vector<SITE_INFO> CVideoParseService::GetSiteTable() const
{
    std::lock_guard<std::mutex> guard(m_siteLock);
    return m_siteTable;
}

QString CVideoParseService::RedirectPrefix()
{
    return QStringLiteral("https://www.google.com/url?q=");
}

void CVideoParseService::StripRedirectPrefix(QString &url)
{
    const QString prefix = RedirectPrefix();
    const qsizetype at = url.indexOf(prefix);
    if (at >= 0)
        url = url.mid(at + prefix.size()); // not decoded
}

QString CVideoParseService::GetURLHost(const QString &url)
{
    const qsizetype at = url.indexOf(QStringLiteral("//"));
    if (at < 0)
        return QString();
    const qsizetype from = at + 2;
    const qsizetype slash = url.indexOf(u'/', from);
    return slash < 0 ? url.mid(from) : url.mid(from, slash - from);
}

QString CVideoParseService::GetURLExtension(const QString &url)
{
    // The query is cut first so that its dots do not count: "v.mp4?t=1.5" gives "mp4", not "5".
    const qsizetype query = url.indexOf(u'?');
    const QString path = query < 0 ? url : url.left(query);
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot < 0 ? QString() : path.mid(dot + 1);
}

int CVideoParseService::IsVideoSiteURL(QString &url) const
{
    StripRedirectPrefix(url);
    const QString host = GetURLHost(url);
    if (host.isEmpty())
        return 0;
    std::lock_guard<std::mutex> guard(m_siteLock);
    for (const SITE_INFO &site : m_siteTable) {
        // A plain text suffix: the first site whose domain ends the host decides.
        if (site.DOMAIN.isEmpty() || !host.endsWith(site.DOMAIN, Qt::CaseInsensitive))
            continue;
        // A domain match without the pattern ends the search with 0: a youtube.com page outside
        // /watch is no video page, whatever later entries hold.
        return (site.PATTERN.isEmpty() || url.contains(site.PATTERN)) ? 1 : 0;
    }
    return 0;
}

// Works on a copy, so the caller's address keeps its redirect prefix. The result 0 stands both for
// an address that is no video page and for a site of DETECTTYPE 0.
int CVideoParseService::GetDetectType(const QString &url) const
{
    QString unwrapped = url;
    if (!IsVideoSiteURL(unwrapped))
        return 0;
    SITE_INFO site;
    site.DOMAIN = GetURLHost(unwrapped);
    // The two lookups lock the table separately; a replacement between them can drop the site,
    // which gives -1.
    if (!FindSite(site))
        return -1;
    return site.DETECTTYPE;
}

// The argument goes both ways: DOMAIN brings in a full host, and a match overwrites the whole
// record, DOMAIN then being the table's suffix. No match leaves it untouched. PATTERN is not
// tested.
int CVideoParseService::FindSite(SITE_INFO &site) const
{
    const QString host = site.DOMAIN;
    if (host.isEmpty())
        return 0;
    std::lock_guard<std::mutex> guard(m_siteLock);
    for (const SITE_INFO &entry : m_siteTable) {
        if (!entry.DOMAIN.isEmpty() && host.endsWith(entry.DOMAIN, Qt::CaseInsensitive)) {
            site = entry;
            return 1;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Requests

void CVideoParseService::RequestParse(QString &url, int &type)
{
    if (type == -1 || url.isEmpty() || m_shutDown)
        return;
    if (type == 1) {
        type = -1; // the caller does not ask again for this page
        StripRedirectPrefix(url);
        auto request = std::make_shared<PARSE_REQUEST>();
        request->strURL = url;
        request->service = m_shared;
        // The void pointer cannot carry ownership, so a heap copy of the shared pointer does;
        // PerformServerParse takes it over, and it is deleted here when no thread was made.
        auto *argument = new std::shared_ptr<PARSE_REQUEST>(request);
        const quint32 id = ThreadLib::CreateThread(PerformServerParse, argument);
        if (!id) {
            delete argument;
            return;
        }
        // The id, the live count and the map entry must be in place before ResumeThread, since the
        // thread reads the id, erases the entry and lowers the count as it ends. An entry added
        // later could stay behind and keep Shutdown waiting.
        request->nThreadID = id;
        ThreadLib::SetThreadName(id, QStringLiteral("PerformServerParse"));
        ++g_liveParseThreads;
        m_shared->requestLock.Lock();
        m_shared->requests[id] = request;
        m_shared->requestLock.Unlock();
        if (!ThreadLib::ResumeThread(id)) {
            m_shared->requestLock.Lock();
            m_shared->requests.erase(id);
            m_shared->requestLock.Unlock();
            ThreadLib::TerminateThread(id); // ends without running its routine
            --g_liveParseThreads;
        }
        return;
    }
    if (type == 0) {
        QString media = url;
        QString ext = GetURLExtension(media);
        const QString lower = ext.toLower();
        bool taken = lower == u"flv" || lower == u"mp4";
        // An address holding both "hlv" and "url=" wraps the media address: the text after the
        // first "url=" is used, so "p.hlv?url=m.flv" yields "m.flv" with extension "flv".
        if (!taken && media.contains(QStringLiteral("hlv")) && media.contains(QStringLiteral("url="))) {
            media = media.mid(media.indexOf(QStringLiteral("url=")) + 4);
            ext = GetURLExtension(media);
            taken = true;
        }
        if (!taken)
            return;
        const QString title = m_currentView ? m_currentView->GetPageTitle() : QStringLiteral("VIDEO");
        QString name = u'[' + ext.toUpper() + QStringLiteral("]-") + title + u'.' + ext.toLower();
        MakeValidFileName(name); // the title comes from a page
        PushResult(media, name);
    }
}

quint32 CVideoParseService::PerformServerParse(void *argument)
{
    std::unique_ptr<std::shared_ptr<PARSE_REQUEST>> holder(
        static_cast<std::shared_ptr<PARSE_REQUEST> *>(argument));
    const std::shared_ptr<PARSE_REQUEST> request = *holder;
    const std::shared_ptr<SHARED> shared = request->service;

    PageFetcher fetcher;
    {
        std::lock_guard<std::mutex> guard(shared->configLock);
        fetcher = shared->fetcher;
    }
    QString result, cookies;
    int code;
    if (fetcher) {
        code = fetcher(request->strURL, &request->nAbort, result, cookies);
    } else {
        CHTMLPeeker peeker;
        code = peeker.PeekHTMLFile(request->strURL, &request->nAbort, result, cookies, 1);
    }
    // The peeker does not consult the abort flag, so a page that resolves after an abort is
    // dropped here.
    if (code == CHTMLPeeker::kPeekSuccess && !request->nAbort.load()) {
        // The last slash separates the two parts, since the video address has slashes of its own:
        // "a/b?id=1/Clip.mp4" gives "a/b?id=1" and the name "[MP4]-Clip.mp4".
        const qsizetype slash = result.lastIndexOf(u'/');
        if (slash >= 0) {
            const QString videoURL = result.left(slash);
            QString titlePart = result.mid(slash + 1);
            MakeValidFileName(titlePart);
            QString name = u'[' + GetURLExtension(titlePart).toUpper() + QStringLiteral("]-") + titlePart;
            MakeValidFileName(name);
            shared->PushResult(videoURL, name);
        }
    }
    // Erasing and testing for the last request share one lock, so when several threads end
    // together after stop, just the one that empties the map releases allDone.
    shared->requestLock.Lock();
    shared->requests.erase(request->nThreadID);
    if (shared->requests.empty() && shared->stop.load())
        shared->allDone.Unlock();
    shared->requestLock.Unlock();
    --g_liveParseThreads;
    return 0;
}

void CVideoParseService::PushResult(const QString &videoURL, const QString &fileName)
{
    m_shared->PushResult(videoURL, fileName);
}

int CVideoParseService::TakeResults(std::vector<VIDEO_PARSE_RESULT> &results) const
{
    std::lock_guard<std::mutex> guard(m_shared->resultsLock);
    results = m_shared->results; // a copy: the queue keeps them
    return results.empty() ? 0 : 1;
}

void CVideoParseService::ClearResults()
{
    std::lock_guard<std::mutex> guard(m_shared->resultsLock);
    m_shared->results.clear();
}

void CVideoParseService::AbortAll()
{
    // Raises flags and does not wait. The lock keeps ending threads from erasing entries during
    // the walk.
    m_shared->requestLock.Lock();
    for (auto &entry : m_shared->requests)
        entry.second->nAbort = 1;
    m_shared->requestLock.Unlock();
}

void CVideoParseService::Shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    // Set before the map is checked: a thread that ends afterwards sees it and releases allDone,
    // and one that ended earlier is already out of the map, so no wakeup is missed.
    m_shared->stop = 1;
    AbortAll();
    for (int round = 0; round < kShutdownRounds; ++round) {
        m_shared->requestLock.Lock();
        const bool remain = !m_shared->requests.empty();
        m_shared->requestLock.Unlock();
        if (!remain)
            break;
        // Returns early when the last request releases allDone; otherwise three rounds of 5000 ms
        // bound the wait to about 15 s by default.
        m_shared->allDone.TimedLock(m_shutdownWaitMs);
    }
    // Requests still running keep the library through their own references;
    // it is unloaded when the last of them ends.
    if (m_parser && CParserLibrary::Current() == m_parser)
        CParserLibrary::SetCurrent(nullptr);
    m_parser.reset();
}

int CVideoParseService::LiveParseThreads()
{
    return g_liveParseThreads.load();
}
