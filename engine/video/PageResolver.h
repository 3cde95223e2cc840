#pragma once

#include <QString>
#include <atomic>

// What the first connection asks of the video-page side: whether a URL is a
// video site's page, and the video a page leads to. The program binds it to
// the video parse service and the page fetcher; the default finds no video
// site and nothing in any page, so downloads take the URL as it stands.
class IPageResolver
{
public:
    // PeekPage's result when the page led to a video: `result` holds the
    // video URL, "/", and the title with its extension.
    static constexpr int kResolved = -7;

    virtual ~IPageResolver() = default;
    // 1 when the URL is a video site's page (it may be rewritten, e.g. a
    // search engine's redirect prefix removed), else 0.
    virtual int IsVideoSiteURL(QString &url)
    {
        (void)url;
        return 0;
    }
    // Fetches the page; kResolved with `result` and the page's `cookies`, or
    // another value for nothing found. Must return early once *pCancel is set.
    virtual int PeekPage(const QString &url, const std::atomic<bool> *pCancel, QString &result,
                         QString &cookies, int useWinINet)
    {
        (void)url;
        (void)pCancel;
        (void)result;
        (void)cookies;
        (void)useWinINet;
        return -1;
    }
};
