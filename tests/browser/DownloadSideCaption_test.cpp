// The two main windows together, as start-up makes them: the download window's
// caption (logo, start-page menus, search) switches to the browser side and
// opens there; the tray's Restore brings back the side that was current; the
// browser side has its first tab whichever side showed first.
#include "BrowserTestSupport.h"
#include "NoPrompts.h"

#include "app/MainFramePrompts.h"
#include "app/QNBrowserMainFrame.h"
#include "app/QNBrowserPages.h"
#include "app/QNDownloadMainFrame.h"
#include "app/QuarnApp.h"
#include "app/caption/CaptionControl.h"
#include "app/caption/QNCaptionBar.h"
#include "app/caption/QNCaptionBarWidget.h"
#include "app/caption/QNCaptionComboboxSearch.h"
#include "app/caption/QNCaptionSearchWnd.h"
#include "browser/BrowserTabHost.h"
#include "browser/QNBrowserTabs.h"
#include "browser/QNBrowserView.h"
#include "core/CaptionLayout.h"
#include "support/TempHome.h"
#include "support/gui/EnglishProgramTest.h"
#include "support/gui/Screenshots.h"
#include "util/CommandIds.h"
#include "util/ThreadLib.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <gtest/gtest.h>

using namespace quarn::test;

namespace {

std::string S(const QString &s)
{
    return s.toStdString();
}

// Each test gets both main windows, owned by m_app, while the fixture keeps plain pointers for
// access. The tests steer with m_nMode and window visibility, and since switches are posted,
// nearly every check waits with WaitUntil instead of reading the state at once.
class DownloadSideCaption : public EnglishProgramTest
{
protected:
    void SetUp() override
    {
        ThreadLib::Init(1999);
        // A proxy set in the caller's environment would otherwise carry over into this process and
        // affect its page loads.
        for (const char *name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
            qunsetenv(name);
        EnglishProgramTest::SetUp();
        // Set before the frames are built and cleared only after TearDown has destroyed them, so
        // code that reaches for theApp during either step finds the application.
        theApp = &m_app;
        CQNDownloadMainFrame::OPTIONS download;
        download.doc.strDataFolder = m_home.DataHome() + QStringLiteral("/store");
        download.pLanguage = language.get();
        download.pPrompts = &m_prompts;
        download.bTray = false;
        download.bTimers = false;
        m_app.m_pDownloadFrame = std::make_unique<CQNDownloadMainFrame>(std::move(download));
        m_download = m_app.m_pDownloadFrame.get();
        CQNBrowserMainFrame::OPTIONS browser;
        browser.pLanguage = language.get();
        browser.pPrompts = &m_prompts;
        m_app.m_pBrowserFrame = std::make_unique<CQNBrowserMainFrame>(browser);
        m_browser = m_app.m_pBrowserFrame.get();
        // The browser frame is the Qt parent and deletes the profile, so nothing here does.
        m_profile = new QWebEngineProfile(m_browser); // off the record
        auto pages = std::make_unique<CQNBrowserPages>(
            *m_browser, [](const QString &, const QString &) { return 1; }, m_profile);
        // Taken before the move, which leaves the unique_ptr empty.
        m_pages = pages.get();
        m_browser->SetPages(std::move(pages));
        // Fixed sizes keep the control rectangles that Click aims at, and the screenshot, the same
        // from run to run.
        m_download->resize(1200, 720);
        m_browser->resize(1200, 720);
    }
    void TearDown() override
    {
        // The frames go in the reverse order of their making, while theApp is still set.
        m_app.m_pBrowserFrame.reset();
        m_app.m_pDownloadFrame.reset();
        m_browser = nullptr;
        m_download = nullptr;
        theApp = nullptr;
        EnglishProgramTest::TearDown();
    }

    // The first showing, as start-up does it, of the download side.
    void StartOnTheDownloadSide()
    {
        // The wait covers the first browser tab too, because that tab may arrive after the window
        // is already visible.
        m_app.SwitchMainFrame(CQuarnApp::MODE_DOWNLOAD, false);
        EXPECT_TRUE(WaitUntil([&] { return m_download->isVisible() && m_pages->Tabs().Count() == 1; }));
    }

    CQNCaptionBar *Bar() const { return CQNCaptionBar::GetInstance(); }

    // Takes a control id from the download window's list and clicks the middle of its rectangle,
    // in the caption widget's coordinates. The control is used without a null check, so the id
    // must be one that this list has.
    void Click(int control)
    {
        QTest::mouseClick(m_download->Caption(), Qt::LeftButton, {},
                          Bar()->GetControl(CQNCaptionBar::kDownloadList, control)->GetRect().center());
    }

    // The browser side shows, the download side hides, and the flag says so
    // (once the switch, which is posted, has run).
    void ExpectBrowserSide(const char *what)
    {
        // Several steps of one test call this helper, and the trace tells which of them failed.
        SCOPED_TRACE(what);
        EXPECT_TRUE(WaitUntil([&] {
            return m_app.m_nMode == CQuarnApp::MODE_BROWSER && m_browser->isVisible()
                && !m_download->isVisible();
        }));
        // Checked one by one after the combined wait, so that a timeout shows which of the three
        // conditions was missing.
        EXPECT_EQ(m_app.m_nMode, CQuarnApp::MODE_BROWSER);
        EXPECT_TRUE(m_browser->isVisible());
        EXPECT_FALSE(m_download->isVisible());
    }

    // What the browser side's current tab loads.
    QString ActiveAddress() const
    {
        CQNBrowserView *view = m_pages->Tabs().ActiveView();
        // Without an active view the result is an empty string, which lets callers poll this
        // before a tab exists.
        return view ? view->WebView()->url().toString() : QString();
    }

    void BackToTheDownloadSide()
    {
        m_app.SwitchMainFrame(CQuarnApp::MODE_DOWNLOAD, false);
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(WaitUntil([&] { return m_download->isVisible(); }));
    }

    TempHome m_home;
    NoPrompts m_prompts;
    CQuarnApp m_app;
    // Both owned by the application object, as in the program.
    CQNDownloadMainFrame *m_download = nullptr;
    CQNBrowserMainFrame *m_browser = nullptr;
    QWebEngineProfile *m_profile = nullptr;
    CQNBrowserPages *m_pages = nullptr;
};

TEST_F(DownloadSideCaption, TheBrowserSideHasItsFirstTabAfterAStartOnTheDownloadSide)
{
    StartOnTheDownloadSide();
    EXPECT_TRUE(m_download->isVisible());
    EXPECT_FALSE(m_browser->isVisible());
    EXPECT_EQ(m_pages->Tabs().Count(), 1) << "the first tab is there before the user switches";
    Click(CAPTION_BROWSER_SIDE);
    ExpectBrowserSide("the browser-side switch");
    // Still one: the switch shows the tab made at start-up and adds no second one.
    EXPECT_EQ(m_pages->Tabs().Count(), 1);
    // The web view takes its address asynchronously.
    EXPECT_TRUE(WaitUntil([&] { return ActiveAddress() == m_pages->Tabs().GetHomeURL(); }))
        << S(ActiveAddress()) << " instead of " << S(m_pages->Tabs().GetHomeURL());
}

TEST_F(DownloadSideCaption, EachCaptionControlOfTheDownloadWindowOpensOnTheBrowserSide)
{
    StartOnTheDownloadSide();
    CBrowserStartPages &start = m_pages->Tabs().StartPages();

    // The logo: the vendor's site.
    Click(CAPTION_LOGO);
    // ExpectBrowserSide only records failures, so this ASSERT is what ends the test when the click
    // led nowhere.
    ASSERT_TRUE(WaitUntil([&] { return m_app.m_nMode == CQuarnApp::MODE_BROWSER; }));
    ExpectBrowserSide("logo");
    EXPECT_TRUE(WaitUntil([&] { return ActiveAddress() == start.GetVendorURL(); })) << S(ActiveAddress());
    SaveScreenshot(*m_browser, QStringLiteral("downloadmainframe"),
                   QStringLiteral("logo-opens-browser-side"));

    // Software, Video and Music: each menu's first link.
    for (int control : {CAPTION_SOFTWARE, CAPTION_VIDEO, CAPTION_MUSIC}) {
        SCOPED_TRACE(control);
        BackToTheDownloadSide();
        Click(control);
        // The click returns while the menu is still open, so the test can pick an action from it.
        QMenu *menu = m_download->Caption()->GetOpenPopup();
        ASSERT_NE(menu, nullptr);
        // value(0) yields null for an empty menu, where at(0) would be out of bounds; the next
        // check then reports it.
        QAction *first = menu->actions().value(0);
        ASSERT_NE(first, nullptr);
        const int command = first->data().toInt();
        // The link number below is computed from this id, so an id outside the start-link range
        // must stop the test here.
        ASSERT_GE(command, command_ids::kStartLinkFirst);
        ASSERT_LE(command, command_ids::kStartLinkLast);
        first->trigger();
        ASSERT_TRUE(WaitUntil([&] { return m_app.m_nMode == CQuarnApp::MODE_BROWSER; }));
        ExpectBrowserSide("start-page link");
        // Links count from 1: a command equal to kStartLinkFirst gives link 1, the one after it
        // link 2.
        const QString link = start.GetStartLink(command - command_ids::kStartLinkFirst + 1);
        ASSERT_FALSE(link.isEmpty());
        EXPECT_TRUE(WaitUntil([&] { return ActiveAddress() == link; }))
            << S(ActiveAddress()) << " instead of " << S(link);
    }

    // The search box and its button: the search runs in the built-in browser.
    BackToTheDownloadSide();
    // Created after the menu loop and before the search click, so the count of one below belongs
    // to the search alone.
    QSignalSpy searches(m_download->Caption(), &CQNCaptionBarWidget::openUrlRequested);
    m_download->Caption()->GetSearchWindow()->Combo()->setEditText(QStringLiteral("jazz"));
    Click(CAPTION_SEARCH);
    // Read without waiting: the signal comes during the click itself, only the switch of sides is
    // posted.
    ASSERT_EQ(searches.count(), 1);
    // The first argument of the first emission is the address, compared below with what the tab
    // really loads.
    const QString search = searches.at(0).at(0).toString();
    EXPECT_TRUE(search.contains(QStringLiteral("q=jazz"))) << S(search);
    ASSERT_TRUE(WaitUntil([&] { return m_app.m_nMode == CQuarnApp::MODE_BROWSER; }));
    ExpectBrowserSide("search");
    EXPECT_TRUE(WaitUntil([&] { return ActiveAddress() == search; })) << S(ActiveAddress());
}

TEST_F(DownloadSideCaption, TrayRestoreBringsBackTheSideThatWasCurrent)
{
    StartOnTheDownloadSide();
    Click(CAPTION_BROWSER_SIDE);
    ExpectBrowserSide("switched");

    // Closed to the tray while the browser side shows, then Restore.
    m_browser->hide();
    EXPECT_TRUE(WaitUntil([&] { return !m_browser->isVisible(); }));
    // The command goes to the download window even though the browser window is the one that must
    // come back.
    EXPECT_TRUE(m_download->OnCommand(command_ids::kRestore));
    ExpectBrowserSide("restored from hidden");

    // Minimised, then Restore.
    m_browser->showMinimized();
    EXPECT_TRUE(WaitUntil([&] { return m_browser->isMinimized(); }));
    m_download->OnCommand(command_ids::kRestore);
    ExpectBrowserSide("restored from minimised");
    // Qt counts a minimised window as visible, so ExpectBrowserSide alone would pass without a
    // real restore.
    EXPECT_TRUE(WaitUntil([&] { return !m_browser->isMinimized(); }));

    // The download side comes back the same way.
    BackToTheDownloadSide();
    // The same round with the other side current, which shows that Restore doesn't simply favour
    // the browser window.
    m_download->hide();
    EXPECT_TRUE(WaitUntil([&] { return !m_download->isVisible(); }));
    m_download->OnCommand(command_ids::kRestore);
    EXPECT_TRUE(
        WaitUntil([&] { return m_app.m_nMode == CQuarnApp::MODE_DOWNLOAD && m_download->isVisible(); }));
    EXPECT_EQ(m_app.m_nMode, CQuarnApp::MODE_DOWNLOAD);
    EXPECT_TRUE(m_download->isVisible());
    EXPECT_FALSE(m_browser->isVisible());
}

} // namespace
