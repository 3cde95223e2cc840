// The main windows' states as a window manager keeps them: on a real X server
// with openbox, read back from the window's _NET_WM_STATE, with clicks the
// server delivers.
#include "X11Application.h"
#include "X11Desktop.h"

#include "app/MainFramePrompts.h"
#include "app/QNBrowserMainFrame.h"
#include "app/QNBrowserPages.h"
#include "app/QNDownloadMainFrame.h"
#include "app/QuarnApp.h"
#include "app/caption/CaptionControl.h"
#include "app/caption/QNCaptionBar.h"
#include "app/caption/QNCaptionBarWidget.h"
#include "app/skin/SkinManager.h"
#include "browser/BrowserTabHost.h"
#include "core/SystemPower.h"
#include "dialogs/common/SkinColors.h"
#include "engine/video/VideoParseService.h"
#include "support/EventPump.h"
#include "support/ServerProcess.h"
#include "support/TempHome.h"
#include "support/gui/EnglishProgramTest.h"
#include "support/gui/MainFramePair.h"
#include "support/gui/Screenshots.h"

#include <QMenuBar>
#include <QScreen>
#include <gtest/gtest.h>

using namespace quarn::test;

namespace {

constexpr int kStateMs = 15000;

class SilentPrompts : public IMainFramePrompts
{
public:
    bool AskQuitWithRunningDownloads(QWidget *) override { return false; }
    bool ConfirmPowerOff(QWidget *) override { return false; }
    void ShowError(QWidget *, const QString &) override { }
    void ShowInformation(QWidget *, const QString &, const QString &) override { }
    QString ChooseListFile(QWidget *, bool) override { return {}; }
};

class NoPower : public ISystemPower
{
public:
    bool PowerOff() override { return false; }
};

bool IsMaximizedState(const QStringList &state)
{
    return state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT"))
        && state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ"));
}

class WindowState : public EnglishProgramTest
{
protected:
    void SetUp() override
    {
        if (!X11SkipReason().isEmpty())
            GTEST_SKIP() << X11SkipReason().toStdString();
        EnglishProgramTest::SetUp();
        frames.InstallSkin();
        Make();
    }
    void TearDown() override
    {
        if (!X11SkipReason().isEmpty())
            return;
        browser = nullptr;
        download = nullptr;
        frames.Release();
        theApp = nullptr;
        EnglishProgramTest::TearDown();
    }

    // Both windows as start-up makes them, the browser window with its pages.
    void Make()
    {
        ASSERT_TRUE(frames.Make(home.DataHome() + QStringLiteral("/store"), language.get(), &prompts, &power,
                                &video));
        download = frames.download;
        browser = frames.browser;
        browser->SetPages(
            std::make_unique<CQNBrowserPages>(*browser, [](const QString &, const QString &) { return 0; }));
    }

    QStringList StateOf(QWidget &window) { return TestDesktop().WindowState(window.winId()); }

    // What the window and the window manager say, for a failure's message.
    std::string Describe(QWidget &window)
    {
        const QRect r = window.geometry();
        return QStringLiteral("state [%1], %2 maximised, at %3,%4 %5x%6")
            .arg(StateOf(window).join(QLatin1Char(' ')), window.isMaximized() ? "" : "not")
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height())
            .toStdString();
    }

    // Waits until the window manager holds the window maximised (or not) and
    // the window knows it, its new size included.
    bool WaitForMaximized(QWidget &window, bool bMaximized, int limitMs = kStateMs)
    {
        return PumpUntil(
            [&] {
                const bool fills =
                    window.screen() && window.geometry() == window.screen()->availableGeometry();
                return window.isVisible() && window.isMaximized() == bMaximized && fills == bMaximized
                    && IsMaximizedState(StateOf(window)) == bMaximized;
            },
            limitMs);
    }

    // The caption shows the button that fits the state: Restore Down while
    // maximised, Maximize otherwise.
    static bool CaptionShowsMaximized(bool bMaximized, int list = CQNCaptionBar::kBrowserList)
    {
        const CQNCaptionBar *bar = CQNCaptionBar::GetInstance();
        const CQNCaptionControl *maximize = bar->GetControl(list, CAPTION_MAXIMIZE);
        const CQNCaptionControl *restore = bar->GetControl(list, CAPTION_RESTORE);
        return maximize && restore && maximize->IsVisible() == !bMaximized
            && restore->IsVisible() == bMaximized;
    }

    // A point of the caption that no control and no child widget covers.
    static QPoint FreeCaptionPoint(CQNCaptionBarWidget &caption)
    {
        const CQNCaptionBar *bar = CQNCaptionBar::GetInstance();
        for (int y = 4; y < caption.height() - 4; y += 6) {
            for (int x = caption.width() / 2; x > 40; x -= 7) {
                const QPoint point(x, y);
                if (bar->HitTest(caption.GetList(), point) == -1 && !caption.childAt(point))
                    return point;
            }
        }
        return {};
    }

    // Real button presses through the X server, as a user's mouse makes them.
    static bool Click(QWidget &widget, const QPoint &at, int count)
    {
        const QPoint global = widget.mapToGlobal(at);
        QString error;
        TestDesktop().Run(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
                           QString::number(global.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                           QString::number(count), QStringLiteral("--delay"), QStringLiteral("80"),
                           QStringLiteral("1")},
                          &error);
        return error.isEmpty();
    }

    static void RequireClicks()
    {
        if (ServerProcess::FindProgram(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "xdotool is not installed (./dev.sh installs it): no real clicks";
    }

    TempHome home;
    CQuarnApp app;
    MainFramePair frames {app};
    SilentPrompts prompts;
    NoPower power;
    CVideoParseService video;
    CQNDownloadMainFrame *download = nullptr; // owned by the application object
    CQNBrowserMainFrame *browser = nullptr;
};

TEST_F(WindowState, AFirstStartWithItsPagesOpensMaximised)
{
    app.SwitchMainFrame(CQuarnApp::MODE_BROWSER, false);
    ASSERT_GE(browser->TabHost()->count(), 1) << "the first tab is open";
    EXPECT_TRUE(WaitForMaximized(*browser, true))
        << "state " << StateOf(*browser).join(QLatin1Char(' ')).toStdString() << ", geometry "
        << browser->geometry().width() << "x" << browser->geometry().height();
    EXPECT_TRUE(PumpUntil([] { return CaptionShowsMaximized(true); }, kStateMs));
    SaveScreenshot(*browser, QStringLiteral("browsermainframe"), QStringLiteral("x11-first-start"));
}

TEST_F(WindowState, ADoubleClickOnTheFreeCaptionRestoresAndMaximises)
{
    RequireClicks();
    constexpr int kList = CQNCaptionBar::kDownloadList;
    app.SwitchMainFrame(CQuarnApp::MODE_DOWNLOAD, false);
    ASSERT_TRUE(WaitForMaximized(*download, true)) << Describe(*download);
    CQNCaptionBarWidget &caption = *download->Caption();
    const QPoint free = FreeCaptionPoint(caption);
    ASSERT_FALSE(free.isNull()) << "the caption has a free place";

    ASSERT_TRUE(Click(caption, free, 2));
    EXPECT_TRUE(WaitForMaximized(*download, false)) << Describe(*download);
    EXPECT_TRUE(PumpUntil([] { return CaptionShowsMaximized(false, kList); }, kStateMs));

    ASSERT_TRUE(Click(caption, FreeCaptionPoint(caption), 2));
    EXPECT_TRUE(WaitForMaximized(*download, true)) << Describe(*download);
    EXPECT_TRUE(PumpUntil([] { return CaptionShowsMaximized(true, kList); }, kStateMs));
}

TEST_F(WindowState, TheCaptionButtonFollowsAStateTheWindowManagerSets)
{
    RequireClicks();
    app.SwitchMainFrame(CQuarnApp::MODE_BROWSER, false);
    // Restored, then maximised again, by the desktop, not by the program.
    for (const bool maximized : {false, true}) {
        // The window manager may still be busy with the window's last change:
        // the request is repeated, as a user presses the key again.
        bool reached = false;
        for (int attempt = 0; attempt < 10 && !reached; ++attempt) {
            ASSERT_TRUE(TestDesktop().RequestMaximized(browser->winId(), maximized));
            reached = WaitForMaximized(*browser, maximized, 1500);
        }
        ASSERT_TRUE(reached) << Describe(*browser);
        EXPECT_TRUE(PumpUntil([maximized] { return CaptionShowsMaximized(maximized); }, kStateMs))
            << maximized;
    }

    // The button the caption shows now does what it says: Restore Down.
    const CQNCaptionControl *restore =
        CQNCaptionBar::GetInstance()->GetControl(CQNCaptionBar::kBrowserList, CAPTION_RESTORE);
    ASSERT_TRUE(Click(*browser->Caption(), restore->GetRect().center(), 1));
    EXPECT_TRUE(WaitForMaximized(*browser, false)) << Describe(*browser);
    EXPECT_TRUE(PumpUntil([] { return CaptionShowsMaximized(false); }, kStateMs));
}

} // namespace
