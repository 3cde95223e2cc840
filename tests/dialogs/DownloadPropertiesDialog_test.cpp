/*
 * Drives the download status window against a real document and a local nginx server, so its
 * buttons, bar and closing follow actual transfers. The fixture starts the server, opens a
 * document in a temporary home and adds downloads in whatever state a test needs. Window and view
 * hear of changes through the event loop, so the tests pump events until a condition holds rather
 * than checking at once. Windows are held in a QPointer, which turns null when a window closes and
 * is destroyed.
 */
#include "OpenedFiles.h"
#include "core/PostedMessage.h"
#include "core/QNDownloadDoc.h"
#include "core/UserMessages.h"
#include "core/WindowRegistry.h"
#include "dialogs/common/ProgressBar.h"
#include "dialogs/status/DownloadPropertiesDialog.h"
#include "support/EventPump.h"
#include "support/NginxServer.h"
#include "support/TempHome.h"
#include "support/gui/Screenshots.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <functional>

using namespace quarn::test;

namespace {

// Stands in for the list view: records the closed notices it is posted.
class ViewStandIn : public QObject
{
public:
    // The cast relies on the type check before it. Every posted message counts as handled, but
    // only the closed notice is recorded, with the download id it carries in WParam.
    bool event(QEvent *event) override
    {
        if (event->type() != CPostedMessage::EventType())
            return QObject::event(event);
        const auto *message = static_cast<CPostedMessage *>(event);
        if (message->Message() == UM_DOWNLOAD_STATUS_CLOSED)
            closed.push_back(static_cast<uint32_t>(message->WParam()));
        return true;
    }
    std::vector<uint32_t> closed;
    // The id passed to Open, by which the window reaches this object when it closes.
    CWindowId id {this};
};

// The i / 251 term shifts the values every 251 bytes, so the data does not simply repeat every 256
// bytes and a misplaced piece changes the hash. Byte 251, for example, is (1757 + 1) & 0xFF = 222.
QByteArray Pattern(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return data;
}

class DownloadPropertiesDialogTest : public ::testing::Test
{
protected:
    // The server's configuration and files are written before it starts. The rate limit applies to
    // each request, so 1,500,000 bytes take about 7 seconds over a single connection: long enough
    // to watch and stop, and well within the 30-second waits. The other file has no limit.
    void SetUp() override
    {
        nginx.SetServerText(QStringLiteral("location /slow/ { limit_rate 200k; }"));
        ASSERT_TRUE(nginx.WriteFile(QStringLiteral("slow/big.bin"), data));
        ASSERT_TRUE(nginx.WriteFile(QStringLiteral("other.bin"), Pattern(1000)));
        ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();
        CQNDownloadDoc::OPTIONS options;
        options.strDataFolder = home.DataHome() + QStringLiteral("/store");
        doc = std::make_unique<CQNDownloadDoc>(options);
        ASSERT_TRUE(doc->OnNewDocument());
    }
    // GoogleTest runs this even when an assertion in SetUp failed, and the document may then not
    // exist yet.
    void TearDown() override
    {
        if (doc)
            doc->OnCloseDocument();
    }
    // Stores the download without starting it. The given status is taken as it is, so a test can
    // have a completed or stopped download with no transfer behind it.
    uint32_t Add(const QString &path, const QString &name, int32_t status = STATUS_NOT_STARTED)
    {
        DOWNLOAD_ITEM item;
        item.URL = item.URLorg = nginx.Url(path);
        item.FileName = home.Path() + QStringLiteral("/dl/") + name;
        item.Status = status;
        uint32_t id = 0;
        EXPECT_EQ(CDownloadStore::ADD_OK, doc->AddItem(id, item));
        return id;
    }
    // Returns -1 when the store has no such download.
    int32_t Status(uint32_t id)
    {
        DOWNLOAD_ITEM item;
        return doc->Store().GetItem(id, item) ? item.Status : -1;
    }
    void SetCloseOnCompletion(bool on)
    {
        // Reads the whole group and writes it back, so the other download options keep their
        // values.
        DOWNLOAD_OPTIONS download = doc->Settings().GetDownload();
        download.CloseDownloadStatusOnCompletion = on ? 1 : 0;
        doc->Settings().SetDownload(download);
    }
    static QPushButton *Button(QWidget *window, const char *text)
    {
        // Compares without the '&' that marks the shortcut key. text() returns a copy, so removing
        // it leaves the button's own label alone.
        for (QPushButton *button : window->findChildren<QPushButton *>())
            if (button->text().remove(QLatin1Char('&')) == QLatin1String(text))
                return button;
        return nullptr;
    }

    // Members are destroyed in reverse order, so the temporary home outlives the server and the
    // document that use its files.
    TempHome home;
    NginxServer nginx;
    const QByteArray data = Pattern(1500000);
    std::unique_ptr<CQNDownloadDoc> doc;
    ViewStandIn view;
};

// Takes one download through its whole life: not started, running, stopped, resumed and completed.
// The setting is stored before the window opens, and completion then closes the window by itself.
TEST_F(DownloadPropertiesDialogTest, FollowsARealDownloadStopsResumesAndClosesOnCompletion)
{
    SetCloseOnCompletion(true);
    const uint32_t id = Add(QStringLiteral("/slow/big.bin"), QStringLiteral("big.bin"));
    QPointer<CDownloadPropertiesDialog> window =
        CDownloadPropertiesDialog::Open(*doc, id, view.id.Get(), false);
    EXPECT_TRUE(window->LastView().bResumeEnabled);
    EXPECT_EQ(258u, window->LastView().nBarTextID);
    SaveScreenshot(*window, QStringLiteral("download-status"), QStringLiteral("not-started"));

    window->OnResume(); // the resume button queues a download that never ran
    // Waits for a measured speed as well as some progress, since the speed stays "-" until there
    // is one and the checks below expect a rate.
    ASSERT_TRUE(PumpUntil(
        [&] {
            return window->LastView().bStopEnabled && window->LastView().strSpeed != QLatin1String("-")
                && window->LastView().nPercent > 5;
        },
        30000));
    // A copy, so all checks on the running state look at the same moment.
    const DOWNLOAD_STATUS_VIEW running = window->LastView();
    EXPECT_EQ(DOWNLOAD_STATUS_VIEW::BarPercent, running.nBar);
    EXPECT_EQ(3, running.nBarMode);
    EXPECT_TRUE(running.strSpeed.endsWith(QLatin1String("/sec")));
    EXPECT_TRUE(running.strCaption.endsWith(QLatin1String("% - big.bin")));
    EXPECT_FALSE(running.bOpenEnabled || running.bResumeEnabled);
    EXPECT_TRUE(Button(window, "Stop")->isEnabled());
    SaveScreenshot(*window, QStringLiteral("download-status"), QStringLiteral("downloading"));

    Button(window, "Stop")->click();
    // Stopping takes effect later through the event loop; an enabled resume button shows that the
    // window has caught up.
    ASSERT_TRUE(PumpUntil([&] { return window->LastView().bResumeEnabled; }, 30000));
    EXPECT_EQ(STATUS_STOPPED, Status(id));
    EXPECT_EQ(2, window->LastView().nBarMode);
    EXPECT_EQ(QStringLiteral("-"), window->LastView().strSpeed);
    SaveScreenshot(*window, QStringLiteral("download-status"), QStringLiteral("stopped"));

    Button(window, "Resume")->click();
    // Completion closes the window (it was not completed at open) and tells the view.
    ASSERT_TRUE(PumpUntil([&] { return window.isNull(); }, 30000));
    EXPECT_EQ(STATUS_COMPLETED, Status(id));
    // The notice is posted, so it may reach the view only after the window is gone and needs a
    // wait of its own.
    ASSERT_TRUE(PumpUntil([&] { return !view.closed.empty(); }, 30000));
    EXPECT_EQ(std::vector<uint32_t> {id}, view.closed);
    QFile file(home.Path() + QStringLiteral("/dl/big.bin"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file was written in two parts around the stop, so equal hashes show that resuming
    // neither lost nor repeated bytes. Comparing hashes also keeps the output of a failure short.
    EXPECT_EQ(QCryptographicHash::hash(data, QCryptographicHash::Sha256),
              QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
}

// Counts the refreshes a window is posted.
class RefreshCounter : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == CPostedMessage::EventType()
            && static_cast<CPostedMessage *>(event)->Message()
                == CDownloadPropertiesDialog::UM_STATUS_REFRESH)
            ++refreshes;
        // Returning false lets the window still handle the message; the filter only counts.
        return false;
    }
    int refreshes = 0;
};

// The window's own download stays stopped while another one runs to its end. With closing on
// completion switched on, mistaking the other's completion for its own would close this window.
TEST_F(DownloadPropertiesDialogTest, AnotherDownloadsNoticesLeaveTheWindowAsItWas)
{
    SetCloseOnCompletion(true);
    const uint32_t mine = Add(QStringLiteral("/slow/big.bin"), QStringLiteral("mine.bin"), STATUS_STOPPED);
    const uint32_t other = Add(QStringLiteral("/other.bin"), QStringLiteral("other.bin"));
    QPointer<CDownloadPropertiesDialog> window =
        CDownloadPropertiesDialog::Open(*doc, mine, view.id.Get(), false);
    RefreshCounter counter;
    window->installEventFilter(&counter);
    ASSERT_EQ(1, doc->QueueDownloads({other}));
    ASSERT_TRUE(PumpUntil([&] { return Status(other) == STATUS_COMPLETED; }, 30000));
    // Delivers what is still posted, so a late refresh is counted before the check.
    QApplication::processEvents();
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(0, counter.refreshes) << "the other download's progress and status cost this window nothing";
    EXPECT_TRUE(window->LastView().bResumeEnabled);
    EXPECT_FALSE(window->LastView().bOpenEnabled);
    delete window;
}

// Completion closes a window only if it happens while the window is open; one opened on a finished
// download stays. The check box starts from the stored setting, and closing writes its state back.
TEST_F(DownloadPropertiesDialogTest, OpenedOnACompletedDownloadItStaysAndClosingStoresTheCheck)
{
    SetCloseOnCompletion(true);
    const uint32_t id = Add(QStringLiteral("/other.bin"), QStringLiteral("done.bin"), STATUS_COMPLETED);
    QPointer<CDownloadPropertiesDialog> window =
        CDownloadPropertiesDialog::Open(*doc, id, view.id.Get(), false);
    QApplication::processEvents();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->LastView().bOpenEnabled);
    EXPECT_TRUE(window->CloseOnCompletion());
    SaveScreenshot(*window, QStringLiteral("download-status"), QStringLiteral("completed"));
    window->findChild<QCheckBox *>()->setChecked(false);
    window->close();
    // The window is destroyed through the event loop, not within close().
    ASSERT_TRUE(PumpUntil([&] { return window.isNull(); }, 30000));
    EXPECT_EQ(0u, doc->Settings().GetDownload().CloseDownloadStatusOnCompletion);
    ASSERT_TRUE(PumpUntil([&] { return !view.closed.empty(); }, 30000));
    EXPECT_EQ(std::vector<uint32_t> {id}, view.closed);
}

// A file that could be run is not opened: the button opens its folder instead. All three files are
// empty, so only their names tell them apart.
TEST_F(DownloadPropertiesDialogTest, OpenShowsTheFolderOfARunnableFileAndOpensAnyOther)
{
    ASSERT_TRUE(QDir().mkpath(home.Path() + QStringLiteral("/dl")));
    for (const QString &name :
         {QStringLiteral("setup.run"), QStringLiteral("tool.cmd"), QStringLiteral("photo.png")}) {
        QFile file(home.Path() + QStringLiteral("/dl/") + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        const uint32_t id = Add(QStringLiteral("/") + name, name, STATUS_COMPLETED);
        QPointer<CDownloadPropertiesDialog> window = CDownloadPropertiesDialog::Open(*doc, id, 0, false);
        // Made anew in each round, so the list holds just what this click opened.
        COpenedFiles files;
        Button(window, "Open")->click();
        const QString expected =
            name.endsWith(QLatin1String(".png")) ? file.fileName() : home.Path() + QStringLiteral("/dl");
        EXPECT_EQ(QStringList {expected}, files.opened) << name.toStdString();
        delete window;
    }
}

// The download is deleted straight from the store and not through the window, which has to notice
// the removal and close itself.
TEST_F(DownloadPropertiesDialogTest, RemovingTheDownloadClosesItsWindow)
{
    const uint32_t id = Add(QStringLiteral("/other.bin"), QStringLiteral("gone.bin"), STATUS_QUEUED);
    QPointer<CDownloadPropertiesDialog> window = CDownloadPropertiesDialog::Open(*doc, id, 0, false);
    EXPECT_EQ(255u, window->LastView().nBarTextID);
    EXPECT_TRUE(window->LastView().bStopEnabled);
    EXPECT_FALSE(window->LastView().bResumeEnabled);
    ASSERT_TRUE(doc->Store().DeleteItem(id));
    ASSERT_TRUE(PumpUntil([&] { return window.isNull(); }, 30000));
}

} // namespace
