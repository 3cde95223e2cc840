#include "browser/QNBrowserPage.h"

#include "browser/QNBrowserView.h"

CQNBrowserPage::CQNBrowserPage(QWebEngineProfile *profile, CQNBrowserView *view)
    : QWebEnginePage(profile, view)
    , m_pView(view)
{
}

bool CQNBrowserPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (!m_pView->BeforeNavigate(url, isMainFrame))
        return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage *CQNBrowserPage::createWindow(WebWindowType)
{
    return m_pView->OnNewWindow();
}

void CQNBrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &, int,
                                              const QString &)
{
    // Script errors never show a dialog: the status line tells.
    if (level == ErrorMessageLevel)
        m_pView->OnScriptError();
}

void CQNBrowserPage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    if (m_pView->OnAlert(msg))
        return;
    QWebEnginePage::javaScriptAlert(securityOrigin, msg);
}
