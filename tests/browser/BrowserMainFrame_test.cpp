// The browser main window, headless: what it shows, its tab host and status
// bar, its commands and the pages' seam.
#include "support/gui/Screenshots.h"
#include "util/CommandIds.h"

#include "app/MainFramePrompts.h"
#include "app/QNBrowserMainFrame.h"
#include "app/QNDownloadMainFrame.h"
#include "app/QuarnApp.h"
#include "app/caption/QNCaptionBar.h"
#include "app/caption/QNCaptionBarWidget.h"
#include "browser/BrowserPages.h"
#include "browser/BrowserTabHost.h"
#include "browser/IndicatorStatusBar.h"
#include "dialogs/common/LanguageManger.h"
#include "platform/Folders.h"
#include "platform/TraceSink.h"
#include "support/EventPump.h"
#include "support/TempHome.h"
#include "support/gui/EnglishProgramTest.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTabBar>
#include <QThread>
#include <QToolButton>

using namespace quarn::test;

namespace {

// Answers each prompt at once, so no dialog can stop a headless test. The quit question gives
// answerYes; the others refuse or do nothing.
class FakePrompts : public IMainFramePrompts
{
public:
    bool AskQuitWithRunningDownloads(QWidget *) override
    {
        ++asked;
        return answerYes;
    }
    bool ConfirmPowerOff(QWidget *) override { return false; }
    void ShowError(QWidget *, const QString &) override { }
    void ShowInformation(QWidget *, const QString &, const QString &) override { }
    QString ChooseListFile(QWidget *, bool) override { return QString(); }

    int asked = 0;
    bool answerYes = false;
};

// Pages that record what the window hands them.
class FakePages : public IBrowserPages
{
public:
    explicit FakePages(CBrowserTabHost *host)
        : m_host(host)
    {
    }
    // The tab is added without a picture, which lets the test see the default one that the host
    // fills in.
    void OpenFirstPage() override
    {
        ++firstPages;
        auto *page = new QLabel(QStringLiteral("start page"));
        m_host->AddTab(page, QStringLiteral("Start"));
    }
    // Returning true reports the command as handled, in contrast to a window without pages, where
    // OnCommand(3003) returns false.
    bool OnPageCommand(int commandId) override
    {
        commands.push_back(commandId);
        return true;
    }
    bool OnPageMessage(uint32_t message, const QString &text) override
    {
        messages.push_back({message, text});
        return true;
    }

    int firstPages = 0;
    std::vector<int> commands;
    std::vector<std::pair<uint32_t, QString>> messages;

private:
    // Not owned: the tab host belongs to the window that also owns these pages.
    CBrowserTabHost *m_host;
};

// Adds a temporary home, a trace list and quiet prompts to EnglishProgramTest, whose language
// object the windows use. The window is not built in SetUp: a test calls Open, or makes its own
// windows as the switching test does.
class BrowserFrameTest : public EnglishProgramTest
{
protected:
    void SetUp() override
    {
        EnglishProgramTest::SetUp();
        platform::TraceSink::SetSink([this](const QString &line) { traces << line; });
    }
    void TearDown() override
    {
        // The window was given plain pointers to the language and the prompts, so it has to go
        // before the base class cleans up.
        frame.reset();
        EnglishProgramTest::TearDown();
    }

    void Open()
    {
        CQNBrowserMainFrame::OPTIONS options;
        options.pLanguage = language.get();
        options.pPrompts = &prompts;
        frame = std::make_unique<CQNBrowserMainFrame>(options);
        frame->resize(1200, 720);
        frame->show();
        // Lets the show and layout events run, so sizes and visibility are settled before the
        // checks.
        PumpFor(100);
    }

    TempHome home;
    QStringList traces;
    FakePrompts prompts;
    std::unique_ptr<CQNBrowserMainFrame> frame;
};

} // namespace

TEST_F(BrowserFrameTest, ComesUpFramelessWithTheBrowserCaptionAnEmptyTabHostAndItsStatusPanes)
{
    Open();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Quarn Download Manager"));
    EXPECT_EQ(frame->minimumSize(), QSize(640, 600));
    EXPECT_TRUE(frame->windowFlags() & Qt::FramelessWindowHint);
    ASSERT_NE(frame->Caption(), nullptr);
    // The caption stands in the place of the menu bar, so the main window lays it out above the
    // central widget.
    EXPECT_EQ(frame->menuWidget(), static_cast<QWidget *>(frame->Caption()));
    EXPECT_EQ(frame->Caption()->GetList(), CQNCaptionBar::kBrowserList);
    EXPECT_EQ(frame->Caption()->height(), CQNCaptionBar::kCaptionHeight);
    EXPECT_EQ(frame->centralWidget(), static_cast<QWidget *>(frame->TabHost()));
    EXPECT_EQ(frame->TabHost()->count(), 0) << "no pages until the browser views exist";
    EXPECT_FALSE(frame->TabHost()->DefaultIcon().isNull()) << "bitmap 517 is the tabs' picture";
    EXPECT_EQ(frame->GetDetectType(), -1);

    CIndicatorStatusBar *status = frame->StatusBar();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->ProgressPane()->width(), 95);
    EXPECT_EQ(status->EmptyPane()->width(), 245);
    EXPECT_FALSE(status->ProgressPane()->isVisible()) << "pane 3001 shows only while loading";
    SaveScreenshot(*frame, QStringLiteral("browsermainframe"), QStringLiteral("empty"));
}

TEST_F(BrowserFrameTest, ProgressPaneShowsOnlyWhileNotZero)
{
    Open();
    CIndicatorStatusBar *status = frame->StatusBar();
    // 40 comes twice to check that an unchanged value keeps the pane shown, and the last 0 that
    // the pane is hidden again after use.
    const struct
    {
        int set;
        bool shown;
    } steps[] = {{0, false}, {40, true}, {40, true}, {100, true}, {0, false}};
    for (const auto &step : steps) {
        status->SetProgress(step.set);
        EXPECT_EQ(status->GetProgress(), step.set);
        EXPECT_EQ(status->ProgressPane()->isVisible(), step.shown) << step.set;
        if (step.shown) {
            EXPECT_EQ(status->ProgressPane()->value(), step.set);
        }
    }
}

TEST_F(BrowserFrameTest, PagesComeInThroughTheTabHostAndGetThePageCommandsAndMessages)
{
    Open();
    auto pages = std::make_unique<FakePages>(frame->TabHost());
    // The window takes ownership in the next line; this plain pointer is for reading the records
    // and is valid as long as the window keeps the pages.
    FakePages *fake = pages.get();
    frame->SetPages(std::move(pages));

    frame->ActivateTab();
    EXPECT_EQ(fake->firstPages, 1);
    ASSERT_EQ(frame->TabHost()->count(), 1);
    EXPECT_EQ(frame->TabHost()->tabText(0), QStringLiteral("Start"));
    EXPECT_FALSE(frame->TabHost()->tabIcon(0).isNull()) << "a page without a picture gets the tab picture";
    PumpFor(50);
    SaveScreenshot(*frame, QStringLiteral("browsermainframe"), QStringLiteral("one-tab"));
    frame->ActivateTab();
    EXPECT_EQ(fake->firstPages, 1) << "a tab exists: it is brought to the front, no second first page";

    frame->TabHost()->NewTabButton()->click();
    frame->OnCommand(command_ids::kStartLinkFirst);
    frame->OnCommand(638);
    // 3003 comes from the click on the new tab button. All three commands reach the pages
    // unchanged and in the order sent.
    EXPECT_EQ(fake->commands, std::vector<int>({3003, command_ids::kStartLinkFirst, 638}));

    emit frame->Caption()->captionMessage(0x46D); // Back
    // The address reaches the pages as message 0x472 with the text, while 0x46D above passes under
    // its own number.
    emit frame->Caption()->openUrlRequested(QStringLiteral("https://search.example/?q=x"));
    ASSERT_EQ(fake->messages.size(), 2u);
    EXPECT_EQ(fake->messages[0].first, 0x46Du);
    EXPECT_EQ(fake->messages[1].first, 0x472u);
    EXPECT_EQ(fake->messages[1].second, QStringLiteral("https://search.example/?q=x"));

    // The close button of a tab removes it and deletes its page.
    QPointer<QWidget> page = frame->TabHost()->widget(0);
    emit frame->TabHost()->tabCloseRequested(0);
    EXPECT_EQ(frame->TabHost()->count(), 0);
    EXPECT_TRUE(page.isNull());
    frame->TabHost()->CloseTab(5); // out of range: nothing
}

TEST_F(BrowserFrameTest, CommandsWithoutAHandlerAreTracedAndTheKeysOfTheFrameWork)
{
    Open();
    EXPECT_FALSE(frame->OnCommand(3003)) << "no pages yet";
    EXPECT_TRUE(traces.contains(QStringLiteral("CQNBrowserMainFrame::OnCommand-3003\r\n")));
    EXPECT_EQ(frame->CommandAction(3003)->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
    // A shortcut works only for an action that was added to a widget, so being in the window's
    // list matters.
    EXPECT_TRUE(frame->actions().contains(frame->CommandAction(3003)));
    EXPECT_FALSE(frame->CommandAction(3006)->icon().isNull()) << "toolbar 608 gives Back its picture";
    // Without a download window the options and drop-window commands are skipped.
    EXPECT_TRUE(frame->OnCommand(command_ids::kOptions));
    EXPECT_TRUE(frame->OnCommand(command_ids::kDropWindow));
    int video = -1;
    frame->SetCommandHandler(20000, [&](int id) { video = id; });
    // The handler is registered under 20000 and gets the number that was sent, 20007, so it can
    // tell the videos apart. 30000 lies outside the range and stays unhandled.
    EXPECT_TRUE(frame->OnCommand(20007));
    EXPECT_EQ(video, 20007) << "one handler takes the whole detected-video range";
    EXPECT_FALSE(frame->OnCommand(30000));
}

TEST_F(BrowserFrameTest, SwitchingSidesShowsOneWindowInThePlaceOfTheOther)
{
    // The application object with its two windows, as start-up makes them.
    CQuarnApp app;
    theApp = &app;
    CQNDownloadMainFrame::OPTIONS downloadOptions;
    downloadOptions.doc.strDataFolder = home.DataHome() + QStringLiteral("/store");
    downloadOptions.pLanguage = language.get();
    downloadOptions.pPrompts = &prompts;
    downloadOptions.bTray = false;
    downloadOptions.bTimers = false;
    app.m_pDownloadFrame = std::make_unique<CQNDownloadMainFrame>(std::move(downloadOptions));
    CQNDownloadMainFrame *download = app.m_pDownloadFrame.get();
    ASSERT_TRUE(download->ActivateDownloadChild());
    CQNBrowserMainFrame::OPTIONS browserOptions;
    browserOptions.pLanguage = language.get();
    browserOptions.pPrompts = &prompts;
    app.m_pBrowserFrame = std::make_unique<CQNBrowserMainFrame>(browserOptions);
    CQNBrowserMainFrame *browser = app.m_pBrowserFrame.get();
    // The starting state is set by hand: the download side is the current one when its window is
    // shown.
    app.m_bFirstShow = false;
    app.m_nMode = CQuarnApp::MODE_DOWNLOAD;
    download->setGeometry(40, 40, 1200, 720);
    download->show();
    PumpFor(100);

    // The caption's switch of the download side asks for the browser side.
    emit download->Caption()->captionMessage(0x466);
    PumpUntil([&] { return app.m_nMode == CQuarnApp::MODE_BROWSER && browser->isVisible(); });
    EXPECT_EQ(app.m_nMode, CQuarnApp::MODE_BROWSER);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_FALSE(download->isVisible());
    EXPECT_EQ(browser->geometry(), QRect(40, 40, 1200, 720)) << "in the place of the download window";
    SaveScreenshot(*browser, QStringLiteral("browsermainframe"), QStringLiteral("switched-from-download"));

    // A record that adds a download switches back, without activating.
    app.SwitchForCommandRecord(
        COPYDATA_COMMAND::Make(COPYCMD_LINK, LINKTYPE_DIRECT, "http://127.0.0.1:9/a.zip", {}));
    EXPECT_EQ(app.m_nMode, CQuarnApp::MODE_DOWNLOAD);
    EXPECT_TRUE(download->isVisible());
    EXPECT_FALSE(browser->isVisible());
    // Settings records leave the side as it is.
    app.SwitchForCommandRecord(COPYDATA_COMMAND::Make(COPYCMD_RELOAD_SETTINGS, 0, {}, {}));
    EXPECT_EQ(app.m_nMode, CQuarnApp::MODE_DOWNLOAD);
    // No events are pumped from here on: the mode has changed by the time the emit returns. 0x466
    // from the download caption leads to the browser side and 0x465 from the browser caption leads
    // back.
    emit download->Caption()->captionMessage(0x466);
    EXPECT_EQ(app.m_nMode, CQuarnApp::MODE_BROWSER);
    emit browser->Caption()->captionMessage(0x465); // the browser's switch to the download side
    EXPECT_EQ(app.m_nMode, CQuarnApp::MODE_DOWNLOAD);

    // The windows go first, while the app, the language and the prompts they were given still
    // exist. theApp points at an object on the stack, so it is set back to null before the test
    // ends.
    app.m_pBrowserFrame.reset();
    app.m_pDownloadFrame.reset();
    theApp = nullptr;
}

TEST_F(BrowserFrameTest, BothWindowsResizeFromOneMarginAroundTheirCaption)
{
    Open();
    CQNDownloadMainFrame::OPTIONS downloadOptions;
    downloadOptions.doc.strDataFolder = home.DataHome() + QStringLiteral("/store");
    downloadOptions.pLanguage = language.get();
    downloadOptions.pPrompts = &prompts;
    downloadOptions.bTray = false;
    downloadOptions.bTimers = false;
    // A local window, so it is gone before TearDown runs and the language it points to outlives
    // it.
    CQNDownloadMainFrame download(std::move(downloadOptions));
    download.resize(1200, 720);
    download.show();
    PumpFor(100);

    // The margin is 3 pixels wide in a window of 1200 by 720: x 1 and x 1198 lie in it, and x 3 is
    // the first pixel inside. Where two margins meet, the corner gives a diagonal cursor, so (0,
    // 0) and (1199, 0) differ in direction.
    const struct
    {
        QPoint pos;
        Qt::CursorShape shape;
    } kCases[] = {
        {{600, 400}, Qt::ArrowCursor},    {{1, 400}, Qt::SizeHorCursor},   {{1198, 400}, Qt::SizeHorCursor},
        {{600, 1}, Qt::SizeVerCursor},    {{600, 718}, Qt::SizeVerCursor}, {{0, 0}, Qt::SizeFDiagCursor},
        {{1199, 0}, Qt::SizeBDiagCursor}, {{3, 400}, Qt::ArrowCursor},
    };
    for (QMainWindow *window :
         {static_cast<QMainWindow *>(frame.get()), static_cast<QMainWindow *>(&download)}) {
        const QString name = window->objectName();
        // The caption sits inside the margin, so every edge is the frame's.
        EXPECT_EQ(window->menuWidget()->geometry().topLeft(), QPoint(3, 3)) << name.toStdString();
        for (const auto &c : kCases) {
            // The event is made by hand and sent straight to the window. No button is down, so it
            // checks the hover shape and starts no resize.
            QMouseEvent move(QEvent::MouseMove, QPointF(c.pos), window->mapToGlobal(QPointF(c.pos)),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(window, &move);
            EXPECT_EQ(window->cursor().shape(), c.shape)
                << name.toStdString() << " " << c.pos.x() << "," << c.pos.y();
        }
    }
    // Maximized, nothing resizes.
    download.showMaximized();
    PumpFor(100);
    // Not every window system grants the request to maximize, so the check runs only when the
    // window reports that it is maximized.
    if (download.isMaximized()) {
        QMouseEvent move(QEvent::MouseMove, QPointF(1, 400), download.mapToGlobal(QPointF(1, 400)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&download, &move);
        EXPECT_EQ(download.cursor().shape(), Qt::ArrowCursor);
    }
}
