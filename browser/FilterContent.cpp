/*
 * Reports the http and https requests of a tab to its view as posted messages and leaves the
 * requests themselves unchanged. The view steers it through the shared detect type, which is read
 * anew for each request.
 */
#include "browser/FilterContent.h"

#include "core/WindowRegistry.h"

CFilterContent::CFilterContent(std::shared_ptr<std::atomic<int>> detectType, uint32_t nViewId,
                               QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_detectType(std::move(detectType))
    , m_nViewId(nViewId)
{
}

void CFilterContent::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    OfferRequest(info.requestUrl());
}

bool CFilterContent::OfferRequest(const QUrl &url) const
{
    // Relaxed order is enough, as only the number itself is used.
    if (!m_detectType || m_detectType->load(std::memory_order_relaxed) < 0)
        return false;
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    auto message = std::make_unique<CPostedMessage>(UM_REQUEST_SEEN);
    message->SetPayload(std::make_unique<QString>(url.toString(QUrl::FullyEncoded)));
    return CWindowRegistry::Post(m_nViewId, std::move(message));
}
