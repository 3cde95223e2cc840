// A download whose process is killed: what the running saves put in the store
// lets the next run go on from there instead of from zero.
#include "JobTestSupport.h"

#include "engine/jobs/NewBlockAllocator.h"
#include "support/FaultyHttpServer.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

using namespace quarn::test;

namespace {

constexpr uint64_t kCell = 4096;
constexpr uint64_t kBlock = 16 * kCell;

// The engine in a child process over the test's store folder; killed with
// SIGKILL when the test is done with it, however it ends.
class CrashChild
{
public:
    bool Start(const QString &storeFolder, uint32_t id, uint32_t intervalMs)
    {
        const QByteArray folder = storeFolder.toLocal8Bit();
        const QByteArray idText = QByteArray::number(id);
        const QByteArray interval = QByteArray::number(intervalMs);
        char *argv[] = {const_cast<char *>(QUARN_JOB_CRASH_CHILD), const_cast<char *>(folder.constData()),
                        const_cast<char *>(idText.constData()), const_cast<char *>(interval.constData()),
                        nullptr};
        return posix_spawn(&m_pid, QUARN_JOB_CRASH_CHILD, nullptr, nullptr, argv, environ) == 0;
    }
    // True when the child was still running and died of the kill.
    bool Kill()
    {
        if (m_pid <= 0)
            return false;
        kill(m_pid, SIGKILL);
        int status = 0;
        const bool reaped = waitpid(m_pid, &status, 0) == m_pid;
        m_pid = -1;
        return reaped && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
    ~CrashChild() { Kill(); }

private:
    pid_t m_pid = -1;
};

} // namespace

using DownloadingJobCrash = JobFixture;

TEST_F(DownloadingJobCrash, AKilledDownloadResumesFromItsLastSavedState)
{
    const QByteArray source = RandomBytes(qsizetype(96 * kBlock + 500), 31);
    FaultyHttpServer server(source);
    FaultyHttpServer::Options slow; // about 400 KB/s per connection
    slow.pieceBytes = 4096;
    slow.pauseMs = 10;
    server.SetOptions(slow);
    ASSERT_TRUE(server.Start());
    const uint32_t id = AddDownload(server.Url(), QStringLiteral("killed.bin"), 2);
    m_store.Close(); // the child holds the store while it runs

    constexpr uint32_t kIntervalMs = 300;
    CrashChild child;
    ASSERT_TRUE(child.Start(m_home.DataHome() + QStringLiteral("/store"), id, kIntervalMs));
    ASSERT_TRUE(WaitFor([&] { return server.BodyBytesSent() >= 10 * kBlock; }, 60000));
    // Whatever was sent by now is on disk and saved a few intervals later.
    const uint64_t sentThen = server.BodyBytesSent();
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * kIntervalMs + 300));
    ASSERT_TRUE(child.Kill()) << "the child was to die of SIGKILL in the middle of the download";

    ASSERT_EQ(1u, m_store.Open());
    const DOWNLOAD_ITEM stopped = Item(id);
    EXPECT_EQ(STATUS_STOPPED, stopped.Status);
    CNewBlockAllocator saved;
    ASSERT_EQ(1, saved.Init(uint64_t(source.size()), 0, stopped.BlockInfo)) << "a block state was saved";
    EXPECT_EQ(saved.GetDoneBytes(), uint64_t(stopped.TotalBytesReceived));
    // At most the last interval is lost, and the cells in flight of the two
    // connections at the moment of the last save.
    EXPECT_GE(saved.GetDoneBytes() + 2 * kBlock, sentThen);
    EXPECT_LT(saved.GetDoneBytes(), uint64_t(source.size())) << "the kill came too late";

    const auto cellDone = [&](uint64_t offset) {
        const uint32_t block = uint32_t(offset / kBlock);
        return saved.GetBlockState(block) == BLOCK_DONE
            || (offset % kBlock) / kCell < saved.GetBlockDoneCells(block);
    };
    const QByteArray onDisk = FileContent(stopped.TempFileName, "<missing>");
    for (uint64_t offset = 0; offset < uint64_t(source.size()); offset += kCell) {
        if (cellDone(offset)) {
            ASSERT_TRUE(onDisk.mid(qsizetype(offset), qsizetype(kCell))
                        == source.mid(qsizetype(offset), qsizetype(kCell)))
                << "a cell claimed at " << offset << " is not on disk";
        }
    }

    // The next run asks only for what the saved state lacks (the probe
    // excepted, which always asks from the start).
    server.ClearRequests();
    server.SetOptions({});
    RunJob(id, TaskFor(id));
    const DOWNLOAD_ITEM done = Item(id);
    ASSERT_EQ(STATUS_COMPLETED, done.Status);
    EXPECT_EQ(Sha256(FileContent(done.FileName, "<missing>")), Sha256(source));
    EXPECT_EQ(uint64_t(source.size()), uint64_t(done.TotalBytesReceived));
    for (const FaultyHttpServer::Request &request : server.Requests()) {
        if (request.first != 0) {
            EXPECT_FALSE(cellDone(request.first)) << "fetched again from " << request.first;
        }
    }
}
