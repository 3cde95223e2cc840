/*
 * Runs jobs with a video page resolver attached, to see what happens when the URL leads to a web
 * page. The resolver is passed in through Services. One test lets the job run to its end and
 * expects the page itself as the file; the other stops the job while it waits for the page.
 */
#include "JobTestSupport.h"

#include "engine/video/VideoPageResolver.h"
#include "support/NginxServer.h"
#include "support/ScriptedServer.h"

using namespace quarn::test;

using DownloadingJobPages = JobFixture;

TEST_F(DownloadingJobPages, APageWithoutAVideoIsDownloadedAsItStands)
{
    NginxServer server;
    const QByteArray page = "<html><head><title>No video</title></head><body>text</body></html>";
    ASSERT_TRUE(server.WriteFile(QStringLiteral("site/index.html"), page));
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    CVideoPageResolver resolver;
    CDownloadingJob::Services services;
    services.pResolver = &resolver;
    const uint32_t id = AddDownload(server.Url(QStringLiteral("/site/")), QStringLiteral("index.html"));
    RunJob(id, TaskFor(id), services);
    const DOWNLOAD_ITEM item = Item(id);
    EXPECT_EQ(STATUS_COMPLETED, item.Status);
    EXPECT_EQ(DownloadPath(QStringLiteral("index.html")), item.FileName);
    EXPECT_EQ(page, FileContent(item.FileName, "<missing>"));
}

TEST_F(DownloadingJobPages, AStopEndsAPageFetchThatHangs)
{
    // The download's own open gets a page; the fetch of that page hangs.
    ScriptedServer server([](ScriptedServer::Connection &c) {
        c.ReadRequest();
        // The five bytes match the Content-Length, so the first answer is complete and already
        // looks like HTML. Only the second connection hangs.
        if (c.Index() == 0)
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n<html");
        else
            c.WaitForPeerClose(20000);
    });
    ASSERT_TRUE(server.Start());
    CVideoPageResolver resolver;
    CDownloadingJob::Services services;
    services.pResolver = &resolver;
    const uint32_t id = AddDownload(server.Url(QStringLiteral("/page.html")), QStringLiteral("page.html"));
    Running r = StartJob(id, TaskFor(id), services);
    // Waiting for the second connection makes sure that Stop arrives during the page fetch and not
    // during the first open.
    ASSERT_TRUE(server.WaitForConnections(2, 5000));
    const auto begin = std::chrono::steady_clock::now();
    r.job->Stop(false);
    WaitEnd(r);
    // The server holds the connection for up to 20 seconds, so ending within 8 shows that Stop
    // broke off the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(8));
    EXPECT_EQ(STATUS_STOPPED, Item(id).Status);
}
