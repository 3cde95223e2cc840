/*
 * Runs download jobs against scripted servers and checks what is left on disk and in the download
 * store when a transfer breaks off, is stopped, or cannot finish its file. A test scripts the
 * server's answers, adds a download, runs a job for it with RunJob or with StartJob and WaitEnd,
 * and then reads the stored record back with Item. Tests that step in halfway hold the server at a
 * known byte, so the job cannot finish before the change is made. Flags shared with a server
 * script are atomic and declared before the server, so they outlive it.
 */
#include "JobTestSupport.h"

#include "support/ScriptedServer.h"

#include <QRegularExpression>
#include <QStorageInfo>

#include <algorithm>

#include <csignal>
#include <sys/resource.h>

using namespace quarn::test;

namespace {

// The start of "Range: bytes=<n>-" in a request, 0 when there is none.
qsizetype RangeStart(const QByteArray &request)
{
    // The match is case-sensitive and takes only the start: "Range: bytes=28672-" gives 28672, and
    // an end after the dash is ignored.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Range: bytes=(\\d+)-")).match(QString::fromLatin1(request));
    // A request without a range counts as one from byte 0, so the range scripts answer it with a
    // 206 for the whole data.
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

// The head of a 206 answer that carries data from start to its end.
QByteArray PartialHead(const QByteArray &data, qsizetype start)
{
    // Content-Range names the last byte inclusively, hence size - 1. With 100000 bytes and start
    // 28672 this gives "bytes 28672-99999/100000" and a Content-Length of 71328. A start past the
    // end would make the length negative, so it is held at 0.
    return "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(start) + "-"
        + QByteArray::number(data.size() - 1) + "/" + QByteArray::number(data.size()) + "\r\nContent-Length: "
        + QByteArray::number(std::max<qsizetype>(data.size() - start, 0)) + "\r\n\r\n";
}

// Answers ranges as a server that takes them; `cut(index)` bytes of the body
// (all when negative) go out on connection `index`, which then waits for the
// client to close.
ScriptedServer::Script RangeScript(const QByteArray &data, std::function<qsizetype(int)> cut)
{
    // data and cut are captured by value, but a cut that itself captures by reference still needs
    // its test's variables alive while the server runs.
    return [data, cut](ScriptedServer::Connection &c) {
        const qsizetype start = RangeStart(c.ReadRequest());
        const QByteArray body = data.mid(start);
        const qsizetype limit = cut(c.Index());
        // The head announces the full rest even when the body is cut, so the client can tell that
        // bytes are missing.
        c.Send(PartialHead(data, start) + (limit < 0 ? body : body.left(limit)));
        // Keeping the connection open makes the client's stop end the transfer, not a close by the
        // server. A full body needs no wait.
        if (limit >= 0)
            c.WaitForPeerClose(10000);
    };
}

// A 200 answer of data that halts after 30000 bytes until `release` is set, so
// the test can change the download's target while the job waits.
ScriptedServer::Script HeldScript(const QByteArray &data, const std::atomic<bool> &release)
{
    // release is held by reference, so the caller's flag must outlive the server.
    return [data, &release](ScriptedServer::Connection &c) {
        c.ReadRequest();
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(data.size()) + "\r\n\r\n"
               + data.left(30000));
        // The result is not looked at: after 10 seconds the rest goes out even if the test never
        // set the flag, so a failed test does not hang here.
        WaitFor([&] { return release.load(); }, 10000);
        c.Send(data.mid(30000));
    };
}

} // namespace

using DownloadingJobReopen = JobFixture;

// Data is kept in whole cells of 4096 bytes. A cell that was only partly received is fetched again
// from its start.
TEST_F(DownloadingJobReopen, ADropInsideACellReopensAtThatCell)
{
    const QByteArray data = RandomBytes(100000, 5);
    // The first answer stops 100 bytes into cell 7 and the server closes.
    ScriptedServer server([&](ScriptedServer::Connection &c) {
        const qsizetype start = RangeStart(c.ReadRequest());
        const QByteArray body = data.mid(start);
        // The first connection carries 7 * 4096 + 100 = 28772 bytes, and the script's return then
        // ends it. A later connection gets all it asked for.
        c.Send(PartialHead(data, start) + (c.Index() == 0 ? body.left(7 * 4096 + 100) : body));
    });
    ASSERT_TRUE(server.Start());
    const uint32_t id = AddDownload(server.Url(QStringLiteral("/f")), QStringLiteral("drop.bin"));
    RunJob(id, TaskFor(id));
    const DOWNLOAD_ITEM item = Item(id);
    EXPECT_EQ(STATUS_COMPLETED, item.Status);
    EXPECT_EQ(data, FileContent(item.FileName, "<missing>"));
    // An assertion, because the next line reads the record of the second connection.
    ASSERT_EQ(2, server.ConnectionCount());
    // 28672 is 7 * 4096: the 100 bytes of the broken cell are dropped, not continued at 28772.
    EXPECT_TRUE(server.Received(1).contains("Range: bytes=28672-")) << server.Received(1).toStdString();
}

TEST_F(DownloadingJobReopen, StopAndResumeFetchOnlyTheMissingCells)
{
    // 328457 bytes: five full blocks of 65536 and a last one of 777, so the short block at the end
    // is covered too.
    const QByteArray data = RandomBytes(5 * 65536 + 777, 6);
    const qsizetype firstRun = 3 * 65536;
    // Connection 0 stops after 196608 bytes; the connections after it send everything from their
    // start.
    ScriptedServer server(RangeScript(data, [&](int index) { return index == 0 ? firstRun : -1; }));
    ASSERT_TRUE(server.Start());
    const uint32_t id = AddDownload(server.Url(QStringLiteral("/f")), QStringLiteral("resume.bin"));

    Running first = StartJob(id, TaskFor(id));
    // Stopping earlier would leave fewer complete blocks and move the offset that the second run
    // asks for.
    ASSERT_TRUE(WaitFor([&] { return first.job->GetProgress().nReceived >= uint64_t(firstRun); }));
    // The argument true asks for the download to be queued again, which WantsRequeue reports
    // below.
    first.job->Stop(true);
    WaitEnd(first);
    EXPECT_TRUE(first.job->WantsRequeue());
    DOWNLOAD_ITEM item = Item(id);
    ASSERT_EQ(STATUS_STOPPED, item.Status);
    EXPECT_EQ(firstRun, item.TotalBytesReceived);
    // The stored block state is what lets a later job know which parts it already has.
    EXPECT_NE(0u, item.BlockInfo.GetSize());
    EXPECT_EQ(item.BlockInfo, first.job->GetTask()->m_BlockInfo) << "the task keeps the state too";

    Running second = StartJob(id, TaskFor(id));
    WaitEnd(second);
    item = Item(id);
    EXPECT_EQ(STATUS_COMPLETED, item.Status);
    EXPECT_EQ(data, FileContent(item.FileName, "<missing>"));
    // The total is 328457, the first run's 196608 included, and not just the 131849 bytes that
    // were missing.
    EXPECT_EQ(int64_t(data.size()), item.TotalBytesReceived) << "the counter continues";
    EXPECT_FALSE(second.job->WantsRequeue());
    // The second run's probe, then one reopen at the first missing block.
    ASSERT_EQ(3, server.ConnectionCount());
    // 196608 is 3 * 65536, the end of what the first run stored.
    EXPECT_TRUE(server.Received(2).contains("Range: bytes=196608-")) << server.Received(2).toStdString();
}

TEST_F(DownloadingJobReopen, AFailedMoveKeepsTheTemporaryFileAndFails)
{
    const QByteArray data = RandomBytes(70000, 7);
    std::atomic<bool> release {false};
    ScriptedServer server(HeldScript(data, release));
    ASSERT_TRUE(server.Start());
    const uint32_t id = AddDownload(server.Url(QStringLiteral("/f")), QStringLiteral("moved.bin"));
    Running r = StartJob(id, TaskFor(id));
    // The server holds back the last 40000 bytes, so the job is still waiting when its temporary
    // name shows up in the store.
    ASSERT_TRUE(WaitFor([&] { return !Item(id).TempFileName.isEmpty(); }));
    const QString temp = Item(id).TempFileName;
    // The target now lies where no file can be made.
    ASSERT_EQ(1u, m_store.SetFileNames(id, QStringLiteral("/proc/no-such-folder/moved.bin"), 0, QString()));
    // Set only after the store has the new target. The other way round the job could finish under
    // the old name.
    release = true;
    WaitEnd(r);
    const DOWNLOAD_ITEM item = Item(id);
    EXPECT_EQ(STATUS_FAILED, item.Status);
    // The path was noted while the job ran, so this check does not depend on what the record holds
    // after the failure.
    EXPECT_EQ(data, FileContent(temp, "<missing>")) << "the data stays in the temporary file";
}

TEST_F(DownloadingJobReopen, AWriteThatFailsFailsTheDownload)
{
    // A file-size limit stands in for a full disk: the append that crosses it
    // comes back short. Without a length the download would otherwise count
    // as complete when its connection ends.
    const QByteArray data = RandomBytes(2 * 1024 * 1024, 8);
    ScriptedServer server([&](ScriptedServer::Connection &c) {
        c.ReadRequest();
        c.SendInPieces("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + data, 256 * 1024, 1);
    });
    ASSERT_TRUE(server.Start());
    const uint32_t id = AddDownload(server.Url(QStringLiteral("/f")), QStringLiteral("full.bin"));
    struct rlimit saved
    {
    };
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    // By default SIGXFSZ ends the process. Ignored, it leaves the write to fail with an error that
    // the job can handle.
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered, to 1 MiB, half of the data. The hard limit stays, so the old
    // value can be set again.
    limited.rlim_cur = 1024 * 1024;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limited));
    Running r = StartJob(id, TaskFor(id));
    WaitEnd(r);
    // The limit holds for the whole process, so it is lifted before the checks and before other
    // tests write files.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    const DOWNLOAD_ITEM item = Item(id);
    EXPECT_EQ(STATUS_FAILED, item.Status);
    EXPECT_EQ(0u, item.StopReason) << "a size limit is no full disk";
    EXPECT_FALSE(QFileInfo::exists(DownloadPath(QStringLiteral("full.bin"))));
    // Without a length nothing can be resumed: the part fetched goes.
    EXPECT_TRUE(item.TempFileName.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(DownloadPath(QStringLiteral("full.bin.qn#"))));
}

TEST_F(DownloadingJobReopen, AMoveToAnotherFileSystemCopies)
{
    // A rename cannot cross file systems, so a target here forces the job to copy the data and
    // remove the source.
    QTemporaryDir other(QStringLiteral("/dev/shm/quarn-job-XXXXXX"));
    // Where both folders share a device a plain rename would do, and the test would prove nothing.
    if (!other.isValid() || QStorageInfo(other.path()).device() == QStorageInfo(m_downloads.path()).device())
        GTEST_SKIP() << "no second file system here";
    const QByteArray data = RandomBytes(70000, 13);
    std::atomic<bool> release {false};
    ScriptedServer server(HeldScript(data, release));
    ASSERT_TRUE(server.Start());
    const uint32_t id = AddDownload(server.Url(QStringLiteral("/f")), QStringLiteral("moved.bin"));
    Running r = StartJob(id, TaskFor(id));
    ASSERT_TRUE(WaitFor([&] { return !Item(id).TempFileName.isEmpty(); }));
    const QString temp = Item(id).TempFileName;
    const QString target = other.path() + QStringLiteral("/moved.bin");
    ASSERT_EQ(1u, m_store.SetFileNames(id, target, 0, QString()));
    release = true;
    WaitEnd(r);
    const DOWNLOAD_ITEM item = Item(id);
    EXPECT_EQ(STATUS_COMPLETED, item.Status);
    EXPECT_EQ(target, item.FileName);
    EXPECT_EQ(data, FileContent(target, "<missing>"));
    // Copying alone would leave the temporary file behind.
    EXPECT_FALSE(QFileInfo::exists(temp));
}

TEST_F(DownloadingJobReopen, AResumedFileThatChangedSizeStartsOver)
{
    // 262144 bytes before the change and 196613 after it, so the total in Content-Range differs
    // between the two runs.
    const QByteArray before = RandomBytes(4 * 65536, 14);
    const QByteArray after = RandomBytes(3 * 65536 + 5, 15);
    std::atomic<bool> changed {false};
    ScriptedServer server([&](ScriptedServer::Connection &c) {
        const qsizetype start = RangeStart(c.ReadRequest());
        // The flag is set only between the two runs, so one answer cannot mix the two versions.
        const QByteArray &data = changed ? after : before;
        const QByteArray body = data.mid(start);
        c.Send(PartialHead(data, start) + (changed ? body : body.left(65536)));
        if (!changed)
            c.WaitForPeerClose(10000);
    });
    ASSERT_TRUE(server.Start());
    const uint32_t id = AddDownload(server.Url(QStringLiteral("/f")), QStringLiteral("changed.bin"));
    Running first = StartJob(id, TaskFor(id));
    ASSERT_TRUE(WaitFor([&] { return first.job->GetProgress().nReceived >= 65536; }));
    // Stopped without a requeue; the part fetched must still be kept, as the check on oldTemp
    // shows.
    first.job->Stop(false);
    WaitEnd(first);
    const QString oldTemp = Item(id).TempFileName;
    ASSERT_TRUE(QFileInfo::exists(oldTemp));

    changed = true;
    RunJob(id, TaskFor(id));
    const DOWNLOAD_ITEM item = Item(id);
    EXPECT_EQ(STATUS_COMPLETED, item.Status);
    EXPECT_EQ(after, FileContent(item.FileName, "<missing>"));
    // The counter starts again with the file. Had the first run's 65536 bytes been kept, it would
    // read 262149.
    EXPECT_EQ(int64_t(after.size()), item.TotalBytesReceived);
    EXPECT_FALSE(QFileInfo::exists(oldTemp));
}
