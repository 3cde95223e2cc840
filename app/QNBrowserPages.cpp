/*
 * Connects the browser window with its tabs in both directions. Commands and messages from the
 * window are translated into calls on the tab object; requests from the tabs, such as status text,
 * progress, navigation state, detected videos and new downloads, go to the window's parts, the
 * shared caption bar or the application. The tabs hold the browsing itself, and this class keeps
 * just the frame reference and the add routine beside them.
 */
#include "app/QNBrowserPages.h"

#include "app/DownloadAdding.h"
#include "app/QNBrowserMainFrame.h"
#include "app/QNDownloadMainFrame.h"
#include "app/QuarnApp.h"
#include "app/caption/CaptionControl.h"
#include "app/caption/QNCaptionBar.h"
#include "app/caption/QNCaptionBarWidget.h"
#include "browser/BrowserMessages.h"
#include "browser/BrowserTabHost.h"
#include "browser/IndicatorStatusBar.h"
#include "browser/QNBrowserTabs.h"
#include "core/CaptionLayout.h"
#include "core/DownloadAdder.h"
#include "core/MainFrameMessages.h"
#include "core/QNDownloadDoc.h"
#include "core/UserMessages.h"

CQNBrowserPages::CQNBrowserPages(CQNBrowserMainFrame &frame, AddRoutine add, QWebEngineProfile *profile)
    : m_frame(frame)
    , m_add(add ? std::move(add) : AddRoutine(&CQNBrowserPages::AddWithSettings))
{
    // Made in the body, when the frame and the add routine are already set, because the tabs are
    // handed this object.
    m_tabs = std::make_unique<CQNBrowserTabs>(this, frame.TabHost(), profile);
}

// Defined here, where CQNBrowserTabs is a complete type, as deleting it through a unique_ptr
// requires.
CQNBrowserPages::~CQNBrowserPages() = default;

void CQNBrowserPages::OpenFirstPage()
{
    m_tabs->OpenNewDocument();
}

bool CQNBrowserPages::OnPageCommand(int commandId)
{
    return m_tabs->OnCommand(commandId);
}

bool CQNBrowserPages::OnPageMessage(uint32_t message, const QString &text)
{
    switch (message) {
    case UM_OPEN_URL:
        // A blank address opens nothing but still counts as taken, so the window does not look for
        // another way to open it.
        if (!text.trimmed().isEmpty())
            m_tabs->OpenURL(text.trimmed());
        return true;
    case UM_OPEN_START_LINK:
        // Text that is not a number becomes 0.
        m_tabs->OpenStartLink(text.toInt());
        return true;
    case UM_OPEN_VENDOR_SITE:
        m_tabs->OpenVendorSite();
        return true;
    case UM_NAV_BACK:
        m_tabs->NavigateBack();
        return true;
    case UM_NAV_FORWARD:
        m_tabs->NavigateForward();
        return true;
    case UM_NAV_REFRESH:
        m_tabs->Reload();
        return true;
    case UM_NAV_HOME:
        m_tabs->NavigateHome();
        return true;
    default:
        return false;
    }
}

std::optional<bool> CQNBrowserPages::PageCommandEnabled(int commandId) const
{
    // No value says that the command is not a page command, which differs from false, a page
    // command that is disabled now. The window leaves menu entries of the first kind alone.
    if (!CQNBrowserTabs::IsPageCommand(commandId))
        return std::nullopt;
    return m_tabs->IsCommandEnabled(commandId);
}

int CQNBrowserPages::AddWithSettings(const QString &url, const QString &fileName)
{
    CDownloadAdding *adding = theApp ? theApp->DownloadAdding() : nullptr;
    CQNDownloadDoc *doc = theApp && theApp->m_pDownloadFrame ? theApp->m_pDownloadFrame->Document() : nullptr;
    if (!adding || !doc)
        return 0; // no download side: the engine's own download takes it
    // The settings are read afresh for each download, so a changed start option applies to the
    // next one.
    const DOWNLOAD_OPTIONS download = doc->Settings().GetDownload();
    const int result =
        adding->Adder().AddDownload(url, fileName, download.OnStartDL, QString(), download.StartSetting);
    // The adder's result codes are reduced to 1 for taken and 0 for not taken.
    return CDownloadAdder::Taken(result) ? 1 : 0;
}

int CQNBrowserPages::AddDownload(const QString &url, const QString &fileName)
{
    return m_add(url, fileName);
}

void CQNBrowserPages::SetStatusText(const QString &text)
{
    if (CIndicatorStatusBar *bar = m_frame.StatusBar())
        bar->showMessage(text);
}

void CQNBrowserPages::SetProgress(int percent)
{
    if (CIndicatorStatusBar *bar = m_frame.StatusBar())
        bar->SetProgress(percent);
}

void CQNBrowserPages::SetNavigationState(bool backEnabled, bool forwardEnabled)
{
    // The enabled state lives in the shared bar's controls for the browser list; changing it
    // paints nothing, so the window's caption is asked to repaint at the end.
    CQNCaptionBar *bar = CQNCaptionBar::GetInstance();
    if (CQNCaptionControl *back = bar->GetControl(CQNCaptionBar::kBrowserList, CAPTION_BACK))
        back->SetEnabled(backEnabled);
    if (CQNCaptionControl *forward = bar->GetControl(CQNCaptionBar::kBrowserList, CAPTION_FORWARD))
        forward->SetEnabled(forwardEnabled);
    if (m_frame.Caption())
        m_frame.Caption()->update();
}

CVideoParseService *CQNBrowserPages::VideoService() const
{
    // Null without an application object or service, so callers must test the result.
    return theApp ? theApp->m_videoParseService.get() : nullptr;
}

QString CQNBrowserPages::ExtensionList() const
{
    return theApp ? theApp->m_strExtensionsEnabled : QString();
}

void CQNBrowserPages::UpdateDetectedVideos()
{
    CQNCaptionBar::GetInstance()->UpdateDetectedVideos();
}

void CQNBrowserPages::ClearDetectedVideos()
{
    CQNCaptionBar::GetInstance()->ClearDetectedVideos();
}

std::vector<VIDEO_PARSE_RESULT> CQNBrowserPages::DetectedVideos() const
{
    // Returned by value: the caller gets its own list, which later updates or clearing of the
    // caption bar do not change.
    return CQNCaptionBar::GetInstance()->GetDetectedVideos();
}
