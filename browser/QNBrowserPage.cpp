/*
 * Passes the web engine's callbacks for one page on to its view, which makes the decisions. The
 * view is also the page's parent and is used unchecked, so it must not be null.
 */
#include "browser/QNBrowserPage.h"

#include "browser/QNBrowserView.h"

CQNBrowserPage::CQNBrowserPage(QWebEngineProfile *profile, CQNBrowserView *view)
    : QWebEnginePage(profile, view)
    , m_view(view)
{
}

bool CQNBrowserPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // The view is asked first, and its refusal ends the navigation before the engine's own check.
    if (!m_view->BeforeNavigate(url, isMainFrame))
        return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage *CQNBrowserPage::createWindow(WebWindowType)
{
    // The engine loads the new window's content into the page returned here.
    return m_view->OnNewWindow();
}

void CQNBrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &, int,
                                              const QString &)
{
    // Script errors never show a dialog: the status line tells.
    if (level == ErrorMessageLevel)
        m_view->OnScriptError();
}

void CQNBrowserPage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    // True means the view has dealt with the alert, so the standard dialog is skipped.
    if (m_view->OnAlert(msg))
        return;
    QWebEnginePage::javaScriptAlert(securityOrigin, msg);
}
