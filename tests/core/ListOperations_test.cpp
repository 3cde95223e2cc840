/*
 * Runs CListOperations against a store and real files under a home folder, then checks what is
 * left in the list and on disk. Requests go in through QueueListOp and are carried out by a
 * worker, so a test that queues calls WaitIdle before it looks at the results. Priority, category
 * and redownload calls are checked straight after they return. RecordingHost collects the messages
 * the operations send out.
 */
#include "support/ListTestSupport.h"

#include "core/list/ListOperations.h"

#include <QDir>
#include <QFile>
#include <mutex>

using namespace quarn::test;

namespace {

// The lock covers calls that arrive from the worker; the tests read the lists directly, after
// WaitIdle has returned.
class RecordingHost : public IListOpHost
{
public:
    void PostReselectRows(int32_t first, int32_t last) override
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        reselects.emplace_back(first, last);
    }
    void PostCloseStatusWindow(uint32_t id) override
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        closed.push_back(id);
    }
    void PostOpenFile(const QString &path) override
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        opened.push_back(path);
    }
    std::vector<std::pair<int32_t, int32_t>> reselects;
    std::vector<uint32_t> closed;
    QStringList opened;

private:
    std::mutex m_mutex;
};

class ListOperationsTest : public ListStoreFixture
{
protected:
    void SetUp() override
    {
        ListStoreFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(home.Path() + QStringLiteral("/dl")));
        ops = std::make_unique<CListOperations>(sharedStore, nullptr, settings);
        ops->SetHost(&host);
    }
    void TearDown() override
    {
        // The operations object has to go before the fixture tears down the store it uses; SetUp
        // takes the opposite order for the same reason.
        ops.reset();
        ListStoreFixture::TearDown();
    }

    // A download with its target or temporary file on disk.
    uint32_t WithFiles(const QString &name, bool finished)
    {
        // The file name is read back from the store because the temporary name is built on it. An
        // unfinished download has just the temporary file on disk; a finished one also has its
        // target and passes through queued, connecting and downloading before completion.
        const uint32_t id = Add(name, STATUS_NOT_STARTED);
        DOWNLOAD_ITEM item;
        EXPECT_TRUE(store.GetItem(id, item));
        const QString temp = item.FileName + QStringLiteral(".qn#");
        store.SetFileNames(id, item.FileName, 1, temp);
        Touch(temp);
        if (finished) {
            Touch(item.FileName);
            store.QueueItem(id);
            store.SetConnecting(id);
            store.SetDownloading(id);
            JOB_PROGRESS progress;
            store.CompleteItem(id, &progress, item.FileName);
        }
        return id;
    }
    static void Touch(const QString &path)
    {
        // ASSERT_TRUE leaves the enclosing function without a value, so a function that uses it
        // must return void.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    QString Target(const QString &name) const { return home.Path() + QStringLiteral("/dl/") + name; }

    RecordingHost host;
    std::unique_ptr<CListOperations> ops;
};

TEST_F(ListOperationsTest, RemoveAndDeleteTouchOnlyTheirOwnFiles)
{
    // A finished download loses its target when the request is a delete and DeleteRemovesFile is
    // on; a remove leaves it even with the option on. An unfinished one loses its temporary file
    // either way, so targetStays is not read in those rows.
    const struct
    {
        const char *name;
        bool finished;
        uint32_t kind;
        bool removesFile;
        bool targetStays;
    } kCases[] = {
        {"f-remove.bin", true, LISTOP_REMOVE, true, true},
        {"f-delete-keep.bin", true, LISTOP_DELETE, false, true},
        {"f-delete.bin", true, LISTOP_DELETE, true, false},
        {"u-remove.bin", false, LISTOP_REMOVE, false, false},
        {"u-delete.bin", false, LISTOP_DELETE, true, false},
    };
    for (const auto &c : kCases) {
        GENERAL_OPTIONS general = settings.GetGeneral();
        general.DeleteRemovesFile = c.removesFile ? 1 : 0;
        settings.SetGeneral(general);
        const QString name = QString::fromLatin1(c.name);
        const uint32_t id = WithFiles(name, c.finished);
        LIST_OP_REQUEST request;
        request.nKind = c.kind;
        request.nLastRow = 4;
        request.ids = {id};
        ASSERT_TRUE(ops->QueueListOp(request));
        ASSERT_TRUE(ops->WaitIdle(10000));
        DOWNLOAD_ITEM item;
        EXPECT_FALSE(store.GetItem(id, item)) << c.name;
        if (c.finished) {
            EXPECT_EQ(c.targetStays, QFile::exists(Target(name))) << c.name;
        } else {
            EXPECT_FALSE(QFile::exists(Target(name) + QStringLiteral(".qn#"))) << c.name;
        }
    }
    // One close message arrives per case, finished or not. The requests give 4 as the last row,
    // and the final reselect covers rows 4 to 4.
    EXPECT_EQ(5u, host.closed.size());
    EXPECT_EQ((std::pair<int32_t, int32_t>(4, 4)), host.reselects.back());
}

TEST_F(ListOperationsTest, AFileNameThatLeadsElsewhereIsNotDeleted)
{
    GENERAL_OPTIONS general = settings.GetGeneral();
    general.DeleteRemovesFile = 1;
    settings.SetGeneral(general);
    const QString precious = home.Path() + QStringLiteral("/precious.txt");
    Touch(precious);
    const uint32_t id = Add(QStringLiteral("x.bin"), STATUS_NOT_STARTED);
    // The temporary name is pointed at a file outside the download folder. With file deletion
    // switched on, the entry still goes but the file must survive.
    store.SetFileNames(id, Target(QStringLiteral("x.bin")), 1, precious);
    ASSERT_TRUE(ops->QueueListOp(LIST_OP_REQUEST {LISTOP_DELETE, -1, 0, {id}}));
    ASSERT_TRUE(ops->WaitIdle(10000));
    DOWNLOAD_ITEM item;
    EXPECT_FALSE(store.GetItem(id, item));
    EXPECT_TRUE(QFile::exists(precious));
}

TEST_F(ListOperationsTest, RequestsMadeWhileTheWorkerWaitsAreNotLost)
{
    // Marked downloading with no job behind it: the stop changes nothing, so
    // the worker waits out its limit, then goes on.
    ops->SetStopWait(10, 400);
    const uint32_t stuck = Add(QStringLiteral("stuck.bin"), STATUS_NOT_STARTED);
    store.QueueItem(stuck);
    store.SetConnecting(stuck);
    store.SetDownloading(stuck);
    const uint32_t second = Add(QStringLiteral("second.bin"), STATUS_STOPPED);
    const uint32_t third = WithFiles(QStringLiteral("third.bin"), true);
    // This removal keeps the worker waiting for a stop that does not come, so the next two
    // requests arrive while it is busy. The open request later reports the finished third.bin and
    // passes over second.bin.
    ASSERT_TRUE(ops->QueueListOp(LIST_OP_REQUEST {LISTOP_REMOVE, -1, 0, {stuck}}));
    ASSERT_TRUE(ops->QueueListOp(LIST_OP_REQUEST {LISTOP_REMOVE, -1, 1, {second}}));
    ASSERT_TRUE(ops->QueueListOp(LIST_OP_REQUEST {LISTOP_OPEN, -1, -1, {third, second}}));
    EXPECT_FALSE(ops->QueueListOp(LIST_OP_REQUEST {LISTOP_STOP, 0, -1, {}})); // nothing to do
    ASSERT_TRUE(ops->WaitIdle(10000));
    DOWNLOAD_ITEM item;
    EXPECT_FALSE(store.GetItem(stuck, item));
    EXPECT_FALSE(store.GetItem(second, item));
    EXPECT_EQ(QStringList {Target(QStringLiteral("third.bin"))}, host.opened);
}

TEST_F(ListOperationsTest, PriorityCategoryAndFolder)
{
    const uint32_t id = Add(QStringLiteral("p.bin"), STATUS_NOT_STARTED);
    // Id 999 was not added here; it must not keep the valid id beside it from being changed.
    ops->SetPriority({id, 999}, 2);
    DOWNLOAD_ITEM item;
    ASSERT_TRUE(store.GetItem(id, item));
    EXPECT_EQ(2, item.Priority);
    uint32_t category = 0;
    ASSERT_TRUE(store.AddCategory(1, category, QStringLiteral("C"), home.Path(), 0, QString()));
    ops->MoveToCategory({id}, category);
    ASSERT_TRUE(store.GetItem(id, item));
    EXPECT_EQ(category, item.CatID);
    // Moving to a category changes CatID but not where the file lies, so the folder is still dl,
    // not the category's own. Id 0 falls back to the configured download folder.
    EXPECT_EQ(home.Path() + QStringLiteral("/dl/"), ops->FolderToOpen(id));
    EXPECT_EQ(settings.GetCompletion().DownloadDir, ops->FolderToOpen(0));
}

TEST_F(ListOperationsTest, RedownloadWithScheduleStartsNoJob)
{
    const uint32_t id = WithFiles(QStringLiteral("r.bin"), true);
    DOWNLOAD_ITEM item;
    ASSERT_TRUE(store.GetItem(id, item));
    // The stopped download is refused, while the finished one below is accepted and ends up
    // scheduled rather than queued.
    EXPECT_FALSE(ops->Redownload(Add(QStringLiteral("n.bin"), STATUS_STOPPED), item, 1, false, true));
    ASSERT_TRUE(ops->Redownload(id, item, 3, false, false));
    ASSERT_TRUE(store.GetItem(id, item));
    EXPECT_EQ(STATUS_SCHEDULED, item.Status);
    EXPECT_TRUE(QFile::exists(Target(QStringLiteral("r.bin")))); // not asked to delete
}

} // namespace
