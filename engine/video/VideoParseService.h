#pragma once

#include "engine/video/ParserLibrary.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// One known video site. DETECTTYPE 1: its pages are resolved by the parser
// library on a parse thread; 0: its pages link media files directly.
struct SITE_INFO
{
    QString NAME;
    qint32 DETECTTYPE = 0;
    QString DOMAIN;  // host suffix
    QString PATTERN; // text the URL must hold; empty = none
};

// One resolved video, queued for the browser main window.
struct VIDEO_PARSE_RESULT
{
    QString strVideoURL;
    QString strFileName;
};

// What the service needs of the browser view that shows the current page.
class IVideoBrowserView
{
public:
    virtual ~IVideoBrowserView() = default;
    virtual QString GetPageTitle() const = 0;
};

// The engine's side of video detection: the table of known video sites, the
// binding of the parser library, one parse thread per page to resolve, and the
// queue of resolved videos that the browser main window is told about by a
// posted UM_VIDEO_PARSE_DONE.
//
// Parse threads share the queue, the request map and the locks with the
// service (shared ownership), so a thread that outlives Shutdown's waits, or
// the service itself, touches nothing freed. The parser library stays loaded
// until the last parse using it has ended.
//
// Every file name built here from a page title goes through MakeValidFileName.
class CVideoParseService
{
public:
    static constexpr quint32 UM_VIDEO_PARSE_DONE = 0x0400 + 100;
    static constexpr quint32 kShutdownWaitMs = 5000;
    static constexpr int kShutdownRounds = 3;

    // Posts a message to the browser main window.
    using Poster = std::function<void(quint32 message, quintptr wParam, qintptr lParam)>;
    // Fetches and resolves a page: -7 with "video URL/name" in `result`, or -1.
    using PageFetcher = std::function<int(const QString &url, const std::atomic<quint32> *abort,
                                          QString &result, QString &cookies)>;

    // Loads the parser library from an absolute path (by default the program
    // folder's libparse.so); without it parsing stays off and nothing is found.
    explicit CVideoParseService(const QString &libraryPath = CParserLibrary::DefaultPath());
    ~CVideoParseService();
    CVideoParseService(const CVideoParseService &) = delete;
    CVideoParseService &operator=(const CVideoParseService &) = delete;

    bool IsParserLoaded() const { return m_parser != nullptr; }
    std::shared_ptr<CParserLibrary> GetParserLibrary() const { return m_parser; }

    void SetPoster(Poster poster);
    // Set by the browser view that catches a navigation; the view clears it
    // before it is destroyed. UI thread only.
    void SetCurrentView(IVideoBrowserView *view) { m_currentView = view; }
    IVideoBrowserView *GetCurrentView() const { return m_currentView; }
    // Replaces the page fetcher (the default is CHTMLPeeker over the layer).
    void SetPageFetcher(PageFetcher fetcher);
    // Shortens Shutdown's waits (tests).
    void SetShutdownWait(quint32 milliseconds) { m_shutdownWaitMs = milliseconds; }

    // Site table.
    void InitSiteTable();
    // Swaps in a fully built table (the update check's site list).
    void ReplaceSiteTable(std::vector<SITE_INFO> sites);
    std::vector<SITE_INFO> GetSiteTable() const;
    int IsVideoSiteURL(QString &url) const;
    int GetDetectType(const QString &url) const;
    int FindSite(SITE_INFO &site) const;

    // Requests and results.
    void RequestParse(QString &url, int &type);
    void PushResult(const QString &videoURL, const QString &fileName);
    int TakeResults(std::vector<VIDEO_PARSE_RESULT> &results) const;
    void ClearResults();
    void AbortAll();
    void Shutdown();

    // URL routines.
    static void StripRedirectPrefix(QString &url);
    static QString GetURLHost(const QString &url);
    static QString GetURLExtension(const QString &url);
    static QString RedirectPrefix();

    // Parse threads of all services still running (tests wait on it).
    static int LiveParseThreads();

    struct SHARED;

private:
    static quint32 PerformServerParse(void *argument);

    std::shared_ptr<SHARED> m_shared;
    mutable std::mutex m_siteLock;
    std::vector<SITE_INFO> m_siteTable;
    std::shared_ptr<CParserLibrary> m_parser;
    IVideoBrowserView *m_currentView = nullptr;
    quint32 m_shutdownWaitMs = kShutdownWaitMs;
    bool m_shutDown = false;
};
