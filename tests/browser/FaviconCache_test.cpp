/*
 * Checks how a site's icon is found, from the domain text to a host, from the host to a cache file
 * name and two addresses, and from the answer's bytes to a bounded picture. The fetch tests run
 * CFaviconFetch against ScriptedNet, which stands in for the network, and judge it by its return
 * code, the addresses asked and the cache file left behind. The last test uses the real HTTP
 * client against a local server. TempHome keeps the cache folder in a temporary place, so it must
 * exist before a cache path is asked for.
 */
#include "BrowserTestSupport.h"

#include "browser/FaviconCache.h"
#include "browser/FaviconFetch.h"
#include "support/NginxServer.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <sys/stat.h>

using namespace quarn::test;

namespace {

std::string S(const QString &s)
{
    return s.toStdString();
}

// A network side that serves scripted answers and counts the calls.
struct ScriptedNet
{
    // Guards asked, which a fetch may append to from another thread. answer is read without it, so
    // a test sets answer before the fetch begins.
    std::mutex lock;
    QStringList asked;
    std::function<bool(const QString &, QByteArray &)> answer;

    // The returned function keeps a pointer to this object, which must therefore outlive each
    // request that carries it. With no answer set, the fetch fails.
    CFaviconCache::Fetcher Fetcher()
    {
        return [this](const QString &url, QByteArray &body) {
            {
                std::lock_guard<std::mutex> guard(lock);
                asked << url;
            }
            // Called after the lock is released, so an answer that blocks doesn't hold up access
            // to the list.
            return answer ? answer(url, body) : false;
        };
    }
};

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    // A missing file and an empty one both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(FaviconCache, HostsNamesAndAddresses)
{
    struct CASE
    {
        const char *domain;
        const char *host;
    } const cases[] = {
        {"www.a.com", "a.com"}, // with and without "www." one site
        {"a.com", "a.com"},
        {"http://www.a.com", "a.com"},
        {"WWW.A.Com", "a.com"},
        {"xwww.b.com", "xwww.b.com"}, // "www." after other letters is part of the name
        {"b.www.c.com", "b.www.c.com"},
        {"127.0.0.1", "127.0.0.1"},
        {"", ""},
        {"../../etc", ""}, // never a path
        {"a.com/../../x", "a.com"},
        {"a b.com", ""},
        {"a_b.com", ""}, // not a host name
        {".a.com", ""},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(S(CFaviconCache::HostOfDomain(QString::fromLatin1(c.domain))), c.host) << c.domain;

    EXPECT_EQ(CFaviconCache::CacheFileName(QStringLiteral("a.com")),
              CFaviconCache::CacheFileName(QStringLiteral("a.com")));
    EXPECT_NE(CFaviconCache::CacheFileName(QStringLiteral("a.b.com")),
              CFaviconCache::CacheFileName(QStringLiteral("a-b.com")))
        << "sites that differ only in a dot keep their own file";
    const QString name = CFaviconCache::CacheFileName(QStringLiteral("a.com"));
    // 64 characters and the four of ".ico".
    EXPECT_EQ(name.size(), 64 + 4);
    EXPECT_TRUE(name.endsWith(QLatin1String(".ico")));
    EXPECT_EQ(CFaviconCache::IconAddresses(QStringLiteral("a.com")),
              QStringList({QStringLiteral("http://www.a.com/favicon.ico"),
                           QStringLiteral("http://a.com/favicon.ico")}));
}

TEST(FaviconCache, FolderUnderTheCacheHome)
{
    TempHome home;
    const QString folder = CFaviconCache::GetFaviconCacheFolder();
    // The folder ends in a slash, so callers append the file name directly.
    EXPECT_EQ(S(folder), S(home.CacheHome() + QStringLiteral("/Quarn/Cache/icon/")));
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // A cache home that cannot be made: no folder, and so no caching.
    WriteBytes(home.Path() + QStringLiteral("/file"), "x");
    qputenv("XDG_CACHE_HOME", (home.Path() + QStringLiteral("/file/cache")).toUtf8());
    EXPECT_TRUE(CFaviconCache::GetFaviconCacheFolder().isEmpty());
}

TEST(FaviconCache, DecodesOnlyBoundedPictures)
{
    EXPECT_FALSE(CFaviconCache::DecodeIcon(Picture("png")).isNull());
    EXPECT_FALSE(CFaviconCache::DecodeIcon(Picture("ico")).isNull());
    EXPECT_FALSE(CFaviconCache::DecodeIcon(Picture("bmp")).isNull());
    EXPECT_TRUE(CFaviconCache::DecodeIcon(QByteArray()).isNull());
    EXPECT_TRUE(CFaviconCache::DecodeIcon("<html><body>not found</body></html>").isNull());
    EXPECT_TRUE(CFaviconCache::DecodeIcon(Picture("png").left(40)).isNull()) << "a cut-off file";
    // A small file that would decode into a huge picture.
    QImage huge(6000, 6000, QImage::Format_Mono);
    huge.fill(0);
    QByteArray bomb;
    QBuffer buffer(&bomb);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(huge.save(&buffer, "png"));
    ASSERT_LT(bomb.size(), CFaviconCache::kMaxIconBytes);
    EXPECT_TRUE(CFaviconCache::DecodeIcon(bomb).isNull());
    // The picture itself is good; the padding alone takes the data over the byte limit.
    EXPECT_TRUE(
        CFaviconCache::DecodeIcon(Picture("png") + QByteArray(CFaviconCache::kMaxIconBytes, '\0')).isNull());
}

class FaviconFetchTest : public ::testing::Test
{
protected:
    FAVICON_REQUEST Request(ScriptedNet &net, uint32_t viewId = 0)
    {
        FAVICON_REQUEST request;
        request.domain = QStringLiteral("www.site.test");
        request.state = std::make_shared<FAVICON_STATE>();
        request.nViewId = viewId;
        request.cacheFolder = CFaviconCache::GetFaviconCacheFolder();
        request.fetch = net.Fetcher();
        return request;
    }
    QString CacheFile() const
    {
        return CFaviconCache::GetFaviconCacheFolder()
            + CFaviconCache::CacheFileName(QStringLiteral("site.test"));
    }

    TempHome m_home;
};

TEST_F(FaviconFetchTest, FetchedOnceThenReadFromTheCache)
{
    ScriptedNet net;
    net.answer = [](const QString &url, QByteArray &body) {
        if (url.contains(QLatin1String("www.")))
            return false; // the "www." address first, and it fails
        body = Picture("ico");
        return true;
    };
    PostSink view;
    FAVICON_REQUEST request = Request(net, view.Id());
    QImage icon;
    EXPECT_EQ(CFaviconFetch::Run(request, &icon), 0);
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(net.asked,
              QStringList({QStringLiteral("http://www.site.test/favicon.ico"),
                           QStringLiteral("http://site.test/favicon.ico")}));
    EXPECT_FALSE(ReadBytes(CacheFile()).isEmpty());
    // The notice to the view is posted, so it has to be waited for.
    ASSERT_TRUE(WaitUntil([&] { return !view.posts.empty(); }));
    EXPECT_EQ(view.posts[0].message, CFaviconFetch::UM_FAVICON_READY);

    // Later, as after a restart: the cache answers, the network is not asked.
    net.asked.clear();
    // The new request has a new state, so the silent network is due to the cache file and not to a
    // flag left from the first run.
    EXPECT_EQ(CFaviconFetch::Run(Request(net), &icon), 0);
    EXPECT_TRUE(net.asked.isEmpty());
    EXPECT_FALSE(icon.isNull());
}

TEST_F(FaviconFetchTest, ACachedFileWithoutAPictureIsFetchedAgain)
{
    WriteBytes(CacheFile(), "<html>oops</html>");
    ScriptedNet net;
    net.answer = [](const QString &, QByteArray &body) {
        body = Picture("png");
        return true;
    };
    EXPECT_EQ(CFaviconFetch::Run(Request(net)), 0);
    // One call is enough, since the first address already gives a picture.
    EXPECT_EQ(net.asked.size(), 1);
    EXPECT_FALSE(CFaviconCache::DecodeIcon(ReadBytes(CacheFile())).isNull()) << "replaced whole";
}

TEST_F(FaviconFetchTest, NothingFoundAndNothingCached)
{
    ScriptedNet net;
    net.answer = [](const QString &, QByteArray &body) {
        body = "<html>not an icon</html>";
        return true;
    };
    EXPECT_EQ(CFaviconFetch::Run(Request(net)), -1);
    // Both addresses answer, but neither answer decodes, so both are tried before the run gives
    // -1.
    EXPECT_EQ(net.asked.size(), 2);
    EXPECT_FALSE(QFile::exists(CacheFile())) << "what is no picture never reaches the cache";
}

TEST_F(FaviconFetchTest, StopFlagsEndTheAttempts)
{
    ScriptedNet net;
    FAVICON_REQUEST request = Request(net);
    net.answer = [&request](const QString &, QByteArray &) {
        // Run sees this through the shared state, between the first address and the second.
        request.state->closing = true; // the tab closes during the first attempt
        return false;
    };
    // A stop counts as 0, unlike the -1 for a search that found nothing.
    EXPECT_EQ(CFaviconFetch::Run(request), 0);
    EXPECT_EQ(net.asked.size(), 1) << "no further attempt once the tab closes";

    FAVICON_REQUEST has = Request(net);
    // Set before the run, so not even the first address is asked.
    has.state->hasIcon = true;
    net.asked.clear();
    EXPECT_EQ(CFaviconFetch::Run(has), 0);
    EXPECT_TRUE(net.asked.isEmpty());
}

TEST_F(FaviconFetchTest, AViewThatLeftDuringTheFetchIsNotTouched)
{
    ScriptedNet net;
    // Shared by the test and the fetch thread: release holds the answer back, done tells that it
    // was delivered.
    std::atomic<bool> release {false};
    std::atomic<bool> done {false};
    net.answer = [&](const QString &, QByteArray &body) {
        while (!release)
            QThread::msleep(2);
        body = Picture("png");
        return true;
    };
    auto view = std::make_unique<PostSink>();
    auto request = std::make_unique<FAVICON_REQUEST>(Request(net, view->Id()));
    // Copied before being replaced, so that the wrapper calls the scripted fetch and not itself.
    CFaviconCache::Fetcher inner = request->fetch;
    request->fetch = [&, inner](const QString &url, QByteArray &body) {
        const bool ok = inner(url, body);
        done = true;
        return ok;
    };
    // Start must return while the answer is still blocked, as release is set only afterwards. It
    // takes over the request.
    ASSERT_TRUE(CFaviconFetch::Start(std::move(request)));
    view.reset(); // the tab goes while the fetch runs
    release = true;
    // Also keeps the locals alive until the fetch has finished with them, since its functions hold
    // references to them.
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
    Settle(100); // the post to the view that is gone is dropped
}

TEST_F(FaviconFetchTest, TheProgramsClientOverLoopback)
{
    NginxServer server;
    const QByteArray icon = Picture("ico");
    ASSERT_TRUE(server.WriteFile(QStringLiteral("favicon.ico"), icon));
    // 200 KiB of filler after a good picture, well over the 64 KiB that the client accepts.
    ASSERT_TRUE(
        server.WriteFile(QStringLiteral("huge/favicon.ico"), Picture("png") + QByteArray(200 * 1024, 'x')));
    ASSERT_TRUE(
        server.WriteFile(QStringLiteral("page/favicon.ico"), "<html><body>Not an icon</body></html>"));
    ASSERT_TRUE(server.Start()) << S(server.Error());
    // The requests must reach the local server directly, not a proxy named in the environment.
    for (const char *name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
        qunsetenv(name);

    const QString cache = CacheFile();
    QByteArray body;
    ASSERT_TRUE(CFaviconCache::HttpFetch(server.Url(QStringLiteral("/favicon.ico")), body));
    EXPECT_EQ(body, icon);
    EXPECT_FALSE(CFaviconCache::FetchFavicon(server.Url(QStringLiteral("/favicon.ico")), cache,
                                             &CFaviconCache::HttpFetch)
                     .isNull());
    // The cache holds the bytes as received, not a re-encoded picture.
    EXPECT_EQ(ReadBytes(cache), icon);
    struct stat info
    {
    };
    ASSERT_EQ(stat(QFile::encodeName(CFaviconCache::GetFaviconCacheFolder()).constData(), &info), 0);
    // Masked to the permission bits: the folder is open to its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Hostile answers: refused, and the cache of another site stays untouched.
    EXPECT_FALSE(CFaviconCache::HttpFetch(server.Url(QStringLiteral("/huge/favicon.ico")), body))
        << "over 64 KiB";
    // Nothing has been cached under this name, so a file here afterwards could only come from one
    // of the two refused answers.
    const QString other =
        CFaviconCache::GetFaviconCacheFolder() + CFaviconCache::CacheFileName(QStringLiteral("other.test"));
    EXPECT_TRUE(CFaviconCache::FetchFavicon(server.Url(QStringLiteral("/huge/favicon.ico")), other,
                                            &CFaviconCache::HttpFetch)
                    .isNull());
    EXPECT_TRUE(CFaviconCache::FetchFavicon(server.Url(QStringLiteral("/page/favicon.ico")), other,
                                            &CFaviconCache::HttpFetch)
                    .isNull());
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_FALSE(CFaviconCache::HttpFetch(server.Url(QStringLiteral("/missing.ico")), body)) << "404";
}

} // namespace
