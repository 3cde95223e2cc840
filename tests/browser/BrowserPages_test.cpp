// The browser window with its real pages: video detection from the pages the
// tabs load to the caption's detected-video menu and its commands.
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
#include "browser/BrowserTabHost.h"
#include "browser/IndicatorStatusBar.h"
#include "browser/QNBrowserTabs.h"
#include "browser/QNBrowserView.h"
#include "core/CaptionLayout.h"
#include "core/QNDownloadDoc.h"
#include "core/UserMessages.h"
#include "dialogs/common/LanguageManger.h"
#include "engine/video/VideoParseService.h"
#include "platform/Folders.h"
#include "support/NginxServer.h"
#include "support/TempHome.h"
#include "support/TestFiles.h"
#include "support/gui/EnglishProgramTest.h"
#include "support/gui/Screenshots.h"
#include "util/CommandIds.h"
#include "util/LanguageText.h"
#include "util/ThreadLib.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <map>

using namespace quarn::test;

namespace {

// Gives gtest a type it prints as readable text, so a failed comparison shows the two strings
// rather than raw bytes.
std::string S(const QString &s)
{
    return s.toStdString();
}

constexpr unsigned int kTextNotAdded = 295; // the download side's "could not be added"

// Fixture for the browser window with real web pages. A test calls Open() itself, after preparing
// whatever the window needs at creation. TearDown destroys the window and then detaches the
// caption bar, which is reached through GetInstance() and so keeps its state from one test to the
// next.
class BrowserPagesTest : public EnglishProgramTest
{
protected:
    void SetUp() override
    {
        ThreadLib::Init(1999);
        // The pages come from a server on the loopback address. With a proxy variable set in the
        // developer's shell, libraries that honour it could send those requests elsewhere.
        for (const char *name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
            qunsetenv(name);
        EnglishProgramTest::SetUp();
    }
    void TearDown() override
    {
        // The window goes first, while the prompts and the language it was given still exist. The
        // base class's TearDown runs last for the same reason.
        m_frame.reset();
        // The video test installs functions that capture its local parse service by reference.
        // Empty ones must replace them before UpdateDetectedVideos() below, or the bar would call
        // into an object that ended with the test body.
        CQNCaptionBar::GetInstance()->SetVideoSource({}, {});
        CQNCaptionBar::GetInstance()->UpdateDetectedVideos();
        // Parse threads run apart from the window, so destroying it does not prove that they have
        // finished. Waiting up to ten seconds for a count of zero keeps one test's threads out of
        // the next.
        EXPECT_TRUE(WaitUntil([] { return CVideoParseService::LiveParseThreads() == 0; }, 10000));
        EnglishProgramTest::TearDown();
    }

    // The pages record what they are asked to add, or, with the real routine,
    // add through the application's download side.
    void Open(bool realAddRoutine = false)
    {
        CQNBrowserMainFrame::OPTIONS options;
        options.pLanguage = language.get();
        options.pPrompts = &m_prompts;
        m_frame = std::make_unique<CQNBrowserMainFrame>(options);
        // The frame is the parent, so the profile is deleted with it. m_profile and m_pages are
        // borrowed pointers that hold good only while m_frame lives.
        m_profile = new QWebEngineProfile(m_frame.get()); // off the record
        // Stands in for the download side: it notes the address and name in m_added and answers 1
        // for whatever it is given, so tests using it need no store and no application object.
        CQNBrowserPages::AddRoutine record = [this](const QString &url, const QString &name) {
            m_added.push_back({url, name});
            return 1;
        };
        // A null routine makes the pages use their own one, which goes through the application's
        // download side. A test that passes true must therefore have theApp and its download frame
        // in place before it calls Open().
        auto pages =
            std::make_unique<CQNBrowserPages>(*m_frame, realAddRoutine ? nullptr : record, m_profile);
        // The raw pointer is taken before the move below, which hands ownership to the frame and
        // leaves the local pointer empty.
        m_pages = pages.get();
        m_frame->SetPages(std::move(pages));
        m_frame->resize(1200, 720);
        m_frame->show();
    }

    // Members are destroyed in reverse order, so the frame goes before the prompts it points to,
    // and the temporary home goes last.
    TempHome m_home;
    NoPrompts m_prompts;
    std::unique_ptr<CQNBrowserMainFrame> m_frame;
    QWebEngineProfile *m_profile = nullptr;
    CQNBrowserPages *m_pages = nullptr;
    std::vector<std::pair<QString, QString>> m_added;
};

// Follows a video along both routes of detection. The parser library resolves the "/watch" page
// from its address, while the other page is noticed through the media file it loads. Results
// travel from the service to the window as posted messages, and from there to the caption bar,
// whose list feeds the menu and its commands.
TEST_F(BrowserPagesTest, VideosOfThePagesReachTheDetectedVideoMenu)
{
    NginxServer server;
    // Both media files hold the same bytes; the test tells the two videos apart by address and
    // file name.
    const QByteArray clip = PatternBytes(40000, 3, 17);
    ASSERT_TRUE(
        server.WriteFile(QStringLiteral("watch.html"),
                         "<html><head><title>Watch</title><meta property='og:title' content='A: b'></head>"
                         "<body><video src='/media/clip.mp4'></video></body></html>"));
    ASSERT_TRUE(
        server.WriteFile(QStringLiteral("direct.html"),
                         "<html><head><title>Direct</title></head><body><h1>Direct</h1>"
                         "<video src='/media/direct.mp4' preload='auto' muted></video></body></html>"));
    ASSERT_TRUE(server.WriteFile(QStringLiteral("media/clip.mp4"), clip));
    ASSERT_TRUE(server.WriteFile(QStringLiteral("media/direct.mp4"), clip));
    ASSERT_TRUE(server.Start()) << S(server.Error());

    // The parser library resolves the loopback "/watch" pages; every other page
    // of the host is one of direct media links.
    CVideoParseService service(QStringLiteral(QUARN_PROGRAM_DIR "/libparse.so"));
    ASSERT_TRUE(service.IsParserLoaded());
    // The table is replaced with one row for this server, whose port is filled in at run time.
    // "/watch" matches watch.html and not direct.html, which is what sends the two pages down
    // different routes.
    service.ReplaceSiteTable({{QStringLiteral("Local"), 1, QStringLiteral("127.0.0.1:%1").arg(server.Port()),
                               QStringLiteral("/watch")}});
    CQNCaptionBar *bar = CQNCaptionBar::GetInstance();
    // The bar pulls its videos through these two functions, one that hands over results and one
    // that clears them. Both refer to the local service, so they are valid only until the test
    // body ends.
    bar->SetVideoSource([&service](std::vector<VIDEO_PARSE_RESULT> &out) { return service.TakeResults(out); },
                        [&service] { service.ClearResults(); });
    Open();
    // This has to follow Open(), which creates the window whose id is captured. The id is copied,
    // so the service addresses the window through the registry and holds no pointer to it.
    service.SetPoster([id = m_frame->WindowId()](quint32 message, quintptr wParam, qintptr lParam) {
        CWindowRegistry::Post(id, message, quint64(wParam), qint64(lParam));
    });
    CQNBrowserTabs &tabs = m_pages->Tabs();
    // The service must be known to the tabs before the first page is opened, since that page's
    // address is to be parsed.
    tabs.SetVideoService(&service);
    // Links are caught by extension. With zip alone in the list, loading an mp4 does not add a
    // download, which the later check for an empty m_added relies on.
    tabs.SetExtensionList(QStringLiteral("zip"));

    // A page of the parser library's site: its own address is parsed.
    ASSERT_TRUE(m_pages->OnPageMessage(UM_OPEN_URL, server.Url(QStringLiteral("/watch.html"))));
    // Parsing happens on another thread and its result arrives as a posted message, so the test
    // has to keep the event loop running until the list fills.
    ASSERT_TRUE(WaitUntil([&] { return bar->GetDetectedVideos().size() == 1; }, 30000));
    EXPECT_EQ(S(bar->GetDetectedVideos()[0].strVideoURL), S(server.Url(QStringLiteral("/media/clip.mp4"))));
    // The name comes from og:title, "A: b", and not from the title "Watch". The colon and the
    // space each become an underscore, giving "A__b" between the "[MP4]-" prefix and the
    // extension.
    EXPECT_EQ(S(bar->GetDetectedVideos()[0].strFileName), "[MP4]-A__b.mp4");
    EXPECT_EQ(tabs.ActiveView()->GetDetectType(), -1) << "the type-1 page reported one request";

    // A page that loads a media file directly: a new page starts the list over.
    ASSERT_TRUE(m_pages->OnPageMessage(UM_OPEN_URL, server.Url(QStringLiteral("/direct.html"))));
    // The size alone would prove nothing, because the first page already left one entry. The
    // address must change as well to show that the list was started over.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return bar->GetDetectedVideos().size() == 1
                && bar->GetDetectedVideos()[0].strVideoURL.endsWith(QLatin1String("/media/direct.mp4"));
        },
        30000));
    EXPECT_EQ(S(bar->GetDetectedVideos()[0].strFileName), "[MP4]-Direct.mp4")
        << "named after the page's title";
    // Two open messages were sent, and each made a tab of its own.
    EXPECT_EQ(tabs.Count(), 2);

    // The caption's menu lists it; its command adds it, an index past the list does nothing.
    EXPECT_TRUE(m_frame->OnCommand(20001));
    EXPECT_TRUE(m_added.empty());
    // The command number is 20000 plus the position in the list. With one video, 20000 is entry 0,
    // while 20001 above points past the end: it still counts as handled but adds nothing.
    EXPECT_TRUE(m_frame->OnCommand(20000));
    ASSERT_EQ(m_added.size(), 1u);
    EXPECT_EQ(S(m_added[0].first), S(server.Url(QStringLiteral("/media/direct.mp4"))));
    EXPECT_EQ(S(m_added[0].second), "[MP4]-Direct.mp4");

    // The browser with the detected-video menu open.
    Settle(1500);
    m_frame->Caption()->update();
    Settle(100);
    CQNCaptionControl *control = bar->GetControl(CQNCaptionBar::kBrowserList, CAPTION_VIDEO_DETECTED);
    ASSERT_TRUE(control);
    ASSERT_TRUE(control->IsEnabled());
    // The press goes to the centre of the control's own rectangle, so the test does not depend on
    // the caption's layout. The call returns with the popup still open, and the test must close it
    // at the end.
    bar->MouseDown(CQNCaptionBar::kBrowserList, CAPTION_VIDEO_DETECTED, control->GetRect().center());
    QMenu *menu = m_frame->Caption()->GetOpenPopup();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }));
    bool listed = false;
    for (QAction *action : menu->actions())
        listed = listed || action->text() == QLatin1String("[MP4]-Direct.mp4");
    EXPECT_TRUE(listed);
    // Grabbing the frame renders that window alone. The menu is a top-level window of its own, so
    // it is painted into the picture afterwards, at its global position converted to the frame's
    // coordinates.
    QImage shot = m_frame->grab().toImage();
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&shot);
        painter.drawImage(m_frame->mapFromGlobal(menu->pos()), menu->grab().toImage());
    }
    SaveScreenshot(shot, QStringLiteral("browser"), QStringLiteral("detected-video-menu"));
    menu->close();
}

// The pages' own add routine, over the application's real download side: a
// caught link that the store refuses is left to the engine's own download,
// as the browser window's AddDownload leaves it, and is not dropped.
TEST_F(BrowserPagesTest, ALinkTheStoreRefusesIsLeftToTheEnginesOwnDownload)
{
    NginxServer server;
    ASSERT_TRUE(server.WriteFile(QStringLiteral("index.html"),
                                 "<html><head><title>Files</title></head><body>"
                                 "<a id='zip' href='/files/a.zip'>a.zip</a></body></html>"));
    ASSERT_TRUE(server.WriteFile(QStringLiteral("files/a.zip"), PatternBytes(4000, 3, 17)));
    ASSERT_TRUE(server.Start()) << S(server.Error());
    CQuarnApp app;
    // The pages' own add routine finds the download side through this global, so it is set before
    // Open(true) and cleared before the local object goes out of scope.
    theApp = &app;
    CQNDownloadMainFrame::OPTIONS downloadOptions;
    downloadOptions.doc.strDataFolder = m_home.DataHome() + QStringLiteral("/store");
    downloadOptions.pLanguage = language.get();
    downloadOptions.pPrompts = &m_prompts;
    downloadOptions.bTray = false;
    downloadOptions.bTimers = false;
    app.m_pDownloadFrame = std::make_unique<CQNDownloadMainFrame>(std::move(downloadOptions));
    CQNDownloadMainFrame *download = app.m_pDownloadFrame.get();
    ASSERT_TRUE(download->ActivateDownloadChild());
    CQNDownloadDoc *doc = download->Document();
    // The settings are handed out as a copy here; the change takes effect when SetDownload() puts
    // the copy back.
    DOWNLOAD_OPTIONS settings = doc->Settings().GetDownload();
    settings.OnStartDL = 1; // no new-download dialog
    doc->Settings().SetDownload(settings);
    Open(true);
    CQNBrowserTabs &tabs = m_pages->Tabs();
    tabs.SetExtensionList(QStringLiteral("zip"));
    QStringList saveQuestions;
    // Takes the place of a save dialog. An entry in saveQuestions is the proof that the link
    // reached the engine's own download, since that is the route that asks.
    tabs.SetSavePrompt([&](const QString &suggested) {
        saveQuestions << suggested;
        return QString();
    });
    // From here the store refuses every add, as one that cannot write does.
    doc->Store().Close();
    QStringList messages;
    // Polls every 50 ms for message boxes, notes their text and closes them. The visibility test
    // matters: a closed box may still be among the top-level widgets and would otherwise be noted
    // a second time.
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        // The adding's boxes are not modal: a record that meets one must not wait for it.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (box && box->isVisible()) {
                messages << box->text();
                box->close();
            }
        }
    });
    answer.start();

    CQNBrowserView *view = tabs.OpenURL(server.Url(QStringLiteral("/index.html")));
    // State 3 is reached when loading is complete. The title is checked too, so the click below is
    // certain to meet the "Files" page.
    ASSERT_TRUE(WaitUntil(
        [&] { return view->GetProgressState() == 3 && view->Doc().GetTitle() == QLatin1String("Files"); }));
    bool clicked = false;
    // The script runs in the page's own process and answers later. Waiting for the callback
    // separates "the click was made" from "the click had its effect", which is awaited next.
    view->Page()->runJavaScript(QStringLiteral("document.getElementById('zip').click()"),
                                [&](const QVariant &) { clicked = true; });
    ASSERT_TRUE(WaitUntil([&] { return clicked; }));
    ASSERT_TRUE(WaitUntil([&] { return !saveQuestions.isEmpty(); }, 20000))
        << "the refused link went to the engine's own download";
    // The refusal's message opens without a nested loop, so it may come after the save question.
    WaitUntil([&] { return !messages.isEmpty(); });
    answer.stop();
    EXPECT_TRUE(saveQuestions[0].endsWith(QLatin1String("a.zip"))) << S(saveQuestions[0]);
    // Comparing the whole list checks the count as well: exactly one box, with this text. A second
    // message for the same refusal would fail here.
    EXPECT_EQ(messages, QStringList {CLanguageText::Load(kTextNotAdded)}) << "the refusal was told";
    // Stays empty because Open(true) leaves the recording routine out.
    EXPECT_TRUE(m_added.empty());

    // The order matters: the browser window reaches the download side through theApp, so it goes
    // first, then the download frame, then the pointer. The reset in TearDown then finds nothing
    // left to do.
    m_frame.reset();
    app.m_pDownloadFrame.reset();
    theApp = nullptr;
}

// Checks that the caption and status bar follow the active tab as pages load, go back, and as tabs
// are opened, switched and closed.
TEST_F(BrowserPagesTest, TheWindowsPageMessagesAndStatusBar)
{
    NginxServer server;
    ASSERT_TRUE(server.WriteFile(QStringLiteral("a.html"),
                                 "<html><head><title>A</title></head><body>A</body></html>"));
    ASSERT_TRUE(server.WriteFile(QStringLiteral("b.html"),
                                 "<html><head><title>B</title></head><body>B</body></html>"));
    ASSERT_TRUE(server.Start()) << S(server.Error());
    Open();
    CQNBrowserTabs &tabs = m_pages->Tabs();
    // Set before the first tab is activated, so that the start page is the local a.html and the
    // test needs no outside network.
    tabs.StartPages().SetPortalAddress(server.Url(QStringLiteral("/a.html")));

    // The window's first page is the start page in a "Connecting..." tab.
    m_frame->ActivateTab();
    ASSERT_EQ(tabs.Count(), 1);
    CQNBrowserView *view = tabs.ActiveView();
    ASSERT_TRUE(WaitUntil(
        [&] { return view->Doc().GetTitle() == QLatin1String("A") && view->GetProgressState() == 3; }));
    EXPECT_EQ(m_frame->StatusBar()->GetProgress(), 0) << "no progress once complete";
    // The control is looked up once and its state read again after each step, so the checks see
    // the same button change.
    CQNCaptionControl *back =
        CQNCaptionBar::GetInstance()->GetControl(CQNCaptionBar::kBrowserList, CAPTION_BACK);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->IsEnabled());

    view->Navigate(server.Url(QStringLiteral("/b.html")));
    // Both conditions are needed, because the new title and the new history entry need not arrive
    // together.
    ASSERT_TRUE(WaitUntil([&] { return view->Doc().GetTitle() == QLatin1String("B") && view->CanGoBack(); }));
    EXPECT_TRUE(back->IsEnabled()) << "Back follows the active tab";
    ASSERT_TRUE(m_pages->OnPageMessage(UM_NAV_BACK, QString()));
    ASSERT_TRUE(WaitUntil([&] { return view->Doc().GetTitle() == QLatin1String("A"); }));

    // A new tab from the window's "+" (3003) goes to the start page; the
    // caption's Back shows the new tab's state.
    m_frame->OnCommand(3003);
    ASSERT_EQ(tabs.Count(), 2);
    // The new tab is now the active one and has no history, though the first tab is still open.
    EXPECT_FALSE(back->IsEnabled());
    m_frame->TabHost()->setCurrentIndex(0);
    EXPECT_FALSE(back->IsEnabled()) << "the first tab went back: only Forward";
    EXPECT_TRUE(
        CQNCaptionBar::GetInstance()->GetControl(CQNCaptionBar::kBrowserList, CAPTION_FORWARD)->IsEnabled());

    // The close button of the window's tab host deletes the view cleanly.
    emit m_frame->TabHost()->tabCloseRequested(1);
    EXPECT_EQ(tabs.Count(), 1);
    // Lets work that the close left in the event queue, such as a deferred deletion, run while the
    // window still exists.
    Settle(100);
}

// Opens a menu of the window's caption with a click on its title, as a user does.
QMenu *OpenCaptionMenu(CQNBrowserMainFrame &frame, int index)
{
    QMenuBar *bar = frame.Caption()->GetMenuBar();
    const QList<QAction *> titles = bar->actions();
    // A null result covers a missing title, a title without a menu and a menu that does not show
    // within five seconds. Callers must check it before use.
    if (index >= titles.size())
        return nullptr;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(titles[index]).center());
    QMenu *menu = titles[index]->menu();
    WaitUntil([menu] { return menu && menu->isVisible(); }, 5000);
    return menu && menu->isVisible() ? menu : nullptr;
}

void CloseMenus()
{
    // Closing the topmost popup can uncover another beneath it, as with a submenu over its parent,
    // so this repeats until none is active.
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    Settle(20);
}

// The states of a menu's items by command, as the open menu shows them.
std::map<int, bool> EnabledStates(const QMenu &menu)
{
    // Submenus and separators carry no command and are left out. The callers read with at(), which
    // throws for an absent command, so a missing item is not mistaken for a disabled one.
    std::map<int, bool> states;
    for (const QAction *action : menu.actions()) {
        if (!action->menu() && !action->isSeparator())
            states[action->data().toInt()] = action->isEnabled();
    }
    return states;
}

// Item states belong to the moment a menu opens, so each check opens it anew and reads the states
// while it is showing. One tab is examined twice: fresh, then with a page behind it and text
// selected.
TEST_F(BrowserPagesTest, TheMenusShowWhatTheActivePageCanDoWhenTheyOpen)
{
    constexpr int kEditMenu = 1;
    constexpr int kViewMenu = 2;
    NginxServer server;
    ASSERT_TRUE(server.WriteFile(QStringLiteral("a.html"),
                                 "<html><head><title>A</title></head><body><p>Some words</p></body></html>"));
    ASSERT_TRUE(server.WriteFile(QStringLiteral("b.html"),
                                 "<html><head><title>B</title></head><body><p>More words</p></body></html>"));
    ASSERT_TRUE(server.Start()) << S(server.Error());
    Open();
    CQNBrowserTabs &tabs = m_pages->Tabs();
    CQNBrowserView *view = tabs.OpenURL(server.Url(QStringLiteral("/a.html")));
    ASSERT_TRUE(WaitUntil([&] { return view->GetProgressState() == 3; }));

    // A tab without history, nothing selected: no Back or Forward, nothing
    // to cut or copy; Page Properties is not built.
    QMenu *viewMenu = OpenCaptionMenu(*m_frame, kViewMenu);
    ASSERT_NE(viewMenu, nullptr);
    std::map<int, bool> states = EnabledStates(*viewMenu);
    EXPECT_FALSE(states.at(CQNBrowserView::ID_BACK));
    EXPECT_FALSE(states.at(CQNBrowserView::ID_FORWARD));
    EXPECT_TRUE(states.at(CQNBrowserView::ID_RELOAD));
    EXPECT_FALSE(states.at(CQNBrowserView::ID_PROPERTIES));
    EXPECT_TRUE(states.at(command_ids::kDropWindow)) << "the window's own commands stay enabled";
    SaveScreenshot(viewMenu->grab().toImage(), QStringLiteral("browsermainframe"),
                   QStringLiteral("view-menu-no-history"));
    CloseMenus();
    QMenu *editMenu = OpenCaptionMenu(*m_frame, kEditMenu);
    ASSERT_NE(editMenu, nullptr);
    states = EnabledStates(*editMenu);
    EXPECT_FALSE(states.at(CQNBrowserView::ID_CUT));
    EXPECT_FALSE(states.at(CQNBrowserView::ID_COPY));
    EXPECT_TRUE(states.at(CQNBrowserView::ID_FIND));
    CloseMenus();

    // With a page behind it and its text selected.
    view->Navigate(server.Url(QStringLiteral("/b.html")));
    ASSERT_TRUE(WaitUntil([&] { return view->Doc().GetTitle() == QLatin1String("B") && view->CanGoBack(); }));
    view->WebView()->setFocus();
    view->Page()->runJavaScript(QStringLiteral("window.getSelection().selectAllChildren(document.body)"));
    // The selection is made inside the page and becomes known to hasSelection() some time later.
    // Opening the Edit menu sooner could show the old state.
    ASSERT_TRUE(WaitUntil([&] { return view->Page()->hasSelection(); }, 10000));
    viewMenu = OpenCaptionMenu(*m_frame, kViewMenu);
    ASSERT_NE(viewMenu, nullptr);
    states = EnabledStates(*viewMenu);
    EXPECT_TRUE(states.at(CQNBrowserView::ID_BACK));
    // Navigating to a new address adds a page behind but none ahead, so Forward stays disabled.
    EXPECT_FALSE(states.at(CQNBrowserView::ID_FORWARD));
    CloseMenus();
    editMenu = OpenCaptionMenu(*m_frame, kEditMenu);
    ASSERT_NE(editMenu, nullptr);
    states = EnabledStates(*editMenu);
    // The engine decides whether Copy is possible, so the menu is compared with the page's own
    // action instead of a fixed value. Paste below is treated alike, as it also depends on the
    // clipboard.
    EXPECT_EQ(states.at(CQNBrowserView::ID_COPY), view->Page()->action(QWebEnginePage::Copy)->isEnabled())
        << "Copy as the page says, now that something is selected";
    EXPECT_EQ(states.at(CQNBrowserView::ID_PASTE), view->Page()->action(QWebEnginePage::Paste)->isEnabled())
        << "Paste as the page says";
    SaveScreenshot(editMenu->grab().toImage(), QStringLiteral("browsermainframe"),
                   QStringLiteral("edit-menu-selection"));
    CloseMenus();
    // Closed, the menu leaves the keys of its commands working.
    EXPECT_TRUE(m_frame->CommandAction(CQNBrowserView::ID_FORWARD)->isEnabled());
}

// Opens the find box twice through the real menu, and closes it once with Escape and once with
// Return on an empty text.
TEST_F(BrowserPagesTest, EscapeOrAnEmptySearchClosesTheFindBox)
{
    constexpr int kEditMenu = 1;
    NginxServer server;
    ASSERT_TRUE(server.WriteFile(QStringLiteral("a.html"),
                                 "<html><head><title>A</title></head><body><p>Some words</p></body></html>"));
    ASSERT_TRUE(server.Start()) << S(server.Error());
    Open();
    // Qt reports a focus widget only while one of the program's windows is active, and the checks
    // below find the box by its focus.
    m_frame->activateWindow();
    CQNBrowserView *view = m_pages->Tabs().OpenURL(server.Url(QStringLiteral("/a.html")));
    ASSERT_TRUE(WaitUntil([&] { return view->GetProgressState() == 3; }));

    // Edit > Find on Page, chosen from the open menu.
    const auto findFromMenu = [&]() -> QLineEdit * {
        QMenu *edit = OpenCaptionMenu(*m_frame, kEditMenu);
        if (!edit)
            return nullptr;
        for (QAction *action : edit->actions()) {
            if (action->data().toInt() == CQNBrowserView::ID_FIND) {
                QTest::mouseClick(edit, Qt::LeftButton, {}, edit->actionGeometry(action).center());
                break;
            }
        }
        // The box is recognised as whichever line edit takes the focus after the click. If none
        // does within five seconds the result is null.
        WaitUntil([] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()) != nullptr; }, 5000);
        return qobject_cast<QLineEdit *>(QApplication::focusWidget());
    };

    QLineEdit *box = findFromMenu();
    ASSERT_NE(box, nullptr) << "the find box has the focus";
    ASSERT_TRUE(box->isVisible());
    // Keys go to the widget that has the focus, as a user's typing would, so the test also fails
    // if the box loses it.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("words"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(box->isVisible()) << "a search keeps the box";
    SaveScreenshot(*m_frame, QStringLiteral("browsermainframe"), QStringLiteral("find-box"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([box] { return !box->isVisible(); }, 5000)) << "Escape closes it";

    box = findFromMenu();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    // Removes whatever text the box holds, such as "words" from the earlier search, so that Return
    // really submits an empty one.
    box->clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([box] { return !box->isVisible(); }, 5000)) << "finding nothing closes it";
}

} // namespace
