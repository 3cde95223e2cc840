#pragma once

#include "browser/FaviconCache.h"

#include <QImage>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

// What a view shares with its favicon fetches: the fetch thread may outlive
// the view, so it holds these flags, never the view.
struct FAVICON_STATE
{
    std::atomic<bool> closing {false}; // the tab is going: no further attempt
    std::atomic<bool> hasIcon {false}; // the view has its icon: no further attempt
};

// One fetch, owned by the thread that runs it.
struct FAVICON_REQUEST
{
    QString domain; // the document domain the view completed
    std::shared_ptr<FAVICON_STATE> state;
    uint32_t nViewId = 0;         // the view in the window registry
    QString cacheFolder;          // empty: nothing is cached
    CFaviconCache::Fetcher fetch; // the network side
};

// The result posted to the view (payload of UM_FAVICON_READY).
struct FAVICON_RESULT
{
    QString domain;
    QImage image;
};

// The fetch thread: the cache, then the "www." address, then the bare host,
// checking the stop flags before each attempt; the icon found is posted to the
// view, which drops it when it is gone or shows another domain by then.
class CFaviconFetch
{
public:
    static constexpr uint32_t UM_FAVICON_READY = 0x0400 + 0x2862;

    // Runs a fetch on a new thread; false (request freed) when none starts.
    static bool Start(std::unique_ptr<FAVICON_REQUEST> request);
    // The fetch itself, on the calling thread: 0 when it stopped or found an
    // icon (then posted), -1 when no address gave one. `found` gets the icon.
    static int Run(const FAVICON_REQUEST &request, QImage *found = nullptr);

private:
    static quint32 FaviconThreadFunc(void *argument);
};
