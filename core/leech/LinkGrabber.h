#pragma once

#include "core/leech/LinkParser.h"
#include "engine/net/GenericProtocol.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// What one grab needs, copied on the caller's thread so a grab thread never
// reads the settings.
struct GRAB_REQUEST
{
    QString PageURL;
    bool Images = true;   // img elements count as links
    PROXY_SETTINGS Proxy; // for http pages (the HTTPS client takes its own)
    QString UserAgent;    // empty: the HTTP client's default
};

// The link grabber of the site-leech dialog's links page: fetches one page on
// a thread named "GetLinks" with the program's own HTTP or HTTPS client
// (redirects followed up to 10), reads its body within kMaxPageBytes and the
// fetch time limit, and lists the files it links to (CLinkParser). It follows
// no link further.
//
// The status text id, the page's address and file name and the found links
// are shared with the window under one lock; the grab posts UM_GRABBER_STATUS
// after each change and UM_GRABBER_DONE once at its end, through the poster
// (a post by window id, dropped when the window is gone).
//
// Every start aborts the grabs still running: their abort flag is set and
// their connection closed under the lock, and from then on they write nothing
// shared, so an old grab can never mix its status or links into the new one.
// Each grab thread co-owns the shared state, so a window that stops waiting
// and goes away leaves nothing freed under a running grab.
class CLinkGrabber
{
public:
    static constexpr uint32_t UM_GRABBER_STATUS = 0x0400 + 100;
    static constexpr uint32_t UM_GRABBER_DONE = 0x0400 + 101;
    // Status texts: connecting, request sent, redirected, reading, parsing,
    // done, failed; and done with only the first part of the page read.
    static constexpr uint32_t kStatusConnecting = 213, kStatusSent = 214, kStatusRedirect = 215,
                              kStatusReading = 216, kStatusParsing = 217, kStatusDone = 218,
                              kStatusFailed = 219, kStatusCut = 222;
    static constexpr qsizetype kMaxPageBytes = 16 * 1024 * 1024;
    static constexpr int kMaxRedirects = 10;

    using Poster = std::function<void(uint32_t message)>;

    explicit CLinkGrabber(Poster post);
    // Aborts every grab; does not wait (the grabs own what they touch).
    ~CLinkGrabber();
    CLinkGrabber(const CLinkGrabber &) = delete;
    CLinkGrabber &operator=(const CLinkGrabber &) = delete;

    // Aborts the running grabs, empties the status and the found links and
    // starts a grab of the page. False when no thread could be started.
    bool Start(const GRAB_REQUEST &request);
    // Sets the abort flag of every running grab and closes its connection.
    void AbortAll();
    // Waits up to `milliseconds` until no grab runs; true when none does.
    bool WaitAllEnded(uint32_t milliseconds);
    // True while the newest grab runs.
    bool IsRunning() const;
    // Number of grab threads that have not ended (aborted ones included).
    int RunningCount() const;

    // Copies of the shared fields, under the lock.
    uint32_t StatusID() const; // 0: no status
    QString PageURL() const;   // the page's address after redirects
    QString FileName() const;  // the page's own file name
    std::vector<FOUND_LINK> Links() const;

    // The bounds of a fetch: the whole fetch and each wait for the server.
    // Tests shorten them; the program keeps the defaults (60 s, 15 s).
    static void SetTimeLimits(uint32_t fetchMs, uint32_t waitSeconds);

    struct SHARED;
    struct GRAB;

private:
    static quint32 GetLinksThreadFunc(void *argument);

    std::shared_ptr<SHARED> m_shared;
};
