// The browser's tabs and views over the real engine, with pages from a
// loopback nginx. The engine is slow to start: the cases are few and each
// covers a whole path.
#include "BrowserTestSupport.h"

#include "app/caption/QNCaptionBar.h"
#include "browser/BrowserFrame.h"
#include "browser/QNBrowserTabs.h"
#include "browser/QNBrowserView.h"
#include "core/DownloadAdder.h"
#include "engine/video/VideoParseService.h"
#include "support/AddingTestSupport.h"
#include "support/NginxServer.h"
#include "support/TestFiles.h"
#include "support/gui/OnModal.h"
#include "support/gui/Screenshots.h"
#include "util/ThreadLib.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <gtest/gtest.h>

using namespace quarn::test;

namespace {

std::string S(const QString &s)
{
    return s.toStdString();
}

// The browser window's side: records what the tabs ask, and adds caught files
// through the download side's add routine when a document is given.
struct FakeFrame : IBrowserFrame
{
    // The request is recorded before anything is added, so a test can see it while the dialog
    // still runs and also when the add is cancelled. Without a document the scripted addResult is
    // the answer. With one, the real add routine decides, and its result is reduced to 1 for taken
    // and 0 for not taken.
    int AddDownload(const QString &url, const QString &fileName) override
    {
        added.push_back({url, fileName});
        if (!doc)
            return addResult;
        CDownloadAdder adder(*doc, addHost);
        return CDownloadAdder::Taken(adder.AddDownload(url, fileName, silent, QString(), 1)) ? 1 : 0;
    }
    void SetStatusText(const QString &text) override { status << text; }
    void SetProgress(int percent) override { progress = percent; }
    void SetNavigationState(bool backEnabled, bool forwardEnabled) override
    {
        back = backEnabled;
        forward = forwardEnabled;
        ++navigationChanges;
    }

    struct ADDED
    {
        QString url, fileName;
    };
    std::vector<ADDED> added;
    // Used only while doc is null: 1 plays a download that was taken, 0 a cancelled dialog.
    int addResult = 1;
    // Not owned; a test that wants real downloads points it to a document of its own.
    CQNDownloadDoc *doc = nullptr;
    uint32_t silent = 1; // 0: through the add host's new-download dialog
    FakeAddHost addHost;
    // Keeps each text in order, so a short-lived message can still be found after later ones have
    // replaced it.
    QStringList status;
    int progress = -1;
    bool back = false, forward = false;
    int navigationChanges = 0;
};

// The tests click these links by their ids. The script links return false so that "#" does not
// navigate the opener itself, and the title starts with '?' so that a loaded page also shows the
// title rule at work.
const QByteArray kIndex = R"(<html><head><title>?Index</title></head><body>
<h1>Index</h1>
<p><a id="zip" href="/files/archive.zip">archive.zip</a> | <a id="page" href="/other.html">other page</a></p>
<p><a id="pop" href="#" onclick="window.open('/popup.html'); return false;">pop-up</a>
 | <a id="closer" href="#" onclick="window.open('/closer.html'); return false;">closing pop-up</a>
 | <a id="closingzip" href="#" onclick="window.open('/closingzip.html'); return false;">pop-up that asks for a file and closes</a></p>
<p><a id="blankzip" href="/files/archive.zip" target="_blank">archive in a new window</a>
 | <a id="openzip" href="#" onclick="window.open('/files/archive.zip'); return false;">archive by window.open</a></p>
<iframe id="frame" src="/frame.html" width="300" height="60"></iframe>
</body></html>)";

class BrowserViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ThreadLib::Init(1999);
        // A proxy set in the environment could receive the requests meant for the loopback server,
        // so the variables are removed before the server and the tabs start.
        for (const char *name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
            qunsetenv(name);
        // The content is kept so that a test can compare the hash of a downloaded file with it.
        m_archive = PatternBytes(300000, 7, 31);
        ASSERT_TRUE(m_server.WriteFile(QStringLiteral("index.html"), kIndex));
        ASSERT_TRUE(
            m_server.WriteFile(QStringLiteral("frame.html"),
                               "<html><body><a id='z' href='/files/inner.zip'>inner</a></body></html>"));
        ASSERT_TRUE(m_server.WriteFile(
            QStringLiteral("other.html"),
            "<html><head><title>Other</title></head><body><p>Other page</p></body></html>"));
        ASSERT_TRUE(m_server.WriteFile(QStringLiteral("popup.html"),
                                       "<html><head><title>Popup</title></head><body>Pop-up</body></html>"));
        ASSERT_TRUE(m_server.WriteFile(
            QStringLiteral("closer.html"),
            "<html><head><title>Closer</title></head><body>"
            "<script>setTimeout(function(){window.close();}, 200);</script></body></html>"));
        // Asks for a listed file, then closes itself while the add runs.
        ASSERT_TRUE(m_server.WriteFile(QStringLiteral("closingzip.html"),
                                       "<html><head><title>Closing</title></head><body><script>"
                                       "setTimeout(function(){ location.href = '/files/archive.zip';"
                                       " setTimeout(function(){ window.close(); }, 400); }, 100);"
                                       "</script></body></html>"));
        ASSERT_TRUE(m_server.WriteFile(QStringLiteral("error.html"),
                                       "<html><head><title>Error</title></head><body>"
                                       "<script>throw new Error('broken');</script></body></html>"));
        ASSERT_TRUE(m_server.WriteFile(
            QStringLiteral("activex.html"),
            "<html><head><title>ActiveX</title></head><body>"
            "<script>alert('This page needs an ActiveX control.');</script></body></html>"));
        ASSERT_TRUE(m_server.WriteFile(QStringLiteral("files/archive.zip"), m_archive));
        ASSERT_TRUE(m_server.WriteFile(QStringLiteral("files/inner.zip"), m_archive));
        ASSERT_TRUE(m_server.Start()) << S(m_server.Error());

        m_host.resize(900, 600);
        // The host owns the profile, and a web engine profile has to outlive the pages that use
        // it. TearDown keeps that order by dropping the tabs while the host still exists.
        m_profile = new QWebEngineProfile(&m_host); // off the record
        m_tabs = std::make_unique<CQNBrowserTabs>(&m_frame, &m_host, m_profile);
        // The mixed case is deliberate input: the links end in ".zip" and still have to match
        // "ZIP".
        m_tabs->SetExtensionList(QStringLiteral("ZIP exe"));
        // A file the engine downloads itself (a frame's link, say) would ask
        // where to save it in a modal dialog that nobody answers here: the
        // question is recorded and cancelled instead.
        m_tabs->SetSavePrompt([this](const QString &suggested) {
            m_saveQuestions << suggested;
            return QString();
        });
        // Start links and the portal all lead to the test's own server, so no test depends on an
        // outside site. The list needs exactly kStartLinkCount entries, as one of another length
        // is refused.
        QStringList hosts;
        for (int i = 0; i < CBrowserStartPages::kStartLinkCount; ++i)
            hosts << QStringLiteral("127.0.0.1:%1").arg(m_server.Port());
        m_tabs->StartPages().SetStartLinkHosts(hosts);
        m_tabs->StartPages().SetPortalAddress(m_server.Url(QStringLiteral("/other.html")));
        // Connected before the first tab opens, so a view gets this fetcher when it is announced.
        // The icon is then a picture made here and needs no request to the server.
        QObject::connect(m_tabs.get(), &CQNBrowserTabs::viewOpened, [this](CQNBrowserView *view) {
            view->SetFaviconFetcher([this](const QString &url, QByteArray &body) {
                ++m_iconFetches;
                (void)url;
                body = Picture("png", 16, 0xFFE03020);
                return true;
            });
        });
        m_host.show();
    }
    void TearDown() override
    {
        // The tabs go first, while the frame, the host, the profile and the server still exist.
        // The short run of the event loop then handles what their closing left in the queue.
        m_tabs.reset();
        Settle(50);
    }

    // Opens a page and waits until it is loaded.
    CQNBrowserView *Open(const QString &path)
    {
        // The check is an EXPECT because an ASSERT cannot be used in a function that returns a
        // value; the view is returned even if loading timed out.
        CQNBrowserView *view = m_tabs->OpenURL(m_server.Url(path));
        EXPECT_TRUE(WaitLoaded(view)) << S(path);
        return view;
    }
    static bool WaitLoaded(CQNBrowserView *view)
    {
        // State 3 begins at 75 percent, so it does not prove a finished page by itself; the title
        // is required as well. A page without a title, such as frame.html, would therefore wait
        // until the time is up.
        return WaitUntil(
            [view] { return view->GetProgressState() == 3 && !view->Page()->title().isEmpty(); });
    }
    static QVariant RunScript(CQNBrowserView *view, const QString &script)
    {
        // The engine answers later through the callback, which writes to these two locals. The
        // function therefore runs the event loop until the answer is there, and a caller can use
        // the result like that of an ordinary call.
        QVariant answer;
        bool done = false;
        view->Page()->runJavaScript(script, [&](const QVariant &value) {
            answer = value;
            done = true;
        });
        EXPECT_TRUE(WaitUntil([&] { return done; })) << S(script);
        return answer;
    }

    // The order of the members matters: they are destroyed in reverse, so m_tabs goes before the
    // host and the frame it was given pointers to.
    TempHome m_home;
    NginxServer m_server;
    QByteArray m_archive;
    FakeFrame m_frame;
    QTabWidget m_host;
    // Owned by m_host, its parent; it must not be deleted here.
    QWebEngineProfile *m_profile = nullptr;
    std::unique_ptr<CQNBrowserTabs> m_tabs;
    std::atomic<int> m_iconFetches {0};
    QStringList m_saveQuestions;
};

TEST_F(BrowserViewTest, ALinkToAListedTypeBecomesADownloadAndOtherLinksOpen)
{
    AddingDoc docs;
    // With a document set, the fake frame uses the real add routine, so the test can follow the
    // file to the disk.
    m_frame.doc = docs.doc.get();
    CQNBrowserView *view = Open(QStringLiteral("/index.html"));
    ASSERT_TRUE(view);
    EXPECT_EQ(S(view->Doc().GetTitle()), "Index") << "the leading '?' is dropped";
    EXPECT_EQ(S(m_host.tabText(0)), "Index");
    EXPECT_EQ(S(m_host.tabToolTip(0)), S(m_server.Url(QStringLiteral("/index.html"))));

    // A link inside a frame of the page is left to the frame.
    RunScript(view,
              QStringLiteral("document.getElementById('frame').contentDocument.getElementById('z').click()"));
    // What must not happen cannot be waited for, so a wrong catch gets half a second to show.
    Settle(500);
    EXPECT_TRUE(m_frame.added.empty()) << "a frame's navigation is not caught";

    // The top-level click is cancelled in the page and handed to the add routine.
    RunScript(view, QStringLiteral("document.getElementById('zip').click()"));
    ASSERT_TRUE(WaitUntil([&] { return !m_frame.added.empty(); }));
    EXPECT_EQ(S(m_frame.added[0].url), S(m_server.Url(QStringLiteral("/files/archive.zip"))));
    EXPECT_EQ(view->GetDetectType(), -1) << "a caught file ends the reporting for the page";
    const QString target = docs.Downloads() + QStringLiteral("/archive.zip");
    // A file that is still being written has a different hash, so the wait ends only when the
    // download is complete and correct.
    ASSERT_TRUE(WaitUntil([&] { return FileSha256(target) == Sha256(m_archive); }, 30000))
        << "the download side fetched the file whole";
    EXPECT_EQ(S(view->Page()->url().path()), "/index.html") << "the page stayed";

    // A link of another type opens as a page, in the same tab.
    RunScript(view, QStringLiteral("document.getElementById('page').click()"));
    ASSERT_TRUE(WaitUntil([&] { return view->Doc().GetTitle() == QLatin1String("Other"); }));
    EXPECT_EQ(S(view->Doc().GetURL()), S(m_server.Url(QStringLiteral("/other.html"))));
    // Still the one request from the click on the archive: the page link did not go to the add
    // routine.
    EXPECT_EQ(m_frame.added.size(), 1u);
    EXPECT_EQ(m_host.count(), 1);
    // The window learns of the history through SetNavigationState, which may come after the title,
    // hence the wait.
    ASSERT_TRUE(WaitUntil([&] { return m_frame.back; })) << "Back follows the history";
    EXPECT_FALSE(m_frame.forward);
}

TEST_F(BrowserViewTest, ACancelledAddGoesToTheEnginesOwnDownload)
{
    // No document is set in this test, so the add request gets this value as its answer.
    m_frame.addResult = 0; // the user cancelled the new-download dialog
    QString prompted;
    const QString saved = m_home.Path() + QStringLiteral("/saved.zip");
    // Replaces the fixture's prompt, which cancels by returning an empty name. Here a real path
    // comes back, so the engine saves the file there.
    m_tabs->SetSavePrompt([&](const QString &suggested) {
        prompted = suggested;
        return saved;
    });
    CQNBrowserView *view = Open(QStringLiteral("/index.html"));
    RunScript(view, QStringLiteral("document.getElementById('zip').click()"));
    ASSERT_TRUE(WaitUntil([&] { return FileSha256(saved) == Sha256(m_archive); }, 30000));
    EXPECT_TRUE(prompted.endsWith(QLatin1String("archive.zip"))) << S(prompted);
    // The engine's own download must not be caught a second time, or the user would be asked again
    // about the file just declined.
    EXPECT_EQ(m_frame.added.size(), 1u);
}

TEST_F(BrowserViewTest, PopUpsOpenTabsAndCloseThem)
{
    CQNBrowserView *opener = Open(QStringLiteral("/index.html"));
    RunScript(opener, QStringLiteral("document.getElementById('pop').click()"));
    ASSERT_TRUE(WaitUntil([&] { return m_host.count() == 2; }));
    // The new tab stands behind its opener, so the pop-up has index 1.
    auto *popup = m_tabs->ViewAt(1);
    ASSERT_TRUE(popup);
    EXPECT_EQ(m_tabs->ActiveView(), popup) << "the pop-up's tab is the active one";
    ASSERT_TRUE(WaitUntil([&] { return popup->Doc().GetTitle() == QLatin1String("Popup"); }));
    EXPECT_EQ(S(opener->Doc().GetTitle()), "Index") << "the opener keeps its page";

    // Two tabs, as the user sees them.
    Settle(1500);
    SaveScreenshot(m_host, QStringLiteral("browser"), QStringLiteral("two-tabs"));

    // A pop-up that closes itself takes its tab with it.
    RunScript(opener, QStringLiteral("document.getElementById('closer').click()"));
    // The third tab has to be seen before its end is awaited. The count is 2 before the click
    // takes effect, so the second wait alone would succeed at once. The page closes itself 200 ms
    // after its script runs, which leaves time to see the 3.
    ASSERT_TRUE(WaitUntil([&] { return m_host.count() == 3; }));
    ASSERT_TRUE(WaitUntil([&] { return m_host.count() == 2; })) << "window.close() closes the tab";
    EXPECT_EQ(m_tabs->ViewAt(0), opener);
    EXPECT_EQ(m_tabs->ViewAt(1), popup);
}

// A link to a listed type opened in a new window (target=_blank or
// window.open) is caught; the tab opened only for it closes again and the
// user's tab is the current one once more.
TEST_F(BrowserViewTest, ACaughtLinkInANewWindowLeavesNoEmptyTab)
{
    CQNBrowserView *opener = Open(QStringLiteral("/index.html"));
    ASSERT_TRUE(opener);
    const QString archive = m_server.Url(QStringLiteral("/files/archive.zip"));
    // The two links reach a new window by different routes, one through target="_blank" and one
    // through a script, and both have to end the same way.
    for (const char *link : {"blankzip", "openzip"}) {
        // Requests pile up over the two rounds, so the wait needs the count from before the click.
        const size_t before = m_frame.added.size();
        RunScript(opener, QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(link)));
        ASSERT_TRUE(WaitUntil([&] { return m_frame.added.size() > before; })) << link;
        EXPECT_EQ(S(m_frame.added.back().url), S(archive)) << link;
        // The count is also 1 before the new tab opens. Waiting for the request first makes sure
        // that the new window has already done its part.
        ASSERT_TRUE(WaitUntil([&] { return m_host.count() == 1; })) << link << ": the new window's tab went";
        EXPECT_EQ(m_tabs->ActiveView(), opener) << link;
        EXPECT_EQ(S(opener->Doc().GetTitle()), "Index") << link;
    }
    Settle(300);
    SaveScreenshot(m_host, QStringLiteral("browser"), QStringLiteral("caught-new-window"));
}

// A pop-up asks for a listed file and closes itself while the new-download
// dialog runs: its view goes inside the dialog's event loop. Cancelled, the
// file goes to the engine's own download through the tab the user is on.
TEST_F(BrowserViewTest, APageThatClosesItselfWhileTheAddDialogRunsIsNotTouchedAfterwards)
{
    AddingDoc docs;
    m_frame.doc = docs.doc.get();
    // Sends the add through the new-download dialog, which the handler below plays.
    m_frame.silent = 0;
    bool viewGoneInDialog = false;
    // Plays the user's dialog with a real modal one. Its exec() runs a nested event loop, and in
    // that loop the pop-up's window.close() is carried out while the add routine is still waiting
    // for an answer.
    m_frame.addHost.dialog = [&](NEW_DOWNLOAD_VALUES &) {
        QDialog dialog(&m_host);
        dialog.setWindowTitle(QStringLiteral("New download"));
        // The pop-up is the active tab when the dialog opens. QPointer turns null when the view is
        // deleted, so it can be tested afterwards without touching a dead object.
        QPointer<CQNBrowserView> popup = m_tabs->ActiveView();
        QTimer poll;
        // Looks every 20 ms whether the view has gone and then rejects the dialog, so the add
        // routine resumes only after the pop-up's view was destroyed.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!popup)
                dialog.reject();
        });
        poll.start(20);
        QTimer::singleShot(15000, &dialog, &QDialog::reject); // never hang the test
        dialog.exec();
        // If the 15-second limit ended the dialog instead, the view is still there, this stays
        // false and the check below fails.
        viewGoneInDialog = popup.isNull();
        return false; // cancelled
    };
    CQNBrowserView *opener = Open(QStringLiteral("/index.html"));
    // The page asks for the archive 100 ms after its script runs and closes itself 400 ms later,
    // so the close is due while the dialog is open.
    RunScript(opener, QStringLiteral("document.getElementById('closingzip').click()"));
    ASSERT_TRUE(WaitUntil([&] { return !m_frame.added.empty(); }));
    // The request is recorded before the dialog starts; the save question comes only after it was
    // cancelled. The fixture's prompt answers with an empty name, so the question is checked here
    // and no file is saved.
    ASSERT_TRUE(WaitUntil([&] { return !m_saveQuestions.isEmpty(); }, 15000))
        << "the cancelled file reached the engine's own download";
    EXPECT_TRUE(viewGoneInDialog) << "the pop-up closed while the dialog ran";
    EXPECT_TRUE(m_saveQuestions.last().endsWith(QLatin1String("archive.zip"))) << S(m_saveQuestions.last());
    EXPECT_EQ(m_host.count(), 1);
    EXPECT_EQ(m_tabs->ActiveView(), opener);
}

TEST_F(BrowserViewTest, ScriptErrorsAndActiveXAlertsOnlyReachTheStatusLine)
{
    // The first page throws an error in its script, the second calls alert() with a text that
    // mentions ActiveX. Both have to become status texts, and an alert box would otherwise block
    // the page until somebody answered it.
    Open(QStringLiteral("/error.html"));
    ASSERT_TRUE(WaitUntil([&] { return m_frame.status.contains(QStringLiteral("Script Error!")); }));
    Open(QStringLiteral("/activex.html"));
    ASSERT_TRUE(WaitUntil([&] { return m_frame.status.contains(QStringLiteral("ActiveX Denied!")); }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no box was shown";
}

TEST_F(BrowserViewTest, OneFaviconFetchPerDomainAndAnotherAfterGoingBack)
{
    CQNBrowserView *view = Open(QStringLiteral("/index.html"));
    ASSERT_TRUE(WaitUntil([&] { return !view->GetFavicon().isNull(); }));
    EXPECT_EQ(view->FaviconFetchCount(), 1);
    // The domain is the host alone, without the server's port.
    EXPECT_EQ(S(view->GetFaviconDomain()), "127.0.0.1");
    EXPECT_FALSE(view->IsAnimating()) << "the icon stops the animation";
    EXPECT_FALSE(m_host.tabIcon(0).isNull());

    view->Navigate(m_server.Url(QStringLiteral("/other.html")));
    ASSERT_TRUE(WaitUntil(
        [&] { return view->Doc().GetTitle() == QLatin1String("Other") && view->GetProgressState() == 3; }));
    // A wrong second fetch gets time to show before the count is checked.
    Settle(300);
    EXPECT_EQ(view->FaviconFetchCount(), 1) << "same domain: no second fetch";

    ASSERT_TRUE(WaitUntil([&] { return view->CanGoBack(); }));
    view->NavigateBack(); // the caption's Back forgets the icon
    // No events run between the call and these two checks, so they see the state that NavigateBack
    // itself leaves, before the page or a new icon can arrive.
    EXPECT_TRUE(view->GetFavicon().isNull());
    EXPECT_TRUE(view->IsAnimating());
    // The forgotten icon makes the view fetch again although the domain is the same, so the count
    // goes from 1 to 2.
    ASSERT_TRUE(WaitUntil([&] { return view->FaviconFetchCount() == 2 && !view->GetFavicon().isNull(); }))
        << view->FaviconFetchCount() << " " << S(view->Doc().GetURL()) << " " << view->GetProgressState()
        << " " << S(view->GetFaviconDomain());
}

TEST_F(BrowserViewTest, AFailedPageWithoutAnIconLeavesItsTabPictureStill)
{
    CQNBrowserView *view = m_tabs->OpenURL(QStringLiteral("http://127.0.0.1:9/nothing-listens-here"));
    bool finished = false;
    // loadFinished is emitted for a failed load as well, so it marks the end of a page that never
    // arrives.
    QObject::connect(view->Page(), &QWebEnginePage::loadFinished, view, [&] { finished = true; });
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_TRUE(view->GetFavicon().isNull());
    EXPECT_FALSE(view->IsAnimating()) << "a finished page stops the loading picture";
}

TEST_F(BrowserViewTest, TabsStartPagesAndTheirCommands)
{
    // A first tab as a new document reads "Connecting..." and goes to the start page.
    CQNBrowserView *first = m_tabs->OpenNewDocument();
    EXPECT_EQ(S(m_host.tabText(0)), "Connecting...");
    ASSERT_TRUE(WaitLoaded(first));
    // SetUp made other.html the portal address, and this title shows that the new document went
    // there.
    EXPECT_EQ(S(first->Doc().GetTitle()), "Other");

    // OpenURL always adds a new, active tab whose text is the address until the title comes.
    const QString address = m_server.Url(QStringLiteral("/popup.html"));
    CQNBrowserView *second = m_tabs->OpenURL(address);
    EXPECT_EQ(m_host.count(), 2);
    EXPECT_EQ(m_host.currentIndex(), 1);
    EXPECT_EQ(S(m_host.tabText(1)), S(address));
    ASSERT_TRUE(WaitLoaded(second));

    // Start links and the new-tab command open tabs as well.
    EXPECT_TRUE(m_tabs->OnCommand(60004));
    EXPECT_EQ(m_host.count(), 3);
    // SetUp gave all start links this server as host. Only link 1 carries a query, so the address
    // expected here ends at the slash.
    EXPECT_EQ(S(m_tabs->ActiveView()->Doc().GetURL()),
              S(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.Port())));
    EXPECT_TRUE(m_tabs->OnCommand(CQNBrowserTabs::ID_START_PAGE));
    EXPECT_EQ(m_host.count(), 4);

    // Copying the page address: nothing without an address.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // This tab has no address, so the copy command must leave the clipboard as it was; the command
    // still counts as handled.
    CQNBrowserView *blank = m_tabs->OpenNewWindowTab(QString());
    ASSERT_EQ(m_tabs->ActiveView(), blank);
    EXPECT_TRUE(m_tabs->OnCommand(CQNBrowserTabs::ID_COPY_PAGE_ADDRESS));
    EXPECT_EQ(S(QApplication::clipboard()->text()), "before");
    // Back to the pop-up page's tab, which has an address, so the same command now copies it.
    m_host.setCurrentIndex(1);
    EXPECT_TRUE(m_tabs->OnCommand(CQNBrowserTabs::ID_COPY_PAGE_ADDRESS));
    EXPECT_EQ(S(QApplication::clipboard()->text()), S(address));

    // Right-clicking a background tab makes it active before its menu shows.
    m_host.setCurrentIndex(0);
    QString shownFor;
    // The handler has to be set up before ShowTabMenu, because the menu blocks until it is closed.
    // The title is read inside the handler, which proves that the tab had already changed when the
    // menu appeared.
    OnModal<QMenu>([&](QMenu *menu) {
        shownFor = m_tabs->ActiveView()->Doc().GetTitle();
        SaveScreenshot(*menu, QStringLiteral("browser"), QStringLiteral("tab-menu"));
        menu->close();
    });
    // Tab 0 is the current one here, so a right click at the middle of tab 1 has to cause the
    // switch.
    m_tabs->ShowTabMenu(m_host.tabBar()->tabRect(1).center());
    EXPECT_EQ(m_host.currentIndex(), 1);
    EXPECT_EQ(S(shownFor), "Popup");
    EXPECT_EQ(m_tabs->ActiveView(), second);

    // Closing the last tab leaves an empty window.
    while (m_host.count() > 0)
        m_tabs->CloseView(m_tabs->ViewAt(0));
    EXPECT_EQ(m_tabs->ActiveView(), nullptr);
    EXPECT_TRUE(m_tabs->OnCommand(CQNBrowserTabs::ID_COPY_PAGE_ADDRESS)) << "nothing to copy, nothing breaks";
    Settle(100);
}

TEST_F(BrowserViewTest, TheOpenAddressDialog)
{
    struct CASE
    {
        const char *typed;
        bool opens;
    } const cases[] = {{"", false}, {"   ", false}};
    for (const CASE &c : cases) {
        // Prepared before the dialog is opened, since ShowOpenURLDialog returns only after the
        // dialog has been answered.
        OnModal<QDialog>([&](QDialog *dialog) {
            dialog->findChild<QLineEdit *>()->setText(QString::fromLatin1(c.typed));
            dialog->accept();
        });
        m_tabs->ShowOpenURLDialog(QString());
        EXPECT_EQ(m_host.count(), c.opens ? 1 : 0) << "'" << c.typed << "' at OK counts as Cancel";
    }

    // The blanks and the line break around the address must be gone from the suggestion.
    QApplication::clipboard()->setText(QStringLiteral("  ") + m_server.Url(QStringLiteral("/other.html"))
                                       + QStringLiteral("\n"));
    QString suggested;
    // Nothing is typed: the suggested text is only read and accepted, so the page that opens below
    // comes from the clipboard.
    OnModal<QDialog>([&](QDialog *dialog) {
        suggested = dialog->findChild<QLineEdit *>()->text();
        SaveScreenshot(*dialog, QStringLiteral("open-url-dialog"), QStringLiteral("suggestion"));
        dialog->accept();
    });
    EXPECT_TRUE(m_tabs->OnCommand(CQNBrowserTabs::ID_OPEN_URL));
    EXPECT_EQ(S(suggested), S(m_server.Url(QStringLiteral("/other.html"))));
    ASSERT_EQ(m_host.count(), 1);
    ASSERT_TRUE(WaitLoaded(m_tabs->ActiveView()));
    EXPECT_EQ(S(m_tabs->ActiveView()->Doc().GetTitle()), "Other");
}

} // namespace
