#pragma once

#include "browser/BrowserFrame.h"
#include "browser/BrowserPages.h"

#include <functional>
#include <memory>

class CQNBrowserMainFrame;
class CQNBrowserTabs;
class QWebEngineProfile;

// The browser main window's pages: the tabs and views of CQNBrowserTabs in
// the window's tab host, with the window's status bar, caption buttons and
// the download side's add routine as their side.
class CQNBrowserPages : public IBrowserPages, public IBrowserFrame
{
public:
    // The add routine: 0 when the user cancelled, 1 otherwise.
    using AddRoutine = std::function<int(const QString &url, const QString &fileName)>;

    // add: null takes the application's download side with the settings'
    // "OnStartDL" and "StartSetting"; profile: null takes the program's own.
    explicit CQNBrowserPages(CQNBrowserMainFrame &frame, AddRoutine add = nullptr,
                             QWebEngineProfile *profile = nullptr);
    ~CQNBrowserPages() override;

    CQNBrowserTabs &Tabs() { return *m_tabs; }

    // IBrowserPages
    void OpenFirstPage() override;
    bool OnPageCommand(int commandId) override;
    bool OnPageMessage(uint32_t message, const QString &text) override;
    std::optional<bool> PageCommandEnabled(int commandId) const override;

    // IBrowserFrame
    int AddDownload(const QString &url, const QString &fileName) override;
    void SetStatusText(const QString &text) override;
    void SetProgress(int percent) override;
    void SetNavigationState(bool backEnabled, bool forwardEnabled) override;
    CVideoParseService *VideoService() const override;
    QString ExtensionList() const override;
    void UpdateDetectedVideos() override;
    void ClearDetectedVideos() override;
    std::vector<VIDEO_PARSE_RESULT> DetectedVideos() const override;

    // The application's add routine as the settings say: 1 when the link was
    // taken (added or already listed), 0 when it is left to the page (the
    // dialog cancelled, the store refused it, no download side).
    static int AddWithSettings(const QString &url, const QString &fileName);

private:
    CQNBrowserMainFrame &m_frame;
    AddRoutine m_add;
    std::unique_ptr<CQNBrowserTabs> m_tabs;
};
