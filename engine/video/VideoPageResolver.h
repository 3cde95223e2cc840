#pragma once

#include "engine/video/PageResolver.h"

class CVideoParseService;

// The first connection's view of the video side: the parse service's site
// table decides what a video site is, and a page fetcher resolves a page. A
// stop of the download aborts a running fetch (checked every 100 ms on the
// shared timer thread), so a stop never waits out the fetch's 60 s.
class CVideoPageResolver : public IPageResolver
{
public:
    // Without a service no URL is a video site; pages are still searched.
    explicit CVideoPageResolver(const CVideoParseService *service = nullptr)
        : m_service(service)
    {
    }

    int IsVideoSiteURL(QString &url) override;
    int PeekPage(const QString &url, const std::atomic<bool> *pCancel, QString &result, QString &cookies,
                 int useWinINet) override;

private:
    const CVideoParseService *m_service;
};
