/*
 * Downloads files from a real nginx on loopback and checks both the saved file and the store
 * record. The first test hands the download to CDownloadService as a waiting job and watches how
 * many connections it uses; the other two run a single job directly with RunJob. In each test the
 * served file is written first, AddDownload creates the record, and TaskFor supplies the task for
 * that record's id. The fixture has the server running before the test body starts, so files are
 * added while it serves.
 */
#include "JobTestSupport.h"

#include "engine/jobs/DownloadService.h"
#include "engine/jobs/DownloadStoreBinding.h"
#include "engine/jobs/DownloadingJobFactory.h"
#include "support/NginxServer.h"

#include <QCryptographicHash>

using namespace quarn::test;

namespace {

// nginx logs one line per request, so the newlines count the requests logged so far. If there is
// no log, the fallback text holds no newline and the count is 0.
int CountRequests(const NginxServer &server)
{
    return int(FileContent(server.Dir() + QStringLiteral("/access.log"), "<missing>").count('\n'));
}

} // namespace

class DownloadingJobNginx : public JobFixture
{
protected:
    void SetUp() override
    {
        JobFixture::SetUp();
        // A slow enough server that further connections join in. A small send
        // buffer keeps loopback's first burst from carrying the whole file
        // past the rate limit.
        m_server.SetListenParameters(QStringLiteral("sndbuf=65536"));
        m_server.SetServerText(QStringLiteral("location / { limit_rate 4m; }"));
        // The listen and server texts must be set before Start. A failed ASSERT in SetUp makes
        // GoogleTest skip the test body.
        ASSERT_TRUE(m_server.Start()) << m_server.Error().toStdString();
        CONNECTION_OPTIONS connection = m_settings.GetConnection();
        connection.MaxActiveInQueue = 4;
        m_settings.SetConnection(connection);
    }

    NginxServer m_server;
};

TEST_F(DownloadingJobNginx, ThroughTheServiceWithOneAndFourConnections)
{
    // nginx applies limit_rate to each request on its own, so one connection needs about 0.75
    // seconds for these 3158073 bytes at 4 MiB a second.
    const QByteArray data = RandomBytes(3 * 1024 * 1024 + 12345, 4);
    ASSERT_TRUE(m_server.WriteFile(QStringLiteral("data.bin"), data));
    // The service is handed the adapter and the factory, so both are declared before it and
    // destroyed after it.
    CDownloadStoreBinding adapter(m_store, m_settings);
    CDownloadingJobFactory factory(m_store, m_settings);
    CDownloadService service(adapter, factory);
    service.Init();
    ASSERT_EQ(1, service.Startup(m_settings));

    for (uint32_t connections : {1u, 4u}) {
        const int requestsBefore = CountRequests(m_server);
        // The query gives each pass its own URL, while nginx still serves the same data.bin.
        const uint32_t id = AddDownload(m_server.Url(QStringLiteral("/data.bin?run=%1").arg(connections)),
                                        QStringLiteral("data-%1.bin").arg(connections), connections);
        ASSERT_EQ(1, service.AddWaitingJob(id, 2, TaskFor(id)));
        uint32_t most = 0;
        ASSERT_TRUE(WaitFor(
            [&] {
                // The connection count is sampled on each poll and the peak kept, because a
                // reading taken after completion would say nothing about how many had joined.
                most = std::max(most, service.GetJobConnectionCount(id));
                return Item(id).Status == STATUS_COMPLETED;
            },
            60000))
            << "status " << Item(id).Status;
        const DOWNLOAD_ITEM item = Item(id);
        EXPECT_EQ(DownloadPath(QStringLiteral("data-%1.bin").arg(connections)), item.FileName);
        EXPECT_EQ(QCryptographicHash::hash(data, QCryptographicHash::Sha256),
                  QCryptographicHash::hash(FileContent(item.FileName, "<missing>"),
                                           QCryptographicHash::Sha256));
        EXPECT_EQ(int64_t(data.size()), item.TotalBytesReceived);
        EXPECT_TRUE(item.TempFileName.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(item.FileName + QStringLiteral(".qn#")));
        // The record can say completed while the service still counts the job, so the next pass
        // waits until none is left.
        ASSERT_TRUE(WaitFor([&] { return service.GetDownloadingJobCount() == 0; }));
        if (connections == 1)
            EXPECT_EQ(requestsBefore + 1, CountRequests(m_server)) << "one request reads the whole file";
        else
            EXPECT_GT(most, 1u) << "further connections joined";
    }
    service.Shutdown();
}

TEST_F(DownloadingJobNginx, AnEmptyFileCompletesEmpty)
{
    ASSERT_TRUE(m_server.WriteFile(QStringLiteral("empty.bin"), QByteArray()));
    const uint32_t id = AddDownload(m_server.Url(QStringLiteral("/empty.bin")), QStringLiteral("empty.bin"));
    RunJob(id, TaskFor(id));
    const DOWNLOAD_ITEM item = Item(id);
    EXPECT_EQ(STATUS_COMPLETED, item.Status);
    // QFileInfo reports size 0 for a missing file too, so existence is checked separately.
    EXPECT_TRUE(QFileInfo::exists(item.FileName));
    EXPECT_EQ(0, QFileInfo(item.FileName).size());
}

// A file that took the target's name while the download ran is never replaced:
// the download completes under the first free numbered name.
TEST_F(DownloadingJobNginx, ATakenTargetNameGetsTheNextFreeName)
{
    const QByteArray data = RandomBytes(200 * 1024 + 7, 9);
    ASSERT_TRUE(m_server.WriteFile(QStringLiteral("taken.bin"), data));
    const uint32_t id = AddDownload(m_server.Url(QStringLiteral("/taken.bin")), QStringLiteral("taken.bin"));
    const QString target = DownloadPath(QStringLiteral("taken.bin"));
    // Names already chosen, as by an earlier run; then the target appears.
    ASSERT_EQ(1u, m_store.SetFileNames(id, target, 1, target + QStringLiteral(".qn#")));
    {
        // The inner block closes the file, and so flushes its text to disk, before the job runs.
        QFile other(target);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("someone else's");
    }
    RunJob(id, TaskFor(id));
    const DOWNLOAD_ITEM item = Item(id);
    ASSERT_EQ(STATUS_COMPLETED, item.Status);
    EXPECT_EQ(DownloadPath(QStringLiteral("taken (1).bin")), item.FileName);
    EXPECT_EQ(data, FileContent(item.FileName, "<missing>"));
    EXPECT_EQ(QByteArray("someone else's"), FileContent(target, "<missing>"));
}
