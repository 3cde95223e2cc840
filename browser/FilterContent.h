#pragma once

#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <atomic>
#include <cstdint>
#include <memory>

// The request filter of one tab: it lets video detection see every http and
// https request the tab's page makes (scripts, media, data), while the page's
// detect type is 0 or more. It only copies the address and posts it to the
// tab's view, which offers it to the video parse service on the UI thread; it
// never blocks, redirects or changes a request and never touches a widget, so
// it is safe on whichever thread the engine calls it.
//
// One filter per tab, so a background tab's requests are judged by its own
// page's type, not by the type of the page another tab loads.
class CFilterContent : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    static constexpr uint32_t UM_REQUEST_SEEN = 0x0400 + 0x2863;

    // detectType: the page's type, written by the view (-1 stops the
    // reporting); nViewId: the view in the window registry.
    CFilterContent(std::shared_ptr<std::atomic<int>> detectType, uint32_t nViewId, QObject *parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
    // The decision and the post for one request address; true when posted.
    bool OfferRequest(const QUrl &url) const;

private:
    std::shared_ptr<std::atomic<int>> m_detectType;
    uint32_t m_nViewId;
};
