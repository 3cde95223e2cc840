/*
 * Runs CQNDownloadDoc against a real store, real settings and, for two tests, a local nginx, all
 * inside a temporary home. Several tests open a document, change something, let it go out of scope
 * and open a second one on the same folder, so what they check has been through the disk. Scopes
 * therefore matter: the first document has to be closed before the next one reads. Downloads and
 * deletions run on other threads, and the tests wait for them by polling the store or by pumping
 * events.
 */
#include "core/MainFrameMessages.h"
#include "core/QNDownloadDoc.h"
#include "core/WindowRegistry.h"
#include "core/list/ListOperations.h"
#include "support/EventPump.h"
#include "support/NginxServer.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <ctime>
#include <functional>

using namespace quarn::test;

namespace {

class QNDownloadDocTest : public ::testing::Test
{
protected:
    // Just the path: nothing is created here, so a test that puts something at this place makes
    // the parent folders first.
    QString Folder() const { return home.DataHome() + QStringLiteral("/store"); }
    CQNDownloadDoc::OPTIONS Options() const
    {
        CQNDownloadDoc::OPTIONS options;
        options.strDataFolder = Folder();
        return options;
    }
    // A fixture member, so it outlives the documents that are locals of a test body and close
    // their files in it.
    TempHome home;
};

// The download window as the deletions meet it: a registered window that
// counts the progress messages posted to it.
class ProgressWindow : public QObject
{
public:
    // Events of other types go on to QObject. The type check also makes the cast below valid, so
    // it has to come first.
    bool event(QEvent *event) override
    {
        if (event->type() != CPostedMessage::EventType())
            return QObject::event(event);
        const uint32_t message = static_cast<CPostedMessage *>(event)->Message();
        // The comparison adds 1 for a match and 0 otherwise.
        shown += message == UM_SHOW_PROGRESS_DIALOG;
        closed += message == UM_CLOSE_PROGRESS_DIALOG;
        return true;
    }
    // Senders hold this id and not a pointer to the window, so the window can be destroyed while a
    // worker still reports to it.
    CWindowId id {this};
    int shown = 0;
    int closed = 0;
};

TEST_F(QNDownloadDocTest, UnreadableFilesAreSetAsideAndTheListStartsEmpty)
{
    ASSERT_TRUE(QDir().mkpath(Folder()));
    {
        // The inner scope closes the file, so its bytes are on disk before the document opens the
        // folder.
        QFile damaged(Folder() + QStringLiteral("/QNURLs.qdb"));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(4096, 'Z'));
    }
    CQNDownloadDoc doc(Options());
    EXPECT_TRUE(doc.IsStoreOpen());
    EXPECT_EQ(0u, doc.Store().GetCount());
    // The pattern asks for something after "QNURLs.qdb.", so the new store file does not match and
    // just the one set aside is counted.
    const QStringList aside = QDir(Folder()).entryList({QStringLiteral("QNURLs.qdb.*")}, QDir::Files);
    EXPECT_EQ(1, aside.size());
    EXPECT_TRUE(doc.OnNewDocument());
}

TEST_F(QNDownloadDocTest, SettingsAreLoadedBeforeTheStoreSoThePurgeUsesThem)
{
    {
        CSettings settings;
        // The group is read, changed in one field and written back whole, which keeps its other
        // options.
        COMPLETION_OPTIONS completion = settings.GetCompletion();
        completion.DaysToKeep = 1;
        settings.SetCompletion(completion);
        settings.Save();
    }
    {
        // Both downloads are added after this document has opened its store, so the purge of the
        // old one is left to the next opening.
        CQNDownloadDoc doc(Options());
        ASSERT_TRUE(doc.OnNewDocument());
        DOWNLOAD_ITEM item;
        item.URL = item.URLorg = QStringLiteral("http://h/old");
        item.FileName = home.Path() + QStringLiteral("/old");
        item.Status = STATUS_COMPLETED;
        // Three days old against a limit of one day, so it has to go; the second download, one
        // hour old, has to stay.
        item.CompleteDate = static_cast<int64_t>(std::time(nullptr)) - 3 * 86400;
        uint32_t id = 0;
        ASSERT_EQ(CDownloadStore::ADD_OK, doc.AddItem(id, item));
        item.URL = item.URLorg = QStringLiteral("http://h/recent");
        item.CompleteDate = static_cast<int64_t>(std::time(nullptr)) - 3600;
        ASSERT_EQ(CDownloadStore::ADD_OK, doc.AddItem(id, item));
    }
    // Were the store opened before the settings were read, the limit of one day would not be known
    // yet and the count of purged downloads would not be 1.
    CQNDownloadDoc doc(Options());
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(1u, doc.Store().GetPurgedCount());
    EXPECT_EQ(1u, doc.Store().GetCount());
}

// Save is not called here: the changed group has to be written by the document's destructor.
TEST_F(QNDownloadDocTest, ADirtySettingsGroupReachesTheRegistryAtDestruction)
{
    {
        CQNDownloadDoc doc(Options());
        ASSERT_TRUE(doc.OnNewDocument());
        GENERAL_OPTIONS general = doc.Settings().GetGeneral();
        general.DeleteRemovesFile = 1;
        doc.Settings().SetGeneral(general);
    }
    // A separate settings object has none of the document's values in memory, so the 1 it finds
    // was really stored.
    CSettings settings;
    settings.Load();
    EXPECT_EQ(1u, settings.GetGeneral().DeleteRemovesFile);
}

TEST_F(QNDownloadDocTest, AStoreThatCannotOpenRefusesAddsAndSaysWhy)
{
    // The data folder is a file: neither open nor recreate can work.
    ASSERT_TRUE(QDir().mkpath(home.DataHome()));
    {
        // An empty file takes the path of the store's folder, so the folder cannot be created
        // there.
        QFile blocker(Folder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    CQNDownloadDoc doc(Options());
    EXPECT_FALSE(doc.IsStoreOpen());
    EXPECT_FALSE(doc.GetStoreError().isEmpty());
    DOWNLOAD_ITEM item;
    item.URL = item.URLorg = QStringLiteral("http://h/x");
    uint32_t id = 0;
    EXPECT_EQ(CDownloadStore::ADD_FAILED, doc.AddItem(id, item));
    // Opening and closing the document must also get through without a store; the results are left
    // unchecked.
    doc.OnNewDocument();
    doc.OnCloseDocument();
}

TEST_F(QNDownloadDocTest, ClosingWithARunningJobWritesItsLastState)
{
    NginxServer nginx;
    // At 64 KB a second, 4,000,000 bytes take about 61 seconds on one connection, so the job is
    // still running when the scope ends.
    nginx.SetServerText(QStringLiteral("location /slow/ { limit_rate 64k; }"));
    ASSERT_TRUE(nginx.WriteFile(QStringLiteral("slow/big.bin"), QByteArray(4000000, 'q')));
    ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();
    // Declared outside the scope because the second document looks up the same download.
    uint32_t id = 0;
    {
        CQNDownloadDoc doc(Options());
        ASSERT_TRUE(doc.OnNewDocument());
        DOWNLOAD_ITEM item;
        item.URL = item.URLorg = nginx.Url(QStringLiteral("/slow/big.bin"));
        item.FileName = home.Path() + QStringLiteral("/dl/big.bin");
        item.Status = STATUS_NOT_STARTED;
        ASSERT_EQ(CDownloadStore::ADD_OK, doc.AddItem(id, item));
        ASSERT_EQ(1, doc.QueueDownloads({id}));
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000) {
            ASSERT_TRUE(doc.Store().GetItem(id, item));
            // Waits for received bytes as well as the status; a job stopped before its first byte
            // would have no progress to store.
            if (item.Status == STATUS_DOWNLOADING && item.TotalBytesReceived > 0)
                break;
            QThread::msleep(20);
        }
        // The loop also ends after 20 seconds, and this tells that case from success.
        ASSERT_EQ(STATUS_DOWNLOADING, item.Status);
    } // closes: the job stops while the store is open
    CQNDownloadDoc doc(Options());
    ASSERT_TRUE(doc.OnNewDocument());
    DOWNLOAD_ITEM item;
    ASSERT_TRUE(doc.Store().GetItem(id, item));
    // Read back from disk. The status must not still be STATUS_DOWNLOADING, and the byte count and
    // block data have to be there too.
    EXPECT_EQ(STATUS_STOPPED, item.Status);
    EXPECT_GT(item.TotalBytesReceived, 0);
    EXPECT_GT(item.BlockInfo.GetSize(), 0u);
}

TEST_F(QNDownloadDocTest, TheWindowClosesWhileTheListWorkerShredsFiles)
{
    CQNDownloadDoc doc(Options());
    ASSERT_TRUE(doc.OnNewDocument());
    GENERAL_OPTIONS general = doc.Settings().GetGeneral();
    general.DeleteShredFile = 1;
    doc.Settings().SetGeneral(general);
    const QString folder = home.Path() + QStringLiteral("/dl");
    ASSERT_TRUE(QDir().mkpath(folder));
    std::vector<uint32_t> ids;
    QStringList temps;
    // Eight files of 256 KB make 2 MB to shred, so that work is left when the first progress
    // message arrives.
    for (int i = 0; i < 8; ++i) {
        DOWNLOAD_ITEM item;
        item.URL = item.URLorg = QStringLiteral("http://h/f%1").arg(i);
        item.FileName = folder + QStringLiteral("/f%1.bin").arg(i);
        item.Status = STATUS_NOT_STARTED;
        uint32_t id = 0;
        ASSERT_EQ(CDownloadStore::ADD_OK, doc.AddItem(id, item));
        // The file on disk is this temporary one; FileName itself is not created. The store is
        // told its name so that the deletion can find it.
        const QString temp = item.FileName + QStringLiteral(".qn#");
        doc.Store().SetFileNames(id, item.FileName, 1, temp);
        QFile file(temp);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(256 * 1024, 'd'));
        ids.push_back(id);
        temps << temp;
    }
    // As the download view wires them: the worker's deletions report through
    // the document to the window.
    auto window = std::make_unique<ProgressWindow>();
    // The document gets the window's id, which goes stale without harm when the window is
    // destroyed first.
    doc.SetDeleteProgressWindow(window->id.Get());
    auto ops = std::make_unique<CListOperations>(doc.SharedStore(), &doc.Service(), doc.Settings());
    ops->SetDeleteProgressSink(&doc);
    ASSERT_TRUE(ops->QueueListOp(LIST_OP_REQUEST {LISTOP_DELETE, -1, 0, ids}));

    // The window closes once the first shredding has shown itself, the worker
    // still at work; the list goes after it, as in the window's close.
    ASSERT_TRUE(PumpUntil([&] { return window->shown > 0; }));
    window.reset();
    // The list goes while the document still exists, since its worker uses the store and reports
    // to the document. The checks below need all eight deletions to be done once this returns, so
    // destroying the list has to wait for the queued work and may not drop it.
    ops.reset();
    PumpFor(50); // what is still posted finds no window

    for (const QString &temp : temps)
        EXPECT_FALSE(QFile::exists(temp)) << temp.toStdString();
    EXPECT_EQ(0u, doc.Store().GetCount());
}

// The properties pane's commands change the stored download and nothing else;
// an unknown download changes nothing.
TEST_F(QNDownloadDocTest, PropertiesCommandsWriteTheStoredDownload)
{
    CQNDownloadDoc doc(Options());
    ASSERT_TRUE(doc.OnNewDocument());
    DOWNLOAD_ITEM item;
    item.URL = item.URLorg = QStringLiteral("http://h/a.zip");
    item.FileName = home.Path() + QStringLiteral("/a.zip");
    item.Status = STATUS_STOPPED;
    uint32_t id = 0;
    ASSERT_EQ(CDownloadStore::ADD_OK, doc.AddItem(id, item));
    uint32_t catId = 0;
    // The call returns 1 on success and puts the new category's number in catId, which the move
    // below needs.
    ASSERT_EQ(1u, doc.Store().AddCategory(1, catId, QStringLiteral("Mine"), home.Path(), 0, QString()));

    EXPECT_EQ(1u, doc.SetConnections(id, 7));
    doc.SetPriority(id, 2);
    EXPECT_EQ(1, doc.MoveToCategory({id}, catId));
    EXPECT_EQ(1u, doc.SetFileName(id, home.Path() + QStringLiteral("/b.zip")));

    // A fresh copy from the store. The item above still holds the values as added, so comparing
    // URLs shows that the commands left the address alone.
    DOWNLOAD_ITEM stored;
    ASSERT_TRUE(doc.Store().GetItem(id, stored));
    EXPECT_EQ(7u, stored.SplitDownloadNum);
    EXPECT_EQ(2, stored.Priority);
    EXPECT_EQ(catId, stored.CatID);
    EXPECT_EQ(home.Path() + QStringLiteral("/b.zip"), stored.FileName);
    EXPECT_EQ(item.URL, stored.URL);

    // One download was added, so this number belongs to none. The commands must report 0 where
    // they return a count, and the final count shows that no download was created.
    const uint32_t unknown = id + 100;
    EXPECT_EQ(0u, doc.SetConnections(unknown, 3));
    doc.SetPriority(unknown, 1);
    EXPECT_EQ(0u, doc.SetFileName(unknown, QStringLiteral("x")));
    EXPECT_EQ(1u, doc.Store().GetCount());
}

// The export writes the addresses in the order asked, an empty line where a
// download is gone, and reports a file it cannot write.
TEST_F(QNDownloadDocTest, ExportListWritesTheAddressesInTheOrderAsked)
{
    CQNDownloadDoc doc(Options());
    ASSERT_TRUE(doc.OnNewDocument());
    std::vector<uint32_t> ids;
    for (const char *name : {"one", "two"}) {
        DOWNLOAD_ITEM item;
        item.URL = item.URLorg = QStringLiteral("http://h/") + QLatin1String(name);
        item.FileName = home.Path() + QLatin1Char('/') + QLatin1String(name);
        uint32_t id = 0;
        ASSERT_EQ(CDownloadStore::ADD_OK, doc.AddItem(id, item));
        ids.push_back(id);
    }
    const QString path = home.Path() + QStringLiteral("/list.txt");
    QString error;
    // The order is the reverse of the adding order, with an unknown number in the middle, so
    // neither sorting by number nor skipping the gap would give the expected text.
    ASSERT_TRUE(doc.ExportList(path, {ids[1], ids[1] + 100, ids[0]}, error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file holds UTF-16, two bytes for each unit, so the length passed is half the byte count.
    // Lines end in a carriage return and a line feed, the last one too.
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    EXPECT_EQ(QStringLiteral("http://h/two\r\n\r\nhttp://h/one\r\n"), text);

    // A folder where the file should be: nothing written, the reason given.
    EXPECT_FALSE(doc.ExportList(home.Path(), ids, error));
    EXPECT_FALSE(error.isEmpty());
}

// A running download takes the new connection count at once, not only at its
// next start.
TEST_F(QNDownloadDocTest, SetConnectionsReachesTheRunningJob)
{
    NginxServer nginx;
    // 8,000,000 bytes at 32 KB a second take about 244 seconds on one connection, so the job
    // cannot finish before the count is changed.
    nginx.SetServerText(QStringLiteral("location /slow/ { limit_rate 32k; }"));
    ASSERT_TRUE(nginx.WriteFile(QStringLiteral("slow/big.bin"), QByteArray(8000000, 'q')));
    ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();
    CQNDownloadDoc doc(Options());
    ASSERT_TRUE(doc.OnNewDocument());
    DOWNLOAD_ITEM item;
    item.URL = item.URLorg = nginx.Url(QStringLiteral("/slow/big.bin"));
    item.FileName = home.Path() + QStringLiteral("/dl/big.bin");
    item.Status = STATUS_NOT_STARTED;
    // Starts with one connection, so any further one must come from the change made below.
    item.SplitDownloadNum = 1;
    uint32_t id = 0;
    ASSERT_EQ(CDownloadStore::ADD_OK, doc.AddItem(id, item));
    ASSERT_EQ(1, doc.QueueDownloads({id}));
    // Sleeps between checks, as the job runs on other threads. The condition is tested once more
    // at the end, so one that comes true during the last sleep still counts.
    const auto waitFor = [](const std::function<bool()> &done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 20000)
            QThread::msleep(20);
        return done();
    };
    ASSERT_TRUE(waitFor([&] {
        return doc.Store().GetItem(id, item) && item.Status == STATUS_DOWNLOADING
            && item.TotalBytesReceived > 0;
    }));
    // The count before the change; without it, a job that already had several connections would
    // pass the next check.
    EXPECT_EQ(1u, doc.Service().GetJobConnectionCount(id));

    EXPECT_EQ(1u, doc.SetConnections(id, 3));
    // More than one is enough. Connections may be added one after another, so waiting for exactly
    // 3 would ask for more than this test is about.
    EXPECT_TRUE(waitFor([&] { return doc.Service().GetJobConnectionCount(id) > 1; }))
        << "still " << doc.Service().GetJobConnectionCount(id) << " connection(s)";
    // The new count has to be in the store as well, so that a later start uses it too.
    ASSERT_TRUE(doc.Store().GetItem(id, item));
    EXPECT_EQ(3u, item.SplitDownloadNum);
}

} // namespace
