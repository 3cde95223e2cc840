/*
 * Downloads one file over FTP in two runs, the first stopped part way, and checks that the second
 * continues from the saved count to an identical file.
 */
#include "JobTestSupport.h"

#include "support/VsftpdServer.h"

using namespace quarn::test;

using DownloadingJobFtp = JobFixture;

TEST_F(DownloadingJobFtp, StopAndResumeOverFtpRestartAtTheMissingCell)
{
    VsftpdServer server;
    // At 1,000,000 bytes a second the 1,500,000-byte file needs about 1.5 s, so the stop after
    // 262,144 bytes lands before the end.
    server.SetExtraConfiguration(QStringLiteral("anon_max_rate=1000000"));
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    const QByteArray data = RandomBytes(1500000, 10);
    ASSERT_TRUE(server.WriteFile(QStringLiteral("pub/file.bin"), data));
    PROXY_OPTIONS proxy = m_settings.GetProxy();
    proxy.PasvMode = 1;
    m_settings.SetProxy(proxy);

    const uint32_t id =
        AddDownload(server.Url(QStringLiteral("/pub/file.bin")), QStringLiteral("file.bin"), 4);
    Running first = StartJob(id, TaskFor(id));
    ASSERT_TRUE(WaitFor([&] { return first.job->GetProgress().nReceived >= 4 * 65536; }));
    first.job->Stop(false);
    WaitEnd(first);
    DOWNLOAD_ITEM item = Item(id);
    ASSERT_EQ(STATUS_STOPPED, item.Status);
    EXPECT_EQ(1u, item.SplitDownloadNum) << "the FTP client reports no ranges: one connection";
    // One connection fills the file in order, without gaps, so this count is also the offset the
    // REST command must carry.
    const int64_t stoppedAt = item.TotalBytesReceived;
    EXPECT_GE(stoppedAt, 4 * 65536);

    Running second = StartJob(id, TaskFor(id));
    WaitEnd(second);
    item = Item(id);
    EXPECT_EQ(STATUS_COMPLETED, item.Status);
    EXPECT_EQ(data, FileContent(item.FileName, "<missing>"));
    EXPECT_TRUE(server.Log().contains(QStringLiteral("REST %1").arg(stoppedAt)))
        << "the second run restarts at the first missing cell";
}
