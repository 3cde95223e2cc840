// The download main window, headless: what it shows, its panes and their
// layouts in the registry, closing and quitting, the status tick, the drop
// window and language commands, and the update check's answer.
#include "support/gui/OnModal.h"
#include "support/gui/Screenshots.h"
#include "util/CommandIds.h"

#include "MainFrameTestSupport.h"
#include "OpenedAddresses.h"
#include "app/DownloadAdding.h"
#include "app/caption/ComboBoxURLSearch.h"
#include "app/caption/QNCaptionBar.h"
#include "app/skin/SkinManager.h"
#include "core/URLListFile.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/CustomizeToolbarDialog.h"
#include "dialogs/ShutdownComputer.h"
#include "dialogs/UpdateQuarnDialog.h"
#include "dialogs/notifier/Notifier.h"
#include "dialogs/status/AnimatedProgressDlg.h"
#include "support/TestFiles.h"

#include "app/DropWindow.h"
#include "app/MainFramePrompts.h"
#include "app/QNDownloadMainFrame.h"
#include "app/caption/QNCaptionBarWidget.h"
#include "app/caption/QNToolTip.h"
#include "app/list/DownloadItemDelegate.h"
#include "app/list/QNDownloadView.h"
#include "app/list/QNFlatHeaderCtrl.h"
#include "app/panes/QNDownloadChildFrame.h"
#include "core/AppProfile.h"
#include "core/MainFrameMessages.h"
#include "core/PostedMessage.h"
#include "core/UserMessages.h"
#include "core/list/ColumnLayout.h"
#include "dialogs/options/OptionsDialog.h"
#include "engine/update/UpdateCheck.h"
#include "engine/video/VideoParseService.h"
#include "platform/Registry.h"
#include "store/AccountStore.h"
#include "store/ListColumns.h"
#include "store/Settings.h"
#include "support/EventPump.h"
#include "support/NginxServer.h"
#include "support/TempHome.h"
#include "support/TestCa.h"
#include "util/RegistryRoutines.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace quarn::test;

namespace {

// Counts the messages of one number that reach an object.
class MessageCounter : public QObject
{
public:
    explicit MessageCounter(uint32_t message)
        : m_message(message)
    {
    }
    // Installed on an object, this sees each event before the object does. It only counts, so a
    // test can watch a message without changing what the message causes.
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The type is checked first because the cast is static: it is valid only for an event that
        // really is a posted message.
        if (event->type() == CPostedMessage::EventType()
            && static_cast<CPostedMessage *>(event)->Message() == m_message) {
            ++count;
            lastWParam = static_cast<CPostedMessage *>(event)->WParam();
        }
        // False passes the event on; true would swallow it and the watched object would not do its
        // work.
        return false;
    }
    int count = 0;
    quint64 lastWParam = 0;

private:
    uint32_t m_message;
};

// The helpers here work on the window that Open or Make built, so a test has to call one of those
// first; before that, frame is null.
class MainFrameTest : public MainFrameFixture
{
protected:
    // The document's settings as the options dialog would change them.
    void SetGeneral(const std::function<void(GENERAL_OPTIONS &)> &change)
    {
        // Reads the whole record, changes it and writes it back, so the fields a test does not
        // name keep their present values.
        GENERAL_OPTIONS general = frame->Document()->Settings().GetGeneral();
        change(general);
        frame->Document()->Settings().SetGeneral(general);
    }

    // Adds a download to the store and returns its id once the list service has it too. Without an
    // address of its own the row gets a loopback one, so a row that is only there to be shown
    // points at no outside host.
    uint32_t Add(const QString &name, int32_t status = STATUS_NOT_STARTED, const QString &url = QString())
    {
        DOWNLOAD_ITEM item;
        item.URL = url.isEmpty() ? QStringLiteral("http://127.0.0.1:9/") + name : url;
        item.URLorg = item.URL;
        item.FileName = home.Path() + QStringLiteral("/dl/") + name;
        item.Status = status;
        item.SplitDownloadNum = 2;
        uint32_t id = 0;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns one. After a failed add the caller therefore still goes on, with
        // whatever id was set.
        EXPECT_EQ(CDownloadStore::ADD_OK, frame->Document()->AddItem(id, item));
        // The list learns of a new row after the store has it. Waiting here lets callers select
        // rows by number directly after the call.
        EXPECT_TRUE(PumpUntil([&] { return frame->Document()->ListService().FindItem(id) >= 0; }));
        return id;
    }

    QDockWidget *Pane(int id) const { return frame->ChildFrame()->Pane(id); }
};

TEST_F(MainFrameTest, ComesUpFramelessWithItsStatusPanesAndWithoutATray)
{
    // The options turn the timers off and this test does not tick, so the pane texts read below
    // are the ones the window comes up with.
    Open();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Quarn Download Manager"));
    EXPECT_EQ(frame->minimumSize(), QSize(640, 600));
    EXPECT_TRUE(frame->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(frame->HasTray()) << "the offscreen desktop has no tray, and the window still comes up";
    EXPECT_TRUE(frame->isVisible());
    // The classic widths at least, wider where this language's texts need it.
    const int widths[] = {230, 230, 230, 100};
    // Only lower bounds are checked, as the width a pane needs depends on the text and the font.
    for (int i = 0; i < 4; ++i)
        EXPECT_GE(frame->StatusPane(i)->width(), widths[i]) << i;
    EXPECT_EQ(frame->statusBar()->findChildren<QLabel *>().size(), 4);
    EXPECT_NE(frame->Caption(), nullptr);
    EXPECT_EQ(frame->menuWidget(), static_cast<QWidget *>(frame->Caption()))
        << "the caption bar is the window's top";
    EXPECT_TRUE(frame->StatusPane(0)->text().startsWith(QStringLiteral("Time: [")))
        << frame->StatusPane(0)->text().toStdString();
    EXPECT_EQ(frame->StatusPane(3)->text(), QStringLiteral("Speed [ idle ]"));
    EXPECT_EQ(frame->ToolBar()->windowTitle(), QStringLiteral("Standard"));
    EXPECT_FALSE(frame->ToolBar()->actions().isEmpty());
    EXPECT_FALSE(frame->CommandAction(command_ids::kStartSelected)->isEnabled())
        << "nothing selected: start is off";
    SaveScreenshot(*frame, QStringLiteral("downloadmainframe"), QStringLiteral("empty-store"));
}

TEST_F(MainFrameTest, WithASampleStore)
{
    Open();
    const struct
    {
        const char *name;
        int32_t status;
    } kRows[] = {
        {"ubuntu-24.04-desktop-amd64.iso", STATUS_COMPLETED},
        {"holiday-video.mp4", STATUS_STOPPED},
        {"report-2026.pdf", STATUS_FAILED},
        {"source-archive.tar.gz", STATUS_NOT_STARTED},
        {"podcast-episode-42.mp3", STATUS_QUEUED},
    };
    for (const auto &r : kRows) {
        // A queued row is added as not started and goes through QueueItem below, so the store puts
        // it in the queue itself instead of being handed a finished status.
        const uint32_t id =
            Add(QString::fromLatin1(r.name), r.status == STATUS_QUEUED ? STATUS_NOT_STARTED : r.status);
        // 734003200 bytes are 700 * 1024 * 1024, a size that reads well in the screenshot.
        frame->Document()->Store().SetSize(id, 734003200, 0);
        if (r.status == STATUS_QUEUED)
            frame->Document()->Store().QueueItem(id);
    }
    // Rows count from 0, so this selects the second sample, the stopped one.
    frame->View()->SelectRows(1, 1, true);
    frame->StatusTick();
    // The result of the wait is ignored on purpose: if it runs out, the two checks below say which
    // of the conditions did not come true.
    PumpUntil([&] {
        return frame->CommandAction(command_ids::kStartSelected)->isEnabled() && frame->IsPriorityEnabled();
    });
    EXPECT_TRUE(frame->CommandAction(command_ids::kStartSelected)->isEnabled())
        << "a stopped download can start";
    EXPECT_TRUE(frame->IsPriorityEnabled());
    SaveScreenshot(*frame, QStringLiteral("downloadmainframe"), QStringLiteral("sample-store"));
}

TEST_F(MainFrameTest, ThePaneCommandsShowAndHideThePanes)
{
    Open();
    // All four panes start visible. Their object names are checked because Qt finds dock widgets
    // by object name when it restores a saved window state; a changed name would lose the pane's
    // stored place.
    for (int id : {command_ids::kPaneBandwidth, command_ids::kPaneProperties, command_ids::kPanePreview,
                   command_ids::kPaneCategories}) {
        EXPECT_TRUE(frame->ChildFrame()->IsPaneVisible(id)) << id;
        EXPECT_EQ(Pane(id)->objectName(), QStringLiteral("pane%1").arg(id));
    }
    EXPECT_EQ(Pane(command_ids::kPaneBandwidth)->windowTitle(), QStringLiteral("BANDWIDTH"));
    EXPECT_TRUE(frame->CommandAction(command_ids::kPaneBandwidth)->isChecked());

    // The same command hides and shows: the first call takes the pane away, the second brings it
    // back, and the menu's check mark has to follow both times.
    EXPECT_TRUE(frame->OnCommand(command_ids::kPaneBandwidth));
    EXPECT_FALSE(frame->ChildFrame()->IsPaneVisible(command_ids::kPaneBandwidth));
    EXPECT_FALSE(frame->CommandAction(command_ids::kPaneBandwidth)->isChecked())
        << "the check follows the pane";
    frame->OnCommand(command_ids::kPaneBandwidth);
    EXPECT_TRUE(frame->ChildFrame()->IsPaneVisible(command_ids::kPaneBandwidth));

    // For this pane the command must not toggle. It is visible before the call and has to be
    // visible after it.
    frame->OnCommand(command_ids::kPaneCategories);
    EXPECT_TRUE(frame->ChildFrame()->IsPaneVisible(command_ids::kPaneCategories))
        << "the categories cannot be closed";
    EXPECT_FALSE(Pane(command_ids::kPaneCategories)->features() & QDockWidget::DockWidgetClosable);

    // This path does not go through OnCommand, so the check mark has to follow the pane's
    // visibility and not the command that was given.
    Pane(command_ids::kPaneProperties)->close(); // the pane's own close button
    EXPECT_FALSE(frame->CommandAction(command_ids::kPaneProperties)->isChecked());
    frame->OnCommand(command_ids::kPanePreview);
    EXPECT_FALSE(frame->ChildFrame()->IsPaneVisible(command_ids::kPanePreview));
    // At this point properties and preview are hidden and bandwidth is visible, so the reset has
    // to bring two panes back and leave the third one shown.
    frame->OnCommand(command_ids::kResetLayout);
    for (int id : {command_ids::kPaneBandwidth, command_ids::kPaneProperties, command_ids::kPanePreview})
        EXPECT_TRUE(frame->ChildFrame()->IsPaneVisible(id)) << "reset shows pane " << id;
}

TEST_F(MainFrameTest, PaneMakersFillThePanesWhenTheyShow)
{
    int made = 0;
    CQNDownloadMainFrame::OPTIONS options = FrameOptions();
    // Starts from an empty set of makers, so only the bandwidth pane set below gets content and
    // the others can be checked for staying empty.
    options.panes = PANE_FACTORIES {};
    // The label takes the given parent, so Qt deletes it together with the pane. The counter is
    // what shows how often the window calls the maker.
    options.panes.bandwidth = [&](CQNDownloadDoc &, CQNDownloadView &, QWidget *parent) {
        ++made;
        auto *label = new QLabel(QStringLiteral("graph"), parent);
        label->setObjectName(QStringLiteral("BandwidthContent"));
        return label;
    };
    Make(std::move(options));
    // An ASSERT inside Make leaves only Make itself. Without this check the test would go on and
    // use a window that was not completed.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(Pane(command_ids::kPaneBandwidth)->widget()->objectName(), QStringLiteral("BandwidthContent"));
    EXPECT_EQ(frame->ChildFrame()->PaneContent(command_ids::kPaneProperties), nullptr)
        << "no maker: an empty pane";
    // Hides the pane and shows it again. The content made at the start has to be used again, so
    // the counter stays at 1.
    frame->OnCommand(command_ids::kPaneBandwidth);
    frame->OnCommand(command_ids::kPaneBandwidth);
    EXPECT_EQ(made, 1) << "made once";
}

TEST_F(MainFrameTest, LayoutsAreKeptInTheRegistry)
{
    Open();
    QByteArray saved;
    EXPECT_TRUE(
        CAppProfile::ReadBinary(QStringLiteral("DefaultLayout"), QStringLiteral("DockingPanes"), saved))
        << "the first start saves the default layout";
    // The current layout is written when the window goes, so after a first start only the default
    // one exists.
    EXPECT_FALSE(
        CAppProfile::ReadBinary(QStringLiteral("CurrentLayout"), QStringLiteral("DockingPanes"), saved));
    // Both panes are visible by default, so one command each hides them; that is the difference
    // the second window has to restore.
    frame->OnCommand(command_ids::kPaneBandwidth);
    frame->OnCommand(command_ids::kPanePreview);
    frame.reset(); // closing keeps the current layout
    ASSERT_TRUE(
        CAppProfile::ReadBinary(QStringLiteral("CurrentLayout"), QStringLiteral("DockingPanes"), saved));

    Open();
    EXPECT_FALSE(frame->ChildFrame()->IsPaneVisible(command_ids::kPaneBandwidth)) << "restored hidden";
    EXPECT_FALSE(frame->ChildFrame()->IsPaneVisible(command_ids::kPanePreview));
    EXPECT_TRUE(frame->ChildFrame()->IsPaneVisible(command_ids::kPaneProperties));
    EXPECT_FALSE(frame->CommandAction(command_ids::kPaneBandwidth)->isChecked());
    // The window has to be gone before the damaged value is written, since closing stores a good
    // current layout and would overwrite it.
    frame.reset();

    // A damaged layout is refused and the built one stays.
    ASSERT_TRUE(CAppProfile::WriteBinary(QStringLiteral("CurrentLayout"), QStringLiteral("DockingPanes"),
                                         QByteArray("\x00\x00\x00\xffgarbage", 11)));
    // The four panes have to be visible again. This also tells a refused layout from the one
    // stored before, in which bandwidth and preview were hidden.
    Open();
    for (int id : {command_ids::kPaneBandwidth, command_ids::kPaneProperties, command_ids::kPanePreview,
                   command_ids::kPaneCategories})
        EXPECT_TRUE(frame->ChildFrame()->IsPaneVisible(id)) << id;
}

TEST_F(MainFrameTest, ColumnLayoutAndToolbarStateAreSavedAtExit)
{
    Open();
    frame->View()->Header()->ShowColumn(LIST_COLUMN_URL, false);
    // Marks the window as quitting, so the close below goes through as the end of the program and
    // does not depend on the close button's option.
    frame->SetQuitting(true);
    frame->close();
    // Read while the window object still exists: the values have to be written by the close itself
    // and not first by the destructor.
    COLUMN_LAYOUT layout;
    ASSERT_TRUE(ParseColumnLayout(ReadColumnLayoutValue(), LIST_COLUMN_COUNT, layout));
    // The layout keeps one shown entry per column, indexed by the column's own number and not by
    // its place on the screen; 0 means hidden.
    EXPECT_EQ(layout.shown[LIST_COLUMN_URL], 0);
    QByteArray bars;
    EXPECT_TRUE(CAppProfile::ReadBinary(QStringLiteral("QuarnProfile"), QStringLiteral("CommandBars"), bars));
}

TEST_F(MainFrameTest, TheColumnLayoutComesBackAfterARestart)
{
    Open();
    Add(QStringLiteral("a.bin"));
    CQNFlatHeaderCtrl *header = frame->View()->Header();
    // The test makes four changes of different kinds: a hidden column, two moved ones and a
    // changed width. Each has to come back by itself after the restart.
    ASSERT_TRUE(header->ShowColumn(LIST_COLUMN_SPEED, false));
    // moveSection takes positions on the screen, not column numbers, hence the visualIndex calls.
    // With the icon at position 0 the size column lands at 1.
    header->moveSection(header->visualIndex(LIST_COLUMN_SIZE),
                        header->visualIndex(LIST_COLUMN_ICON) + 1); // a drag
    header->moveSection(header->visualIndex(LIST_COLUMN_URL), header->visualIndex(LIST_COLUMN_FILE_NAME) + 1);
    header->resizeSection(LIST_COLUMN_FILE_NAME, 300);
    // Walks the positions from left to right and notes the column number at each, leaving out
    // hidden ones. The result is the order a user sees, which can be compared across two windows.
    auto visibleOrder = [](CQNFlatHeaderCtrl *h) {
        std::vector<int> order;
        for (int position = 0; position < h->count(); ++position) {
            const int column = h->logicalIndex(position);
            if (!h->isSectionHidden(column))
                order.push_back(column);
        }
        return order;
    };
    const std::vector<int> before = visibleOrder(header);
    // Makes sure the moves really took effect. Otherwise an unchanged default order would match
    // itself after the restart and prove nothing.
    ASSERT_EQ(before.front(), int(LIST_COLUMN_ICON));
    ASSERT_EQ(before[1], int(LIST_COLUMN_SIZE));
    frame->SetQuitting(true);
    frame->close();
    // Open builds the new window before it lets go of the old one, so the old one is removed
    // first. Otherwise both would exist over the same store for a moment.
    frame.reset();

    Open();
    // The list arrives and the model is reset.
    PumpUntil([&] { return frame->View()->model()->rowCount() == 1; });
    // The pointer from before belongs to the window that was destroyed, so the header is fetched
    // again.
    header = frame->View()->Header();
    EXPECT_EQ(visibleOrder(header), before);
    EXPECT_TRUE(header->isSectionHidden(LIST_COLUMN_SPEED));
    EXPECT_EQ(header->sectionSize(LIST_COLUMN_FILE_NAME), 300);
    // Shown again, Speed comes back after Received, not to the far left.
    ASSERT_TRUE(header->ShowColumn(LIST_COLUMN_SPEED, true));
    // A hidden column has no visible place to restore, so its position is checked against its
    // neighbour once it is shown.
    EXPECT_EQ(header->visualIndex(LIST_COLUMN_SPEED), header->visualIndex(LIST_COLUMN_RECEIVED) + 1);
    EXPECT_EQ(header->logicalIndex(0), int(LIST_COLUMN_ICON));
}

TEST_F(MainFrameTest, ClosingAsksOnlyWhenDownloadsRunAndNoKeepsItRunning)
{
    NginxServer nginx;
    // At 16 KiB a second, 4000000 bytes take about 244 seconds over one connection and about 122
    // over the two that Add asks for. The download is therefore still running whenever this test
    // looks at it.
    nginx.SetServerText(QStringLiteral("location /slow/ { limit_rate 16k; }"));
    ASSERT_TRUE(nginx.WriteFile(QStringLiteral("slow/big.bin"), QByteArray(4000000, 'q')));
    ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();
    Open();
    // A question is wanted at exit and the close button is set to hide. With no download running
    // and no tray, neither may hold the window back.
    SetGeneral([](GENERAL_OPTIONS &g) {
        g.ExitPrompt = 1;
        g.XButtonBehaviour = 1;
    });

    // Nothing runs: it closes without a question (and without a tray the close button closes).
    frame->close();
    EXPECT_EQ(prompts.asked, 0);
    EXPECT_FALSE(frame->isVisible());
    frame.reset();

    Open();
    // This is a new window with a new document, so the option the next steps depend on is set
    // again.
    SetGeneral([](GENERAL_OPTIONS &g) { g.ExitPrompt = 1; });
    const uint32_t id =
        Add(QStringLiteral("big.bin"), STATUS_NOT_STARTED, nginx.Url(QStringLiteral("/slow/big.bin")));
    frame->View()->SelectRows(0, 0, true);
    frame->OnCommand(command_ids::kStartSelected);
    // The question depends on a running job, so the exit command has to wait until the service
    // reports one; sent earlier, the window could close without asking.
    ASSERT_TRUE(PumpUntil([&] { return frame->Document()->Service().HasDownloadingJobs() != 0; }));
    prompts.answerYes = false;
    frame->OnCommand(command_ids::kExit); // Exit
    PumpUntil([&] { return prompts.asked == 1; });
    PumpFor(100); // a while for a wrong close to show
    // Still exactly one question: the refused exit must neither ask again nor close the window
    // later.
    EXPECT_EQ(prompts.asked, 1);
    EXPECT_TRUE(frame->isVisible()) << "No keeps it running";
    EXPECT_FALSE(frame->IsQuitting());

    // The exit message asks even when ExitPrompt is off.
    SetGeneral([](GENERAL_OPTIONS &g) { g.ExitPrompt = 0; });
    // The download may still be running here, but with the option off the close button goes
    // through, so the count of questions stays at 1.
    frame->close();
    EXPECT_EQ(prompts.asked, 1) << "ExitPrompt off: the close button does not ask";
    EXPECT_FALSE(frame->isVisible());
    frame->show();
    // The exit message can only ask while something runs, so the download is queued again and the
    // test waits for it before posting.
    frame->Document()->QueueDownloads({id});
    PumpUntil([&] { return frame->Document()->Service().HasDownloadingJobs() != 0; });
    CWindowRegistry::Post(frame->WindowId(), UM_EXIT_APP);
    ASSERT_TRUE(PumpUntil([&] { return prompts.asked == 2; }));
    EXPECT_TRUE(frame->isVisible());
    // The same message is sent with the other answer. Only the answer differs between the two
    // posts, so it alone decides whether the window stays.
    prompts.answerYes = true;
    CWindowRegistry::Post(frame->WindowId(), UM_EXIT_APP);
    ASSERT_TRUE(PumpUntil([&] { return prompts.asked == 3; }));
    EXPECT_FALSE(frame->isVisible()) << "Yes quits";
    EXPECT_TRUE(frame->IsQuitting());
}

TEST_F(MainFrameTest, PowerOffOnlyAfterTheCountdownSaysSo)
{
    Open();
    // The fake prompt refuses by default, so this first countdown ends as cancelled and no
    // power-off may follow.
    CWindowRegistry::Post(frame->WindowId(), UM_SHUTDOWN_COMPUTER);
    ASSERT_TRUE(PumpUntil([&] { return prompts.countdowns == 1; }));
    EXPECT_EQ(power.calls, 0) << "cancelled";
    EXPECT_TRUE(frame->isVisible());
    prompts.confirmPowerOff = true;
    CWindowRegistry::Post(frame->WindowId(), UM_SHUTDOWN_COMPUTER);
    ASSERT_TRUE(PumpUntil([&] { return prompts.countdowns == 2; }));
    // The fake power object only counts the call, so the machine running the test stays on.
    EXPECT_EQ(power.calls, 1);
    EXPECT_TRUE(frame->IsQuitting()) << "the program ends with the system";
}

TEST_F(MainFrameTest, TheStatusTickRefreshesTheRunningRowsOfTheList)
{
    Open();
    // Neither row is running. The tick still has to send its message, and its parameter gives the
    // number of rows in the list, here 2.
    Add(QStringLiteral("a.bin"));
    Add(QStringLiteral("b.bin"));
    MessageCounter refreshes(UM_REFRESH_ACTIVE_ROWS);
    // The counter is installed after both rows are in, so messages caused by adding them are not
    // counted.
    frame->View()->installEventFilter(&refreshes);
    frame->StatusTick();
    ASSERT_TRUE(PumpUntil([&] { return refreshes.count == 1; }));
    EXPECT_EQ(refreshes.lastWParam, 2u) << "with the row count";
    frame->View()->removeEventFilter(&refreshes);

    // No download ran before this tick and none runs now, so the running count stays the same and
    // the caption must not be announced as changed.
    QSignalSpy caption(frame.get(), &CQNDownloadMainFrame::captionChanged);
    frame->CountTick();
    // A condition that does not come true turns this into a plain wait of 50 ms, in which a wrong
    // signal would arrive.
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(caption.count(), 0) << "the running count did not change";
}

TEST_F(MainFrameTest, TheDropWindowCommandFlipsTheStoredValue)
{
    Open();
    CDropWindow *drop = frame->DropWindow();
    ASSERT_NE(drop, nullptr);
    EXPECT_TRUE(drop->isVisible()) << "shown by default";
    EXPECT_TRUE(frame->CommandAction(command_ids::kDropWindow)->isChecked());
    // Reads the value from the registry and not from the settings object, so the test sees what
    // the next start would find. 99 is both the start value and the default: a missing value
    // cannot be mistaken for 0 or 1.
    auto stored = [] {
        platform::HKEY key = nullptr;
        platform::RegOpenKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key);
        quint32 value = 99;
        RegReadDword(key, QStringLiteral("DropWindow"), value, 99);
        platform::RegCloseKey(key);
        return value;
    };
    // The window is shown by default, so the first command has to store 0 and the second 1. The
    // stored value, the window and the check mark have to change together.
    frame->OnCommand(command_ids::kDropWindow);
    EXPECT_EQ(stored(), 0u);
    EXPECT_FALSE(drop->isVisible());
    EXPECT_FALSE(frame->CommandAction(command_ids::kDropWindow)->isChecked());
    frame->OnCommand(command_ids::kDropWindow);
    EXPECT_EQ(stored(), 1u);
    EXPECT_TRUE(drop->isVisible());
}

// The drop window's menu names the command its own way; the View menu keeps
// its name for it afterwards.
TEST_F(MainFrameTest, TheDropWindowsMenuLeavesTheViewMenusEntryAsItWas)
{
    // The place of the View menu in the menu bar, counted from 0.
    constexpr int kViewMenu = 2;
    Open();
    CDropWindow *drop = frame->DropWindow();
    ASSERT_TRUE(drop && drop->isVisible());
    QTest::mouseClick(drop, Qt::RightButton, {}, QPoint(8, 8));
    ASSERT_TRUE(PumpUntil([] { return QApplication::activePopupWidget() != nullptr; }, 5000));
    auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    QAction *hide = nullptr;
    // The entry is found by its command number and not by its text, because the text is what is
    // being checked.
    for (QAction *action : popup->actions()) {
        if (action->data().toInt() == command_ids::kDropWindow)
            hide = action;
    }
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->text(), QStringLiteral("&Hide Drop Window"));
    // A real click at the centre of the entry, so the menu's own handling runs and closes it, as
    // it would for a user.
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(hide).center());
    ASSERT_TRUE(PumpUntil([drop] { return !drop->isVisible(); }, 5000));

    QMenuBar *bar = frame->Caption()->GetMenuBar();
    // value() gives a null pointer when the bar has fewer menus, where an index would read past
    // the end; the check below then reports it.
    QAction *title = bar->actions().value(kViewMenu);
    ASSERT_NE(title, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
    QMenu *view = title->menu();
    ASSERT_TRUE(PumpUntil([view] { return view && view->isVisible(); }, 5000));
    // This is the window's own action for the command. The drop window's menu showed another text
    // for the same command, and that text must not have been written into this action.
    QAction *entry = frame->CommandAction(command_ids::kDropWindow);
    EXPECT_TRUE(view->actions().contains(entry));
    EXPECT_EQ(entry->text(), QStringLiteral("&Drop Window"));
    // The click above hid the drop window, so the entry has to be unchecked although the View menu
    // was not used for it.
    EXPECT_FALSE(entry->isChecked());
    // Closes the open popups one by one, the topmost first, until none is left. An open popup
    // keeps the mouse and keyboard and would disturb the tests after this one.
    while (QWidget *open = QApplication::activePopupWidget())
        open->close();
}

// The options command opens the dialog; "Large toolbar icons" there sizes the
// toolbar's icons once the dialog is left with OK.
TEST_F(MainFrameTest, TheOptionsCommandOpensTheOptionsDialogAndTheToolbarFollowsLargeIcons)
{
    CAccountStore accounts;
    CQNDownloadMainFrame::OPTIONS options = FrameOptions();
    options.doc.pAccounts = &accounts;
    Make(std::move(options));
    ASSERT_FALSE(HasFatalFailure());
    frame->show();
    // The steps below only make sense from this default: large icons on, which means 32 pixels.
    ASSERT_EQ(frame->Document()->Settings().GetGeneral().LargeIcons, 1u);
    EXPECT_EQ(frame->ToolBar()->iconSize(), QSize(32, 32));
    // Runs the dialog once and leaves it with Cancel or, after a click on the check box, with OK.
    // The answer has to be set up before the command, because the command returns only when the
    // dialog is closed.
    const auto runOptions = [&](bool clickLargeIcons) {
        QString seen;
        OnModal<COptionsDialog>([&](COptionsDialog *dialog) {
            seen = dialog->metaObject()->className();
            if (!clickLargeIcons) {
                dialog->reject();
                return;
            }
            // The check box is found by its object name. A click flips it, so the same helper
            // turns large icons off in one run and on again in the next.
            dialog->findChild<QCheckBox *>(QStringLiteral("2010"))->click();
            dialog->accept();
        });
        EXPECT_TRUE(frame->OnCommand(command_ids::kOptions));
        EXPECT_EQ(seen, QStringLiteral("COptionsDialog"));
    };
    runOptions(false);
    EXPECT_EQ(frame->ToolBar()->iconSize(), QSize(32, 32)) << "Cancel changes nothing";
    // The option goes from 1 to 0 and the icons from 32 to 16 pixels. The last run flips both
    // back, so the toolbar follows in both directions.
    runOptions(true);
    EXPECT_EQ(frame->Document()->Settings().GetGeneral().LargeIcons, 0u);
    EXPECT_EQ(frame->ToolBar()->iconSize(), QSize(16, 16));
    SaveScreenshot(*frame->ToolBar(), QStringLiteral("downloadmainframe"),
                   QStringLiteral("toolbar-small-icons"));
    runOptions(true);
    EXPECT_EQ(frame->ToolBar()->iconSize(), QSize(32, 32));
}

TEST_F(MainFrameTest, TheLanguagePopupListsTheShippedLanguages)
{
    Open();
    ASSERT_NE(frame->LanguageMenu(), nullptr);
    // Builds the menu from the language files as they are now, so the names below do not depend on
    // when it was last filled.
    frame->RebuildLanguageMenu();
    QStringList names;
    QString checked;
    for (QAction *action : frame->LanguageMenu()->actions()) {
        names << action->text();
        if (action->isChecked())
            checked = action->text();
    }
    EXPECT_TRUE(names.contains(QStringLiteral("English"))) << names.join(',').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Deutsch"))) << names.join(',').toStdString();
    EXPECT_EQ(checked, QStringLiteral("English"));

    // The language changes while the window is open. The status pane's text has to change with it,
    // without a new window or a tick.
    frame->OnCommand(35211); // German
    EXPECT_EQ(language->GetLangID(), 1031);
    EXPECT_NE(frame->StatusPane(3)->text(), QStringLiteral("Speed [ idle ]"))
        << "the texts follow the language";
    // Going back has to give exactly the first text again. This shows that the text is looked up
    // anew and not kept from the first language.
    frame->OnCommand(35207);
    EXPECT_EQ(frame->StatusPane(3)->text(), QStringLiteral("Speed [ idle ]"));
}

TEST_F(MainFrameTest, ALanguageSwitchRedrawsTheStatusPicturesOfTheList)
{
    // The only other language here is a German file whose failed-download
    // picture is a plain red square.
    const unsigned int failedPicture = CDownloadItemDelegate::StatusIconId(STATUS_FAILED);
    // Read before the program folder is changed below, because the English file and the pictures
    // are still taken from here afterwards.
    const QString shipped = CLanguageManger::TranslationsFolder();
    QTemporaryDir programDir;
    ASSERT_TRUE(programDir.isValid());
    const QString folder = programDir.path() + QStringLiteral("/Translations");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(shipped + QStringLiteral("/pictures"), folder + QStringLiteral("/pictures")));
    // The shipped German text is used in full and only an icon section is added. The language
    // therefore loads as usual, and the single picture is the one difference.
    const QByteArray germanText = FileContent(shipped + QStringLiteral("/German.lang"));
    ASSERT_FALSE(germanText.isEmpty());
    PutFile(folder + QStringLiteral("/German.lang"),
            germanText + QStringLiteral("\n[Icons]\n%1 = red.svg\n").arg(failedPicture).toUtf8());
    PutFile(folder + QStringLiteral("/red.svg"),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
            "<rect width=\"16\" height=\"16\" fill=\"#ff0000\"/></svg>");
    platform::Folders::SetProgramDir(programDir.path());
    // A new language object, made after the folder change. The new folder has no English file, so
    // English is loaded by its full path. All this comes before Open, which hands the object to
    // the window.
    language = std::make_unique<CLanguageManger>();
    ASSERT_TRUE(language->LoadLanguage(shipped + QStringLiteral("/English.lang")));
    UseLanguagePictures();
    Open();
    Add(QStringLiteral("report.pdf"), STATUS_FAILED);
    CQNDownloadView *view = frame->View();
    // A point near the middle of the status picture in the first row: 10 pixels from the left edge
    // of the icon column and 12 below the top of the row.
    const QPoint iconCentre(view->columnViewportPosition(LIST_COLUMN_ICON) + 10,
                            view->rowViewportPosition(0) + 12);
    // Lets the list repaint first and then reads the one pixel from a fresh picture of it. The red
    // square has a single flat colour, so one pixel is enough to tell the pictures apart.
    auto cellColour = [&] {
        PumpFor(100);
        return QColor(view->viewport()->grab().toImage().pixel(iconCentre));
    };
    EXPECT_NE(cellColour(), QColor(Qt::red)) << "English draws its own picture";

    frame->OnCommand(35211); // German
    ASSERT_EQ(language->GetLangID(), 1031);
    // Each pass of this wait reads the colour again. If red does not come, the check below fails
    // and names the colour that was found.
    PumpUntil([&] { return cellColour() == QColor(Qt::red); });
    EXPECT_EQ(cellColour(), QColor(Qt::red)) << "the row shows the German picture without a restart";
    SaveScreenshot(*frame, QStringLiteral("downloadmainframe"),
                   QStringLiteral("language-switch-status-picture"));
}

TEST_F(MainFrameTest, TheUpdateAnswerReachesTheWindowOnItsOwnThread)
{
    Open();
    // Kept to compare with later: an answer without a site list must leave the table at its old
    // size.
    const std::vector<SITE_INFO> builtIn = video.GetSiteTable();
    QSignalSpy notices(frame.get(), &CQNDownloadMainFrame::updateNoticeShown);
    // Parses the text like a server's answer, attaches the result to a message and posts it to the
    // window. The message and its payload change owner on the way. The 50 ms afterwards let the
    // window handle it.
    auto post = [&](const QString &text) {
        auto message = std::make_unique<CPostedMessage>(UM_UPDATE_CHECK_DONE);
        message->SetPayload(std::make_unique<UPDATE_REPLY>(CUpdateCheck::ParseReply(text)));
        CWindowRegistry::Post(frame->WindowId(), std::move(message));
        PumpUntil([] { return false; }, 50);
    };
    // The same version, no list: nothing shows, the table stays.
    post(QStringLiteral("<qnversion>6.2.2.3300</qnversion>"));
    // The answer names the version this program already has, so it is not news.
    EXPECT_EQ(notices.count(), 0);
    EXPECT_EQ(video.GetSiteTable().size(), builtIn.size());
    // A target that is not a web address is refused.
    post(QStringLiteral("<qnversion>6.2.2.3300</qnversion><qnversionttl>file:///etc/passwd</qnversionttl>"));
    EXPECT_TRUE(frame->NoticeTarget().isEmpty());
    // A newer version, an accepted target and a list with one site. The list replaces the table
    // instead of being added to it, so exactly one entry is left.
    post(QStringLiteral(
        "<qnversion>7.0</qnversion><qnversionttl>https://example.com/new</qnversionttl>"
        "<qnversionsupportedsites><XML_SITE_LIST><SITE_INFO><NAME>A</NAME><DETECTTYPE>1</DETECTTYPE>"
        "<DOMAIN>a.example</DOMAIN><PATTERN></PATTERN></SITE_INFO></XML_SITE_LIST>"
        "</qnversionsupportedsites>"));
    // Asserted after the wait, since the arguments of the first signal are read next and would not
    // exist without it.
    PumpUntil([&] { return notices.count() == 1; });
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices[0][0].toString(), QStringLiteral("Click here for more information"));
    EXPECT_EQ(notices[0][1].toString(), QStringLiteral("A new version is available: 7.0"));
    EXPECT_EQ(frame->NoticeTarget(), QStringLiteral("https://example.com/new"));
    ASSERT_EQ(video.GetSiteTable().size(), 1u);
    EXPECT_EQ(video.GetSiteTable()[0].DOMAIN, QStringLiteral("a.example"));
    // A later answer with a refused target keeps the one stored before.
    post(QStringLiteral("<qnversionttl>smb://x/y</qnversionttl>"));
    // This last answer has no site list either, so the table stays at the one entry it got before.
    EXPECT_EQ(frame->NoticeTarget(), QStringLiteral("https://example.com/new"));
    EXPECT_EQ(video.GetSiteTable().size(), 1u);
}

TEST_F(MainFrameTest, TheCheckRunsOnceOverTlsAgainstTheConfiguredHost)
{
    const TestCa &ca = TestCa::Shared();
    ASSERT_TRUE(ca.IsValid());
    NginxServer nginx;
    nginx.UseTls(ca, TestCa::Good);
    ASSERT_TRUE(nginx.WriteFile(QStringLiteral("v.php"), "<qnversion>6.3</qnversion>"));
    ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();
    // The address is written after the server has started, because it contains the server's port,
    // and before the window opens, so the window finds it whenever it reads it.
    platform::HKEY key = nullptr;
    ASSERT_EQ(platform::RegCreateKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key),
              platform::ERROR_SUCCESS);
    RegWriteString(key, QStringLiteral("UpdateHost"), QStringLiteral("localhost:%1").arg(nginx.Port()));
    RegWriteString(key, QStringLiteral("UpdatePath"), QStringLiteral("/v.php"));
    platform::RegCloseKey(key);
    Open();
    QSignalSpy notices(frame.get(), &CQNDownloadMainFrame::updateNoticeShown);
    // Two calls directly after each other: the second has to be ignored, even though the first has
    // no answer yet.
    frame->StartUpdateCheck();
    frame->StartUpdateCheck();
    // Waits for at least one notice and not for exactly one. A wrong second notice then fails the
    // count below and not this wait.
    ASSERT_TRUE(PumpUntil([&] { return notices.count() >= 1; }, 20000));
    // Leaves 300 ms for a second answer to arrive, so that the count below means something.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(notices.count(), 1) << "once per run";
    EXPECT_EQ(notices[0][1].toString(), QStringLiteral("A new version is available: 6.3"));
}

TEST_F(MainFrameTest, TheNotifierShowsTheUpdateNoticeAndItsClickOpensTheTarget)
{
    // Collects the addresses the program wants to open, so the test can compare them. It stands
    // before the window, so it is in place before anything can be clicked.
    COpenedAddresses opened;
    Open();
    ASSERT_NE(frame->Notifier(), nullptr);
    auto post = [&](const QString &text) {
        auto message = std::make_unique<CPostedMessage>(UM_UPDATE_CHECK_DONE);
        message->SetPayload(std::make_unique<UPDATE_REPLY>(CUpdateCheck::ParseReply(text)));
        CWindowRegistry::Post(frame->WindowId(), std::move(message));
    };
    post(QStringLiteral(
        "<qnversion>7.1</qnversion><qnversionttl>https://example.com/whatsnew</qnversionttl>"));
    ASSERT_TRUE(PumpUntil([&] { return frame->Notifier()->IsUpdateNoticeShowing(); }));
    // The notice slides in. The test waits until it has stopped, so the screenshot shows it whole.
    ASSERT_TRUE(
        PumpUntil([&] { return frame->Notifier()->Slide().GetState() == CNotifierSlide::Staying; }, 10000));
    SaveScreenshot(*frame->Notifier(), QStringLiteral("downloadmainframe"), QStringLiteral("update-notice"));
    CWindowRegistry::Post(frame->WindowId(), UM_NOTIFIER_CLICK);
    ASSERT_TRUE(PumpUntil([&] { return !opened.opened.isEmpty(); }));
    // The whole list is compared, so a click that opened the target twice would fail as well.
    EXPECT_EQ(opened.opened, QStringList {QStringLiteral("https://example.com/whatsnew")});
}

TEST_F(MainFrameTest, AFinishedDownloadIsAnnouncedAndItsClickOpensTheFile)
{
    NginxServer nginx;
    const QByteArray body = PatternBytes(150000, 7);
    ASSERT_TRUE(nginx.WriteFile(QStringLiteral("files/done.bin"), body));
    ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();
    Open();
    // Both options are needed: one makes the notifier announce the download, the other gives the
    // click on it something to do.
    COMPLETION_OPTIONS completion = frame->Document()->Settings().GetCompletion();
    completion.ShowNotification = 1;
    completion.NotificationOpenOnClick = 1;
    frame->Document()->Settings().SetCompletion(completion);
    QStringList filesOpened;
    // Takes the place of the real opener, so no program is started for the file. True tells the
    // notifier that the file was opened.
    frame->Notifier()->SetFileOpener([&](const QString &path) {
        filesOpened << path;
        return true;
    });
    // Add puts its files into this folder, which a new home does not have yet.
    QDir().mkpath(home.Path() + QStringLiteral("/dl"));
    const uint32_t id =
        Add(QStringLiteral("done.bin"), STATUS_NOT_STARTED, nginx.Url(QStringLiteral("/files/done.bin")));
    frame->Document()->QueueDownloads({id});
    ASSERT_TRUE(PumpUntil([&] { return frame->Notifier()->isVisible(); }, 20000))
        << "the completion is announced";
    // The notifier serves two kinds of notice. The click below may open the file only if it shows
    // the finished download and not an update.
    EXPECT_FALSE(frame->Notifier()->IsUpdateNoticeShowing());
    CWindowRegistry::Post(frame->WindowId(), UM_NOTIFIER_CLICK);
    ASSERT_TRUE(PumpUntil([&] { return !filesOpened.isEmpty(); }));
    EXPECT_EQ(filesOpened, QStringList {home.Path() + QStringLiteral("/dl/done.bin")});
    // The file is compared with what the server sent, so the announcement did not come before the
    // download was complete.
    EXPECT_EQ(FileContent(filesOpened[0]), body);
}

TEST_F(MainFrameTest, OneCountdownAtATimeHowEverManyDownloadsFinishTogether)
{
    Open();
    // Runs inside the prompt, while the first request is still being handled. Pumping there
    // delivers the two new notices at once, and they have to be dropped. If each opened a
    // countdown, that one would post two more and so on.
    prompts.duringCountdown = [&] {
        // Two more "all done" notices while the first countdown is open.
        CWindowRegistry::Post(frame->WindowId(), UM_SHUTDOWN_COMPUTER);
        CWindowRegistry::Post(frame->WindowId(), UM_SHUTDOWN_COMPUTER);
        PumpFor(100);
    };
    CWindowRegistry::Post(frame->WindowId(), UM_SHUTDOWN_COMPUTER);
    ASSERT_TRUE(PumpUntil([&] { return prompts.countdowns >= 1; }));
    // The extra notices may not be kept for later either. This wait gives a late countdown the
    // time to appear.
    PumpFor(200);
    EXPECT_EQ(prompts.countdowns, 1);
    EXPECT_EQ(power.calls, 0);
}

TEST_F(MainFrameTest, TheProgramsCountdownPowersOffOnlyOnOk)
{
    CMainFramePrompts realPrompts;
    CQNDownloadMainFrame::OPTIONS options = FrameOptions();
    // Replaces the fake prompts, so the real countdown dialog opens. The power object stays the
    // fake one.
    options.pPrompts = &realPrompts;
    Make(std::move(options));
    ASSERT_FALSE(HasFatalFailure());
    frame->show();

    bool seen = false;
    OnModal<CShutdownComputer>([&](CShutdownComputer *countdown) {
        seen = true;
        countdown->reject();
    });
    CWindowRegistry::Post(frame->WindowId(), UM_SHUTDOWN_COMPUTER);
    ASSERT_TRUE(PumpUntil([&] { return seen; }, 15000));
    // The dialog is closed before the handler has finished. The wait lets it finish, so a wrong
    // power-off would be counted.
    PumpFor(100);
    EXPECT_EQ(power.calls, 0) << "cancelled";

    // Cleared, or the check at the end would pass on the first dialog alone.
    seen = false;
    OnModal<CShutdownComputer>([&](CShutdownComputer *countdown) {
        seen = true;
        SaveScreenshot(*countdown, QStringLiteral("downloadmainframe"), QStringLiteral("shutdown-countdown"));
        // Presses the button instead of waiting for the countdown to run out.
        countdown->OkButton()->click();
    });
    CWindowRegistry::Post(frame->WindowId(), UM_SHUTDOWN_COMPUTER);
    // Waits for the power call and not for the dialog, because the call comes only after the
    // dialog has been accepted.
    ASSERT_TRUE(PumpUntil([&] { return power.calls == 1; }, 15000));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(frame->IsQuitting());
}

TEST_F(MainFrameTest, TheWaitDialogStaysUntilTheLastDeletionBehindItEnds)
{
    Open();
    bool checked = false;
    // Two deletions ask for it; the first one's end leaves it open.
    frame->Document()->ShowProgressDialog(100);
    // Two deletions have started and one ends on the next line, so one is left and the dialog has
    // to be open when the timer below looks.
    frame->Document()->ShowProgressDialog(200);
    frame->Document()->CloseProgressDialog();
    // Runs while the wait further down pumps events. It looks at the dialog first and then ends
    // the second deletion, which has to close it.
    QTimer::singleShot(300, [&] {
        CAnimatedProgressDlg *dialog = frame->ProgressDialog();
        checked = dialog && dialog->IsRunning();
        if (dialog)
            SaveScreenshot(*dialog, QStringLiteral("downloadmainframe"), QStringLiteral("wait-dialog"));
        frame->Document()->CloseProgressDialog();
    });
    // Bound to the window, so the timer is dropped with it if the test ends earlier, and it cannot
    // close a dialog of a later test.
    QTimer::singleShot(15000, frame.get(), [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close(); // never hang the test
    });
    // The order of the condition matters: checked is true only once the timer has found the
    // dialog, so the pointer is not used before the dialog exists.
    ASSERT_TRUE(PumpUntil([&] { return checked && !frame->ProgressDialog()->IsRunning(); }, 15000));
    EXPECT_TRUE(checked) << "open while the second deletion runs";

    // A close with nothing open does nothing, and the next deletion shows it again.
    frame->Document()->CloseProgressDialog();
    // The extra close before this must not count. If it went below zero, to -1, this request would
    // only bring the count back to 0 and no dialog would open.
    frame->Document()->ShowProgressDialog(1);
    bool again = false;
    QTimer::singleShot(200, [&] {
        again = frame->ProgressDialog()->IsRunning();
        frame->Document()->CloseProgressDialog();
    });
    ASSERT_TRUE(PumpUntil([&] { return again && !frame->ProgressDialog()->IsRunning(); }, 15000));

    // The posted request returns with the dialog open: no loop runs inside
    // the message's handler (a guard closes a dialog that would hold it).
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    guard.start(10000);
    CWindowRegistry::Post(frame->WindowId(), UM_SHOW_PROGRESS_DIALOG);
    // Delivers the posted message to the window here and now, without an event loop. The line
    // after it is therefore reached only when the handler has returned, and the dialog has to be
    // open at that point.
    QCoreApplication::sendPostedEvents(frame.get());
    EXPECT_TRUE(frame->ProgressDialog()->IsRunning());
    frame->Document()->CloseProgressDialog();
    // The end is delivered by hand in the same way, so the check below needs no wait.
    QCoreApplication::sendPostedEvents(frame.get());
    EXPECT_FALSE(frame->ProgressDialog()->IsRunning());
}

TEST_F(MainFrameTest, AboutBoxAndWebPageCommands)
{
    COpenedAddresses opened;
    Open();
    QString product;
    // Set up before the command, which returns only when the box is closed. The product text is
    // copied while the box still exists.
    OnModal<CAboutDialog>([&](CAboutDialog *about) {
        product = about->ProductName() + QStringLiteral(" ") + about->Version();
        SaveScreenshot(*about, QStringLiteral("downloadmainframe"), QStringLiteral("about"));
        about->accept();
    });
    EXPECT_TRUE(frame->OnCommand(command_ids::kAbout));
    EXPECT_EQ(product, QStringLiteral("Quarn Download Manager 6.2.2.3300"));

    for (int command : {command_ids::kHelpPage, command_ids::kHomePage, command_ids::kContactPage,
                        command_ids::kSearchPortal})
        EXPECT_TRUE(frame->OnCommand(command)) << command;
    // Asserted before the entries are read by number. The addresses have to come in the order of
    // the commands above.
    ASSERT_TRUE(PumpUntil([&] { return opened.opened.size() == 4; }));
    EXPECT_EQ(opened.opened[0], QStringLiteral("https://www.quarnsoft.com/help/"));
    EXPECT_EQ(opened.opened[1], QStringLiteral("https://www.quarnsoft.com/"));
    EXPECT_EQ(opened.opened[2], QStringLiteral("https://www.quarnsoft.com/contact/"));
    EXPECT_EQ(opened.opened[3], QStringLiteral("http://search.quarnsoft.com/?r=qndm"));
}

TEST_F(MainFrameTest, SkinCommandsSwitchTheSkinAndMarkTheCurrentOne)
{
    CSkinManager skins;
    skins.SetProgramFolder(QStringLiteral(QUARN_PROGRAM_DIR));
    skins.Reload();
    // The caption bar is one object shared by the whole program and gets the skins separately; the
    // window receives the same manager through its options.
    CQNCaptionBar::GetInstance()->SetSkinManager(&skins);
    CQNDownloadMainFrame::OPTIONS options = FrameOptions();
    options.pSkins = &skins;
    Open(std::move(options));
    ASSERT_FALSE(HasFatalFailure());
    const int start = skins.GetSkinID();
    EXPECT_TRUE(frame->CommandAction(command_ids::kSkinFirst + start)->isChecked());
    // Ends on skin 2, which the step after the loop relies on. The inner loop checks all three
    // entries each time, so the old mark has to go when the new one comes.
    for (int skin : {2, 1, 2}) {
        EXPECT_TRUE(frame->OnCommand(command_ids::kSkinFirst + skin));
        EXPECT_EQ(skins.GetSkinID(), skin);
        for (int other = 0; other < 3; ++other)
            EXPECT_EQ(frame->CommandAction(command_ids::kSkinFirst + other)->isChecked(), other == skin)
                << skin << " " << other;
    }
    // Loading a skin raises this counter, so an unchanged count shows that choosing the current
    // skin again did no work.
    const int reloads = skins.GetReloadCount();
    frame->OnCommand(command_ids::kSkinLast);
    EXPECT_EQ(skins.GetReloadCount(), reloads) << "the current skin is not loaded again";
    // A point in the middle of the caption bar, 74 pixels down, converted to the window's
    // coordinates because the picture is taken of the whole window.
    const QPoint line = frame->Caption()->mapTo(frame.get(), QPoint(frame->Caption()->width() / 2, 74));
    PumpUntil([&] { return QColor(frame->grab().toImage().pixel(line)) == skins.GetQColor(76); });
    // One picture serves the screenshot and the check, so a failure can be compared with the saved
    // image.
    const QImage shot = frame->grab().toImage();
    SaveScreenshot(shot, QStringLiteral("downloadmainframe"), QStringLiteral("skin-lightblue"));
    EXPECT_EQ(QColor(shot.pixel(line)), skins.GetQColor(76)) << "the caption took the skin";
    // The order matters: the window and the shared caption bar both point to the skin manager,
    // which is local to this test. The window goes first, then the caption bar lets go of it, and
    // only then does the manager end.
    frame.reset();
    CQNCaptionBar::GetInstance()->SetSkinManager(nullptr);
}

TEST_F(MainFrameTest, ExportWritesTheSelectedAddressesAndImportOffersThem)
{
    Open();
    // The second address has a letter outside ASCII, so a wrong text encoding in the file would
    // show.
    const QStringList urls = {QStringLiteral("http://a.example/1.bin"),
                              QStringLiteral("https://b.example/\u00e9.iso"),
                              QStringLiteral("ftp://c.example/x/3.zip")};
    for (int i = 0; i < urls.size(); ++i)
        Add(QStringLiteral("f%1").arg(i), STATUS_NOT_STARTED, urls[i]);
    frame->View()->SelectRows(0, 2, true);
    EXPECT_TRUE(PumpUntil([&] { return frame->CommandAction(command_ids::kExportList)->isEnabled(); }));

    prompts.listFile = home.Path() + QStringLiteral("/lists/new/out.lst"); // folders made as needed
    EXPECT_TRUE(frame->OnCommand(command_ids::kExportList));
    QStringList sorted = urls;
    const QByteArray bytes = FileContent(prompts.listFile);
    // The file has two bytes per character and no end mark, so the length is given as half the
    // byte count.
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    QStringList written = text.split(QStringLiteral("\r\n"));
    // Three addresses, each followed by CR LF, split into four parts of which the last is empty.
    ASSERT_EQ(written.size(), 4) << text.toStdString();
    EXPECT_TRUE(written.last().isEmpty()) << "every line ends with CR LF";
    written.removeLast();
    // Both lists are sorted, because the order of the rows in the window is not what is being
    // checked.
    written.sort();
    sorted.sort();
    EXPECT_EQ(written, sorted);
    EXPECT_FALSE(bytes.startsWith("\xff\xfe")) << "no byte-order mark";
    EXPECT_EQ(prompts.informations, QStringList {QStringLiteral("Export|The list of addresses was saved.")});

    // A place that cannot be written is reported, not announced as saved.
    PutFile(home.Path() + QStringLiteral("/blocker"), "x");
    // The folder in this path is an ordinary file, so the folder cannot be made. One error has to
    // appear and the number of success messages has to stay at 1.
    prompts.listFile = home.Path() + QStringLiteral("/blocker/out.lst");
    frame->OnCommand(command_ids::kExportList);
    EXPECT_EQ(prompts.errors.size(), 1);
    EXPECT_EQ(prompts.informations.size(), 1);

    // A cancelled dialog does nothing.
    prompts.listFile.clear();
    frame->OnCommand(command_ids::kExportList);
    EXPECT_EQ(prompts.informations.size(), 1);

    auto *adding = new CDownloadAdding(frame.get(), *frame->Document());
    QStringList offered;
    // Takes the place of the dialog that offers the addresses and notes what it would have shown.
    adding->SetURLChooser([&](QStringList &chosen, bool &, uint32_t &) {
        offered = chosen;
        return false; // nothing is added without the user's yes
    });
    prompts.listFile = home.Path() + QStringLiteral("/lists/new/out.lst");
    EXPECT_TRUE(frame->OnCommand(command_ids::kImportList));
    ASSERT_TRUE(PumpUntil([&] { return !offered.isEmpty(); }, 15000));
    offered.sort();
    EXPECT_EQ(offered, sorted);
    // One entry for each time a file was asked for: three exports to save, the cancelled one
    // included, and one import to open.
    EXPECT_EQ(prompts.listFileAsks, (QList<bool> {true, true, true, false}));
    EXPECT_EQ(frame->Document()->Store().GetCount(), 3u);
}

TEST_F(MainFrameTest, AHugeListFileIsReadAsideAndCutAtItsCap)
{
    Open();
    // 200 MB: distinct lines past the cap, then repeated blocks, streamed.
    const QString path = home.Path() + QStringLiteral("/huge.lst");
    {
        // The file lives in its own block, so it is flushed and closed before the import reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Copies the text as two bytes per character without a byte-order mark, the form the
        // export writes.
        auto utf16 = [](const QString &text) {
            return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        };
        QString lines;
        // Ten different lines more than the cap. The last address accepted then shows exactly
        // where the reading stopped.
        for (int i = 0; i < kMaxURLListLines + 10; ++i) {
            lines += QStringLiteral("http://h.example/%1.bin\r\n").arg(i);
            // Writes in pieces of about 65536 characters instead of holding all lines in memory.
            // The second condition writes the rest after the last line, which would be lost
            // otherwise.
            if (lines.size() > 65536 || i == kMaxURLListLines + 9) {
                ASSERT_GT(file.write(utf16(lines)), 0);
                lines.clear();
            }
        }
        // Each line has 28 characters or 56 bytes, so 20000 of them make a block of 1120000 bytes.
        // The file then grows by whole blocks until it has passed 200 MB.
        const QByteArray block = utf16(QStringLiteral("http://h.example/again.bin\r\n").repeated(20000));
        while (file.size() < 200LL * 1024 * 1024)
            ASSERT_EQ(block.size(), file.write(block));
    }
    auto *adding = new CDownloadAdding(frame.get(), *frame->Document());
    QStringList offered;
    adding->SetURLChooser([&](QStringList &chosen, bool &, uint32_t &) {
        offered = chosen;
        return false;
    });
    prompts.listFile = path;
    EXPECT_TRUE(frame->OnCommand(command_ids::kImportList));
    // The command is back before the file is read: its lines come in a posted
    // message later.
    EXPECT_TRUE(offered.isEmpty());
    ASSERT_TRUE(PumpUntil([&] { return !offered.isEmpty(); }, 60000));
    EXPECT_EQ(kMaxURLListLines, offered.size());
    // Counting starts at 0, so the last of 100000 accepted lines is number 99999.
    EXPECT_EQ(QStringLiteral("http://h.example/99999.bin"), offered.last());
    ASSERT_EQ(1, prompts.informations.size());
    // Lines past the cap must be reported as not read and not as too long: the two reasons are
    // counted apart.
    EXPECT_TRUE(prompts.informations.front().contains(QStringLiteral("0 lines were too long")))
        << prompts.informations.front().toStdString();
    EXPECT_TRUE(prompts.informations.front().contains(QStringLiteral("were not read")));
    // Removed at once, as the file takes up 200 MB.
    QFile::remove(path);
}

TEST_F(MainFrameTest, TheToolbarHasItsDropDownsAndTheAddressBox)
{
    Open();
    QToolBar *bar = frame->ToolBar();
    for (int command : {command_ids::kStartSelectedButton, command_ids::kStopSelectedButton,
                        command_ids::kNewDownloadButton}) {
        // The toolbar makes its own button for each action. The button is looked up through the
        // action because the drop-down belongs to the button.
        auto *tool = qobject_cast<QToolButton *>(bar->widgetForAction(frame->CommandAction(command)));
        ASSERT_NE(tool, nullptr) << command;
        // In this mode the arrow opens the menu while the button itself still runs its command.
        EXPECT_EQ(tool->popupMode(), QToolButton::MenuButtonPopup) << command;
        ASSERT_NE(tool->menu(), nullptr) << command;
        EXPECT_FALSE(tool->menu()->actions().isEmpty());
    }
    auto *start = qobject_cast<QToolButton *>(
        bar->widgetForAction(frame->CommandAction(command_ids::kStartSelectedButton)));
    EXPECT_TRUE(start->menu()->actions().contains(frame->CommandAction(command_ids::kStartAll)))
        << "Start All";
    CComboBoxURLSearch *box = frame->URLSearchBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->GetRightIcon().isNull());

    auto *adding = new CDownloadAdding(frame.get(), *frame->Document());
    QString asked;
    // Takes the place of the dialog for a new download, notes the address it was given and answers
    // no, so nothing is added.
    adding->SetDialogRunner([&](NEW_DOWNLOAD_VALUES &values) {
        asked = values.strURL;
        return false;
    });
    box->setEditText(QStringLiteral("  https://example.com/file.iso "));
    // Sends the signal directly in place of a key press. The text has spaces at both ends, and the
    // address has to arrive without them.
    emit box->commandActivated(CComboBoxURLSearch::kCommandID, box->currentText());
    EXPECT_EQ(asked, QStringLiteral("https://example.com/file.iso"));
    SaveScreenshot(*bar, QStringLiteral("downloadmainframe"), QStringLiteral("toolbar"));
}

TEST_F(MainFrameTest, TheUpdateCommandOpensTheUpdateDialog)
{
    Open();
    QString title;
    // Set up before the command, which returns only after the dialog has been left.
    OnModal<CUpdateQuarnDialog>([&](CUpdateQuarnDialog *dialog) {
        title = dialog->windowTitle();
        dialog->reject();
    });
    EXPECT_TRUE(frame->OnCommand(command_ids::kCheckUpdate));
    EXPECT_EQ(title, QStringLiteral("Check for Updates"));
}

TEST_F(MainFrameTest, TheToolbarIsCustomisedAndKeptForTheNextStart)
{
    Open();
    // Gives the toolbar as a list of command numbers with 0 for a separator, the form in which the
    // dialog returns its buttons, so the two can be compared directly.
    auto commandsOf = [](QToolBar *bar) {
        QList<int> commands;
        for (QAction *action : bar->actions())
            commands << (action->isSeparator() ? 0 : action->data().toInt());
        return commands;
    };
    const QList<int> before = commandsOf(frame->ToolBar());
    ASSERT_EQ(before.first(), 197);
    QList<int> chosen;
    OnModal<CCustomizeToolbarDialog>([&](CCustomizeToolbarDialog *dialog) {
        // The dialog has to list everything the toolbar has, separators included.
        EXPECT_EQ(dialog->ButtonList()->count(), before.size());
        dialog->ButtonList()->setCurrentRow(0);
        dialog->RemoveSelected();                      // New Download
        dialog->SelectGroup(3);                        // Tools
        dialog->AddCommand(command_ids::kCheckUpdate); // after the selected first button
        dialog->MoveSelected(-1);                      // to the front
        dialog->AddCommand(command_ids::kCheckUpdate); // once only
        SaveScreenshot(*dialog, QStringLiteral("downloadmainframe"), QStringLiteral("customise"));
        // Taken before the dialog closes, so the toolbar can be compared with exactly what was
        // accepted.
        chosen = dialog->Buttons();
        dialog->accept();
    });
    EXPECT_TRUE(frame->OnCommand(command_ids::kCustomizeBars));
    ASSERT_FALSE(chosen.isEmpty());
    EXPECT_EQ(chosen.first(), command_ids::kCheckUpdate);
    EXPECT_FALSE(chosen.contains(197));
    EXPECT_EQ(chosen.count(command_ids::kCheckUpdate), 1);
    EXPECT_EQ(commandsOf(frame->ToolBar()), chosen);
    // The button uses the same action as the menu entry, so it carries the menu's text although it
    // was added in the dialog.
    EXPECT_EQ(frame->CommandAction(command_ids::kCheckUpdate)->text(),
              QStringLiteral("Check for &Updates..."));
    ASSERT_NE(frame->URLSearchBox(), nullptr);
    EXPECT_TRUE(frame->URLSearchBox()->isVisible()) << "the address box stays";
    SaveScreenshot(*frame->ToolBar(), QStringLiteral("downloadmainframe"),
                   QStringLiteral("toolbar-customised"));

    // The window goes first, so the next one has to take the arrangement from what was stored.
    frame.reset();
    Open();
    EXPECT_EQ(commandsOf(frame->ToolBar()), chosen) << "kept for the next start";
    OnModal<CCustomizeToolbarDialog>([&](CCustomizeToolbarDialog *dialog) {
        dialog->Reset();
        dialog->accept();
    });
    frame->OnCommand(command_ids::kCustomizeBars);
    // Before the first change the toolbar had its built-in arrangement, so a reset has to lead
    // back to exactly that list.
    EXPECT_EQ(commandsOf(frame->ToolBar()), before);
}

} // namespace
