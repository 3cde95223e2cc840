// Both main windows with the application object, as start-up makes them: the
// skin of their menus and bars, the check marks that either window (or a
// command record) changes, and where they open on a first start.
#include "MainFrameTestSupport.h"

#include "app/QNBrowserMainFrame.h"
#include "app/QNDownloadMainFrame.h"
#include "app/QuarnApp.h"
#include "app/caption/CaptionControl.h"
#include "app/caption/QNCaptionBar.h"
#include "app/caption/QNCaptionBarWidget.h"
#include "app/skin/SkinManager.h"
#include "core/AppProfile.h"
#include "core/WindowPlacement.h"
#include "dialogs/common/SkinColors.h"
#include "support/gui/MainFramePair.h"
#include "support/gui/Screenshots.h"
#include "util/CommandIds.h"
#include "util/CopyDataCommand.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

using namespace quarn::test;

namespace {

constexpr int kSkinBlack = command_ids::kSkinFirst;
constexpr int kSkinBlue = command_ids::kSkinFirst + 1;
constexpr int kSkinLightBlue = command_ids::kSkinLast;
constexpr int kDropWindow = command_ids::kDropWindow;
constexpr int kSearchWeb = command_ids::kSearchWeb;
constexpr int kSearchVideo = command_ids::kSearchVideo;
// The menus of the caption's menu bar, left to right.
constexpr int kViewMenu = 2;
constexpr int kToolsMenu = 3;

// The colour most of an image is painted in: a menu's or a bar's background.
QColor DominantColour(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    }
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor(best);
}

class BothMainFrames : public EnglishProgramTest
{
protected:
    void SetUp() override
    {
        EnglishProgramTest::SetUp();
        frames.InstallSkin();
    }
    void TearDown() override
    {
        browser = nullptr;
        download = nullptr;
        frames.Release();
        theApp = nullptr;
        EnglishProgramTest::TearDown();
    }

    // Both windows, hidden, the download window with its document.
    void Make()
    {
        ASSERT_TRUE(frames.Make(home.DataHome() + QStringLiteral("/store"), language.get(), &prompts, &power,
                                &video));
        download = frames.download;
        browser = frames.browser;
    }

    // Shows one window (the other hides), as the side switch does.
    void Show(QMainWindow &window)
    {
        for (QMainWindow *other : {static_cast<QMainWindow *>(download), static_cast<QMainWindow *>(browser)})
            other->setVisible(other == &window);
        window.setGeometry(40, 40, 1100, 720);
        PumpFor(50);
    }

    // Opens a menu of a caption's menu bar with a click on its title, as a user does.
    static QMenu *OpenCaptionMenu(CQNCaptionBarWidget *caption, int index)
    {
        QMenuBar *bar = caption->GetMenuBar();
        const QList<QAction *> titles = bar->actions();
        if (index >= titles.size())
            return nullptr;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(titles[index]).center());
        QMenu *menu = titles[index]->menu();
        PumpUntil([menu] { return menu && menu->isVisible(); });
        return menu && menu->isVisible() ? menu : nullptr;
    }

    static void CloseMenus()
    {
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        PumpFor(20);
    }

    TempHome home;
    FakePrompts prompts;
    FakePower power;
    CVideoParseService video;
    CQuarnApp app;
    MainFramePair frames {app};
    // Both owned by the application object, as in the program.
    CQNDownloadMainFrame *download = nullptr;
    CQNBrowserMainFrame *browser = nullptr;
};

TEST_F(BothMainFrames, ASkinSwitchRecoloursTheMenusBarsAndPanesOfBothWindows)
{
    Make();
    const CSkinManager &skins = *app.m_pSkinManager;
    QColor lastMenu;
    for (int command : {kSkinBlue, kSkinLightBlue, kSkinBlack}) {
        const QString skin = SkinFolderName(command - kSkinBlack);
        SCOPED_TRACE(skin.toStdString());
        // Picked from the download window's menu.
        Show(*download);
        download->CommandAction(command)->trigger();
        PumpUntil([&] { return skins.GetSkinID() == command - kSkinBlack; });
        ASSERT_EQ(command - kSkinBlack, skins.GetSkinID());

        QMenu *view = OpenCaptionMenu(download->Caption(), kViewMenu);
        ASSERT_NE(view, nullptr);
        const QColor menu = DominantColour(view->grab().toImage());
        EXPECT_EQ(menu, skins.GetQColor(45)) << "the menu's background";
        EXPECT_NE(menu, lastMenu) << "another skin, another menu";
        lastMenu = menu;
        SaveScreenshot(WithMenus(*download), QStringLiteral("downloadmainframe"),
                       QStringLiteral("skin-%1-menu").arg(skin));
        CloseMenus();
        EXPECT_EQ(DominantColour(download->ToolBar()->grab().toImage()), skins.GetQColor(77))
            << "the tool bar";
        EXPECT_EQ(DominantColour(download->statusBar()->grab().toImage()), skins.GetQColor(77))
            << "the status bar";

        // The caption's own drop-downs take the skin too.
        CQNCaptionBarWidget *caption = download->Caption();
        const QRect software = CQNCaptionBar::GetInstance()->GetControl(1, CAPTION_SOFTWARE)->GetRect();
        QTest::mouseClick(caption, Qt::LeftButton, {}, software.center());
        ASSERT_TRUE(
            PumpUntil([caption] { return caption->GetOpenPopup() && caption->GetOpenPopup()->isVisible(); },
                      2000));
        EXPECT_EQ(DominantColour(caption->GetOpenPopup()->grab().toImage()), skins.GetQColor(45))
            << "a drop-down";
        CloseMenus();

        // The browser window follows without a command of its own.
        Show(*browser);
        QMenu *tools = OpenCaptionMenu(browser->Caption(), kToolsMenu);
        ASSERT_NE(tools, nullptr);
        EXPECT_EQ(DominantColour(tools->grab().toImage()), skins.GetQColor(45));
        SaveScreenshot(WithMenus(*browser), QStringLiteral("browsermainframe"),
                       QStringLiteral("skin-%1-menu").arg(skin));
        CloseMenus();
        EXPECT_EQ(DominantColour(browser->statusBar()->grab().toImage()), skins.GetQColor(77));
    }
}

TEST_F(BothMainFrames, CheckMarksShowTheCurrentStateWhereverItWasChanged)
{
    Make();
    Show(*browser);
    // Changed from the download window: the skin, the drop window, the search type.
    download->OnCommand(kSkinBlue);
    download->OnCommand(kDropWindow);
    download->OnCommand(kSearchVideo);
    ASSERT_EQ(app.m_dwDropWindow, 0u);

    QMenu *view = OpenCaptionMenu(browser->Caption(), kViewMenu);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(browser->CommandAction(kSkinBlue)->isChecked());
    EXPECT_FALSE(browser->CommandAction(kSkinBlack)->isChecked());
    EXPECT_FALSE(browser->CommandAction(kDropWindow)->isChecked());
    SaveScreenshot(WithMenus(*browser), QStringLiteral("browsermainframe"),
                   QStringLiteral("checks-from-download"));
    CloseMenus();
    ASSERT_NE(OpenCaptionMenu(browser->Caption(), kToolsMenu), nullptr);
    EXPECT_TRUE(browser->CommandAction(kSearchVideo)->isChecked());
    EXPECT_FALSE(browser->CommandAction(kSearchWeb)->isChecked());
    CloseMenus();

    // A command record switches the drop window on again.
    browser->ExecuteRecord(COPYDATA_COMMAND::Make(COPYCMD_SHOW_HIDE_DROP_WINDOW, 0, {}, {}));
    ASSERT_TRUE(PumpUntil([this] { return app.m_dwDropWindow == 1; }));
    ASSERT_NE(OpenCaptionMenu(browser->Caption(), kViewMenu), nullptr);
    EXPECT_TRUE(browser->CommandAction(kDropWindow)->isChecked());
    CloseMenus();

    // Changed from the browser window: the download window's menus show it.
    browser->OnCommand(kSkinLightBlue);
    browser->OnCommand(kSearchWeb);
    Show(*download);
    ASSERT_NE(OpenCaptionMenu(download->Caption(), kViewMenu), nullptr);
    EXPECT_TRUE(download->CommandAction(kSkinLightBlue)->isChecked());
    EXPECT_FALSE(download->CommandAction(kSkinBlue)->isChecked());
    EXPECT_TRUE(download->CommandAction(kDropWindow)->isChecked());
    CloseMenus();
    // The search type shows in the caption's search-type drop-down.
    CQNCaptionBarWidget *caption = download->Caption();
    QTest::mouseClick(caption, Qt::LeftButton, {},
                      CQNCaptionBar::GetInstance()->GetControl(1, CAPTION_SEARCH_TYPE)->GetRect().center());
    ASSERT_TRUE(
        PumpUntil([caption] { return caption->GetOpenPopup() && caption->GetOpenPopup()->isVisible(); },
                  2000));
    EXPECT_TRUE(download->CommandAction(kSearchWeb)->isChecked());
    EXPECT_FALSE(download->CommandAction(kSearchVideo)->isChecked());
    SaveScreenshot(WithMenus(*download), QStringLiteral("downloadmainframe"),
                   QStringLiteral("search-type-checks"));
    CloseMenus();
}

TEST_F(BothMainFrames, AFirstStartOpensBothWindowsMaximisedAndRestoresToTwoThirdsCentred)
{
    Make();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect expected(available.x() + available.width() / 6, available.y() + available.height() / 6,
                         available.width() * 2 / 3, available.height() * 2 / 3);
    ASSERT_GE(expected.width(), CQNBrowserMainFrame::kMinWidth) << "a screen that leaves room for two thirds";

    app.SwitchMainFrame(CQuarnApp::MODE_BROWSER, false);
    PumpUntil([&] { return browser->isMaximized(); });
    EXPECT_TRUE(browser->isMaximized());
    SaveScreenshot(*browser, QStringLiteral("browsermainframe"), QStringLiteral("first-start"));

    // The download window, shown the first time, takes the same state.
    app.SwitchMainFrame(CQuarnApp::MODE_DOWNLOAD, false);
    PumpUntil([&] { return download->isMaximized(); });
    EXPECT_TRUE(download->isMaximized());
    SaveScreenshot(*download, QStringLiteral("downloadmainframe"), QStringLiteral("first-start"));

    // Restored, it is a window to work in, not the toolkit's small default.
    download->showNormal();
    PumpUntil([&] { return download->geometry() == expected; });
    EXPECT_EQ(download->geometry(), expected);
}

TEST_F(BothMainFrames, AStoredPlacementWinsOverTheFirstStartSize)
{
    WINDOW_PLACEMENT stored;
    stored.SetNormal(QRect(100, 120, 900, 700));
    ASSERT_TRUE(CAppProfile::WriteBinary(QStringLiteral("MainFrame"), QStringLiteral("WP"),
                                         CWindowPlacement::Encode(stored)));
    Make();
    app.SwitchMainFrame(CQuarnApp::MODE_DOWNLOAD, false);
    PumpUntil([&] { return download->geometry() == QRect(100, 120, 900, 700); });
    EXPECT_EQ(download->geometry(), QRect(100, 120, 900, 700));
    EXPECT_FALSE(download->isMaximized());
}

} // namespace
