/*
 * Drives the download list view against real parts: a document with its own store in a temporary
 * home, a local nginx, and the view on top. A test adds records to the store, waits until the
 * list's worker has delivered the rows, selects rows and sends commands as the main window would.
 * It then checks the store, the files on disk, the drawn pixels or the windows that opened. Store
 * and list are updated at different times, so a wait on one says nothing about the other. Event
 * pumping is what lets posted messages and worker results arrive.
 */
#include "support/gui/Screenshots.h"
#include "util/CommandIds.h"

#include "app/list/DownloadItemDelegate.h"
#include "app/list/QNDownloadView.h"
#include "app/list/QNFlatHeaderCtrl.h"
#include "core/QNDownloadDoc.h"
#include "core/UserMessages.h"
#include "core/WindowRegistry.h"
#include "core/list/DownloadListModel.h"
#include "core/list/ListColumns.h"
#include "dialogs/adding/NewDownloadDialog.h"
#include "dialogs/adding/ReDownloadDialog.h"
#include "dialogs/adding/YouTubeQualitySelectionDialog.h"
#include "dialogs/common/LanguageManger.h"
#include "dialogs/common/LanguagePictures.h"
#include "dialogs/common/SkinColors.h"
#include "dialogs/options/OptionsDialog.h"
#include "dialogs/options/OptionsPage.h"
#include "engine/video/HTMLPeeker.h"
#include "engine/video/ParserLibrary.h"
#include "platform/Folders.h"
#include "store/AccountStore.h"
#include "support/EventPump.h"
#include "support/NginxServer.h"
#include "support/TempHome.h"
#include "support/TestFiles.h"
#include "util/LanguageText.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

using namespace quarn::test;

namespace {

// Fixture shared by the tests here. The document refers to the temporary home and the view refers
// to the document, so they are built in that order and taken down in reverse.
class DownloadViewTest : public ::testing::Test
{
protected:
    // Order matters: the server text and files are in place before nginx starts, the store is open
    // before the document is used, and the document exists before the view that takes a reference
    // to it.
    void SetUp() override
    {
        // The limit keeps the big file running while a test acts on it. nginx applies the rate per
        // connection, so 4000000 bytes at 32 KB a second take about 122 seconds over one
        // connection and about 61 over two.
        nginx.SetServerText(QStringLiteral("location /slow/ { limit_rate 32k; }"));
        // Tests call PatternBytes again with these same arguments to get the expected content, so
        // a change here must be repeated there.
        ASSERT_TRUE(nginx.WriteFile(QStringLiteral("a.bin"), PatternBytes(300000, 131, 0, 7)));
        ASSERT_TRUE(nginx.WriteFile(QStringLiteral("slow/big.bin"), PatternBytes(4000000, 131, 0, 7)));
        ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();
        CQNDownloadDoc::OPTIONS options;
        options.strDataFolder = home.DataHome() + QStringLiteral("/store");
        doc = std::make_unique<CQNDownloadDoc>(options);
        ASSERT_TRUE(doc->IsStoreOpen());
        GENERAL_OPTIONS general = doc->Settings().GetGeneral();
        doc->Settings().SetGeneral(general);
        ASSERT_TRUE(doc->OnNewDocument());
        view = std::make_unique<CQNDownloadView>(*doc);
        view->resize(1200, 320);
        view->Initialize();
        ShowAll();
    }
    void TearDown() override
    {
        // The view holds a reference to the document and must be gone before it.
        view.reset();
        doc.reset();
    }

    void ShowAll()
    {
        doc->ListService().SetView(LISTMODE_STATUS, STATUSVIEW_ALL, true);
        // The list comes from the worker: every stored download shows.
        PumpUntil([&] { return uint32_t(view->Model()->rowCount()) == doc->Store().GetCount(); });
    }

    // Stores a record and returns its id once the list has a row for it, so that Select can follow
    // at once. Only the path is recorded; no file is created. The checks are EXPECT because
    // gtest's ASSERT macros return without a value and cannot be used in a function that returns
    // one.
    uint32_t Add(const QString &name, const QString &url, int32_t status = STATUS_NOT_STARTED)
    {
        DOWNLOAD_ITEM item;
        item.URL = url;
        item.URLorg = url;
        item.FileName = home.Path() + QStringLiteral("/dl/") + name;
        item.Status = status;
        // Two connections per download; the download-again test expects to see this 2 in its
        // dialog values.
        item.SplitDownloadNum = 2;
        uint32_t id = 0;
        EXPECT_EQ(CDownloadStore::ADD_OK, doc->AddItem(id, item));
        EXPECT_TRUE(PumpUntil([&] { return doc->ListService().FindItem(id) >= 0; }));
        return id;
    }

    // Looks the row up by id at the moment of the call, since rows may move when the list is
    // refreshed. A failed ASSERT leaves only this helper; the calling test goes on with the
    // failure recorded.
    void Select(uint32_t id)
    {
        const int row = doc->ListService().FindItem(id);
        ASSERT_GE(row, 0);
        view->SelectRows(row, row, true);
    }

    // Reads the store directly, not the list. The result is -1 when no record has the id, which
    // the removal tests use as proof that the record is gone.
    int32_t StatusOf(uint32_t id)
    {
        DOWNLOAD_ITEM item;
        return doc->Store().GetItem(id, item) ? item.Status : -1;
    }

    // Waits on the store's status only. The list row may still show the old status afterwards, so
    // tests that depend on the row wait for it separately.
    bool WaitStatus(uint32_t id, int32_t status, int limitMs = 30000)
    {
        return PumpUntil([&] { return StatusOf(id) == status; }, limitMs);
    }

    // A command as the main window sends it; its posted message is handled at once.
    void Command(int id)
    {
        // OnCommand only has to accept the command here; the work happens when the message it
        // posted is delivered. Sending the view's posted events right away spares the tests a wait
        // for that step, but work handed to other threads still needs one.
        ASSERT_TRUE(view->OnCommand(id));
        QCoreApplication::sendPostedEvents(view.get());
    }

    void Post(uint32_t message, quint64 wParam = 0)
    {
        CWindowRegistry::Post(view->WindowId(), message, wParam, 0);
    }

    // Members are destroyed in reverse order, so the home folder outlives the server, the document
    // and the view that keep files in it.
    TempHome home;
    NginxServer nginx;
    std::unique_ptr<CQNDownloadDoc> doc;
    std::unique_ptr<CQNDownloadView> view;
};

TEST_F(DownloadViewTest, EveryStatusAsTheUserSeesIt)
{
    // The status pictures come from the loaded language file.
    const QString savedProgramDir = platform::Folders::ProgramDir();
    // Program folder and picture source are global to the process, so the end of the test puts
    // both back for the tests that follow.
    platform::Folders::SetProgramDir(QStringLiteral(QUARN_PROGRAM_DIR));
    CLanguageManger language;
    ASSERT_TRUE(
        language.LoadLanguage(CLanguageManger::TranslationsFolder() + QStringLiteral("/English.lang")));
    SetLanguagePictureSource(&language);
    // SetUp initialized the view before any pictures were available, so it is done again now that
    // the source is set.
    view->Initialize();
    const struct
    {
        const char *name;
        int32_t status;
    } kRows[] = {
        {"failed.zip", STATUS_FAILED},           {"stopped.iso", STATUS_STOPPED},
        {"completed.pdf", STATUS_COMPLETED},     {"queued.tar.gz", STATUS_QUEUED},
        {"not-started.mp4", STATUS_NOT_STARTED}, {"scheduled.deb", STATUS_SCHEDULED},
        {"connecting.bin", STATUS_CONNECTING},   {"downloading.img", STATUS_DOWNLOADING},
    };
    std::vector<uint32_t> ids;
    for (const auto &r : kRows) {
        // The scheduled row is stored with its status directly. The others start as not started
        // and are moved to their status by the store calls below.
        const int32_t initial = r.status == STATUS_SCHEDULED ? STATUS_SCHEDULED : STATUS_NOT_STARTED;
        const uint32_t id = Add(QString::fromLatin1(r.name),
                                nginx.Url(QStringLiteral("/x/") + QLatin1String(r.name)), initial);
        // With a size of 1000000, the 420000 bytes received below make the 42 % that the progress
        // bar shows.
        doc->Store().SetSize(id, 1000000, 0);
        ids.push_back(id);
    }
    CDownloadStore &store = doc->Store();
    store.SetFailed(ids[0], 2);
    // The speed of 51200 bytes a second divided by 1024 is 50, which the speed column must show as
    // "50.00 KB/sec".
    JOB_PROGRESS progress;
    progress.nReceived = 420000;
    progress.nSpeed = 51200;
    progress.nElapsed = 12;
    progress.nSecondsLeft = 17;
    progress.nRetryLimit = 10;
    progress.nRetriesUsed = 1;
    store.StopItem(ids[1], CByteBuffer(), &progress);
    // The completed record must point at a missing file, because the icon check at the end expects
    // the default picture in that row.
    QFile::remove(home.Path() + QStringLiteral("/dl/completed.pdf"));
    store.CompleteItem(ids[2], &progress, home.Path() + QStringLiteral("/dl/completed.pdf"));
    store.QueueItem(ids[3]);
    int32_t oldPriority = 0;
    store.SetPriority(ids[5], 1, oldPriority);
    // Connecting and downloading are reached step by step through the queue, as in a real run:
    // queued, then connecting, then downloading, and only then progress.
    store.QueueItem(ids[6]);
    store.SetConnecting(ids[6]);
    store.QueueItem(ids[7]);
    store.SetConnecting(ids[7]);
    store.SetDownloading(ids[7]);
    store.UpdateProgress(ids[7], progress);
    Post(UM_REFRESH_ACTIVE_ROWS);
    // The changes reach the rows through the list's worker.
    PumpUntil([&] {
        // Every row must agree with the store before the picture is taken; a single late row would
        // make the pixel checks look at an old status.
        for (uint32_t id : ids) {
            const LIST_ROW *row = doc->ListService().GetRow(doc->ListService().FindItem(id));
            if (!row || row->Status != StatusOf(id))
                return false;
        }
        const int downloading = doc->ListService().FindItem(ids[7]);
        return view->Model()->index(downloading, LIST_COLUMN_SPEED).data().toString()
            == QStringLiteral("50.00 KB/sec");
    });
    // Row 3 is odd, so its selected colour has to win over the odd stripe; the fill and icon
    // checks below count on this row being the selected one.
    view->SelectRows(3, 3, true);
    view->show();
    // The condition is never true, so this simply runs the event loop for 100 ms and gives the
    // shown view time to settle and paint.
    PumpUntil([] { return false; }, 100);
    const QImage shot = view->grab().toImage();
    SaveScreenshot(shot, QStringLiteral("downloadlist"), QStringLiteral("every-status"));

    const int header = view->horizontalHeader()->height();
    // Gives the vertical middle of a row for rows 22 pixels high. With a header of 24 pixels, for
    // example, row 3 is sampled at 24 + 66 + 11 = 101.
    auto rowY = [&](int row) { return header + row * 22 + 11; };
    // The sample point lies 3 pixels inside the priority column, whatever the variable is called.
    const int urlX = view->columnViewportPosition(LIST_COLUMN_PRIORITY) + 3;
    // Row fills: even rows 48, odd rows 47, the selected row 49.
    EXPECT_EQ(SkinColor(SKINCOLOR_ROW_EVEN), QColor(shot.pixel(urlX, rowY(0))));
    EXPECT_EQ(SkinColor(SKINCOLOR_ROW_ODD), QColor(shot.pixel(urlX, rowY(1))));
    EXPECT_EQ(SkinColor(SKINCOLOR_ROW_SELECTED), QColor(shot.pixel(urlX, rowY(3))));
    // The downloading row's bar at 42 %: the list's bar colour near its left end.
    const int downloading = doc->ListService().FindItem(ids[7]);
    // The same point, 6 pixels into the progress column and 4 above the row's middle, is used for
    // both rows: it must have the bar colour in the downloading row and must not have it in the
    // stopped one.
    const int barX = view->columnViewportPosition(LIST_COLUMN_PROGRESS) + 6;
    EXPECT_EQ(QColor(105, 167, 214), QColor(shot.pixel(barX, rowY(downloading) - 4)));
    // No bar in a stopped row.
    const int stopped = doc->ListService().FindItem(ids[1]);
    EXPECT_NE(QColor(105, 167, 214), QColor(shot.pixel(barX, rowY(stopped) - 4)));
    EXPECT_EQ(QStringLiteral("50.00 KB/sec"),
              view->Model()->index(downloading, LIST_COLUMN_SPEED).data().toString());

    // Each row's icon cell shows its status picture (the finished file is
    // gone: the default picture).
    const int iconX = view->columnViewportPosition(LIST_COLUMN_ICON);
    // A grab on a scaled screen has more pixels than the view has units, so the icon boxes are
    // multiplied by this ratio before they are cut out.
    const qreal scale = shot.devicePixelRatio();
    for (size_t i = 0; i < ids.size(); ++i) {
        const int row = doc->ListService().FindItem(ids[i]);
        const int32_t status = StatusOf(ids[i]);
        const unsigned int id = status == STATUS_COMPLETED ? CDownloadItemDelegate::kDefaultIconId
                                                           : CDownloadItemDelegate::StatusIconId(status);
        SCOPED_TRACE(id);
        const QIcon picture = LanguageIcon(id);
        ASSERT_FALSE(picture.isNull());
        // The expected icon is painted on the row's own background, because transparent parts of
        // the picture let that colour through in the view too.
        QImage expected(16, 16, QImage::Format_ARGB32_Premultiplied);
        expected.fill(row == 3 ? SkinColor(SKINCOLOR_ROW_SELECTED)
                               : SkinColor(row % 2 ? SKINCOLOR_ROW_ODD : SKINCOLOR_ROW_EVEN));
        {
            QPainter painter(&expected);
            picture.paint(&painter, QRect(0, 0, 16, 16));
        }
        // Where the frame and the header put the cell is left to the view:
        // the best match near the expected place counts.
        int differing = 16 * 16;
        for (int dy = -3; dy <= 3; ++dy) {
            for (int dx = -3; dx <= 3; ++dx) {
                const QRect box(iconX + 2 + dx, header + row * 22 + 4 + dy, 16, 16);
                // The cut-out is brought back to 16 by 16 so it can be compared pixel by pixel
                // with the expected icon at any screen scale.
                const QImage drawn =
                    shot.copy(QRect(box.topLeft() * scale, box.size() * scale)).scaled(16, 16);
                // A pixel counts as different only when its grey value is off by more than 24,
                // which absorbs small rounding from scaling and blending. Fewer than 8 of the 256
                // pixels may differ at the best position.
                int count = 0;
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x)
                        count += qAbs(qGray(drawn.pixel(x, y)) - qGray(expected.pixel(x, y))) > 24 ? 1 : 0;
                differing = std::min(differing, count);
            }
        }
        EXPECT_LT(differing, 8) << "status " << status;
    }
    // The language object is local to this test, so the global pointer to it is cleared before it
    // goes out of scope.
    SetLanguagePictureSource(nullptr);
    platform::Folders::SetProgramDir(savedProgramDir);
}

// Follows one download from the start command through the engine to the finished file, then checks
// what the view offers for a completed row.
TEST_F(DownloadViewTest, StartDownloadsAFileThroughTheEngine)
{
    const uint32_t id = Add(QStringLiteral("a.bin"), nginx.Url(QStringLiteral("/a.bin")));
    Select(id);
    EXPECT_TRUE(view->GetCommandStates().bStart);
    Command(command_ids::kStartSelected);
    ASSERT_TRUE(WaitStatus(id, STATUS_COMPLETED));
    DOWNLOAD_ITEM item;
    ASSERT_TRUE(doc->Store().GetItem(id, item));
    QFile file(item.FileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing hashes keeps a failure message short; comparing the arrays themselves could print
    // 300000 bytes.
    EXPECT_EQ(QCryptographicHash::hash(PatternBytes(300000, 131, 0, 7), QCryptographicHash::Sha256),
              QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    // The row follows: completed, and selecting it enables open and re-download.
    ASSERT_TRUE(PumpUntil([&] {
        const LIST_ROW *row = doc->ListService().GetRow(doc->ListService().FindItem(id));
        return row && row->Status == STATUS_COMPLETED;
    }));
    Select(id);
    EXPECT_TRUE(view->GetCommandStates().bOpen);
    EXPECT_TRUE(view->GetCommandStates().bRedownload);
    // The spy must exist before the command is sent, or the signal would be missed. Its second
    // argument tells a file (false) from a folder (true).
    QSignalSpy opened(view.get(), &CQNDownloadView::openRequested);
    Command(command_ids::kOpen);
    ASSERT_TRUE(PumpUntil([&] { return opened.count() == 1; }));
    EXPECT_EQ(item.FileName, opened.at(0).at(0).toString());
    EXPECT_FALSE(opened.at(0).at(1).toBool());
    Command(command_ids::kOpenDownloadFolder);
    ASSERT_TRUE(PumpUntil([&] { return opened.count() == 2; }));
    // The folder is passed with its closing slash.
    EXPECT_EQ(home.Path() + QStringLiteral("/dl/"), opened.at(1).at(0).toString());
    EXPECT_TRUE(opened.at(1).at(1).toBool());
}

// Covers the life of an unfinished download: running it can be stopped but not removed, and once
// stopped its removal takes the temporary file along.
TEST_F(DownloadViewTest, StopThenRemoveKeepsNothingButTheFinishedFile)
{
    const uint32_t slow = Add(QStringLiteral("big.bin"), nginx.Url(QStringLiteral("/slow/big.bin")));
    Select(slow);
    Command(command_ids::kStartSelected);
    ASSERT_TRUE(WaitStatus(slow, STATUS_DOWNLOADING));
    Select(slow);
    EXPECT_TRUE(view->GetCommandStates().bStop);
    EXPECT_FALSE(view->GetCommandStates().bRemove);
    Command(command_ids::kStopAll); // stop all
    ASSERT_TRUE(WaitStatus(slow, STATUS_STOPPED));
    DOWNLOAD_ITEM item;
    ASSERT_TRUE(doc->Store().GetItem(slow, item));
    // The temporary file must be seen to exist first; otherwise its absence after the removal
    // would prove nothing. Its name comes from the record read above, which is no longer there
    // afterwards.
    ASSERT_TRUE(PumpUntil([&] { return QFile::exists(item.TempFileName); }))
        << item.TempFileName.toStdString();
    // Remove takes the record and the temporary file, nothing else.
    Select(slow);
    Command(command_ids::kRemove);
    // The removal runs as an operation of its own, so the store and the disk are checked only once
    // the operations are idle.
    ASSERT_TRUE(view->Operations().WaitIdle(20000));
    EXPECT_EQ(-1, StatusOf(slow));
    EXPECT_FALSE(QFile::exists(item.TempFileName));
    ASSERT_TRUE(PumpUntil([&] { return doc->ListService().FindItem(slow) < 0; }));
}

TEST_F(DownloadViewTest, DeleteWithFilesWhileDownloadingAndFinished)
{
    GENERAL_OPTIONS general = doc->Settings().GetGeneral();
    // This setting makes the delete command take the finished file as well as the record.
    general.DeleteRemovesFile = 1;
    doc->Settings().SetGeneral(general);
    const uint32_t done = Add(QStringLiteral("a.bin"), nginx.Url(QStringLiteral("/a.bin")));
    const uint32_t slow = Add(QStringLiteral("big.bin"), nginx.Url(QStringLiteral("/slow/big.bin")));
    doc->QueueDownloads({done, slow});
    ASSERT_TRUE(WaitStatus(done, STATUS_COMPLETED));
    ASSERT_TRUE(WaitStatus(slow, STATUS_DOWNLOADING));
    DOWNLOAD_ITEM finished;
    DOWNLOAD_ITEM running;
    // Both records are read before the delete, because the file names to check cannot be fetched
    // from the store afterwards.
    ASSERT_TRUE(doc->Store().GetItem(done, finished));
    ASSERT_TRUE(doc->Store().GetItem(slow, running));
    // A file beside them that no download owns stays.
    QFile other(home.Path() + QStringLiteral("/dl/other.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    // Delete of the running one stops it first, then both go with their files.
    ASSERT_TRUE(PumpUntil([&] { return doc->ListService().FindItem(slow) >= 0; }));
    // Just two downloads exist, so rows 0 and 1 cover both in whatever order the list sorts them.
    view->SelectRows(0, 1, true);
    Command(command_ids::kDelete);
    ASSERT_TRUE(view->Operations().WaitIdle(30000));
    EXPECT_EQ(-1, StatusOf(done));
    EXPECT_EQ(-1, StatusOf(slow));
    EXPECT_FALSE(QFile::exists(finished.FileName));
    EXPECT_FALSE(QFile::exists(running.TempFileName));
    EXPECT_TRUE(QFile::exists(other.fileName()));
}

TEST_F(DownloadViewTest, RedownloadAndPriority)
{
    DOWNLOAD_OPTIONS download = doc->Settings().GetDownload();
    // These options run the download again without a dialog (OnStartDL 1), start it at once
    // (StartSetting 1), do not ask about the old file (ReDownload 0) and delete it
    // (ReDownloadDeleteOrg 1).
    download.OnStartDL = 1;
    download.StartSetting = 1;
    download.ReDownload = 0;
    download.ReDownloadDeleteOrg = 1;
    doc->Settings().SetDownload(download);
    const uint32_t id = Add(QStringLiteral("a.bin"), nginx.Url(QStringLiteral("/a.bin")));
    doc->QueueDownloads({id});
    ASSERT_TRUE(WaitStatus(id, STATUS_COMPLETED));
    ASSERT_TRUE(PumpUntil([&] {
        const LIST_ROW *row = doc->ListService().GetRow(doc->ListService().FindItem(id));
        return row && row->Status == STATUS_COMPLETED;
    }));
    DOWNLOAD_ITEM first;
    ASSERT_TRUE(doc->Store().GetItem(id, first));
    {
        // Spoil the old file: only a new download makes it whole again.
        QFile spoil(first.FileName);
        ASSERT_TRUE(spoil.open(QIODevice::Append));
        spoil.write("junk");
    }
    Select(id);
    Command(command_ids::kDownloadAgain);
    // The old file goes, the download runs again and completes under the same name.
    ASSERT_TRUE(PumpUntil([&] {
        // The status alone is not enough, as it is already completed before the command takes
        // effect. The spoiled file has 300004 bytes, so the content matches only after a new
        // download has replaced it.
        QFile file(first.FileName);
        return StatusOf(id) == STATUS_COMPLETED && file.open(QIODevice::ReadOnly)
            && file.readAll() == PatternBytes(300000, 131, 0, 7);
    }));
    DOWNLOAD_ITEM again;
    ASSERT_TRUE(doc->Store().GetItem(id, again));
    EXPECT_EQ(first.FileName, again.FileName);
    EXPECT_TRUE(QFile::exists(again.FileName));

    // Priority: commands 32856-32861 give 5 to 0.
    Select(id);
    // Counting down from 32856 for priority 5, 32857 gives 4 and 32858 gives 3.
    Command(32858);
    ASSERT_TRUE(doc->Store().GetItem(id, again));
    EXPECT_EQ(3, again.Priority);
}

TEST_F(DownloadViewTest, SelectionCopyAndDrag)
{
    const uint32_t a = Add(QStringLiteral("a.bin"), QStringLiteral("http://h/a"));
    const uint32_t b = Add(QStringLiteral("b.bin"), QStringLiteral("http://h/b"));
    // Clamping: first beyond last selects only last; a range past the end
    // ends at the last row.
    view->SelectRows(5, 0, true);
    std::vector<uint32_t> ids;
    int first = -1;
    int last = -1;
    view->GetSelectedIDs(ids, first, last);
    EXPECT_EQ((std::vector<uint32_t> {a}), ids);
    // The range -3 to 99 is cut to the rows that exist, 0 to 1.
    view->SelectRows(-3, 99, true);
    view->GetSelectedIDs(ids, first, last);
    EXPECT_EQ((std::vector<uint32_t> {a, b}), ids);
    EXPECT_EQ(0, first);
    EXPECT_EQ(1, last);
    Command(command_ids::kCopyURLs);
    // Each address ends with a line break, the last one included.
    EXPECT_EQ(QStringLiteral("http://h/a\r\nhttp://h/b\r\n"), QGuiApplication::clipboard()->text());
    // Dragged ids travel in the drag data; anything else moves nothing.
    uint32_t category = 0;
    ASSERT_TRUE(doc->Store().AddCategory(1, category, QStringLiteral("Mine"), home.Path(), 0, QString()));
    // Both rows are still selected, but only b is in the drag data. That a stays in category 0
    // shows that the data decides, not the selection.
    view->MoveDraggedToCategory(CQNDownloadView::EncodeDragIDs({b}), category);
    view->MoveDraggedToCategory(QByteArray("http://foreign/link"), category);
    DOWNLOAD_ITEM item;
    ASSERT_TRUE(doc->Store().GetItem(b, item));
    EXPECT_EQ(category, item.CatID);
    ASSERT_TRUE(doc->Store().GetItem(a, item));
    EXPECT_EQ(0u, item.CatID);
    // Data that is not a list of ids gives an empty result instead of a made-up id.
    EXPECT_TRUE(CQNDownloadView::DecodeDragIDs(QByteArray("\xff\xff\xff\xff", 4)).empty());
}

TEST_F(DownloadViewTest, HeaderMenuAndLayoutThroughTheRegistry)
{
    CQNFlatHeaderCtrl *header = view->Header();
    // Column 0 is never offered; every other column is, checked while shown.
    std::unique_ptr<QMenu> menu(header->BuildColumnMenu(QPoint(header->sectionViewportPosition(1) + 5, 5)));
    ASSERT_TRUE(menu);
    int columnItems = 0;
    for (QAction *action : menu->actions()) {
        // Column entries carry their column number as data, below ID_ALIGN_LEFT; entries without
        // data or with a number from there on are other commands and are not counted.
        if (action->data().isValid() && action->data().toInt() < CQNFlatHeaderCtrl::ID_ALIGN_LEFT) {
            ++columnItems;
            EXPECT_NE(0, action->data().toInt());
            EXPECT_TRUE(action->isChecked());
        }
    }
    EXPECT_EQ(LIST_COLUMN_COUNT - 1, columnItems);
    // A click beside the last column opens no menu.
    view->resize(3000, 300);
    EXPECT_EQ(nullptr, header->BuildColumnMenu(QPoint(2990, 5)));

    // Hide, move, widen; save; a new view reads the same layout back.
    header->OnCommand(LIST_COLUMN_SPEED);
    EXPECT_TRUE(header->isSectionHidden(LIST_COLUMN_SPEED));
    header->resizeSection(LIST_COLUMN_FILE_NAME, 300);
    // Qt's moveSection works with visual positions, so the column's number is translated first.
    header->moveSection(header->visualIndex(LIST_COLUMN_URL), 1);
    const QString saved = FormatColumnLayout(header->GetLayout());
    ASSERT_TRUE(header->SaveColumnLayout());
    // Menu and view are destroyed before the new view is built, so the layout compared below can
    // only come from what was saved. The header pointer belongs to the old view and is fetched
    // again.
    menu.reset();
    view.reset();
    view = std::make_unique<CQNDownloadView>(*doc);
    view->Initialize();
    header = view->Header();
    EXPECT_EQ(saved, FormatColumnLayout(header->GetLayout()));
    EXPECT_TRUE(header->isSectionHidden(LIST_COLUMN_SPEED));
    // The default width of the column, wide enough for a speed in this language.
    const int speedWidth = header->DefaultColumnWidths()[LIST_COLUMN_SPEED];
    EXPECT_GE(speedWidth, 70);
    // Asks the header's own GetColumnWidth, because Qt's sectionSize reports 0 for a hidden
    // section. Once the column is shown again, sectionSize can be used.
    EXPECT_EQ(speedWidth, header->GetColumnWidth(LIST_COLUMN_SPEED));
    EXPECT_EQ(300, header->sectionSize(LIST_COLUMN_FILE_NAME));
    EXPECT_LT(header->visualIndex(LIST_COLUMN_URL), header->visualIndex(LIST_COLUMN_FILE_NAME));
    menu.reset(header->BuildColumnMenu(QPoint(header->sectionViewportPosition(1) + 5, 5)));
    for (QAction *action : menu->actions()) {
        if (action->data().toInt() == LIST_COLUMN_SPEED) {
            EXPECT_FALSE(action->isChecked());
        }
    }
    // Shown again: its width comes back.
    header->OnCommand(LIST_COLUMN_SPEED);
    EXPECT_FALSE(header->isSectionHidden(LIST_COLUMN_SPEED));
    EXPECT_EQ(speedWidth, header->sectionSize(LIST_COLUMN_SPEED));
    view->resize(1200, 200);
    SaveScreenshot(*view, QStringLiteral("downloadlist"), QStringLiteral("header-restored"));
}

// Download again as the settings and the user's answers decide, without a new
// job (start choices 2 and 3), so the old file's fate shows on disk.
TEST_F(DownloadViewTest, DownloadAgainFollowsTheSettingsAndTheAnswers)
{
    enum Edit { NoDialog, Cancel, Rename };
    // Each case gives the settings, whether the old file exists and the answer to the prompt, then
    // what must follow. In "prompt: delete" the setting says keep (0) but the prompt is answered
    // with delete, so the file goes: the answer overrides the setting. The cancelled case is never
    // asked about the file, which shows that the edit dialog comes before the prompt.
    const struct
    {
        const char *what;
        Edit edit;
        uint32_t reDownload, deleteOrg;
        bool fileThere;
        bool answerDelete;
        bool asked;
        bool fileLeft;
        int32_t status;
        const char *name;
    } cases[] = {
        {"prompt: delete", NoDialog, 1, 0, true, true, true, false, STATUS_NOT_STARTED, "a.bin"},
        {"prompt: keep", NoDialog, 1, 1, true, false, true, true, STATUS_NOT_STARTED, "a.bin"},
        {"no prompt without a file", NoDialog, 1, 0, false, true, false, false, STATUS_NOT_STARTED, "a.bin"},
        {"not asking, keep", NoDialog, 0, 0, true, true, false, true, STATUS_NOT_STARTED, "a.bin"},
        {"not asking, delete", NoDialog, 0, 1, true, false, false, false, STATUS_NOT_STARTED, "a.bin"},
        {"dialog cancelled", Cancel, 1, 1, true, true, false, true, STATUS_COMPLETED, "a.bin"},
        {"dialog renames and schedules", Rename, 1, 1, true, false, true, true, STATUS_SCHEDULED, "b_c.bin"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DOWNLOAD_OPTIONS download = doc->Settings().GetDownload();
        // OnStartDL 1 skips the edit dialog and 0 opens it. StartSetting 2 leaves the download not
        // started, so no job can touch the file that the case is about.
        download.OnStartDL = c.edit == NoDialog ? 1 : 0;
        download.StartSetting = 2;
        download.ReDownload = c.reDownload;
        download.ReDownloadDeleteOrg = c.deleteOrg;
        download.ShowDownloadStatus = 0;
        doc->Settings().SetDownload(download);
        const QString file = home.Path() + QStringLiteral("/dl/a.bin");
        QDir().mkpath(home.Path() + QStringLiteral("/dl"));
        // The counter gives each case its own address, /again1, /again2 and so on.
        const uint32_t id = Add(QStringLiteral("a.bin"), nginx.Url(QStringLiteral("/again%1").arg(++n)));
        JOB_PROGRESS progress;
        // Marks the record completed without any transfer. The file is then removed and put back
        // only where the case wants it, so every case starts from a known state on disk.
        doc->Store().CompleteItem(id, &progress, file);
        QFile::remove(file);
        if (c.fileThere)
            PutFile(file, "old");
        ASSERT_TRUE(PumpUntil([&] {
            const LIST_ROW *row = doc->ListService().GetRow(doc->ListService().FindItem(id));
            return row && row->Status == STATUS_COMPLETED;
        }));
        bool asked = false;
        NEW_DOWNLOAD_VALUES shown;
        CQNDownloadView::REDOWNLOAD_PROMPTS prompts;
        // Stands in for the edit dialog: false means cancelled, true means the changed values are
        // used. In a NoDialog case it would still rename the file, so a dialog opened by mistake
        // shows up as a wrong name.
        prompts.editDownload = [&](NEW_DOWNLOAD_VALUES &values) {
            shown = values;
            if (c.edit == Cancel)
                return false;
            // The space is deliberate: the record must end up with "b_c.bin", so the name is
            // cleaned on its way to the store.
            values.strFileName = QStringLiteral("b c.bin");
            values.nPriority = 1;
            // Start choice 3 schedules the download, overriding the 2 from the settings; the
            // status check relies on this difference.
            values.nStartSetting = 3;
            return true;
        };
        prompts.deleteOldFile = [&] {
            asked = true;
            return c.answerDelete;
        };
        view->SetRedownloadPrompts(prompts);
        Select(id);
        Command(command_ids::kDownloadAgain);
        // Nothing is pumped between the command and these checks, because both prompts have been
        // answered and the record updated by the time Command returns.
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(QFile::exists(file), c.fileLeft);
        EXPECT_EQ(StatusOf(id), c.status);
        DOWNLOAD_ITEM item;
        ASSERT_TRUE(doc->Store().GetItem(id, item));
        EXPECT_EQ(item.FileName, home.Path() + QStringLiteral("/dl/") + QLatin1String(c.name));
        if (c.edit != NoDialog) {
            // The dialog opened over the download's own values, its address fixed.
            EXPECT_TRUE(shown.bReadOnlyURL);
            EXPECT_EQ(shown.strURL, item.URL);
            EXPECT_EQ(shown.strFolder, home.Path() + QStringLiteral("/dl"));
            EXPECT_EQ(shown.strFileName, QStringLiteral("a.bin"));
            EXPECT_EQ(shown.nConnections, 2u);
        }
        if (c.edit == Rename) {
            EXPECT_EQ(item.Priority, 1);
        }
        // Clears the record and the file, so the next case again begins with a.bin alone.
        doc->Store().DeleteItem(id);
        QFile::remove(file);
    }
}

// The real dialogs of download again, as the user meets them.
TEST_F(DownloadViewTest, DownloadAgainShowsTheNewDownloadDialogThenThePrompt)
{
    DOWNLOAD_OPTIONS download = doc->Settings().GetDownload();
    download.OnStartDL = 0;
    download.StartSetting = 2;
    download.ReDownload = 1;
    doc->Settings().SetDownload(download);
    const QString file = home.Path() + QStringLiteral("/dl/report.pdf");
    QDir().mkpath(home.Path() + QStringLiteral("/dl"));
    const uint32_t id = Add(QStringLiteral("report.pdf"), nginx.Url(QStringLiteral("/report.pdf")));
    JOB_PROGRESS progress;
    doc->Store().CompleteItem(id, &progress, file);
    PutFile(file, "old");
    ASSERT_TRUE(PumpUntil([&] {
        const LIST_ROW *row = doc->ListService().GetRow(doc->ListService().FindItem(id));
        return row && row->Status == STATUS_COMPLETED;
    }));
    view->show();
    Select(id);
    QStringList seen;
    // Each dialog is answered once it is up: OK on the new-download dialog,
    // then "delete" on the prompt.
    QTimer answer;
    // Command does not return while a modal dialog is open, so the answers come from a timer that
    // keeps firing in the dialog's own event loop. It must be started before the command.
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget *active = QApplication::activeModalWidget();
        // Each dialog class is answered once, even if the timer fires again while it is closing;
        // the list also records the order in which the dialogs came up.
        if (!active || seen.contains(active->metaObject()->className()))
            return;
        seen << active->metaObject()->className();
        if (auto *edit = qobject_cast<CNewDownloadDialog *>(active)) {
            SaveScreenshot(*edit, QStringLiteral("downloadlist"), QStringLiteral("download-again-dialog"));
            // Queued, so the dialog closes after this timer call has returned.
            QMetaObject::invokeMethod(edit, "accept", Qt::QueuedConnection);
        } else if (auto *prompt = qobject_cast<CReDownloadDialog *>(active)) {
            SaveScreenshot(*prompt, QStringLiteral("downloadlist"), QStringLiteral("download-again-prompt"));
            prompt->DeleteButton()->click();
        }
    });
    answer.start();
    Command(command_ids::kDownloadAgain);
    answer.stop();
    EXPECT_EQ(seen, QStringList({QStringLiteral("CNewDownloadDialog"), QStringLiteral("CReDownloadDialog")}));
    // The file is gone because the prompt was answered with delete, and start choice 2 leaves the
    // record not started.
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(StatusOf(id), STATUS_NOT_STARTED);
}

TEST_F(DownloadViewTest, StatusWindowsOpenForTheDownloadTheMessageNames)
{
    const uint32_t a = Add(QStringLiteral("a.bin"), QStringLiteral("http://h/a"));
    const uint32_t b = Add(QStringLiteral("b.bin"), QStringLiteral("http://h/b"));
    // A new download's window (id, 0) and an existing one's brought up (id, 1).
    CWindowRegistry::Post(view->WindowId(), UM_SHOW_DOWNLOAD_STATUS, b, 0);
    QCoreApplication::sendPostedEvents(view.get());
    EXPECT_NE(view->StatusWindow(b), nullptr);
    EXPECT_EQ(view->StatusWindow(a), nullptr);
    CWindowRegistry::Post(view->WindowId(), UM_SHOW_DOWNLOAD_STATUS, a, 1);
    QCoreApplication::sendPostedEvents(view.get());
    EXPECT_NE(view->StatusWindow(a), nullptr);
    // (0, 0): the selected downloads.
    view->StatusWindow(a)->close();
    // With no receiver given, this delivers the events posted to all objects of this thread, not
    // just the view's.
    QCoreApplication::sendPostedEvents();
    Select(a);
    Command(command_ids::kStatusWindow);
    EXPECT_NE(view->StatusWindow(a), nullptr);
    // A closed window could still be known to the view, so being visible is what proves that the
    // command brought it up.
    EXPECT_TRUE(view->StatusWindow(a)->isVisible());
    for (uint32_t id : {a, b})
        if (QWidget *window = view->StatusWindow(id))
            window->close();
}

// "Remove completed downloads now" in the options raises no notice per
// download: the status window of a removed download closes all the same, as
// it does when one download is removed.
TEST_F(DownloadViewTest, RemovingTheCompletedDownloadsClosesTheirStatusWindows)
{
    const uint32_t done = Add(QStringLiteral("done.bin"), QStringLiteral("http://h/done"), STATUS_COMPLETED);
    const uint32_t kept = Add(QStringLiteral("kept.bin"), QStringLiteral("http://h/kept"));
    ShowAll();
    for (uint32_t id : {done, kept}) {
        CWindowRegistry::Post(view->WindowId(), UM_SHOW_DOWNLOAD_STATUS, id, 1);
        QCoreApplication::sendPostedEvents(view.get());
        ASSERT_NE(view->StatusWindow(id), nullptr);
    }
    // QPointer turns null when the window is destroyed, so the wait below sees the real end of the
    // window and not merely that the view has forgotten it.
    QPointer<QWidget> doneWindow = view->StatusWindow(done);
    CAccountStore accounts;
    COptionsDialog options(*doc, accounts, [] {});
    // The hook answers the question with Yes so that no message box waits for a user; the previous
    // hook is put back right after the click.
    const COptionsPage::MessageHook before =
        COptionsPage::SetMessageHook([](const QString &, QMessageBox::Icon) { return QMessageBox::Yes; });
    // The button is found by its object name, so the dialog does not need to be shown.
    options.findChild<QPushButton *>(QStringLiteral("1258"))->click();
    COptionsPage::SetMessageHook(before);
    EXPECT_TRUE(PumpUntil([&] { return doneWindow.isNull(); }, 10000))
        << "the removed download's window closed";
    EXPECT_EQ(view->StatusWindow(done), nullptr);
    // The window of the download that was not completed must survive, which shows that only the
    // removed record's window is closed.
    ASSERT_NE(view->StatusWindow(kept), nullptr);
    EXPECT_TRUE(view->StatusWindow(kept)->isVisible());
    view->StatusWindow(kept)->close();
}

// A video page without the asked quality: the page fetcher, reading the
// document's settings, posts the notice and the list shows it.
TEST_F(DownloadViewTest, ThePageFetcherQualityNoticeIsShownByTheList)
{
    std::shared_ptr<CParserLibrary> library =
        CParserLibrary::Load(QStringLiteral(QUARN_PROGRAM_DIR "/libparse.so"));
    ASSERT_TRUE(library);
    CHTMLPeeker::SetParserLibrary(library);
    // The page offers a webm stream first and an flv second, but no MP4. Quality 0 therefore falls
    // back to the webm and raises the notice, while quality 1 picks the flv.
    ASSERT_TRUE(nginx.WriteFile(QStringLiteral("watch/webm.html"),
                                "<title>T</title><video><source src='http://c.test/a.webm'>"
                                "<source src='http://c.test/b.flv'></video>"));
    view->show();
    auto notices = [] {
        QList<CYouTubeQualitySelectionDialog *> found;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<CYouTubeQualitySelectionDialog *>(w); d && d->isVisible())
                found << d;
        return found;
    };
    // Quality 1 runs first because it must raise no notice; after quality 0 an open notice would
    // still be counted.
    for (uint32_t quality : {1u, 0u}) {
        SCOPED_TRACE(quality);
        DOWNLOAD_OPTIONS download = doc->Settings().GetDownload();
        download.YouTubeVideoDownloadQuality = quality;
        doc->Settings().SetDownload(download);
        CHTMLPeeker peeker;
        QString result, cookies;
        EXPECT_EQ(peeker.PeekHTMLFile(nginx.Url(QStringLiteral("/watch/webm.html")), nullptr, result, cookies,
                                      0),
                  CHTMLPeeker::kPeekSuccess);
        // Quality 1 takes the first stream that is not webm, without a notice.
        EXPECT_EQ(result.section(QLatin1Char('/'), 0, 3),
                  quality ? QStringLiteral("http://c.test/b.flv") : QStringLiteral("http://c.test/a.webm"));
        // The expected notice gets up to 10 seconds. When none may come, 300 ms are spent waiting
        // so that an unwanted one has time to appear.
        PumpUntil([&] { return !notices().isEmpty(); }, quality ? 300 : 10000);
        ASSERT_EQ(notices().size(), quality ? 0 : 1);
    }
    CYouTubeQualitySelectionDialog *notice = notices().front();
    // The text is put together from language texts 421 and 422 with the missing format between
    // them.
    EXPECT_EQ(notice->Notice(), CLanguageText::Load(421) + QStringLiteral("MP4") + CLanguageText::Load(422));
    EXPECT_TRUE(notice->isModal());
    SaveScreenshot(*notice, QStringLiteral("downloadlist"), QStringLiteral("video-quality-notice"));
    notice->close();
    // The parser library is set for the whole class, so it is cleared again for later tests.
    CHTMLPeeker::SetParserLibrary(nullptr);
}

} // namespace
