#include "JobTestSupport.h"

#include "engine/video/HTMLPeeker.h"
#include "engine/video/ParserLibrary.h"
#include "engine/video/VideoPageResolver.h"
#include "support/NginxServer.h"
#include "support/TestCa.h"
#include "support/TestFiles.h"

#include <memory>

using namespace quarn::test;

namespace {

// The program's resolver (page fetcher and parser library) with a site table
// that takes the test server's "/watch" pages for a video site's pages: no site
// of the real table lives on loopback.
class LoopbackVideoSite : public CVideoPageResolver
{
public:
    int IsVideoSiteURL(QString &url) override { return url.contains(QLatin1String("/watch")) ? 1 : 0; }
};

// A video page as the parser library reads it: a title and one mp4 stream.
QByteArray VideoPage(const QString &title, const QString &streamUrl)
{
    return QStringLiteral("<html><head><title>%1</title></head><body><video>"
                          "<source src=\"%2\" type=\"video/mp4\"></video></body></html>")
        .arg(title, streamUrl)
        .toUtf8();
}

class DownloadingJobVideo : public JobFixture
{
protected:
    void SetUp() override
    {
        JobFixture::SetUp();
        for (const char *name :
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "no_proxy", "NO_PROXY"})
            unsetenv(name);
        m_library = CParserLibrary::Load(QStringLiteral(QUARN_PROGRAM_DIR "/libparse.so"));
        ASSERT_TRUE(m_library) << "the parser library is built beside the program";
        CHTMLPeeker::SetParserLibrary(m_library);
    }
    void TearDown() override
    {
        CHTMLPeeker::SetParserLibrary(nullptr);
        JobFixture::TearDown();
    }

    std::shared_ptr<CParserLibrary> m_library;
};

// A download that starts at a video page ends as the video: the stream's address
// and the page's cookies replace the task's (every stream is refused with the
// task's own cookie; the private ones also without the page's, which only the
// fetch of an ".html" download hands back: a video site's page goes through the
// system's web layer, which keeps its cookies), the file is named after the
// page's title made a valid file name, and a stream of another scheme is fetched
// with that scheme's client.
TEST_F(DownloadingJobVideo, AResolvedPageEndsAsItsVideo)
{
    const QByteArray video = PatternBytes(200000, 29, 113);
    const QString cookieRule = QStringLiteral("location /media/ {\n"
                                              "  if ($http_cookie ~ \"old=1\") { return 403; }\n"
                                              "}\n"
                                              "location /private/ {\n"
                                              "  if ($http_cookie ~ \"old=1\") { return 403; }\n"
                                              "  if ($http_cookie !~ \"sid=s3cret\") { return 403; }\n"
                                              "}\n");
    NginxServer tls;
    const TestCa &ca = TestCa::Shared();
    ASSERT_TRUE(ca.IsValid());
    tls.UseTls(ca, TestCa::Good, cookieRule);
    ASSERT_TRUE(tls.WriteFile(QStringLiteral("media/clip.mp4"), video));
    ASSERT_TRUE(tls.WriteFile(QStringLiteral("private/clip.mp4"), video));
    ASSERT_TRUE(tls.Start()) << tls.Error().toStdString();
    NginxServer site;
    site.SetServerText(
        QStringLiteral("location /watch { add_header Set-Cookie \"sid=s3cret; Path=/\"; "
                       "default_type text/html; try_files /watch.html =404; }\n")
        + QStringLiteral("location ~ \\.html$ { add_header Set-Cookie \"sid=s3cret; Path=/\"; }\n")
        + cookieRule);
    ASSERT_TRUE(site.WriteFile(QStringLiteral("media/clip.mp4"), video));
    ASSERT_TRUE(site.WriteFile(QStringLiteral("private/clip.mp4"), video));
    ASSERT_TRUE(site.Start()) << site.Error().toStdString();
    // By the name the test certificate carries.
    const auto tlsUrl = [&tls](const char *path) {
        return tls.Url(QString::fromLatin1(path))
            .replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    };

    const struct
    {
        const char *what;
        const char *path;   // where the download starts, on the http site
        QString stream;     // the video the page names
        const char *title;  // the page's title
        const char *wanted; // the file the download ends as
    } cases[] = {
        {"a video site's page, the stream on the same site", "/watch?v=1",
         site.Url(QStringLiteral("/media/clip.mp4")), "My: clip", "My__clip.mp4"},
        {"a video site's page, the stream over https", "/watch?v=2", tlsUrl("/media/clip.mp4"), "-rf clip",
         "_rf_clip.mp4"},
        {"an .html download, a private stream on the same site", "/page.html",
         site.Url(QStringLiteral("/private/clip.mp4")), "Page clip", "Page_clip.mp4"},
        {"an .html download, a private stream over https", "/other.html", tlsUrl("/private/clip.mp4"),
         "Other: clip", "Other__clip.mp4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray page = VideoPage(QString::fromUtf8(c.title), c.stream);
        ASSERT_TRUE(site.WriteFile(QStringLiteral("watch.html"), page));
        ASSERT_TRUE(site.WriteFile(QStringLiteral("page.html"), page));
        ASSERT_TRUE(site.WriteFile(QStringLiteral("other.html"), page));
        const QString start = site.Url(QString::fromLatin1(c.path));
        const uint32_t id = AddDownload(start, QStringLiteral("start.bin"));
        JOB_TASK_INFO *task = TaskFor(id);
        task->m_strCookie = QStringLiteral("old=1");
        LoopbackVideoSite resolver;
        CDownloadingJob::Services services;
        services.pResolver = &resolver;
        RunJob(id, task, services);

        const DOWNLOAD_ITEM item = Item(id);
        EXPECT_EQ(STATUS_COMPLETED, item.Status);
        EXPECT_EQ(DownloadPath(QString::fromUtf8(c.wanted)).toStdString(), item.FileName.toStdString());
        EXPECT_TRUE(FileContent(item.FileName, "<missing>") == video) << "the stream's bytes";
        EXPECT_EQ(start.toStdString(), item.URLorg.toStdString())
            << "the download keeps the address it was added with";
    }
}

} // namespace
