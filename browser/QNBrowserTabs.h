#pragma once

#include "browser/BrowserStartPages.h"
#include "util/CommandIds.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTabWidget>
#include <functional>

class CQNBrowserView;
class CVideoParseService;
class IBrowserFrame;
class QWebEngineDownloadRequest;
class QWebEngineProfile;

// The pages in the tabs of the browser main window, one view each: opening
// addresses, the start page and the start links in new tabs, the tab menu,
// copying a page's address, the open-address dialog, the engine's own
// downloads, and the window's detected-video commands. It works on the
// window's tab widget (the tab host) and the window's side (IBrowserFrame).
class CQNBrowserTabs : public QObject
{
    Q_OBJECT
public:
    enum : int {
        ID_START_PAGE = 3003,
        ID_COPY_PAGE_ADDRESS = 638,
        ID_OPEN_URL = command_ids::kOpenURL,
        ID_CLEAR_VIDEOS = command_ids::kClearDetectedVideos,
        ID_FIRST_VIDEO = command_ids::kDetectedVideoFirst,
        ID_LAST_VIDEO = command_ids::kDetectedVideoLast,
    };
    static constexpr unsigned int IDR_TAB_MENU = 637;
    static constexpr unsigned int IDB_TAB_IMAGES = 517;

    // host: the tab widget the views go into (not owned); profile: the engine
    // profile of every tab (null: one of the program's own, kept under the
    // data folder).
    CQNBrowserTabs(IBrowserFrame *frame, QTabWidget *host, QWebEngineProfile *profile = nullptr);
    ~CQNBrowserTabs() override;

    // A new, active tab on the address; its text is the address until the
    // page's title comes.
    CQNBrowserView *OpenURL(const QString &url);
    // A first tab as a new document: "Connecting...", then the start page.
    CQNBrowserView *OpenNewDocument();
    void OpenStartLink(int number);
    void OpenVendorSite();
    QString GetHomeURL() const { return m_startPages.GetHomeURL(); }
    CBrowserStartPages &StartPages() { return m_startPages; }

    CQNBrowserView *ActiveView() const;
    CQNBrowserView *ViewAt(int index) const;
    int IndexOf(const CQNBrowserView *view) const;

    // The window's commands that belong to the tabs or the active view; false
    // when the command is none of them.
    bool OnCommand(int commandId);
    bool IsCommandEnabled(int commandId) const;
    // Whether the command is one of the tabs' or the views' (OnCommand's).
    static bool IsPageCommand(int commandId);
    // The open-address dialog with the clipboard's suggestion (60019).
    void OpenURLFromClipboard();
    // The dialog on a suggestion; an empty address at OK counts as Cancel.
    void ShowOpenURLDialog(const QString &suggestion);
    // The clipboard's trimmed text when it holds "https://" or "http://"
    // anywhere (with case), else empty.
    static QString URLSuggestion(const QString &clipboardText);
    // The active page's address to the clipboard (638); nothing without one.
    void CopyPageAddress();
    // The tab menu (637) for the tab at a point of the tab bar, after making
    // that tab the active one.
    void ShowTabMenu(const QPoint &tabBarPos);

    // Caption buttons; nothing without an active tab.
    void NavigateBack();
    void NavigateForward();
    void Reload();
    void NavigateHome();

    // Video detection: the parse service (null: the application's).
    void SetVideoService(CVideoParseService *service) { m_videoService = service; }
    CVideoParseService *VideoService() const;
    // The file types caught (null text: the application's start-up copy).
    void SetExtensionList(const QString &list) { m_extensions = list; }
    QString ExtensionList() const;
    // UM_VIDEO_PARSE_DONE: the caption's detected-video list from the service.
    void OnVideoParseDone();
    // Detected video `index` of the caption's list to the add routine; an index
    // beyond the list does nothing. False when nothing was added.
    bool AddDetectedVideo(int index);

    // The engine's own downloads (a caught file whose dialog was cancelled, an
    // answer the engine cannot show): the save prompt gives the path, empty
    // refuses. Tests replace it.
    using SavePrompt = std::function<QString(const QString &suggestedPath)>;
    void SetSavePrompt(SavePrompt prompt) { m_savePrompt = std::move(prompt); }

    // The tab images' animation frames (bitmap 517, 16 pixels each).
    int AnimationFrameCount() const { return qMax<int>(1, static_cast<int>(m_tabImages.size())); }
    QWebEngineProfile *Profile() const { return m_profile; }
    QTabWidget *Host() const { return m_host; }
    int Count() const { return m_host ? m_host->count() : 0; }
    IBrowserFrame *Frame() const { return m_frame; }

    // Calls from the views.
    CQNBrowserView *OpenNewWindowTab(const QString &openerURL);
    void CloseView(CQNBrowserView *view);
    // Closes a new window's tab that showed nothing (its link was caught as a
    // download) and makes the tab it was opened from current again; the
    // active view after that.
    CQNBrowserView *CloseNewWindowTab(CQNBrowserView *view);
    void ViewNavigationChanged(CQNBrowserView *view);
    void ViewProgressChanged(CQNBrowserView *view);
    void OnTopLevelNavigation(CQNBrowserView *view);
    void SetStatusText(const QString &text);

signals:
    // A view was added (tests and the window follow it).
    void viewOpened(CQNBrowserView *view);

private:
    CQNBrowserView *AddView(bool newDocument);
    void UpdateTab(CQNBrowserView *view);
    void OnCurrentChanged(int index);
    void OnTabCloseRequested(int index);
    void OnDownloadRequested(QWebEngineDownloadRequest *download);
    void LoadTabImages();

    IBrowserFrame *m_frame;
    QPointer<QTabWidget> m_host;
    QWebEngineProfile *m_profile;
    CBrowserStartPages m_startPages;
    CVideoParseService *m_videoService = nullptr;
    QString m_extensions;
    SavePrompt m_savePrompt;
    QList<QImage> m_tabImages;
    QList<QPointer<CQNBrowserView>> m_closing; // closed, their deletion queued
};
