/*
 * Tests the caption bar twice over: on its own, with a recording owner in place of a window, and
 * then through a real caption widget that is painted and clicked. One bar instance holds two lists
 * of controls, 0 for the browser window and 1 for the download window, and search type, running
 * count and detected videos are common to both. Tests on the bar alone call CreateControls, then
 * Layout where they need rectangles; the widget tests get both by building a frame. Presses go in
 * by control id through MouseDown, and results come back as owner calls or as signals of the
 * widget.
 */
#include "app/caption/CaptionControl.h"
#include "app/caption/CaptionOwner.h"
#include "app/caption/QNCaptionBar.h"
#include "app/caption/QNCaptionBarWidget.h"
#include "app/caption/QNCaptionComboboxSearch.h"
#include "app/caption/QNCaptionSearchWnd.h"
#include "app/caption/QNComboboxAdvancedButton.h"
#include "app/caption/QNComboboxButton.h"
#include "app/caption/QNImageButton.h"
#include "app/skin/SkinManager.h"
#include "core/UserMessages.h"
#include "support/FakeLanguageText.h"
#include "support/TempHome.h"
#include "support/gui/Screenshots.h"
#include "util/CommandIds.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Records what the controls ask of their window.
struct FakeOwner : ICaptionOwner
{
    void SendCaptionMessage(uint32_t message) override { sent.push_back(message); }
    void PostCaptionCommand(int id) override { posted.push_back(id); }
    void InvalidateCaption(const QRect &) override { ++repaints; }
    // The large fixed offset keeps global points apart from caption points, so a position passed
    // on without conversion shows up in a comparison.
    QPoint CaptionToGlobal(const QPoint &point) const override { return point + QPoint(1000, 500); }
    int CaptionWindowWidth() const override { return width; }
    void ShowSystemMenu(const QPoint &global) override { systemMenuAt = global; }
    void TrackCaptionMenu(int controlId, const QList<LANGUAGE_MENU_ITEM> &items, const QPoint &) override
    {
        // Keeps only the latest request. A test sets menuOf back to -1 before a press that must
        // not open a menu.
        menuOf = controlId;
        menu = items;
    }
    // Messages stay in the order they were sent, so one comparison with a whole vector checks the
    // order and also that nothing extra went out.
    std::vector<uint32_t> sent;
    std::vector<int> posted;
    int repaints = 0;
    int width = 1400;
    QPoint systemMenuAt;
    // -1 stands for "no menu asked for"; control ids start at 0, so 0 could not serve.
    int menuOf = -1;
    QList<LANGUAGE_MENU_ITEM> menu;
};

// The bar is a single instance for the whole process. It is destroyed before and after each test,
// so controls, search type and running count set by one test cannot reach the next.
class CaptionBarTest : public ::testing::Test
{
protected:
    void SetUp() override { CQNCaptionBar::DestroyInstance(); }
    void TearDown() override { CQNCaptionBar::DestroyInstance(); }
    // Fetched anew at each use, because a pointer kept across DestroyInstance would dangle.
    CQNCaptionBar *Bar() { return CQNCaptionBar::GetInstance(); }
    // Only installs the source: the bar takes the videos over when UpdateDetectedVideos is called.
    // Both callbacks capture the fixture and work on m_videos, the first copying the list out and
    // returning its size, the second emptying it. TearDown destroys the bar while the fixture
    // still lives, so the callbacks do not outlast what they capture.
    void UseVideos(std::vector<VIDEO_PARSE_RESULT> videos)
    {
        m_videos = std::move(videos);
        Bar()->SetVideoSource(
            [this](std::vector<VIDEO_PARSE_RESULT> &out) {
                out = m_videos;
                return static_cast<int>(out.size());
            },
            [this] { m_videos.clear(); });
    }
    std::vector<VIDEO_PARSE_RESULT> m_videos;
};

TEST(CaptionControlTest, FrameIndexTables)
{
    // One frame gives 0 in every state. Two frames give 1 when hovered or pressed, else 0. Three
    // frames give 0 when disabled, 1 at rest and 2 when hovered or pressed; being disabled wins,
    // so {3, false, true, true} is still 0.
    struct Case
    {
        int frames;
        bool enabled, hover, pressed;
        int frame;
    } cases[] = {
        {1, true, true, false, 0},   {1, false, false, false, 0},
        {2, false, false, false, 0}, {2, true, false, false, 0},
        {2, true, true, false, 1},   {2, false, false, true, 1}, // two frames never look disabled
        {3, false, false, false, 0}, {3, false, true, true, 0},
        {3, true, false, false, 1},  {3, true, true, false, 2},
        {3, true, false, true, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.frame, CQNCaptionControl::ImageFrameIndex(c.frames, c.enabled, c.hover, c.pressed))
            << c.frames << c.enabled << c.hover << c.pressed;
    // Here too a false first argument wins over the other two: the result is 0 although both are
    // true.
    EXPECT_EQ(0, CQNComboboxButton::FrameIndex(false, true, true));
    EXPECT_EQ(1, CQNComboboxButton::FrameIndex(true, false, false));
    EXPECT_EQ(2, CQNComboboxButton::FrameIndex(true, true, false));
}

TEST_F(CaptionBarTest, ListsDifferInNavigationAndSelectedSide)
{
    // One owner for each list, as each window has its own caption while the bar is shared.
    FakeOwner browser, download;
    Bar()->CreateControls(&browser, CQNCaptionBar::kBrowserList);
    Bar()->CreateControls(&download, CQNCaptionBar::kDownloadList);
    for (int list : {0, 1}) {
        for (int id = 0; id < kCaptionControlCount; ++id) {
            ASSERT_NE(nullptr, Bar()->GetControl(list, id));
            // A control's position in its list is also its command id, which lets the other tests
            // address controls by the CAPTION_ constants.
            EXPECT_EQ(id, Bar()->GetControl(list, id)->GetCommandId());
        }
        // Relies on the navigation ids being consecutive from CAPTION_BACK to CAPTION_HOME; an id
        // put between them would be held to the same rule.
        for (int id = CAPTION_BACK; id <= CAPTION_HOME; ++id)
            EXPECT_EQ(list == 0, Bar()->GetControl(list, id)->IsEnabled()) << id;
        // The pressed state doubles as the mark of the selected side, so each list starts with its
        // own side pressed.
        EXPECT_EQ(list == 0, Bar()->GetControl(list, CAPTION_BROWSER_SIDE)->IsPressed());
        EXPECT_EQ(list == 1, Bar()->GetControl(list, CAPTION_DOWNLOAD_SIDE)->IsPressed());
    }
    EXPECT_EQ(QStringLiteral("&Quarn"), Bar()->GetControl(0, CAPTION_MENU_FIRST)->GetText());
    EXPECT_EQ(614, Bar()->GetControl(1, CAPTION_MENU_FIRST)->GetMenuId());
    // A list or an id out of range gives null, and a hit test on an unknown list gives -1, the
    // same answer as for a point that hits nothing.
    EXPECT_EQ(nullptr, Bar()->GetControl(2, 0));
    EXPECT_EQ(nullptr, Bar()->GetControl(0, 27));
    EXPECT_EQ(-1, Bar()->HitTest(5, QPoint(10, 10)));
}

TEST_F(CaptionBarTest, ButtonDownRules)
{
    FakeOwner owner;
    Bar()->CreateControls(&owner, CQNCaptionBar::kDownloadList);
    // Gives the controls their rectangles; the position of the window menu at the end of this test
    // is worked out from the icon's.
    Bar()->Layout(QRect(0, 0, 1400, 75), 1, false, 1400);
    // A disabled navigation button sends nothing and keeps its disabled look
    // while pressed.
    Bar()->MouseDown(1, CAPTION_BACK, QPoint());
    auto *back = static_cast<CQNImageButton *>(Bar()->GetControl(1, CAPTION_BACK));
    EXPECT_TRUE(back->IsPressed());
    // Frame 0 is the disabled look in the three-frame table, where a pressed but enabled button
    // would give 2.
    EXPECT_EQ(0, back->GetFrameIndex());
    EXPECT_TRUE(owner.sent.empty());
    // Leaving the control also drops the pressed state, without a button release.
    Bar()->MouseLeave(1, CAPTION_BACK);
    EXPECT_FALSE(back->IsPressed());
    // The logo and the sides send at once.
    Bar()->MouseDown(1, CAPTION_LOGO, QPoint());
    Bar()->MouseDown(1, CAPTION_BROWSER_SIDE, QPoint());
    Bar()->MouseDown(1, CAPTION_DOWNLOAD_SIDE, QPoint());
    // Exactly three messages, in the order of the presses. The download side sends its message
    // even though it is already the selected side of this list.
    EXPECT_EQ((std::vector<uint32_t> {UM_OPEN_VENDOR_SITE, UM_SHOW_BROWSER_SIDE, UM_SHOW_DOWNLOAD_SIDE}),
              owner.sent);
    // The selected side stays selected through a reset; hover does not.
    Bar()->MouseHover(1, CAPTION_DOWNLOAD_SIDE, QPoint());
    // The reset has to tell two uses of "pressed" apart: a button being held down, which ends, and
    // the selected side, which must survive.
    Bar()->ResetStates();
    EXPECT_TRUE(Bar()->GetControl(1, CAPTION_DOWNLOAD_SIDE)->IsPressed());
    EXPECT_FALSE(Bar()->GetControl(1, CAPTION_DOWNLOAD_SIDE)->IsHover());
    // The window icon opens the window menu below the icon.
    Bar()->MouseDown(1, CAPTION_ICON, QPoint());
    // The caption point (10, 24) moved by the fake owner's (1000, 500) gives (1010, 524).
    EXPECT_EQ(QPoint(1000 + 10, 500 + 6 + 18), owner.systemMenuAt);
}

TEST_F(CaptionBarTest, DropdownOpensItsMenuAndASecondClickOnlyClosesIt)
{
    FakeOwner owner;
    Bar()->CreateControls(&owner, CQNCaptionBar::kBrowserList);
    Bar()->Layout(QRect(0, 0, 1400, 75), 0, false, 1400);
    const QRect software = Bar()->GetControl(0, CAPTION_SOFTWARE)->GetRect();
    Bar()->MouseDown(0, CAPTION_SOFTWARE, QPoint());
    EXPECT_EQ(CAPTION_SOFTWARE, owner.menuOf);
    ASSERT_FALSE(owner.menu.isEmpty());
    EXPECT_EQ(60003u, owner.menu.first().nCommandID);
    // The bar remembers the rectangle of the dropdown it opened; a press on that same dropdown is
    // then taken as closing it.
    EXPECT_EQ(software, Bar()->m_openDropdownRect);
    // Cleared so that a second menu request would be noticed; otherwise the value of the first
    // press would still stand here.
    owner.menuOf = -1;
    Bar()->MouseDown(0, CAPTION_SOFTWARE, QPoint());
    EXPECT_EQ(-1, owner.menuOf);
    // Null again after the closing press, so the next press would count as a fresh opening.
    EXPECT_TRUE(Bar()->m_openDropdownRect.isNull());
    // Without detected videos "Video Detected" is disabled and opens nothing.
    QImage canvas(1400, 75, QImage::Format_ARGB32_Premultiplied);
    // The enabled state is looked at after a draw. The canvas is not filled first, since none of
    // its pixels are read.
    QPainter painter(&canvas);
    Bar()->Draw(0, painter, QRect());
    painter.end();
    EXPECT_FALSE(Bar()->GetControl(0, CAPTION_VIDEO_DETECTED)->IsEnabled());
    Bar()->MouseDown(0, CAPTION_VIDEO_DETECTED, QPoint());
    EXPECT_EQ(-1, owner.menuOf);
}

TEST_F(CaptionBarTest, DetectedVideosAreListedNewestFirstByTitleOrAddress)
{
    FakeOwner browser, download;
    Bar()->CreateControls(&browser, CQNCaptionBar::kBrowserList);
    Bar()->CreateControls(&download, CQNCaptionBar::kDownloadList);
    // The second video has no title on purpose, to bring out the fall-back to its address.
    UseVideos({{QStringLiteral("http://v.example/a.mp4"), QStringLiteral("Clip A.mp4")},
               {QStringLiteral("http://v.example/b.mp4"), QString()},
               {QStringLiteral("http://v.example/c.mp4"), QStringLiteral("Clip C.mp4")}});
    // Created before the update so that it counts the signal: one for the whole update, not one
    // for each of the three videos or the two lists.
    QSignalSpy changed(Bar(), &CQNCaptionBar::captionChanged);
    Bar()->UpdateDetectedVideos();
    EXPECT_EQ(1, changed.count());
    ASSERT_EQ(3u, Bar()->GetDetectedVideos().size());
    for (int list : {0, 1}) {
        Bar()->Layout(QRect(0, 0, 1400, 75), list, false, 1400);
        auto *videos =
            static_cast<CQNComboboxAdvancedButton *>(Bar()->GetControl(list, CAPTION_VIDEO_DETECTED));
        EXPECT_EQ(3, videos->GetCount()); // both windows show the same count
    }
    QImage canvas(1400, 75, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    Bar()->Draw(0, painter, QRect());
    painter.end();
    Bar()->MouseDown(0, CAPTION_VIDEO_DETECTED, QPoint());
    ASSERT_EQ(CAPTION_VIDEO_DETECTED, browser.menuOf);
    // The menu's own first two items, then C, B, A.
    ASSERT_EQ(5, browser.menu.size());
    EXPECT_EQ(60018u, browser.menu[0].nCommandID);
    EXPECT_EQ(LANGUAGE_MENU_ITEM::Separator, browser.menu[1].kind);
    // A video's command id is 20000 plus its index in the source order, not its place in the menu.
    // Clip C has index 2, so it is listed first but carries 20002, while Clip A at the end carries
    // 20000.
    EXPECT_EQ(20002u, browser.menu[2].nCommandID);
    EXPECT_EQ(QStringLiteral("Clip C.mp4"), browser.menu[2].strText);
    EXPECT_EQ(20001u, browser.menu[3].nCommandID);
    EXPECT_EQ(QStringLiteral("http://v.example/b.mp4"), browser.menu[3].strText);
    EXPECT_EQ(20000u, browser.menu[4].nCommandID);

    // Clearing reaches both copies: the list held by the bar and, through the second callback, the
    // source itself.
    Bar()->ClearDetectedVideos();
    EXPECT_TRUE(Bar()->GetDetectedVideos().empty());
    EXPECT_TRUE(m_videos.empty());
}

TEST_F(CaptionBarTest, SearchTypeRelabelsBothLists)
{
    FakeOwner browser, download;
    Bar()->CreateControls(&browser, CQNCaptionBar::kBrowserList);
    Bar()->CreateControls(&download, CQNCaptionBar::kDownloadList);
    EXPECT_EQ(QStringLiteral("Web"), Bar()->GetControl(1, CAPTION_SEARCH_TYPE)->GetText());
    EXPECT_EQ(QStringLiteral("Search the web"), Bar()->GetSearchPlaceholder());
    // Search type belongs to the bar, not to a list, so one call has to relabel the control in
    // both windows.
    Bar()->SetSearchType(1);
    for (int list : {0, 1})
        EXPECT_EQ(QStringLiteral("Video"), Bar()->GetControl(list, CAPTION_SEARCH_TYPE)->GetText());
    EXPECT_EQ(QStringLiteral("Search for videos"), Bar()->GetSearchPlaceholder());
    // A type out of range is stored without a failure and yields empty texts, not the label of the
    // type before it.
    Bar()->SetSearchType(5);
    EXPECT_TRUE(Bar()->GetSearchTypeLabel().isEmpty());
    EXPECT_TRUE(Bar()->GetSearchPlaceholder().isEmpty());
}

TEST_F(CaptionBarTest, CounterShowsOnlyWhileDownloadsRun)
{
    FakeOwner owner;
    Bar()->CreateControls(&owner, CQNCaptionBar::kDownloadList);
    // First no downloads, then twelve. The second round leaves the counter showing for the press
    // after the loop.
    for (int running : {0, 12}) {
        Bar()->SetRunningCount(running);
        Bar()->Layout(QRect(0, 0, 1400, 75), 1, false, 1400);
        const QRect counter = Bar()->GetControl(1, CAPTION_COUNTER)->GetRect();
        const QRect side = Bar()->GetControl(1, CAPTION_DOWNLOAD_SIDE)->GetRect();
        // A point in the counter's column, one pixel above the download side. With 12 running the
        // counter is hit there; with 0 the same point hits nothing, so a hidden counter does not
        // catch the mouse.
        const QPoint above(counter.center().x(), side.y() - 1);
        EXPECT_EQ(running ? CAPTION_COUNTER : -1, Bar()->HitTest(1, above)) << running;
        // One pixel below the side's top edge the side wins in both rounds, even while the counter
        // is showing.
        EXPECT_EQ(CAPTION_DOWNLOAD_SIDE, Bar()->HitTest(1, QPoint(counter.center().x(), side.y() + 1)));
    }
    Bar()->MouseDown(1, CAPTION_COUNTER, QPoint());
    EXPECT_EQ(std::vector<uint32_t> {UM_COUNT_CLICKED}, owner.sent);
}

TEST_F(CaptionBarTest, LanguageSwitchRelabelsAndResizes)
{
    FakeOwner owner;
    Bar()->CreateControls(&owner, CQNCaptionBar::kDownloadList);
    CQNCaptionControl *logo = Bar()->GetControl(1, CAPTION_LOGO);
    const int logoWidth = logo->GetWidth();
    // Reloads unchanged texts: a width computed by adding to the previous one would grow here.
    Bar()->ReloadTexts(1);
    EXPECT_EQ(logoWidth, logo->GetWidth()); // measuring again does not add up
    {
        // Lives only in this block. Its texts are "S" followed by the text's number, so the labels
        // show which text each control asks for.
        quarn::test::FakeLanguageText texts;
        Bar()->ReloadTexts(1);
        EXPECT_EQ(QStringLiteral("S36452"), Bar()->GetControl(1, CAPTION_SOFTWARE)->GetText());
        EXPECT_EQ(QStringLiteral("S36455"), logo->GetText());
        EXPECT_EQ(QStringLiteral("S298"), Bar()->GetControl(1, CAPTION_SEARCH_TYPE)->GetText());
        EXPECT_NE(logoWidth, logo->GetWidth());
    }
    // The fake texts ended with the block above, so this reload must bring back the English label
    // and the very width measured at the start.
    Bar()->ReloadTexts(1);
    EXPECT_EQ(QStringLiteral("Software"), Bar()->GetControl(1, CAPTION_SOFTWARE)->GetText());
    EXPECT_EQ(logoWidth, logo->GetWidth());
}

TEST_F(CaptionBarTest, DestroyInstanceLeavesANewEmptyBar)
{
    FakeOwner owner;
    Bar()->CreateControls(&owner, 0);
    Bar()->SetSearchType(1);
    // Written straight to the field, so that the later check for 0 has a value other than the
    // default to lose.
    Bar()->m_runningCount = 4;
    CQNCaptionBar::DestroyInstance();
    // Bar() makes a new instance here. No controls were created for it, so even the first control
    // is null.
    EXPECT_EQ(nullptr, Bar()->GetControl(0, 0));
    EXPECT_EQ(0, Bar()->GetSearchType());
    EXPECT_EQ(0, Bar()->m_runningCount);
    EXPECT_TRUE(Bar()->GetDetectedVideos().empty());
}

// The caption as a window shows it: each skin, narrow and wide; a few pixels
// checked, the pictures saved for looking.
class CaptionWidgetTest : public CaptionBarTest
{
protected:
    void SetUp() override
    {
        // The base class comes first: it destroys the old bar, and a skin manager set before that
        // would be lost with it.
        CaptionBarTest::SetUp();
        m_skins = std::make_unique<CSkinManager>();
        m_skins->SetProgramFolder(QStringLiteral(QUARN_PROGRAM_DIR));
        m_skins->Reload();
        Bar()->SetSkinManager(m_skins.get());
    }
    void TearDown() override
    {
        // The bar holds a plain pointer to the manager, so it is taken away while the bar still
        // exists. After the base TearDown, Bar() would make a new instance and leave it behind.
        Bar()->SetSkinManager(nullptr);
        CaptionBarTest::TearDown();
    }
    // A frameless main window with the caption at the top.
    std::unique_ptr<QMainWindow> Frame(int list, int width)
    {
        // The caller has to keep the returned frame: the widgets below belong to it through their
        // Qt parents, and m_caption dangles once it is destroyed.
        auto frame = std::make_unique<QMainWindow>(nullptr, Qt::FramelessWindowHint);
        auto *central = new QWidget;
        auto *layout = new QVBoxLayout(central);
        layout->setContentsMargins(0, 0, 0, 0);
        m_caption = new CQNCaptionBarWidget(list, central);
        layout->addWidget(m_caption);
        // Takes up the height left over, so the caption stays at the top at its own height.
        layout->addStretch();
        frame->setCentralWidget(central);
        frame->resize(width, 200);
        frame->show();
        return frame;
    }
    // Grabbing paints the widget at once, without waiting for the event loop.
    QImage Shot() { return m_caption->grab().toImage(); }

    quarn::test::TempHome m_home;
    std::unique_ptr<CSkinManager> m_skins;
    CQNCaptionBarWidget *m_caption = nullptr;
};

TEST_F(CaptionWidgetTest, EachSkinAtANarrowAndAWideWidth)
{
    // Three running downloads and one video make the counter and the video button part of the
    // saved pictures.
    Bar()->SetRunningCount(3);
    UseVideos({{QStringLiteral("http://v.example/a.mp4"), QStringLiteral("A")}});
    Bar()->UpdateDetectedVideos();
    for (int skin = 0; skin < kSkinCount; ++skin) {
        m_skins->SelectSkin(skin);
        // Choosing a skin does not finish the switch in these tests; this call follows each
        // SelectSkin to hand the new images to the controls.
        Bar()->ApplySkinImages();
        for (int width : {760, 1500}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(SkinFolderName(skin)).arg(width).toStdString());
            // Built anew for each skin and width; the frame of the previous round is gone by then,
            // and m_caption points to the new caption.
            auto frame = Frame(CQNCaptionBar::kDownloadList, width);
            const QImage shot = Shot();
            quarn::test::SaveScreenshot(shot, QStringLiteral("caption"),
                                        QStringLiteral("%1-%2").arg(SkinFolderName(skin)).arg(width));
            ASSERT_EQ(QSize(width, 75), shot.size());
            // Background (0) in a free spot, the line under the caption (76),
            // the border (74) at the left edge.
            const QRect sideRect = Bar()->GetControl(1, CAPTION_BROWSER_SIDE)->GetRect();
            // Three pixels left of the browser side lies free background at height 30; other tests
            // use the same spot.
            EXPECT_EQ(m_skins->GetQColor(0), QColor(shot.pixel(sideRect.x() - 3, 30)));
            EXPECT_EQ(m_skins->GetQColor(76), QColor(shot.pixel(width / 2, 74)));
            EXPECT_EQ(m_skins->GetQColor(74), QColor(shot.pixel(0, 40)));
            // The search box's own box is placed over the drawn one when it fits.
            const bool boxShown = Bar()->GetControl(1, CAPTION_SEARCH_BOX)->IsVisible();
            EXPECT_EQ(boxShown, m_caption->GetSearchWindow()->isVisible());
            // Narrow, it shows only while it starts 100 pixels or more from the right edge.
            const int boxLeft = Bar()->GetControl(1, CAPTION_SEARCH_BOX)->GetFullRect().x();
            // With 100 pixels as the limit and a width of 760, a box starting at x = 660 still
            // shows and one starting at 661 is hidden.
            EXPECT_EQ(width - boxLeft >= kSearchBoxRightRoom, boxShown);
            // The comparison above would also hold if the box were hidden at both widths, so the
            // wide window has to show it outright.
            if (width > 1000) {
                EXPECT_TRUE(boxShown);
            }
        }
    }
}

TEST_F(CaptionWidgetTest, SwitchingTheSkinRepaintsInItsColours)
{
    auto frame = Frame(CQNCaptionBar::kBrowserList, 1200);
    const QPoint free(Bar()->GetControl(0, CAPTION_BROWSER_SIDE)->GetRect().x() - 3, 30);
    // No skin has been selected yet: this is the colour of the skin the manager starts with.
    EXPECT_EQ(QColor(0x2D, 0x2D, 0x2D), QColor(Shot().pixel(free)));
    ASSERT_EQ(1, m_skins->SelectSkin(2));
    Bar()->ApplySkinImages();
    const QImage light = Shot();
    EXPECT_EQ(QColor(0xB6, 0xCE, 0xE8), QColor(light.pixel(free)));
    EXPECT_EQ(QColor(0xB6, 0xCE, 0xE8), QColor(light.pixel(600, 74))); // line 75 of the browser window
    quarn::test::SaveScreenshot(light, QStringLiteral("caption"), QStringLiteral("browser-LightBlue-1200"));
}

TEST_F(CaptionWidgetTest, MenusAndCommands)
{
    auto frame = Frame(CQNCaptionBar::kDownloadList, 1200);
    QMenuBar *bar = m_caption->GetMenuBar();
    ASSERT_EQ(5, bar->actions().size());
    // The real menu bar lies on the place of the first menu title that the bar laid out.
    EXPECT_EQ(Bar()->GetControl(1, CAPTION_MENU_FIRST)->GetRect().topLeft(), bar->geometry().topLeft());
    QSignalSpy commands(m_caption, &CQNCaptionBarWidget::commandTriggered);
    QSignalSpy messages(m_caption, &CQNCaptionBarWidget::captionMessage);
    // A command of the window goes out; the search type stays with the caption.
    QAction *newDownload = nullptr, *videoSearch = nullptr;
    for (QAction *menu : bar->actions()) {
        // The actions carry their command id as data, which finds them whatever their text or
        // place.
        for (QAction *action : menu->menu()->actions()) {
            if (action->data().toUInt() == command_ids::kFileNew)
                newDownload = action;
        }
    }
    ASSERT_NE(nullptr, newDownload);
    newDownload->trigger();
    ASSERT_EQ(1, commands.count());
    EXPECT_EQ(57600u, commands.at(0).at(0).toUInt());
    // The search-type dropdown's menu.
    Bar()->MouseDown(1, CAPTION_SEARCH_TYPE, QPoint());
    // The popup is there as soon as the press returns, so opening it does not block in a menu loop
    // of its own.
    ASSERT_NE(nullptr, m_caption->GetOpenPopup());
    for (QAction *action : m_caption->GetOpenPopup()->actions()) {
        if (action->data().toUInt() == command_ids::kSearchVideo)
            videoSearch = action;
    }
    ASSERT_NE(nullptr, videoSearch);
    videoSearch->trigger();
    // Triggering an action from code does not close its menu as a click would. Closing it is also
    // what clears the open dropdown's rectangle, checked below.
    m_caption->GetOpenPopup()->close();
    // Still the one command from before: the search type was changed inside the bar and not passed
    // on to the window.
    EXPECT_EQ(1, commands.count());
    EXPECT_EQ(1, Bar()->GetSearchType());
    EXPECT_EQ(QStringLiteral("Video"), Bar()->GetControl(1, CAPTION_SEARCH_TYPE)->GetText());
    EXPECT_TRUE(Bar()->m_openDropdownRect.isNull());
    // Navigation on the download side sends nothing; the logo does.
    Bar()->MouseDown(1, CAPTION_BACK, QPoint());
    Bar()->MouseDown(1, CAPTION_LOGO, QPoint());
    // A single message for two presses, because Back is disabled in the download list.
    ASSERT_EQ(1, messages.count());
    EXPECT_EQ(UM_OPEN_VENDOR_SITE, messages.at(0).at(0).toUInt());
}

TEST_F(CaptionWidgetTest, MenusShowTheWindowsOwnActions)
{
    auto frame = Frame(CQNCaptionBar::kDownloadList, 1200);
    // On the stack with the frame as parent: declared after the frame, it is destroyed first and
    // so removes itself from the parent before the frame deletes its children.
    QAction options(frame.get());
    options.setCheckable(true);
    QSignalSpy commands(m_caption, &CQNCaptionBarWidget::commandTriggered);
    // For an id the provider answers with null, the caption falls back to an action of its own, as
    // New does below.
    m_caption->SetActionProvider(
        [&options](unsigned int id) { return id == command_ids::kOptions ? &options : nullptr; });
    QAction *shown = nullptr, *own = nullptr;
    for (QAction *menu : m_caption->GetMenuBar()->actions()) {
        for (QAction *action : menu->menu()->actions()) {
            // Compares addresses: the menu must hold the window's action itself, not a copy, so
            // that its check mark and enabled state are the window's.
            if (action == &options)
                shown = action;
            if (action->data().toUInt() == command_ids::kFileNew)
                own = action;
        }
    }
    ASSERT_EQ(&options, shown);
    // The action was created without a text; the caption's menu gave it this one.
    EXPECT_EQ(QStringLiteral("&Options..."), options.text());
    options.trigger(); // the window's to handle
    EXPECT_EQ(0, commands.count());
    ASSERT_NE(nullptr, own);
    own->trigger();
    EXPECT_EQ(1, commands.count());
}

TEST_F(CaptionWidgetTest, MaximizedShowsRestoreDown)
{
    auto frame = Frame(CQNCaptionBar::kBrowserList, 1000);
    EXPECT_TRUE(Bar()->GetControl(0, CAPTION_MAXIMIZE)->IsVisible());
    frame->showMaximized();
    // Lets the window take in its new state before the caption is painted; the grab that follows
    // then lays out Restore in place of Maximize.
    QApplication::processEvents();
    m_caption->grab();
    EXPECT_TRUE(Bar()->GetControl(0, CAPTION_RESTORE)->IsVisible());
    EXPECT_FALSE(Bar()->GetControl(0, CAPTION_MAXIMIZE)->IsVisible());
}

} // namespace

namespace {

TEST_F(CaptionWidgetTest, MouseOnTheCaption)
{
    auto frame = Frame(CQNCaptionBar::kBrowserList, 1200);
    const QRect side = Bar()->GetControl(0, CAPTION_DOWNLOAD_SIDE)->GetRect();
    // Taken before the mouse moves, as the picture without the glow to compare with.
    const QImage before = Shot();
    // Hovering a side lays the glow under its label.
    QTest::mouseMove(m_caption, side.center());
    EXPECT_TRUE(Bar()->GetControl(0, CAPTION_DOWNLOAD_SIDE)->IsHover());
    const QImage glowing = Shot();
    quarn::test::SaveScreenshot(glowing, QStringLiteral("caption"), QStringLiteral("browser-hover-download"));
    int changed = 0;
    for (int x = side.x(); x < RightOf(side); ++x)
        for (int y = side.y(); y < BottomOf(side); ++y)
            changed += before.pixel(x, y) != glowing.pixel(x, y);
    EXPECT_GT(changed, 50);
    // A double-click on a control leaves the window as it is; on the free
    // caption it maximizes and restores.
    QTest::mouseDClick(m_caption, Qt::LeftButton, {}, side.center());
    EXPECT_FALSE(frame->isMaximized());
    const QPoint free(Bar()->GetControl(0, CAPTION_BROWSER_SIDE)->GetRect().x() - 3, 30);
    QTest::mouseDClick(m_caption, Qt::LeftButton, {}, free);
    EXPECT_TRUE(frame->isMaximized());
    QTest::mouseDClick(m_caption, Qt::LeftButton, {}, free);
    EXPECT_FALSE(frame->isMaximized());
    // The window buttons act on release.
    m_caption->grab(); // lays out for the window's state
    QTest::mouseClick(m_caption, Qt::LeftButton, {},
                      Bar()->GetControl(0, CAPTION_MAXIMIZE)->GetRect().center());
    EXPECT_TRUE(frame->isMaximized());
    // Repeated after each change of state, because Maximize and Restore swap visibility and a
    // click needs the rectangle of the one now shown.
    m_caption->grab();
    QTest::mouseClick(m_caption, Qt::LeftButton, {},
                      Bar()->GetControl(0, CAPTION_RESTORE)->GetRect().center());
    EXPECT_FALSE(frame->isMaximized());
    m_caption->grab();
    QTest::mouseClick(m_caption, Qt::LeftButton, {}, Bar()->GetControl(0, CAPTION_CLOSE)->GetRect().center());
    // Closing only hides the frame, which the test still owns, so the caption can be used further
    // below.
    EXPECT_FALSE(frame->isVisible());
    // The navigation buttons of the browser window send their messages.
    QSignalSpy messages(m_caption, &CQNCaptionBarWidget::captionMessage);
    Bar()->MouseDown(0, CAPTION_REFRESH, QPoint());
    ASSERT_EQ(1, messages.count());
    EXPECT_EQ(UM_NAV_REFRESH, messages.at(0).at(0).toUInt());
}

TEST_F(CaptionWidgetTest, SearchButtonRunsTheWindowsSearch)
{
    auto frame = Frame(CQNCaptionBar::kBrowserList, 1400);
    QSignalSpy urls(m_caption, &CQNCaptionBarWidget::openUrlRequested);
    // Put into the edit field without pressing Enter, so the search can only come from the button.
    m_caption->GetSearchWindow()->Combo()->setEditText(QStringLiteral("jazz"));
    QTest::mouseClick(m_caption, Qt::LeftButton, {},
                      Bar()->GetControl(0, CAPTION_SEARCH)->GetRect().center());
    ASSERT_EQ(1, urls.count());
    EXPECT_EQ(QStringLiteral("http://search.quarnsoft.com/search/?r=qndm&q=jazz&t=1"),
              urls.at(0).at(0).toString());
    // The menu of the detected videos hands a chosen video to the window.
    UseVideos({{QStringLiteral("http://v.example/a.mp4"), QStringLiteral("A")}});
    Bar()->UpdateDetectedVideos();
    m_caption->grab();
    QSignalSpy commands(m_caption, &CQNCaptionBarWidget::commandTriggered);
    Bar()->MouseDown(0, CAPTION_VIDEO_DETECTED, QPoint());
    ASSERT_NE(nullptr, m_caption->GetOpenPopup());
    QAction *video = nullptr;
    for (QAction *action : m_caption->GetOpenPopup()->actions()) {
        // The only video has index 0, hence the id 20000.
        if (action->data().toUInt() == 20000)
            video = action;
    }
    ASSERT_NE(nullptr, video);
    EXPECT_EQ(QStringLiteral("A"), video->text());
    video->trigger();
    // Unlike the search type, a chosen video does leave the caption as a command, with its id as
    // the argument.
    ASSERT_EQ(1, commands.count());
    EXPECT_EQ(20000u, commands.at(0).at(0).toUInt());
}

} // namespace
