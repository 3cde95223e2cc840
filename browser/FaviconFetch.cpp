/*
 * Fetches one site icon on a thread of its own and posts it to the view by its registry id. Start
 * hands the request to the thread, FaviconThreadFunc takes ownership, and Run tries the addresses
 * in turn. The shared state's flags let the view stop the work between attempts, but not during
 * one.
 */
#include "browser/FaviconFetch.h"

#include "core/WindowRegistry.h"
#include "util/ThreadLib.h"

namespace {

bool ShouldStop(const FAVICON_REQUEST &request)
{
    // A request without state counts as stopped, so Run then returns 0 without trying an address.
    return !request.state || request.state->closing.load() || request.state->hasIcon.load();
}

} // namespace

int CFaviconFetch::Run(const FAVICON_REQUEST &request, QImage *found)
{
    if (ShouldStop(request))
        return 0;
    const QString host = CFaviconCache::HostOfDomain(request.domain);
    if (host.isEmpty())
        return -1;
    const QString cacheFile =
        request.cacheFolder.isEmpty() ? QString() : request.cacheFolder + CFaviconCache::CacheFileName(host);
    for (const QString &address : CFaviconCache::IconAddresses(host)) {
        if (ShouldStop(request))
            return 0;
        QImage image = CFaviconCache::FetchFavicon(address, cacheFile, request.fetch);
        if (image.isNull())
            continue;
        // Copied before the picture is moved into the message below.
        if (found)
            *found = image;
        auto message = std::make_unique<CPostedMessage>(UM_FAVICON_READY);
        message->SetPayload(
            std::make_unique<FAVICON_RESULT>(FAVICON_RESULT {request.domain, std::move(image)}));
        CWindowRegistry::Post(request.nViewId, std::move(message));
        return 0;
    }
    return -1;
}

quint32 CFaviconFetch::FaviconThreadFunc(void *argument)
{
    std::unique_ptr<FAVICON_REQUEST> request(static_cast<FAVICON_REQUEST *>(argument));
    return static_cast<quint32>(Run(*request));
}

bool CFaviconFetch::Start(std::unique_ptr<FAVICON_REQUEST> request)
{
    const quint32 id = ThreadLib::CreateThread(&CFaviconFetch::FaviconThreadFunc, request.get());
    if (id == 0)
        return false;
    // Ownership is given up before ResumeThread, so the request is not freed on both sides. On the
    // failure path above, the unique_ptr still frees it.
    request.release(); // the thread owns it now
    ThreadLib::ResumeThread(id);
    return true;
}
