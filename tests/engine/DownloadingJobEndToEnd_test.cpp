// Downloads through the path a user meets: a record in the download store,
// queued on the download service, run by the downloading job against real
// servers on loopback (nginx, and a server that injects faults). Every file is
// checked by SHA-256 against its source.
#include "JobTestSupport.h"

#include "engine/jobs/DownloadService.h"
#include "engine/jobs/DownloadStoreBinding.h"
#include "engine/jobs/DownloadingJobFactory.h"
#include "engine/jobs/JobTaskInfo.h"
#include "engine/jobs/NewBlockAllocator.h"
#include "store/DownloadStore.h"
#include "store/Settings.h"
#include "support/FaultyHttpServer.h"
#include "support/NginxServer.h"
#include "support/TempHome.h"
#include "support/TestCa.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <chrono>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace quarn::test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint64_t kCell = 4096;
constexpr uint64_t kBlock = 16 * kCell;
// Every wait of these tests ends by this time, also under ThreadSanitizer.
constexpr int kDownloadLimitMs = 120000;

QByteArray Content(qsizetype size, quint32 seed)
{
    QByteArray data(size, '\0');
    QRandomGenerator generator(seed);
    for (char &byte : data)
        byte = char(generator.bounded(256));
    return data;
}

// 4 KB pieces with a pause after each (20 ms: about 200 KB/s per connection), so
// a download runs long enough to be stopped or changed part way.
FaultyHttpServer::Options Slow(int pauseMs)
{
    FaultyHttpServer::Options slow;
    slow.pieceBytes = 4096;
    slow.pauseMs = pauseMs;
    return slow;
}

// Starts tls as an HTTPS nginx with the test CA's good certificate (and extra
// server text); the proxy variables are cleared so the client goes straight to it.
void StartTlsNginx(NginxServer &tls, const QByteArray &file, const QString &extra = {})
{
    const TestCa &ca = TestCa::Shared();
    ASSERT_TRUE(ca.IsValid());
    tls.UseTls(ca, TestCa::Good, extra);
    ASSERT_TRUE(tls.WriteFile("file.bin", file));
    ASSERT_TRUE(tls.Start()) << tls.Error().toStdString();
    for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"})
        unsetenv(name);
}

// The file's URL by the name the certificate carries.
QString TlsUrl(const NginxServer &tls)
{
    return tls.Url(QStringLiteral("/file.bin"))
        .replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
}

// A store in a temporary home, the download service with the real job factory
// and the store binding, as the download document wires them.
class DownloadEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CONNECTION_OPTIONS connection = settings.GetConnection();
        connection.MaxActiveInQueue = 4;
        connection.RetryCount = 5;
        connection.RetryForever = 0;
        settings.SetConnection(connection);
        store.Init();
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        folder = home.Path() + QStringLiteral("/downloads");
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    void TearDown() override { QuitProgram(); }

    // What the download document does when it opens and closes.
    void StartProgram()
    {
        ASSERT_EQ(store.Open(), 1u) << store.GetLastError().toStdString();
        factory = std::make_unique<CDownloadingJobFactory>(store, settings);
        service = std::make_unique<CDownloadService>(binding, *factory);
        service->Init();
        ASSERT_EQ(service->Startup(settings), 1);
    }
    void QuitProgram()
    {
        if (service)
            service->Shutdown();
        service.reset();
        factory.reset();
        store.Close();
    }

    uint32_t Add(const QString &url, const QString &name, uint32_t connections, const QString &tempName = {})
    {
        DOWNLOAD_ITEM item;
        // The store keeps one record per URL; the query tells the downloads of
        // one server file apart.
        item.URL = item.URLorg =
            url + QStringLiteral("?") + QString(name).replace(QLatin1Char('/'), QLatin1Char('-'));
        item.FileName = folder + QLatin1Char('/') + name;
        item.TempFileName = tempName;
        item.Status = item.StartState = STATUS_NOT_STARTED;
        item.SplitDownloadNum = connections;
        uint32_t id = 0;
        EXPECT_EQ(store.AddItem(id, item), CDownloadStore::ADD_OK) << name.toStdString();
        return id;
    }
    // What a start from the list does: a task from the record, the retry
    // settings, the service's queue.
    void Queue(uint32_t id)
    {
        // A job that just ended may still be leaving the service's table.
        ASSERT_TRUE(WaitFor([&] { return service->GetDownloadingJobCount() == 0; }, 10000));
        ASSERT_EQ(service->AddWaitingJob(BuildWaitingJob(id, store, settings)), 1);
    }
    DOWNLOAD_ITEM Item(uint32_t id)
    {
        DOWNLOAD_ITEM item;
        EXPECT_EQ(store.GetItem(id, item), 1u);
        return item;
    }
    static bool IsRunning(int32_t status)
    {
        return status == STATUS_QUEUED || status == STATUS_CONNECTING || status == STATUS_DOWNLOADING;
    }
    // Waits until the download is completed, failed or stopped; its status then
    // (-1 when it did not end in time).
    int32_t WaitForEnd(uint32_t id)
    {
        int32_t status = -1;
        const bool ended = WaitFor(
            [&] {
                status = Item(id).Status;
                return !IsRunning(status);
            },
            kDownloadLimitMs);
        return ended ? status : -1;
    }
    // Runs one download to its end; the status, and the file checked against
    // the source when it completed.
    int32_t Download(const QString &url, const QString &name, uint32_t connections, const QByteArray &source,
                     uint32_t *pId = nullptr)
    {
        const uint32_t id = Add(url, name, connections);
        if (pId)
            *pId = id;
        Queue(id);
        const int32_t status = WaitForEnd(id);
        if (status == STATUS_COMPLETED) {
            const DOWNLOAD_ITEM item = Item(id);
            EXPECT_EQ(Sha256(FileContent(item.FileName, "<missing>")), Sha256(source)) << name.toStdString();
            EXPECT_FALSE(QFileInfo::exists(item.FileName + QStringLiteral(".qn#"))) << name.toStdString();
            EXPECT_EQ(uint64_t(item.TotalBytesReceived), uint64_t(source.size())) << name.toStdString();
        }
        return status;
    }

    // Runs a stopped download again: it completes with the right data, and its
    // counters go on from the stop.
    void ResumeToTheEnd(uint32_t id, const DOWNLOAD_ITEM &stopped, const QByteArray &source)
    {
        Queue(id);
        ASSERT_EQ(WaitForEnd(id), STATUS_COMPLETED);
        const DOWNLOAD_ITEM done = Item(id);
        EXPECT_EQ(Sha256(FileContent(done.FileName, "<missing>")), Sha256(source));
        EXPECT_EQ(uint64_t(done.TotalBytesReceived), uint64_t(source.size()))
            << "the count went on from the stop";
        EXPECT_GE(done.Elapsed, stopped.Elapsed) << "elapsed time went on from the stop";
    }

    // Runs a stopped download again from a fast server: it completes with the
    // right data, its counters go on from the stop, and the server is asked
    // only for cells the saved state lacks (the probe excepted, which always
    // asks from the start).
    void ResumeFetchesOnlyTheMissingCells(uint32_t id, const DOWNLOAD_ITEM &stopped, FaultyHttpServer &server)
    {
        const uint64_t size = uint64_t(server.Content().size());
        CNewBlockAllocator saved;
        ASSERT_EQ(saved.Init(size, 0, stopped.BlockInfo), 1) << "a usable block state was saved";
        EXPECT_EQ(saved.GetDoneBytes(), uint64_t(stopped.TotalBytesReceived))
            << "the received count is the bytes of the finished cells";
        const auto cellDone = [&](uint64_t offset) {
            const uint32_t block = uint32_t(offset / kBlock);
            return saved.GetBlockState(block) == BLOCK_DONE
                || (offset % kBlock) / kCell < saved.GetBlockDoneCells(block);
        };

        server.ClearRequests();
        server.SetOptions({});
        ASSERT_NO_FATAL_FAILURE(ResumeToTheEnd(id, stopped, server.Content()));

        const std::vector<FaultyHttpServer::Request> log = server.Requests();
        ASSERT_FALSE(log.empty());
        int fromStart = 0;
        for (const auto &request : log) {
            if (request.first == 0 && cellDone(0)) {
                ++fromStart;
                continue;
            }
            EXPECT_EQ(request.first % kCell, 0u);
            EXPECT_FALSE(cellDone(request.first)) << "fetched again from " << request.first;
        }
        EXPECT_LE(fromStart, 1) << "only the probe starts at a finished cell";
    }

    // Waits until the download has run for a second and received atLeast bytes.
    bool WaitForProgress(uint32_t id, uint64_t atLeast)
    {
        return WaitFor(
            [&] {
                const DOWNLOAD_ITEM item = Item(id);
                return item.Elapsed >= 1 && uint64_t(item.TotalBytesReceived) >= atLeast;
            },
            kDownloadLimitMs);
    }

    // Lets the download run for a second and a part of the file, stops it and
    // checks what the stop saved.
    void StopPartWay(uint32_t id, uint64_t size, DOWNLOAD_ITEM &stopped, uint64_t atLeast = 10 * kBlock)
    {
        ASSERT_TRUE(WaitForProgress(id, atLeast));
        EXPECT_EQ(service->StopDownloadingJob(id), 1);
        ASSERT_EQ(WaitForEnd(id), STATUS_STOPPED);
        stopped = Item(id);
        ASSERT_LT(uint64_t(stopped.TotalBytesReceived), size) << "the stop landed too late";
        EXPECT_TRUE(QFileInfo::exists(stopped.TempFileName));
        EXPECT_NE(stopped.BlockInfo.GetSize(), 0u) << "the block state was saved";
    }

    TempHome home;
    CSettings settings;
    CDownloadStore store;
    CDownloadStoreBinding binding {store, settings};
    std::unique_ptr<CDownloadingJobFactory> factory;
    std::unique_ptr<CDownloadService> service;
    QString folder;
};

// The server's log, one request a line, for a failure message.
std::string RequestLog(const std::vector<FaultyHttpServer::Request> &log)
{
    std::string text;
    for (const FaultyHttpServer::Request &request : log)
        text += "  " + std::to_string(request.first) + "-" + std::to_string(request.last) + " status "
            + std::to_string(request.status) + " sent " + std::to_string(request.bodySent)
            + (request.dropped ? " dropped\n" : "\n");
    return text;
}

// 24 full blocks and a block of one short cell.
const QByteArray &SourceFile()
{
    static const QByteArray data = Content(qsizetype(24 * kBlock + 1234), 10);
    return data;
}

} // namespace

TEST_F(DownloadEndToEnd, ConnectionCountsAgainstRealAndFaultyServers)
{
    NginxServer nginx;
    ASSERT_TRUE(nginx.WriteFile("file.bin", SourceFile()));
    ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();

    NginxServer tls;
    ASSERT_NO_FATAL_FAILURE(StartTlsNginx(tls, SourceFile()));

    FaultyHttpServer faulty(SourceFile());
    ASSERT_TRUE(faulty.Start());

    // The first answers are cut in the middle of cell 7 of the block they serve.
    constexpr uint64_t kCutAt = 7 * kCell + 1000;
    FaultyHttpServer::Options midCell;
    midCell.dropAfter = kCutAt;
    midCell.dropAnswers = 3;
    FaultyHttpServer::Options everyAnswer; // a drop on every answer, ~3 blocks in
    everyAnswer.dropAfter = 3 * kBlock + 777;
    everyAnswer.dropAnswers = -1;
    FaultyHttpServer::Options trickle;
    trickle.pieceBytes = 1500;
    trickle.pauseMs = 1;
    FaultyHttpServer::Options noRanges;
    noRanges.ignoreRanges = true;
    FaultyHttpServer::Options wholeAs206; // every range answered with the whole file
    wholeAs206.wholeFileAs206 = true;
    FaultyHttpServer::Options redirect;
    redirect.redirectPath = QStringLiteral("/old.bin");

    struct Origin
    {
        const char *name;
        QString url;
        const FaultyHttpServer::Options *options; // null: nginx
    };
    const Origin origins[] = {
        {"nginx", nginx.Url(QStringLiteral("/file.bin")), nullptr},
        {"nginx-tls", TlsUrl(tls), nullptr},
        {"drop-mid-cell", faulty.Url(), &midCell},
        {"drop-every-answer", faulty.Url(), &everyAnswer},
        {"trickle", faulty.Url(), &trickle},
        {"ignores-ranges", faulty.Url(), &noRanges},
        {"whole-file-206", faulty.Url(), &wholeAs206},
        {"redirect", faulty.Url(QStringLiteral("/old.bin")), &redirect},
    };
    std::printf("%-18s %5s %8s %9s\n", "source", "conns", "requests", "wall ms");
    for (const Origin &source : origins) {
        for (const uint32_t connections : {1u, 2u, 5u, 10u}) {
            const std::string label = std::string(source.name) + "/" + std::to_string(connections);
            SCOPED_TRACE(label);
            if (source.options) {
                faulty.SetOptions(*source.options);
                faulty.ClearRequests();
            }
            const auto began = Clock::now();
            uint32_t id = 0;
            ASSERT_EQ(Download(source.url,
                               QString::fromStdString(label).replace('/', '-') + QStringLiteral(".bin"),
                               connections, SourceFile(), &id),
                      STATUS_COMPLETED);
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count();
            const std::vector<FaultyHttpServer::Request> log = faulty.Requests();
            std::printf("%-18s %5u %8d %9lld\n", source.name, connections,
                        source.options ? int(log.size()) : -1, static_cast<long long>(ms));

            if (source.options == &midCell) {
                // The cut connection comes back for the rest of its block from the
                // start of the cell it lost, never from the cut itself. Alone, the
                // first connection owns the whole file, so its cut at cell 7 is
                // always its own to resume; with others, a joiner may have taken
                // that part of its range before the server cut it.
                const bool reopenedAtCell = std::any_of(log.begin(), log.end(), [](const auto &request) {
                    return request.ranged && request.first == 7 * kCell;
                });
                if (connections == 1) {
                    EXPECT_TRUE(reopenedAtCell) << RequestLog(log);
                }
                for (const auto &request : log)
                    EXPECT_EQ(request.first % kCell, 0u) << "reopened inside a cell at " << request.first;
            }
            if (source.options == &noRanges) {
                EXPECT_EQ(Item(id).SplitDownloadNum, 1u) << "one connection from now on";
                for (const auto &request : log)
                    EXPECT_EQ(request.status, 200);
            }
            if (source.options == &wholeAs206) {
                // A fast first connection may finish before another asks at all.
                const bool asked =
                    std::any_of(log.begin(), log.end(), [](const auto &r) { return r.first > 0; });
                if (asked) {
                    EXPECT_EQ(Item(id).SplitDownloadNum, 1u) << "one connection from now on";
                }
            }
        }
    }
}

TEST_F(DownloadEndToEnd, BodiesOfUnknownLengthAreReadToTheirEnd)
{
    FaultyHttpServer server(Content(300000, 11));
    ASSERT_TRUE(server.Start());
    FaultyHttpServer::Options chunked;
    chunked.chunked = true;
    chunked.pieceBytes = 5000;
    FaultyHttpServer::Options untilClose;
    untilClose.untilClose = true;
    untilClose.pieceBytes = 7000;
    for (const auto &options : {chunked, untilClose}) {
        for (const uint32_t connections : {1u, 5u}) {
            server.SetOptions(options);
            const QString name =
                QStringLiteral("%1-%2.bin").arg(options.chunked ? "chunked" : "close").arg(connections);
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(Download(server.Url(), name, connections, server.Content()), STATUS_COMPLETED);
        }
    }
}

TEST_F(DownloadEndToEnd, StopAndResumeFetchOnlyTheMissingCells)
{
    const QByteArray source = Content(qsizetype(48 * kBlock + 100), 12);
    FaultyHttpServer server(source);
    server.SetOptions(Slow(20));
    ASSERT_TRUE(server.Start());

    const uint32_t id = Add(server.Url(), QStringLiteral("resumed.bin"), 4);
    Queue(id);
    DOWNLOAD_ITEM stopped;
    ASSERT_NO_FATAL_FAILURE(StopPartWay(id, uint64_t(source.size()), stopped));
    ResumeFetchesOnlyTheMissingCells(id, stopped, server);
}

TEST_F(DownloadEndToEnd, QuitWhileDownloadingResumesAfterTheRestart)
{
    const QByteArray source = Content(qsizetype(48 * kBlock + 100), 16);
    FaultyHttpServer server(source);
    server.SetOptions(Slow(20));
    ASSERT_TRUE(server.Start());

    const uint32_t id = Add(server.Url(), QStringLiteral("restarted.bin"), 4);
    Queue(id);
    ASSERT_TRUE(WaitForProgress(id, 10 * kBlock));
    QuitProgram();
    ASSERT_NO_FATAL_FAILURE(StartProgram());

    const DOWNLOAD_ITEM stopped = Item(id);
    EXPECT_FALSE(IsRunning(stopped.Status)) << stopped.Status;
    ASSERT_LT(uint64_t(stopped.TotalBytesReceived), uint64_t(source.size()));
    ASSERT_NE(stopped.BlockInfo.GetSize(), 0u) << "the quit saved the block state";
    ResumeFetchesOnlyTheMissingCells(id, stopped, server);
}

TEST_F(DownloadEndToEnd, StopAndResumeOverTls)
{
    // The HTTPS client asks for a range only at an offset, so the download runs
    // on one connection; the reopen after the stop is what this case is about.
    const QByteArray source = Content(qsizetype(16 * kBlock + 5), 15);
    NginxServer tls;
    ASSERT_NO_FATAL_FAILURE(StartTlsNginx(tls, source, QStringLiteral("limit_rate 400k;\n")));

    const uint32_t id = Add(TlsUrl(tls), QStringLiteral("tls-resumed.bin"), 3);
    Queue(id);
    DOWNLOAD_ITEM stopped;
    ASSERT_NO_FATAL_FAILURE(StopPartWay(id, uint64_t(source.size()), stopped, 4 * kBlock));
    ResumeToTheEnd(id, stopped, source);
}

TEST_F(DownloadEndToEnd, FileGoneFromTheServerFailsTheReopen)
{
    // The first answer breaks off; by the time the connection comes back the
    // file is gone. The download fails at once instead of retrying for ever.
    FaultyHttpServer server(SourceFile());
    FaultyHttpServer::Options cut = Slow(5);
    cut.dropAfter = 3 * kBlock + 100;
    server.SetOptions(cut);
    ASSERT_TRUE(server.Start());
    const uint32_t id = Add(server.Url(), QStringLiteral("gone.bin"), 1);
    Queue(id);
    ASSERT_TRUE(WaitFor([&] { return server.BodyBytesSent() > 0; }, kDownloadLimitMs));
    FaultyHttpServer::Options gone = cut;
    gone.missingPath = QStringLiteral("/file.bin");
    server.SetOptions(gone);
    EXPECT_EQ(WaitForEnd(id), STATUS_FAILED);
    const DOWNLOAD_ITEM item = Item(id);
    EXPECT_EQ(item.StopReason, 1u);
    EXPECT_TRUE(QFileInfo::exists(item.TempFileName)) << "what was fetched stays for a later try";
    EXPECT_LE(server.RequestCount(), 3);
}

TEST_F(DownloadEndToEnd, ConnectionCountRaisedAndLoweredWhileRunning)
{
    const QByteArray source = Content(qsizetype(48 * kBlock), 13);
    FaultyHttpServer server(source);
    server.SetOptions(Slow(10));
    ASSERT_TRUE(server.Start());

    const uint32_t id = Add(server.Url(), QStringLiteral("resized.bin"), 2);
    Queue(id);
    EXPECT_TRUE(WaitFor([&] { return service->GetJobConnectionCount(id) == 2; }, kDownloadLimitMs));
    EXPECT_EQ(service->ModifySplitDownloadNum(id, 5), 1);
    EXPECT_TRUE(WaitFor([&] { return service->GetJobConnectionCount(id) == 5; }, kDownloadLimitMs))
        << service->GetJobConnectionCount(id);
    EXPECT_EQ(service->ModifySplitDownloadNum(id, 2), 1);
    EXPECT_TRUE(WaitFor([&] { return service->GetJobConnectionCount(id) <= 2; }, kDownloadLimitMs))
        << service->GetJobConnectionCount(id);
    server.SetOptions({});
    ASSERT_EQ(WaitForEnd(id), STATUS_COMPLETED);
    EXPECT_EQ(Sha256(FileContent(Item(id).FileName, "<missing>")), Sha256(source));
}

TEST_F(DownloadEndToEnd, EmptyFileCompletesAndMissingFileFails)
{
    NginxServer nginx;
    ASSERT_TRUE(nginx.WriteFile("empty.bin", QByteArray()));
    ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();

    uint32_t empty = 0;
    ASSERT_EQ(Download(nginx.Url(QStringLiteral("/empty.bin")), QStringLiteral("empty.bin"), 4, QByteArray(),
                       &empty),
              STATUS_COMPLETED);
    EXPECT_TRUE(QFileInfo::exists(Item(empty).FileName));

    uint32_t missing = 0;
    EXPECT_EQ(Download(nginx.Url(QStringLiteral("/missing.bin")), QStringLiteral("missing.bin"), 4,
                       QByteArray(), &missing),
              STATUS_FAILED);
    EXPECT_EQ(Item(missing).StopReason, 1u);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/missing.bin")));
}

TEST_F(DownloadEndToEnd, FailedRenameFailsTheDownloadAndKeepsTheTemporaryFile)
{
    const QByteArray source = Content(qsizetype(16 * kBlock), 14);
    FaultyHttpServer server(source);
    server.SetOptions(Slow(10));
    ASSERT_TRUE(server.Start());

    // The target's folder goes away while the download runs, and a file of its
    // name keeps it from being made again.
    const QString targetFolder = folder + QStringLiteral("/target");
    ASSERT_TRUE(QDir().mkpath(targetFolder));
    const QString tempName = folder + QStringLiteral("/partial/f.bin.qn#");
    const uint32_t id = Add(server.Url(), QStringLiteral("target/f.bin"), 2, tempName);
    Queue(id);
    ASSERT_TRUE(
        WaitFor([&] { return QFileInfo::exists(tempName) && server.BodyBytesSent() > 0; }, kDownloadLimitMs));
    ASSERT_TRUE(QDir().rmdir(targetFolder));
    QFile blocker(targetFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    server.SetOptions({});

    EXPECT_EQ(WaitForEnd(id), STATUS_FAILED);
    EXPECT_FALSE(QFileInfo(targetFolder).isDir());
    EXPECT_EQ(Sha256(FileContent(tempName, "<missing>")), Sha256(source))
        << "the data is kept in the temporary file";
    EXPECT_EQ(Item(id).TempFileName, tempName);
}

TEST_F(DownloadEndToEnd, ServerWithoutRangesThatDropsIsReadAgainFromTheFirstByte)
{
    // Its answer to the reopen starts at byte 0 again: the download asks from
    // the first byte, reads past what it has, and completes with the right
    // data instead of failing or writing the file's start at a wrong place.
    FaultyHttpServer server(SourceFile());
    FaultyHttpServer::Options options;
    options.ignoreRanges = true;
    options.dropAfter = 5 * kBlock + 100;
    server.SetOptions(options);
    ASSERT_TRUE(server.Start());
    uint32_t id = 0;
    EXPECT_EQ(Download(server.Url(), QStringLiteral("no-ranges.bin"), 4, SourceFile(), &id),
              STATUS_COMPLETED);
    EXPECT_EQ(Item(id).SplitDownloadNum, 1u);
    EXPECT_LE(server.RequestCount(), 3);
}
