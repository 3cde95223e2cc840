/*
 * Runs the download store against real files in a temporary folder and checks its results, the
 * notices it sends and the bytes it leaves on disk. Most tests change the store through its public
 * calls, then close and reopen it, because loading also repairs states, purges old downloads and
 * sets damaged files aside. The fixture supplies the open store, a clock that the tests move by
 * assigning to it, and a recorder whose Take returns the notices gathered since the last call and
 * empties it. Tests that damage a file or write to it directly close the store first.
 */
#include "store/DownloadStore.h"
#include "store/StoreObserver.h"
#include "store/URLRow.h"
#include "util/RecordDatabase.h"

#include "StoreFixture.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace {

using namespace quarn::test;

// Lists the copies the store has put away under the file's name plus a further suffix. The dot
// before the star keeps the live .qdb file itself out of the result.
QStringList SetAsideFiles(const QString &folder, const QString &name)
{
    return QDir(folder).entryList({name + QStringLiteral(".qdb.*")}, QDir::Files);
}

// Keeps the order in which the store returns the children, so the comparisons with {2, 3, 4, 5}
// check the order as well as the set.
std::vector<uint32_t> ChildIDs(CDownloadStore &store, uint32_t nParent)
{
    std::vector<CATEGORY> children;
    store.GetChildCategories(nParent, children);
    std::vector<uint32_t> ids;
    for (const CATEGORY &c : children)
        ids.push_back(c.CATEGORYID);
    return ids;
}

// Writes one raw record into the closed download file.
void AddRawRecord(const QString &folder, uint32_t nID, CPropertyBag &bag)
{
    // The signature and version must be the ones the store expects, since a file with others is
    // set aside at the next open. A failed ASSERT in here leaves only this helper; the calling
    // test goes on.
    CRecordDatabase db;
    uint32_t created = 0;
    ASSERT_EQ(DB_OK,
              db.Open(created, folder, QStringLiteral("QNURLs"), QStringLiteral("QuarnDM"), 3, 0, 1, 1024,
                      8192));
    ASSERT_EQ(DB_OK, db.BeginLoad(QStringLiteral("URLID")));
    CPropertyBag loaded;
    // Reads to the end of the file and drops what it finds; only the record added afterwards is of
    // interest.
    while (db.LoadNext(loaded) == DB_OK) { }
    db.EndLoad();
    ASSERT_EQ(DB_OK, db.Add(nID, bag));
    db.Close(0);
}

using DownloadStoreTest = StoreFixture;

// With no files present, opening creates both and fills in the built-in categories 2 to 5 under
// parent 1. The second start must find those categories in the file and not create them again.
TEST_F(DownloadStoreTest, FirstStartCreatesBothFilesWithTheBuiltInCategories)
{
    EXPECT_TRUE(store->IsCategoryFileCreated());
    EXPECT_TRUE(QFile::exists(URLFile()));
    EXPECT_TRUE(QFile::exists(CategoryFile()));
    struct stat st
    {
    };
    // Files are for their owner only (0600), and so is the folder (0700), as the records hold
    // logins and cookies.
    ASSERT_EQ(0, stat(QFile::encodeName(URLFile()).constData(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    ASSERT_EQ(0, stat(QFile::encodeName(Folder()).constData(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777);
    EXPECT_EQ(0u, store->GetCount());
    EXPECT_EQ((std::vector<uint32_t> {2, 3, 4, 5}), ChildIDs(*store, 1));
    CATEGORY c;
    ASSERT_EQ(1u, store->GetCategory(3, c));
    // The texts are numbered placeholders, which is why the name is S171 and the folder is the
    // download directory followed directly by S492.
    EXPECT_EQ(QStringLiteral("S171"), c.Name);
    EXPECT_EQ(QStringLiteral("/dlS492"), c.Dir);
    EXPECT_EQ(2, c.IconID);
    EXPECT_EQ(QStringList({"mp3", "mid", "wav", "aif", "wma"}), c.FileExt);
    // Ids 0 and 1 cannot be fetched as categories, although 1 serves as the parent of the built-in
    // ones and downloads may be added with either.
    EXPECT_EQ(0u, store->GetCategory(0, c));
    EXPECT_EQ(0u, store->GetCategory(1, c));

    ASSERT_EQ(1u, Reopen());
    EXPECT_FALSE(store->IsCategoryFileCreated());
    EXPECT_EQ((std::vector<uint32_t> {2, 3, 4, 5}), ChildIDs(*store, 1));
}

TEST_F(DownloadStoreTest, BuiltInFolderIgnoresOneTrailingSeparator)
{
    // Sets the directory without a separator at its end. The placeholder text has none of its own,
    // so the result "/dlS491" shows that the two are simply joined.
    COMPLETION_OPTIONS completion = settings.GetCompletion();
    completion.DownloadDir = QStringLiteral("/dl");
    settings.SetCompletion(completion);
    store->ResetDefaultCategories();
    CATEGORY c;
    ASSERT_EQ(1u, store->GetCategory(2, c));
    EXPECT_EQ(QStringLiteral("/dlS491"), c.Dir);
}

// One download refers to a category made by the user and one to a built-in category, so the reload
// has to match ids across the two files.
TEST_F(DownloadStoreTest, DownloadsAndCategoriesSurviveARestart)
{
    uint32_t cat = 0;
    ASSERT_EQ(1u,
              store->AddCategory(1, cat, QStringLiteral("Mine"), QStringLiteral("/m"), 0,
                                 QStringLiteral("iso")));
    const uint32_t a = Add(QStringLiteral("http://h/a"), STATUS_NOT_STARTED, cat);
    const uint32_t b = Add(QStringLiteral("http://h/b"), STATUS_SCHEDULED, 2);
    ASSERT_EQ(1u, Reopen());
    EXPECT_EQ(2u, store->GetCount());
    EXPECT_EQ(cat, Get(a).CatID);
    EXPECT_EQ(STATUS_SCHEDULED, Get(b).Status);
    CATEGORY c;
    ASSERT_EQ(1u, store->GetCategory(cat, c));
    EXPECT_EQ(QStringLiteral("Mine"), c.Name);
    EXPECT_EQ(QStringList({"iso"}), c.FileExt);
}

// AddItem returns 0 when it added, 1 when the address was known already and 2 when it refused. The
// id handed out tells the rest: the existing one for a duplicate and 0 for a refusal.
TEST_F(DownloadStoreTest, AddItemCases)
{
    uint32_t id = 0;
    EXPECT_EQ(1u, Add(QStringLiteral("http://h/1")));
    const uint32_t second = Add(QStringLiteral("http://h/2"));
    EXPECT_EQ(2u, second);
    ASSERT_EQ(1u, store->DeleteItem(second));
    notices.Take();
    EXPECT_EQ(3u, Add(QStringLiteral("http://h/3"))); // a deleted id is not reused

    // A duplicate URLorg gives the existing id and no notice.
    EXPECT_EQ(1u, store->AddItem(id, Item(QStringLiteral("http://h/1"))));
    EXPECT_EQ(1u, id);
    // The duplicate check has to work on text outside ASCII as well, so this address holds one
    // two-byte and one three-byte character in UTF-8.
    const QString unicode = QStringLiteral("http://h/\u00fc\u6587");
    const uint32_t u = Add(unicode);
    EXPECT_EQ(1u, store->AddItem(id, Item(unicode)));
    EXPECT_EQ(u, id);
    EXPECT_TRUE(notices.Take().empty());

    // Refusals take no id.
    EXPECT_EQ(2u, store->AddItem(id, Item(QString())));
    EXPECT_EQ(0u, id);
    EXPECT_EQ(2u, store->AddItem(id, Item(QStringLiteral("mms://h/stream"))));
    // Category 7 does not exist, so the download is refused, while 0 and 1 in the lines below are
    // accepted. Getting u + 1 and u + 2 there proves that the three refusals used up no id.
    EXPECT_EQ(2u, store->AddItem(id, Item(QStringLiteral("http://h/c7"), STATUS_NOT_STARTED, 7)));
    EXPECT_EQ(u + 1, Add(QStringLiteral("http://h/c0"), STATUS_NOT_STARTED, 0));
    EXPECT_EQ(u + 2, Add(QStringLiteral("http://h/c1"), STATUS_NOT_STARTED, 1));

    // A download may enter the store already queued. The start state is kept beside the status, as
    // StopItem later needs it to decide where the download goes back to.
    DOWNLOAD_ITEM item = Item(QStringLiteral("http://h/n"), STATUS_QUEUED);
    item.StartState = STATUS_SCHEDULED;
    ASSERT_EQ(0u, store->AddItem(id, item));
    const auto told = notices.Take();
    ASSERT_EQ(1u, told.size());
    EXPECT_EQ(NOTIFY_URLINSERT, told[0].nKind);
    EXPECT_EQ(id, told[0].nURLID);
    const DOWNLOAD_ITEM got = Get(id);
    EXPECT_EQ(STATUS_QUEUED, got.Status);
    EXPECT_EQ(STATUS_SCHEDULED, got.StartState);
    EXPECT_EQ(kNow, got.CreatDate);
}

// One row of the status matrix: the download's state before, the operation, and
// what must follow.
struct MatrixCase
{
    const char *name;
    int32_t nStatus;
    int32_t nStartState;
    uint32_t bResumable;
    int nOperation;
    // What the call returns: 1 when the change was made, 0 when the download's status did not
    // allow it.
    uint32_t nResult;
    int32_t nNewStatus;
    uint32_t nNoticeKind; // 0 = none
    int32_t nNoticeValue;
    // Whether the bytes of the download file differ after the operation.
    bool bWritten;
};

enum { OP_QUEUE, OP_STOP, OP_COMPLETE, OP_FAIL, OP_CONNECTING, OP_DOWNLOADING, OP_REDOWNLOAD };

// Builds nine rows for each status and runs every row on a new download. Each operation is checked
// for its result, the status afterwards, at most one notice, and whether the file was written.
// Refused operations must leave everything alone: same status, no notice, same bytes.
TEST_F(DownloadStoreTest, StatusByOperationMatrix)
{
    std::vector<MatrixCase> cases;
    for (int32_t s = STATUS_FAILED; s <= STATUS_DOWNLOADING; ++s) {
        // A download that is connecting or receiving is already past the queue, so queueing it is
        // refused. From any other status, even completed or failed, it succeeds.
        const bool running = s == STATUS_CONNECTING || s == STATUS_DOWNLOADING;
        cases.push_back({"queue", s, STATUS_NOT_STARTED, 1, OP_QUEUE, running ? 0u : 1u,
                         running ? s : STATUS_QUEUED, running ? 0u : NOTIFY_STATUSUPDATE, STATUS_QUEUED,
                         !running});
        // This relies on the numeric order of the status constants: queued and everything above it
        // can be stopped. A new status must be placed with that in mind.
        const bool stoppable = s >= STATUS_QUEUED;
        cases.push_back({"stop resumable", s, STATUS_QUEUED, 1, OP_STOP, stoppable ? 1u : 0u,
                         stoppable ? STATUS_STOPPED : s, stoppable ? NOTIFY_STATUSUPDATE : 0u, STATUS_STOPPED,
                         stoppable});
        // The start state decides the outcome: a download that was scheduled before it was queued
        // returns to SCHEDULED, where others become STOPPED.
        cases.push_back({"stop scheduled", s, STATUS_SCHEDULED, 1, OP_STOP, stoppable ? 1u : 0u,
                         stoppable ? STATUS_SCHEDULED : s, stoppable ? NOTIFY_STATUSUPDATE : 0u,
                         STATUS_SCHEDULED, stoppable});
        // Only a download that was receiving completes when it cannot resume.
        const int32_t stopped = s == STATUS_DOWNLOADING ? STATUS_COMPLETED : STATUS_STOPPED;
        cases.push_back({"stop not resumable", s, STATUS_QUEUED, 0, OP_STOP, stoppable ? 1u : 0u,
                         stoppable ? stopped : s, stoppable ? NOTIFY_STATUSUPDATE : 0u, stopped, stoppable});
        // Completing and failing are accepted from every status, so a late report about a download
        // that was stopped meanwhile still takes effect.
        cases.push_back({"complete", s, STATUS_QUEUED, 1, OP_COMPLETE, 1, STATUS_COMPLETED,
                         NOTIFY_STATUSUPDATE, STATUS_COMPLETED, true});
        cases.push_back({"fail", s, STATUS_QUEUED, 1, OP_FAIL, 1, STATUS_FAILED, NOTIFY_STATUSUPDATE,
                         STATUS_FAILED, true});
        // Connecting is reached only from queued, and downloading only from connecting. Neither is
        // written to the file: loading sets such states back anyway, so a write would gain
        // nothing.
        const bool queued = s == STATUS_QUEUED;
        cases.push_back({"connecting", s, STATUS_QUEUED, 1, OP_CONNECTING, queued ? 1u : 0u,
                         queued ? STATUS_CONNECTING : s, queued ? NOTIFY_STATUSUPDATE : 0u, STATUS_CONNECTING,
                         false});
        const bool connecting = s == STATUS_CONNECTING;
        cases.push_back({"downloading", s, STATUS_QUEUED, 1, OP_DOWNLOADING, connecting ? 1u : 0u,
                         connecting ? STATUS_DOWNLOADING : s, connecting ? NOTIFY_STATUSUPDATE : 0u,
                         STATUS_DOWNLOADING, false});
        // Only a completed download can be reset for a new run, and it then waits as NOT_STARTED
        // and is not queued by itself.
        const bool completed = s == STATUS_COMPLETED;
        cases.push_back({"redownload", s, STATUS_QUEUED, 1, OP_REDOWNLOAD, completed ? 1u : 0u,
                         completed ? STATUS_NOT_STARTED : s, completed ? NOTIFY_STATUSUPDATE : 0u,
                         STATUS_NOT_STARTED, completed});
    }
    int n = 0;
    for (const MatrixCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " from " << c.nStatus);
        // The counter gives each row its own address. A repeated one would be taken for a
        // duplicate and AddItem would return 1.
        DOWNLOAD_ITEM item = Item(QStringLiteral("http://h/m%1").arg(++n), c.nStatus);
        item.StartState = c.nStartState;
        item.CanbeResumed = c.bResumable;
        uint32_t id = 0;
        ASSERT_EQ(0u, store->AddItem(id, item));
        // Drops the notice of the add, so that what Take returns later belongs to the operation
        // alone.
        notices.Take();
        const QByteArray before = FileContent(URLFile());
        JOB_PROGRESS progress;
        progress.nReceived = 100;
        DOWNLOAD_ITEM fresh = Item(QStringLiteral("http://h/other"), STATUS_NOT_STARTED);
        uint32_t r = 0;
        switch (c.nOperation) {
        case OP_QUEUE:
            r = store->QueueItem(id);
            break;
        case OP_STOP:
            r = store->StopItem(id, CByteBuffer(), &progress);
            break;
        case OP_COMPLETE:
            r = store->CompleteItem(id, &progress, QStringLiteral("/dl/final"));
            break;
        case OP_FAIL:
            r = store->SetFailed(id, 2);
            break;
        case OP_CONNECTING:
            r = store->SetConnecting(id);
            break;
        case OP_DOWNLOADING:
            r = store->SetDownloading(id);
            break;
        case OP_REDOWNLOAD:
            r = store->ResetForRedownload(id, fresh, 0);
            break;
        }
        EXPECT_EQ(c.nResult, r);
        EXPECT_EQ(c.nNewStatus, Get(id).Status);
        const auto told = notices.Take();
        if (c.nNoticeKind == 0) {
            // The expected value in the row has no meaning when no notice is due, so it is not
            // looked at here.
            EXPECT_TRUE(told.empty());
        } else {
            ASSERT_EQ(1u, told.size());
            EXPECT_EQ(c.nNoticeKind, told[0].nKind);
            EXPECT_EQ(c.nNoticeValue, told[0].nValue);
            EXPECT_EQ(id, told[0].nURLID);
        }
        EXPECT_EQ(c.bWritten, before != FileContent(URLFile()));
    }
}

// A download that cannot be resumed, such as a live stream, is finished when it is stopped while
// receiving. What has arrived becomes its size, so 12345 bytes received give Size 12345.
TEST_F(DownloadStoreTest, StopDetails)
{
    DOWNLOAD_ITEM item = Item(QStringLiteral("http://h/live"), STATUS_QUEUED);
    item.CanbeResumed = 0;
    uint32_t id = 0;
    ASSERT_EQ(0u, store->AddItem(id, item));
    ASSERT_EQ(1u, store->SetConnecting(id));
    ASSERT_EQ(1u, store->SetDownloading(id));
    JOB_PROGRESS progress;
    progress.nReceived = 12345;
    progress.nElapsed = 9;
    CByteBuffer blocks("\x05\x06", 2);
    // Moves the clock on after the add, so that the completion date can be told apart from the
    // creation date.
    now = kNow + 100;
    ASSERT_EQ(1u, store->StopItem(id, blocks, &progress));
    DOWNLOAD_ITEM got = Get(id);
    EXPECT_EQ(STATUS_COMPLETED, got.Status);
    EXPECT_EQ(kNow + 100, got.CompleteDate);
    EXPECT_EQ(12345, got.Size);
    EXPECT_EQ(12345, got.TotalBytesReceived);
    EXPECT_TRUE(blocks == got.BlockInfo);

    // StartState is memory only: after a restart a scheduled download stops as 1.
    item = Item(QStringLiteral("http://h/sched"), STATUS_QUEUED);
    item.StartState = STATUS_SCHEDULED;
    ASSERT_EQ(0u, store->AddItem(id, item));
    // Reopening loses the start state and also sets the queued download back to STOPPED. With the
    // start state gone, queueing and stopping it again ends in STOPPED and not in SCHEDULED.
    ASSERT_EQ(1u, Reopen());
    ASSERT_EQ(STATUS_STOPPED, Get(id).Status); // reset at load
    ASSERT_EQ(1u, store->QueueItem(id));
    ASSERT_EQ(1u, store->StopItem(id, CByteBuffer(), nullptr));
    EXPECT_EQ(STATUS_STOPPED, Get(id).Status);
}

// A running download saves its blocks and counters from time to time without changing status. The
// call is refused before the download is receiving, writes to the file immediately when it
// succeeds, and sends no notice, since nothing visible to observers has changed.
TEST_F(DownloadStoreTest, ResumeStateOfARunningDownloadReachesTheFile)
{
    const uint32_t id = Add(QStringLiteral("http://h/running"), STATUS_QUEUED);
    JOB_PROGRESS progress;
    progress.nReceived = 8192;
    progress.nElapsed = 31;
    const CByteBuffer blocks("\x01\x02\x03", 3);
    EXPECT_EQ(0u, store->SaveResumeState(id, blocks, progress)) << "only while downloading";
    ASSERT_EQ(1u, store->SetConnecting(id));
    ASSERT_EQ(1u, store->SetDownloading(id));
    notices.Take();
    const QByteArray before = FileContent(URLFile());
    ASSERT_EQ(1u, store->SaveResumeState(id, blocks, progress));
    EXPECT_NE(before, FileContent(URLFile())) << "written at once";
    EXPECT_TRUE(notices.Take().empty());

    // As after a crash: the next start finds the state the download last saved.
    ASSERT_EQ(1u, Reopen());
    const DOWNLOAD_ITEM got = Get(id);
    // The file never saw the connecting or downloading status, and the queued one it did hold is
    // set back at load, so the download is ready to be resumed from the saved blocks.
    EXPECT_EQ(STATUS_STOPPED, got.Status);
    EXPECT_TRUE(blocks == got.BlockInfo);
    EXPECT_EQ(8192, got.TotalBytesReceived);
    EXPECT_EQ(31u, got.Elapsed);
}

TEST_F(DownloadStoreTest, QueueAndProgressDetails)
{
    const uint32_t id = Add(QStringLiteral("http://h/q"), STATUS_NOT_STARTED);
    now = kNow + 10;
    ASSERT_EQ(1u, store->QueueItem(id));
    ASSERT_EQ(1u, store->SetConnecting(id));
    ASSERT_EQ(1u, store->SetDownloading(id));
    JOB_PROGRESS progress;
    progress.nReceived = 500;
    progress.nSpeed = 50;
    ASSERT_EQ(1u, store->UpdateProgress(id, progress));
    // Completion takes the received count as the final size, so 500 bytes received become Size
    // 500.
    ASSERT_EQ(1u, store->CompleteItem(id, &progress, QStringLiteral("/dl/q")));
    DOWNLOAD_ITEM got = Get(id);
    EXPECT_EQ(500, got.Size);
    EXPECT_EQ(kNow + 10, got.StartDate);
    now = kNow + 20;
    // Queueing a completed download starts it over: the received count and the completion date are
    // cleared, while the size and the first start date stay. The clock was moved to +20 beforehand
    // to show that the start date is not stamped again.
    ASSERT_EQ(1u, store->QueueItem(id));
    got = Get(id);
    EXPECT_EQ(0, got.TotalBytesReceived);
    EXPECT_EQ(0, got.CompleteDate);
    EXPECT_EQ(500, got.Size);
    EXPECT_EQ(kNow + 10, got.StartDate); // kept
    ASSERT_EQ(1u, store->SetConnecting(id));
    notices.Take();
    progress.nReceived = 0;
    ASSERT_EQ(1u, store->UpdateProgress(id, progress));
    progress.nReceived = 7;
    ASSERT_EQ(1u, store->UpdateProgress(id, progress));
    // A zero after 7 does not wipe the count, yet the call still succeeds and still sends a
    // notice. That is why three notices are expected for three updates while the total stays at 7.
    progress.nReceived = 0;
    ASSERT_EQ(1u, store->UpdateProgress(id, progress)); // status 6: 0 is not taken
    EXPECT_EQ(7, Get(id).TotalBytesReceived);
    const auto told = notices.Take();
    ASSERT_EQ(3u, told.size());
    EXPECT_EQ(NOTIFY_PROGRESS, told[0].nKind);
}

TEST_F(DownloadStoreTest, FieldUpdatesAndNotices)
{
    const uint32_t id = Add(QStringLiteral("http://h/f"), STATUS_STOPPED);
    int32_t old = -9;
    // SetPriority returns the download's status and hands the previous priority back through its
    // last argument. An unknown id gives 0.
    EXPECT_EQ(STATUS_STOPPED, store->SetPriority(id, 1, old));
    EXPECT_EQ(5, old);
    EXPECT_EQ(0, store->SetPriority(999, 1, old));
    // A split number of 0 is raised to 1, since a download needs at least one part.
    EXPECT_EQ(1u, store->SetSplitDownloadNum(id, 0));
    EXPECT_EQ(1u, Get(id).SplitDownloadNum);
    EXPECT_EQ(1u, store->SetCategory(id, 4));
    EXPECT_EQ(0u, store->SetCategory(id, 9));
    EXPECT_EQ(1u, store->SetLogin(id, QStringLiteral("u"), QStringLiteral("p")));
    EXPECT_EQ(1u, store->SetSize(id, 1LL << 40, 0));
    auto told = notices.Take();
    // Five calls succeeded, for priority, split number, category, login and size, and each sent
    // one notice. The unknown id and the missing category 9 sent none, which puts the category
    // change at index 2.
    ASSERT_EQ(5u, told.size());
    EXPECT_EQ(NOTIFY_URLUPDATE, told[2].nKind);
    EXPECT_EQ(4u, told[2].nCatID);

    // File names: a notice only when the name changed; written when either did.
    const QByteArray before = FileContent(URLFile());
    // With 0 as the third argument the temporary name is not taken over, and the file name is the
    // one already stored. Nothing changes, so nothing is sent or written.
    EXPECT_EQ(1u, store->SetFileNames(id, QStringLiteral("/dl/file"), 0, QString()));
    EXPECT_TRUE(notices.Take().empty());
    EXPECT_EQ(before, FileContent(URLFile()));
    EXPECT_EQ(1u, store->SetFileNames(id, QStringLiteral("/dl/file"), 1, QStringLiteral("/tmp/t")));
    EXPECT_TRUE(notices.Take().empty());
    EXPECT_NE(before, FileContent(URLFile()));
    // Names are compared with regard to case, so "File" for "file" is a change. The empty
    // temporary name passed here is ignored again, and "/tmp/t" is still there after the reload.
    EXPECT_EQ(1u, store->SetFileNames(id, QStringLiteral("/dl/File"), 0, QString()));
    EXPECT_EQ(1u, notices.Take().size());

    ASSERT_EQ(1u, Reopen());
    const DOWNLOAD_ITEM got = Get(id);
    EXPECT_EQ(1, got.Priority);
    EXPECT_EQ(4u, got.CatID);
    EXPECT_EQ(QStringLiteral("p"), got.Passwd);
    EXPECT_EQ(1LL << 40, got.Size);
    EXPECT_EQ(QStringLiteral("/dl/File"), got.FileName);
    EXPECT_EQ(QStringLiteral("/tmp/t"), got.TempFileName);
}

// The call reports only whether it removed something: 1 for 150 downloads, then 0 when none is
// left. It sends no notices for the single downloads, so whoever shows a list has to refresh it
// after the call.
TEST_F(DownloadStoreTest, DeleteCompletedRemovesOnlyCompleted)
{
    // More than one batch of the file's deletions.
    std::vector<uint32_t> done;
    for (int i = 0; i < 150; ++i) {
        done.push_back(Add(QStringLiteral("http://h/a%1").arg(i), STATUS_COMPLETED));
        store->CompleteItem(done.back(), nullptr, QStringLiteral("/dl/a%1").arg(i));
    }
    const uint32_t b = Add(QStringLiteral("http://h/b"), STATUS_STOPPED);
    notices.Take();
    EXPECT_EQ(1u, store->DeleteCompleted());
    EXPECT_TRUE(notices.Take().empty());
    EXPECT_EQ(0u, store->DeleteCompleted());
    // The reload proves that the deletions reached the file and that the stopped download survived
    // among them.
    ASSERT_EQ(1u, Reopen());
    DOWNLOAD_ITEM item;
    for (uint32_t a : done)
        EXPECT_EQ(0u, store->GetItem(a, item)) << a;
    EXPECT_EQ(1u, store->GetItem(b, item));
}

// Completed downloads are purged at load once their age in whole days is above the limit. With a
// limit of 60, an age of 60 days and 23 hours still counts as 60 and is kept, and 61 days is
// removed. A date in the future is kept, a missing date is removed, and a limit of 0 switches the
// purge off.
TEST_F(DownloadStoreTest, PurgeTable)
{
    struct Case
    {
        const char *name;
        uint32_t days;
        int64_t age;
        bool kept;
    };
    const Case cases[] = {
        {"60 d 23 h", 60, 60 * 86400 + 23 * 3600, true},
        {"61 d", 60, 61 * 86400, false},
        {"61 d in the future", 60, -61 * 86400, true},
        {"no date", 60, kNow, false},
        {"0 days, 23 h", 0, 23 * 3600, true},
        {"0 days, 25 h: 0 keeps every one", 0, 25 * 3600, true},
        {"0 days, a year", 0, 365 * 86400, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        COMPLETION_OPTIONS completion = settings.GetCompletion();
        completion.DaysToKeep = c.days;
        settings.SetCompletion(completion);
        // The clock is set back while the download is added and completed, then returned to the
        // present for the load. For the row without a date the age equals kNow, so the clock reads
        // 0 and the completion date is stored as "none".
        now = kNow - c.age;
        const uint32_t id = Add(QStringLiteral("http://h/p/%1").arg(c.name), STATUS_QUEUED);
        // A stopped download of the same age must stay in every row, because only completed ones
        // are subject to the purge.
        const uint32_t other = Add(QStringLiteral("http://h/o/%1").arg(c.name), STATUS_STOPPED);
        ASSERT_EQ(1u, store->CompleteItem(id, nullptr, QStringLiteral("/dl/p")));
        now = kNow;
        ASSERT_EQ(1u, Reopen());
        DOWNLOAD_ITEM item;
        EXPECT_EQ(c.kept ? 1u : 0u, store->GetItem(id, item));
        EXPECT_EQ(1u, store->GetItem(other, item));
        ASSERT_EQ(1u, Reopen()); // the file holds the same
        EXPECT_EQ(c.kept ? 1u : 0u, store->GetItem(id, item));
        // Clears both downloads so that the next row starts from an empty store. The second may be
        // gone already, so the results are not checked.
        store->DeleteItem(other);
        store->DeleteItem(id);
    }
}

// Purging a record that takes up a lot of space must return that space once and in full. Two new
// long records are then added, which may reuse it; if a piece were handed out twice, one would
// overwrite the other.
TEST_F(DownloadStoreTest, PurgeOfALongRecordKeepsTheFreeListSound)
{
    DOWNLOAD_ITEM item = Item(QStringLiteral("http://h/long"), STATUS_QUEUED);
    // The cookie is used merely to make the record long. The later ones are filled with different
    // letters, so a mix-up between them would show in the comparison.
    item.Cookie = QString(20000, QLatin1Char('c'));
    uint32_t id = 0;
    now = kNow - 90 * 86400;
    ASSERT_EQ(0u, store->AddItem(id, item));
    ASSERT_EQ(1u, store->CompleteItem(id, nullptr, QStringLiteral("/dl/long")));
    const uint32_t keep = Add(QStringLiteral("http://h/keep"));
    now = kNow;
    ASSERT_EQ(1u, Reopen());
    // The count covers the load that has just run: one download removed, while the unfinished
    // neighbour stays.
    EXPECT_EQ(1u, store->GetPurgedCount());
    DOWNLOAD_ITEM a = Item(QStringLiteral("http://h/after1"));
    a.Cookie = QString(9000, QLatin1Char('a'));
    DOWNLOAD_ITEM b = Item(QStringLiteral("http://h/after2"));
    b.Cookie = QString(9000, QLatin1Char('b'));
    uint32_t ida = 0, idb = 0;
    ASSERT_EQ(0u, store->AddItem(ida, a));
    ASSERT_EQ(0u, store->AddItem(idb, b));
    ASSERT_EQ(1u, Reopen());
    EXPECT_EQ(a.Cookie, Get(ida).Cookie);
    EXPECT_EQ(b.Cookie, Get(idb).Cookie);
    EXPECT_EQ(QStringLiteral("http://h/keep"), Get(keep).URL);
    EXPECT_EQ(0u, store->GetSkippedCount());
}

// No transfer is running right after a start, so statuses that claim one are corrected. Queued,
// connecting and receiving downloads become STOPPED, except that an interrupted stream becomes
// FAILED. Scheduled and not yet started ones are left as they were, streaming or not.
TEST_F(DownloadStoreTest, RunningStatusesAreSetBackAtLoad)
{
    struct Case
    {
        int32_t status;
        uint32_t streaming;
        int32_t after;
    };
    const Case cases[] = {{STATUS_DOWNLOADING, 0, STATUS_STOPPED},
                          {STATUS_DOWNLOADING, 1, STATUS_FAILED},
                          {STATUS_QUEUED, 0, STATUS_STOPPED},
                          {STATUS_CONNECTING, 0, STATUS_STOPPED},
                          {STATUS_SCHEDULED, 0, STATUS_SCHEDULED},
                          {STATUS_NOT_STARTED, 1, STATUS_NOT_STARTED}};
    std::vector<uint32_t> ids;
    for (const Case &c : cases) {
        // The status and the streaming flag are both part of the address, since two rows share the
        // same status and would otherwise be duplicates.
        DOWNLOAD_ITEM item = Item(QStringLiteral("http://h/r%1-%2").arg(c.status).arg(c.streaming), c.status);
        item.IsStreaming = c.streaming;
        uint32_t id = 0;
        ASSERT_EQ(0u, store->AddItem(id, item));
        ids.push_back(id);
    }
    ASSERT_EQ(1u, Reopen());
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(cases[i].after, Get(ids[i]).Status) << i;
        std::vector<uint32_t> byStatus;
        // Lookup by status has to agree with the corrected value. Had only the record been changed
        // and not what the search uses, the id would still be found under its old status.
        store->GetURLIDsByStatus(cases[i].after, byStatus);
        EXPECT_NE(byStatus.end(), std::find(byStatus.begin(), byStatus.end(), ids[i]));
    }
}

// One unreadable record costs only itself: it is counted as skipped, the others load, and the file
// stays in place. Setting the whole file aside is kept for a header that cannot be used.
TEST_F(DownloadStoreTest, DamagedRecordIsSkippedWhileTheOthersLoad)
{
    const uint32_t a = Add(QStringLiteral("http://h/a"));
    const uint32_t b = Add(QStringLiteral("http://h/b"));
    // The record is written by a second database object on the same file, so the store has to let
    // go of it first.
    CloseStore();
    CPropertyBag bag;
    bag.SetDword(QStringLiteral("URLID"), 50);
    bag.SetString(QStringLiteral("URL"), QStringLiteral("http://h/bad"));
    // A date in 2020 with month 13, which the codec answers by rejecting the record.
    const char month13[16] = {'\xe4', '\x07', 13, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    bag.SetBytes(QStringLiteral("CreatDate"), reinterpret_cast<const uint8_t *>(month13), 16);
    AddRawRecord(Folder(), 50, bag);
    ASSERT_EQ(1u, OpenStore());
    EXPECT_EQ(2u, store->GetCount());
    EXPECT_EQ(1u, store->GetSkippedCount());
    EXPECT_EQ(QStringLiteral("http://h/a"), Get(a).URL);
    EXPECT_EQ(QStringLiteral("http://h/b"), Get(b).URL);
    EXPECT_TRUE(SetAsideFiles(Folder(), QStringLiteral("QNURLs")).isEmpty());
}

// The two files are judged separately. A damaged category file is put away and replaced by one
// with the built-in categories, while the downloads stay, even though one of them refers to a
// category that no longer exists.
TEST_F(DownloadStoreTest, BadHeaderSetsAsideOnlyThatFile)
{
    uint32_t cat = 0;
    ASSERT_EQ(1u, store->AddCategory(1, cat, QStringLiteral("Mine"), QString(), 0, QString()));
    const uint32_t a = Add(QStringLiteral("http://h/a"), STATUS_NOT_STARTED, cat);
    CloseStore();
    {
        // Opened for reading and writing, so the file is not cut short: the first 64 bytes are
        // overwritten and everything after them stays.
        QFile f(CategoryFile());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(64, '\x5a'));
    }
    const QByteArray damaged = FileContent(CategoryFile());
    ASSERT_EQ(1u, OpenStore());
    const QStringList aside = SetAsideFiles(Folder(), QStringLiteral("QNCats"));
    ASSERT_EQ(1, aside.size());
    // The file put away must hold the damaged bytes unchanged, so that its content can still be
    // examined or rescued.
    EXPECT_EQ(damaged, FileContent(Folder() + QLatin1Char('/') + aside[0]));
    EXPECT_TRUE(SetAsideFiles(Folder(), QStringLiteral("QNURLs")).isEmpty());
    EXPECT_TRUE(store->IsCategoryFileCreated());
    EXPECT_EQ((std::vector<uint32_t> {2, 3, 4, 5}), ChildIDs(*store, 1));
    // A download whose category is unknown after loading is moved to category 0 and not dropped.
    EXPECT_EQ(0u, Get(a).CatID); // its category went with the damaged file
}

TEST_F(DownloadStoreTest, WrongVersionOrSignatureIsSetAside)
{
    // The first round writes the right signature with version 2, the second the right version 3
    // with a foreign signature, so each check is exercised without the other.
    for (int variant = 0; variant < 2; ++variant) {
        Add(QStringLiteral("http://h/v%1").arg(variant));
        CloseStore();
        CRecordDatabase db;
        uint32_t created = 0;
        // The old file has to go first, so that Open creates a new one with the wrong header and
        // does not meet the existing one.
        QFile::remove(URLFile());
        ASSERT_EQ(DB_OK,
                  db.Open(created, Folder(), QStringLiteral("QNURLs"),
                          variant ? QStringLiteral("Other") : QStringLiteral("QuarnDM"), variant ? 3 : 2, 0,
                          1, 1024, 8192));
        db.Close(0);
        const QByteArray before = FileContent(URLFile());
        ASSERT_EQ(1u, OpenStore());
        EXPECT_EQ(0u, store->GetCount());
        const QStringList aside = SetAsideFiles(Folder(), QStringLiteral("QNURLs"));
        ASSERT_EQ(1, aside.size()) << aside.join(QLatin1Char(' ')).toStdString();
        // Removes what this round put away; the next round again expects exactly one such file.
        for (const QString &name : aside)
            QFile::remove(Folder() + QLatin1Char('/') + name);
        Q_UNUSED(before);
    }
}

// Opening with 1 asks for empty files, but the old ones are kept under another name. The downloads
// can still be recovered byte for byte.
TEST_F(DownloadStoreTest, RecreateSetsBothFilesAside)
{
    Add(QStringLiteral("http://h/a"));
    const QByteArray urls = FileContent(URLFile());
    CloseStore();
    ASSERT_EQ(1u, OpenStore(1));
    EXPECT_EQ(0u, store->GetCount());
    const QStringList aside = SetAsideFiles(Folder(), QStringLiteral("QNURLs"));
    ASSERT_EQ(1, aside.size());
    EXPECT_EQ(urls, FileContent(Folder() + QLatin1Char('/') + aside[0]));
    EXPECT_EQ(1, SetAsideFiles(Folder(), QStringLiteral("QNCats")).size());
}

// A folder belongs to one open store at a time. The refusal has to be told apart from damage:
// files in use must not be set aside, or the first store would lose them while working.
TEST_F(DownloadStoreTest, SecondStoreOnTheSameFolderIsRefused)
{
    CDownloadStore second;
    second.SetDataFolder(Folder());
    second.Init();
    EXPECT_EQ(0u, second.Open());
    EXPECT_TRUE(second.GetLastError().contains(QStringLiteral("in use")));
    EXPECT_EQ(0u, second.GetCount());
    // The first store's files are untouched.
    EXPECT_TRUE(SetAsideFiles(Folder(), QStringLiteral("QNURLs")).isEmpty());
    // The first store must still accept downloads after the failed attempt.
    Add(QStringLiteral("http://h/still"));
}

// A plain file stands where the folder should be, so neither a normal open nor one that recreates
// the files can succeed. The calls afterwards must fail in their usual way and not crash: AddItem
// with its refusal value 2, the others with 0.
TEST_F(DownloadStoreTest, UnusableFolderLeavesTheStoreClosed)
{
    CloseStore();
    const QString file = home.Path() + QStringLiteral("/plain");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    CDownloadStore broken;
    broken.SetDataFolder(file);
    broken.Init();
    EXPECT_EQ(0u, broken.Open());
    EXPECT_EQ(0u, broken.Open(1));
    EXPECT_FALSE(broken.GetLastError().isEmpty());
    uint32_t id = 0;
    DOWNLOAD_ITEM item;
    EXPECT_EQ(2u, broken.AddItem(id, Item(QStringLiteral("http://h/x"))));
    EXPECT_EQ(0u, broken.GetItem(1, item));
    EXPECT_EQ(0u, broken.GetCount());
    EXPECT_EQ(0u, broken.QueueItem(1));
    std::vector<uint32_t> ids;
    EXPECT_EQ(0u, broken.GetAllURLIDs(ids));
    uint32_t cat = 0;
    EXPECT_EQ(0u, broken.AddCategory(1, cat, QStringLiteral("x"), QString(), 0, QString()));
    // Closing a store that never opened is allowed.
    broken.Close();
}

// Closing empties the view from outside but not the file, so the download is back after the
// reopen. Each call made in between has to report failure and leave the file as it is.
TEST_F(DownloadStoreTest, EveryOperationFailsAfterClose)
{
    const uint32_t id = Add(QStringLiteral("http://h/a"));
    store->Close();
    DOWNLOAD_ITEM item;
    uint32_t out = 0;
    EXPECT_EQ(0u, store->GetCount());
    EXPECT_EQ(0u, store->GetItem(id, item));
    EXPECT_EQ(2u, store->AddItem(out, Item(QStringLiteral("http://h/b"))));
    EXPECT_EQ(0u, store->DeleteItem(id));
    EXPECT_EQ(0u, store->SetFailed(id, 1));
    EXPECT_EQ(0u, store->UpdateProgress(id, JOB_PROGRESS {}));
    store->Close(); // twice is harmless
    ASSERT_EQ(1u, Reopen());
    EXPECT_EQ(1u, store->GetCount());
}

// An observer that reads and writes the store from inside its notice.
class ReentrantObserver : public CStoreObserver
{
public:
    explicit ReentrantObserver(CDownloadStore &store)
        : m_store(store)
    {
    }
    int HandleNotice(const NOTIFY_RECORD &notice) override
    {
        // Other kinds are ignored, and this is needed: SetPriority below sends a notice of its
        // own, so reacting to that one would call SetPriority again without end.
        if (notice.nKind != NOTIFY_URLINSERT)
            return 1;
        DOWNLOAD_ITEM item;
        m_nFound += m_store.GetItem(notice.nURLID, item);
        int32_t old = 0;
        m_store.SetPriority(notice.nURLID, 0, old);
        return 1;
    }
    // Only a reference, so the store has to outlive the observer's use of it.
    CDownloadStore &m_store;
    uint32_t m_nFound = 0;
};

// The store must not hold a lock that its own methods need while it tells observers, or the calls
// made from the notice would hang. It must also have finished the insert by then, since the
// observer looks the new download up.
TEST_F(DownloadStoreTest, ObserverMayCallTheStoreFromItsNotice)
{
    ReentrantObserver observer(*store);
    store->Attach(&observer);
    const uint32_t id = Add(QStringLiteral("http://h/re"));
    // The observer lives on this test's stack, so it is detached before it goes out of scope and
    // before the store is closed.
    store->Detach(&observer);
    // Exactly one successful lookup: the notice caused by the priority change did not count as an
    // insert.
    EXPECT_EQ(1u, observer.m_nFound);
    EXPECT_EQ(0, Get(id).Priority);
}

} // namespace
