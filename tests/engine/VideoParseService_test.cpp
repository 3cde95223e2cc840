/*
 * Follows an address through the video service until a link and a file name lie in its result
 * queue. A site table decides whether the address belongs to a video page; with type 0 a direct
 * media link is queued at once, while type 1 hands the page to a request thread that uses the
 * parser library or a fetcher set by the test. Queued results are announced through the poster,
 * which the fixture counts in m_posts. The request threads are counted for the whole process and
 * can outlive their service, so every test ends by waiting until none is left.
 */
#include "engine/video/HTMLPeeker.h"
#include "engine/video/VideoParseService.h"
#include "platform/Folders.h"
#include "util/ThreadLib.h"

#include "support/NginxServer.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

using quarn::test::NginxServer;

namespace {

// Turns the text into UTF-8 so that it compares with plain literals and gtest prints it readably
// on a failure.
std::string S(const QString &s)
{
    return s.toStdString();
}

const QString kLibrary = QStringLiteral(QUARN_PROGRAM_DIR "/libparse.so");

// The service is given only a pointer to the view, so a view has to stay alive for as long as a
// parse may ask it for the title.
class FakeView : public IVideoBrowserView
{
public:
    explicit FakeView(QString title)
        : m_title(std::move(title))
    {
    }
    QString GetPageTitle() const override { return m_title; }

private:
    QString m_title;
};

// The condition is tested before the clock, so one that already holds returns without sleeping. It
// runs on the calling thread about every 5 ms, so whatever it reads from other threads must be
// atomic or locked.
bool WaitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class VideoParseServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ThreadLib::Init(1999);
        // A proxy set in the environment would take the requests meant for the local server. The
        // variables are removed for the whole test process and not put back.
        for (const char *name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
            qunsetenv(name);
    }
    // gtest destroys the fixture after this, and the posters hold a pointer to it, so a thread
    // still running then would count into freed memory. It would also disturb later tests that
    // expect the process-wide count to be 0.
    void TearDown() override
    {
        EXPECT_TRUE(WaitFor([] { return CVideoParseService::LiveParseThreads() == 0; }, 10000));
    }

    // The returned function checks the three message values on each post, so every test that uses
    // it also covers the form of the notification. It captures the fixture and must not be called
    // after it is gone.
    CVideoParseService::Poster CountPosts()
    {
        return [this](quint32 message, quintptr wParam, qintptr lParam) {
            EXPECT_EQ(message, 0x464u);
            EXPECT_EQ(wParam, 0u);
            EXPECT_EQ(lParam, 0);
            ++m_posts;
        };
    }

    // Atomic because a request thread adds to it while the test thread polls it.
    std::atomic<int> m_posts {0};
};

TEST_F(VideoParseServiceTest, SiteTableDecisions)
{
    CVideoParseService service(kLibrary);
    // The order is part of the test: hosts under cdn.example.com match both A and B, and A comes
    // first. C has no pattern and so accepts any path, even an address without one.
    service.ReplaceSiteTable(
        {{QStringLiteral("A"), 1, QStringLiteral("example.com"), QStringLiteral("/watch")},
         {QStringLiteral("B"), 0, QStringLiteral("cdn.example.com"), QString()},
         {QStringLiteral("C"), 1, QStringLiteral("other.test"), QString()}});
    const struct
    {
        const char *url;
        int video;
        // The address as the call leaves it. IsVideoSiteURL takes it by reference and replaces a
        // search redirect by the decoded target, so x%20y is still encoded in the result while the
        // wrapper is gone.
        const char *after;
        int detect;
    } cases[] = {
        {"http://www.example.com/watch?v=1", 1, "http://www.example.com/watch?v=1", 1},
        {"http://WWW.EXAMPLE.COM/watch?v=1", 1, "http://WWW.EXAMPLE.COM/watch?v=1", 1},
        // The first site whose domain ends the host decides: B is never tried.
        {"http://cdn.example.com/clip.mp4", 0, "http://cdn.example.com/clip.mp4", 0},
        {"http://www.example.com/WATCH", 0, "http://www.example.com/WATCH", 0},
        // A plain suffix: "notexample.com" ends with "example.com".
        {"http://notexample.com/watch", 1, "http://notexample.com/watch", 1},
        {"https://www.google.com/url?q=http://a.other.test/x%20y", 1, "http://a.other.test/x%20y", 1},
        {"http://a.other.test", 1, "http://a.other.test", 1},
        {"no-scheme.other.test/x", 0, "no-scheme.other.test/x", 0},
        {"http://unknown.test/watch", 0, "http://unknown.test/watch", 0},
    };
    for (const auto &c : cases) {
        QString url = QString::fromLatin1(c.url);
        EXPECT_EQ(service.IsVideoSiteURL(url), c.video) << c.url;
        EXPECT_EQ(S(url), c.after) << c.url;
        // Gets the address as first written, not the one the call above may have rewritten, so
        // GetDetectType has to unwrap a redirect by itself.
        EXPECT_EQ(service.GetDetectType(QString::fromLatin1(c.url)), c.detect) << c.url;
    }
    SITE_INFO site;
    // DOMAIN is the input and the rest is filled in on a match. The host also ends in B's domain,
    // yet the earlier entry A is returned; its case does not matter. An empty domain, tried next,
    // matches nothing.
    site.DOMAIN = QStringLiteral("x.CDN.example.com");
    ASSERT_EQ(service.FindSite(site), 1);
    EXPECT_EQ(S(site.NAME), "A");
    SITE_INFO none;
    EXPECT_EQ(service.FindSite(none), 0);

    // The built-in table replaces the one set above: three entries remain, not six.
    service.InitSiteTable();
    const auto table = service.GetSiteTable();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(S(table[0].NAME), "Youtube");
    EXPECT_EQ(S(table[1].NAME), "DailyMotion");
    EXPECT_TRUE(table[1].PATTERN.isEmpty()) << "each entry keeps the values it was appended with";
    EXPECT_EQ(S(table[2].NAME), "Metacafe");
    QString watch = QStringLiteral("https://www.youtube.com/watch?v=x");
    EXPECT_EQ(service.GetDetectType(watch), 1);
}

TEST_F(VideoParseServiceTest, DirectMediaLinksAndResultQueue)
{
    CVideoParseService service(kLibrary);
    service.SetPoster(CountPosts());
    const struct
    {
        const char *url;
        // The title becomes the middle of the file name. Slashes turn into underscores, so
        // ../../etc/passwd gives .._.._etc_passwd, a single name and not a path. The extension is
        // taken from the link, in capitals within the brackets and in small letters at the end.
        const char16_t *title; // null: no current view
        const char *video;
        const char *name;
    } cases[] = {
        {"http://h.test/a/clip.FLV?x=1", u"Title", "http://h.test/a/clip.FLV?x=1", "[FLV]-Title.flv"},
        {"http://h.test/a/clip.FLV?x=1", nullptr, "http://h.test/a/clip.FLV?x=1", "[FLV]-VIDEO.flv"},
        {"http://h.test/v.mp4", u"../../etc/passwd", "http://h.test/v.mp4", "[MP4]-.._.._etc_passwd.mp4"},
        {"http://h.test/player.hlv?url=http://c.test/s.flv", u"T", "http://c.test/s.flv", "[FLV]-T.flv"},
        {"http://h.test/page.html", u"T", nullptr, nullptr},
        {"http://h.test/clip.avi", u"T", nullptr, nullptr},
    };
    int expected = 0;
    for (const auto &c : cases) {
        FakeView view(c.title ? QString::fromUtf16(c.title) : QString());
        service.SetCurrentView(c.title ? &view : nullptr);
        // The queue keeps its entries when they are taken, so without this the page.html round
        // would still find the clip of the round before.
        service.ClearResults();
        QString url = QString::fromLatin1(c.url);
        int type = 0;
        service.RequestParse(url, type);
        EXPECT_EQ(type, 0) << "type 0 is left as it is";
        std::vector<VIDEO_PARSE_RESULT> results;
        if (!c.video) {
            EXPECT_EQ(service.TakeResults(results), 0) << c.url;
            continue;
        }
        ++expected;
        // Taken without waiting: a direct link is queued before RequestParse returns.
        ASSERT_EQ(service.TakeResults(results), 1) << c.url;
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(S(results[0].strVideoURL), c.video);
        EXPECT_EQ(S(results[0].strFileName), c.name);
    }
    // The views lived inside the loop and are gone by now, so the service must not go on pointing
    // at the last one.
    service.SetCurrentView(nullptr);
    EXPECT_EQ(m_posts, expected);

    // The queue keeps what it gives out until cleared.
    service.PushResult(QStringLiteral("http://a"), QStringLiteral("a.mp4"));
    service.PushResult(QStringLiteral("http://b"), QStringLiteral("b.mp4"));
    std::vector<VIDEO_PARSE_RESULT> first, second;
    // The return value says whether there is anything, not how much: it is 1 for two entries.
    EXPECT_EQ(service.TakeResults(first), 1);
    EXPECT_EQ(service.TakeResults(second), 1);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(S(second[1].strFileName), "b.mp4");
    service.ClearResults();
    // The vector still held two entries from the earlier call, so an unsuccessful take empties it
    // too.
    EXPECT_EQ(service.TakeResults(second), 0);
    EXPECT_TRUE(second.empty());

    // Nothing for type -1 or an empty URL.
    QString empty;
    int type = 0;
    service.RequestParse(empty, type);
    QString url = QStringLiteral("http://h.test/x.mp4");
    // The same kind of address gave a result with type 0 above, so the type alone is what stops it
    // here.
    type = -1;
    service.RequestParse(url, type);
    EXPECT_EQ(service.TakeResults(second), 0);
}

TEST_F(VideoParseServiceTest, ServerParseNamesTheResult)
{
    CVideoParseService service(kLibrary);
    service.SetPoster(CountPosts());
    QString asked;
    std::mutex lock;
    // Runs on the request thread, so the address it notes is written and later read under the
    // lock.
    service.SetPageFetcher([&](const QString &url, const std::atomic<quint32> *, QString &result, QString &) {
        std::lock_guard<std::mutex> guard(lock);
        asked = url;
        // The last slash divides this text: what stands before it is the video address, and My
        // clip.mp4 behind it becomes [MP4]-My_clip.mp4, with the blank replaced.
        result = QStringLiteral("http://cdn.test/v/My clip.mp4");
        return -7;
    });
    QString url = QStringLiteral("https://www.google.com/url?q=http://site.test/watch?v=1");
    int type = 1;
    service.RequestParse(url, type);
    // The caller's variable is set to -1, the type for which RequestParse does nothing, so passing
    // the same pair again starts no second request.
    EXPECT_EQ(type, -1);
    EXPECT_EQ(S(url), "http://site.test/watch?v=1");
    // The result is taken straight after the post is seen, which works only because the service
    // queues first and posts afterwards.
    ASSERT_TRUE(WaitFor([&] { return m_posts == 1; }, 5000));
    std::vector<VIDEO_PARSE_RESULT> results;
    ASSERT_EQ(service.TakeResults(results), 1);
    EXPECT_EQ(S(results[0].strVideoURL), "http://cdn.test/v");
    EXPECT_EQ(S(results[0].strFileName), "[MP4]-My_clip.mp4");
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(S(asked), "http://site.test/watch?v=1");
}

TEST_F(VideoParseServiceTest, EndToEndThroughTheParserLibrary)
{
    NginxServer server;
    ASSERT_TRUE(server.WriteFile(QStringLiteral("watch.html"),
                                 "<html><head><meta property='og:title' content='A: b'></head><body>"
                                 "<video src='/media/clip.mp4'></video></body></html>"));
    ASSERT_TRUE(server.Start()) << S(server.Error());
    const QString page = server.Url(QStringLiteral("/watch.html"));

    // One round uses the real library; the other tries two paths that must not load, the second
    // being a bare file name although the library of that name exists in the program folder.
    for (bool withLibrary : {true, false}) {
        // Without the library, and with a relative path (never searched for),
        // the program runs and simply finds nothing.
        for (const QString &path : withLibrary
                 ? QStringList {kLibrary}
                 : QStringList {QStringLiteral("/nonexistent/libparse.so"), QStringLiteral("libparse.so")}) {
            m_posts = 0;
            CVideoParseService service(path);
            EXPECT_EQ(service.IsParserLoaded(), withLibrary) << S(path);
            service.SetPoster(CountPosts());
            QString url = page;
            int type = 1;
            service.RequestParse(url, type);
            // Waits for the threads and not for a post, since the rounds without a library never
            // post.
            EXPECT_TRUE(WaitFor([] { return CVideoParseService::LiveParseThreads() == 0; }, 10000));
            std::vector<VIDEO_PARSE_RESULT> results;
            EXPECT_EQ(service.TakeResults(results), withLibrary ? 1 : 0) << S(path);
            if (withLibrary) {
                ASSERT_EQ(results.size(), 1u);
                // The page gives the source relative to its server, and the result is the full
                // address. In the name below, the colon and the blank of the title each become an
                // underscore.
                EXPECT_EQ(S(results[0].strVideoURL), S(server.Url(QStringLiteral("/media/clip.mp4"))));
                EXPECT_EQ(S(results[0].strFileName), "[MP4]-A__b.mp4");
            }
        }
    }
}

TEST_F(VideoParseServiceTest, ShutdownWithAHungRequest)
{
    std::mutex lock;
    std::condition_variable wake;
    bool release = false;
    bool started = false;
    // Held by pointer so that the test can destroy the service while its request is still running.
    auto service = std::make_unique<CVideoParseService>(kLibrary);
    service->SetShutdownWait(200);
    service->SetPoster(CountPosts());
    service->SetPageFetcher(
        [&](const QString &, const std::atomic<quint32> *abort, QString &result, QString &) {
            std::unique_lock<std::mutex> guard(lock);
            started = true;
            wake.notify_all();
            // The fetcher does not look at the abort flag while it waits, which is what makes the
            // request hang. The 20 seconds only keep a failed test from blocking for good.
            wake.wait_for(guard, std::chrono::seconds(20), [&] { return release; });
            // This runs after the service has been destroyed, because release is set only then.
            // The flag therefore must not live inside the service.
            EXPECT_EQ(abort->load(), 1u) << "shutdown aborts running requests";
            result = QStringLiteral("http://cdn.test/late.mp4/late.mp4");
            return -7; // too late: an aborted request queues nothing
        });
    QString url = QStringLiteral("http://site.test/watch");
    int type = 1;
    service->RequestParse(url, type);
    {
        std::unique_lock<std::mutex> guard(lock);
        // Shutdown must find the fetcher already running; otherwise there would be no hung request
        // to wait for.
        ASSERT_TRUE(wake.wait_for(guard, std::chrono::seconds(5), [&] { return started; }));
    }
    QElapsedTimer timer;
    timer.start();
    service->Shutdown();
    // Shutdown goes through three waits of 200 ms for a thread that does not end; 50 ms are
    // allowed for timer inaccuracy, which makes 550. The upper bound shows that it then gives up
    // instead of waiting for the fetcher.
    EXPECT_GE(timer.elapsed(), 3 * 200 - 50);
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_FALSE(service->IsParserLoaded());
    service.reset(); // the request thread outlives the service
    {
        std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    wake.notify_all();
    // The fetcher uses the lock and flags of this function by reference, so the thread has to end
    // before they go out of scope.
    EXPECT_TRUE(WaitFor([] { return CVideoParseService::LiveParseThreads() == 0; }, 5000));
    EXPECT_EQ(m_posts, 0);
}

TEST_F(VideoParseServiceTest, ShutdownReturnsAtOnceWhenIdle)
{
    CVideoParseService service(kLibrary);
    EXPECT_TRUE(service.IsParserLoaded());
    // The loaded library is also reachable through one process-wide pointer, which shutdown has to
    // clear.
    EXPECT_EQ(CParserLibrary::Current(), service.GetParserLibrary());
    QElapsedTimer timer;
    timer.start();
    service.Shutdown();
    // Far below one wait for running requests (5 s): nothing was waited for.
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_EQ(CParserLibrary::Current(), nullptr);
    // After shutdown no new request starts.
    QString url = QStringLiteral("http://site.test/watch");
    int type = 1;
    service.RequestParse(url, type);
    EXPECT_EQ(CVideoParseService::LiveParseThreads(), 0);
}

} // namespace
