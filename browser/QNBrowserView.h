#pragma once

#include "browser/FaviconFetch.h"
#include "browser/QNBrowserDoc.h"
#include "browser/QNBrowserTabs.h"
#include "core/WindowRegistry.h"
#include "engine/video/VideoParseService.h"
#include "util/CommandIds.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <atomic>
#include <memory>

class CFilterContent;
class CQNBrowserPage;
class QLineEdit;
class QWebEngineProfile;
class QWebEngineView;
class QWebEnginePage;

// The view of one browser tab over the engine's view: it keeps its document's
// title and address current, turns top-level links to configured file types
// into downloads, offers pages and their requests to video detection, opens
// pop-ups in new tabs, tells script errors in the status line, animates the
// tab's icon until the site's favicon is known and runs the browser's edit
// and navigation commands.
class CQNBrowserView : public QWidget, public IVideoBrowserView
{
    Q_OBJECT
public:
    // Status texts.
    static constexpr unsigned int IDS_SCRIPT_ERROR = 36480;
    static constexpr unsigned int IDS_ACTIVEX_DENIED = 36481;
    // Commands of the view.
    enum : int {
        ID_PROPERTIES = 3005,
        ID_BACK = 3006,
        ID_FORWARD = 3007,
        ID_RELOAD = 3009,
        ID_SELECT_ALL = 3027,
        ID_HOME = 3040,
        ID_COPY = command_ids::kEditCopy,
        ID_CUT = command_ids::kEditCut,
        ID_FIND = command_ids::kEditFind,
        ID_PASTE = command_ids::kEditPaste,
    };
    static constexpr int kAnimationMs = 100;

    CQNBrowserView(CQNBrowserTabs *tabs, QWebEngineProfile *profile, QWidget *parent = nullptr);
    ~CQNBrowserView() override;

    CQNBrowserDoc &Doc() { return m_doc; }
    const CQNBrowserDoc &Doc() const { return m_doc; }
    QWebEngineView *WebView() const { return m_webView; }
    QWebEnginePage *Page() const;
    uint32_t WindowId() const { return m_windowId.Get(); }

    // The first show: the start page only when the document has no address.
    void OnInitialUpdate();
    void Navigate(const QString &url);

    // Caption buttons: forget the favicon, restart the animation, then act.
    void NavigateBack();
    void NavigateForward();
    void Reload();
    void NavigateHome();

    // Commands; false when the view does not know the command.
    bool OnCommand(int commandId);
    // Enabled as the page's own command state says, when a menu shows it.
    bool IsCommandEnabled(int commandId) const;
    static bool IsViewCommand(int commandId);

    // Progress: -1 before the first report, then 0 to 3; 3 when complete.
    int GetProgressState() const { return m_progressState; }
    // The percent the status bar shows: 0 while not loading.
    int GetStatusProgress() const;
    // (progress, maximum) -> state and percent; a zero maximum or negative
    // progress sets the percent to 0 and keeps the state.
    static void ProgressChange(int progress, int maximum, int &state, int &percent);

    bool CanGoBack() const { return m_backEnabled; }
    bool CanGoForward() const { return m_forwardEnabled; }
    // The tab's icon: the favicon, else the current frame of the animation.
    QImage GetFavicon() const { return m_favicon; }
    int GetAnimationFrame() const { return m_animationFrame; }
    bool IsAnimating() const { return m_animation.isActive(); }
    QString GetFaviconDomain() const { return m_faviconDomain; }
    int GetDetectType() const { return m_detectType->load(); }

    // The tab frame sets it just before the tab goes.
    void SetClosing();

    // A tab opened for a page's new window (target=_blank, window.open) from
    // the tab the user was on; until it shows a page of its own, a link it
    // is opened for that is caught as a download closes it again.
    void SetOpenedForNewWindow(CQNBrowserView *opener);
    CQNBrowserView *Opener() const { return m_opener.data(); }

    // IVideoBrowserView
    QString GetPageTitle() const override;

    // The page's decisions (CQNBrowserPage).
    bool BeforeNavigate(const QUrl &url, bool isMainFrame);
    QWebEnginePage *OnNewWindow();
    void OnScriptError();
    bool OnAlert(const QString &message);

    // The fetch of a domain's favicon (tests replace the network side).
    void SetFaviconFetcher(CFaviconCache::Fetcher fetch) { m_fetch = std::move(fetch); }
    // Favicon fetches started so far.
    int FaviconFetchCount() const { return m_faviconFetches; }

signals:
    // Title, address or icon changed: the tab strip shows them again.
    void tabChanged();

protected:
    bool event(QEvent *event) override;

private:
    void OnTitleChanged(const QString &title);
    void OnUrlChanged(const QUrl &url);
    void OnLoadStarted();
    void OnLoadProgress(int percent);
    void OnLoadFinished(bool ok);
    void OnDocumentDomain(const QString &domain);
    void OnNavigationActionChanged();
    void OnAnimationTick();
    void CatchDownload(const QString &url);
    void ForgetFavicon();
    void StopAnimation();
    void OfferRequest(QString url);
    void ShowFindBar();
    void HideFindBar();

    QPointer<CQNBrowserTabs> m_tabs; // the tabs may go first at exit
    CWindowId m_windowId {this};
    CQNBrowserDoc m_doc;
    QWebEngineView *m_webView = nullptr;
    CQNBrowserPage *m_page = nullptr;
    CFilterContent *m_filter = nullptr;
    QLineEdit *m_findBar = nullptr;
    std::shared_ptr<std::atomic<int>> m_detectType = std::make_shared<std::atomic<int>>(-1);
    std::shared_ptr<FAVICON_STATE> m_faviconState = std::make_shared<FAVICON_STATE>();
    CFaviconCache::Fetcher m_fetch = &CFaviconCache::HttpFetch;
    int m_progressState = -1;
    int m_progressPercent = 0;
    bool m_backEnabled = false;
    bool m_forwardEnabled = false;
    bool m_closing = false;
    QPointer<CQNBrowserView> m_opener; // the user's tab, for a new window's tab
    bool m_newWindowUnused = false;    // a new window's tab that has shown no page yet
    QImage m_favicon;
    QString m_faviconDomain;
    int m_animationFrame = -1;
    int m_faviconFetches = 0;
    QTimer m_animation;
};
