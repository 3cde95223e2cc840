#pragma once

#include <QWebEnginePage>

class CQNBrowserView;

// The engine's page of one tab: it hands the page's navigation, new-window,
// script-error and alert decisions to its view.
class CQNBrowserPage : public QWebEnginePage
{
    Q_OBJECT
public:
    CQNBrowserPage(QWebEngineProfile *profile, CQNBrowserView *view);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;

private:
    CQNBrowserView *m_view;
};
