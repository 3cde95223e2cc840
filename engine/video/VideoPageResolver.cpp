/*
 * Resolves one page for a download on the calling thread while a 100 ms timer tick watches the
 * cancel flag and aborts the fetch from the timer thread, which is how a stop ends the blocking
 * PeekHTMLFile call early.
 */
#include "engine/video/VideoPageResolver.h"

#include "engine/jobs/JobTimer.h"
#include "engine/video/HTMLPeeker.h"
#include "engine/video/VideoParseService.h"

int CVideoPageResolver::IsVideoSiteURL(QString &url)
{
    return m_service != nullptr ? m_service->IsVideoSiteURL(url) : 0;
}

int CVideoPageResolver::PeekPage(const QString &url, const std::atomic<bool> *pCancel, QString &result,
                                 QString &cookies, int useWinINet)
{
    if (pCancel != nullptr && pCancel->load())
        return CHTMLPeeker::kPeekFailure;
    CHTMLPeeker peeker;
    std::atomic<bool> aborted {false};
    uint32_t watch = 0;
    if (pCancel != nullptr) {
        // KillTimer below waits for a running tick, so the tick never
        // outlives the peeker.
        watch = CJobTimer::Instance().SetTimer(100, 0, [&peeker, &aborted, pCancel](uint32_t) {
            // The exchange lets one tick call Abort, which can take seconds; later ticks find the
            // flag set and return.
            if (pCancel->load() && !aborted.exchange(true))
                peeker.Abort();
        });
    }
    const int found = peeker.PeekHTMLFile(url, pCancel, result, cookies, useWinINet);
    if (watch != 0)
        CJobTimer::Instance().KillTimer(watch);
    return found;
}
