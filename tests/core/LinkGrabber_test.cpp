#include "core/leech/LinkGrabber.h"

#include "support/EventPump.h"
#include "support/NginxServer.h"
#include "support/ScriptedServer.h"
#include "support/TestCa.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <atomic>
#include <memory>

using namespace quarn::test;

namespace {

constexpr uint32_t kWaitMs = 20000;

QStringList URLs(const CLinkGrabber &grabber)
{
    QStringList urls;
    for (const FOUND_LINK &link : grabber.Links())
        urls << link.URL;
    return urls;
}

GRAB_REQUEST Request(const QString &url, bool images = true)
{
    GRAB_REQUEST request;
    request.PageURL = url;
    request.Images = images;
    return request;
}

// Runs one grab to its end; its status text id.
uint32_t Grab(CLinkGrabber &grabber, const QString &url, bool images = true)
{
    EXPECT_TRUE(grabber.Start(Request(url, images)));
    EXPECT_TRUE(grabber.WaitAllEnded(kWaitMs));
    return grabber.StatusID();
}

class LinkGrabberNginx : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString hops;
        for (int i = 1; i <= 11; ++i)
            hops += QStringLiteral("location = /hop%1 { return 302 /hop%2; }\n").arg(i).arg(i + 1);
        nginx.SetServerText(hops);
        ASSERT_TRUE(nginx.WriteFile(QStringLiteral("index.html"), "<a href=\"root.zip\">r</a>"));
        ASSERT_TRUE(nginx.WriteFile(QStringLiteral("hop12"), "<a href=\"/files/end.zip\">e</a>"));
        ASSERT_TRUE(
            nginx.WriteFile(QStringLiteral("site/dir/page.html"),
                            "<html><body><a href=\"a.zip\">a</a> <a href=\"/files/b.iso\">b</a>"
                            " <a href=\"http://other.test/c.exe\">c</a> <img src=\"p.png\">"
                            " <a href=\"sub/\">folder</a> <a href=\"mailto:x@y\">m</a></body></html>"));
        ASSERT_TRUE(nginx.WriteFile(QStringLiteral("site/based.html"),
                                    "<html><head><base href=\"/mirror/pub/\"></head>"
                                    "<body><a href=\"x.iso\">x</a></body></html>"));
        ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();
    }

    NginxServer nginx;
    // A grab may still be posting its end after the wait saw it end, as a
    // window's poster may: the count outlives the test.
    std::shared_ptr<std::atomic<int>> posts = std::make_shared<std::atomic<int>>(0);
    CLinkGrabber grabber {[posts = posts](uint32_t) { ++*posts; }};
};

TEST_F(LinkGrabberNginx, PagesWithAndWithoutBaseElement)
{
    const QString root = nginx.Url(QString());
    ASSERT_EQ(Grab(grabber, nginx.Url(QStringLiteral("/site/dir/page.html"))), CLinkGrabber::kStatusDone);
    EXPECT_EQ(URLs(grabber),
              (QStringList {root + "/site/dir/a.zip", root + "/files/b.iso", "http://other.test/c.exe",
                            root + "/site/dir/p.png"}));
    EXPECT_EQ(grabber.FileName(), QStringLiteral("page.html"));
    EXPECT_GT(posts->load(), 2);

    ASSERT_EQ(Grab(grabber, nginx.Url(QStringLiteral("/site/dir/page.html")), false),
              CLinkGrabber::kStatusDone);
    EXPECT_FALSE(URLs(grabber).contains(root + "/site/dir/p.png"));

    ASSERT_EQ(Grab(grabber, nginx.Url(QStringLiteral("/site/based.html"))), CLinkGrabber::kStatusDone);
    EXPECT_EQ(URLs(grabber), (QStringList {root + "/mirror/pub/x.iso"}));

    // Nothing after the host: the root page.
    ASSERT_EQ(Grab(grabber, root), CLinkGrabber::kStatusDone);
    EXPECT_EQ(URLs(grabber), (QStringList {root + "/root.zip"}));
    EXPECT_EQ(grabber.PageURL(), root + "/");

    ASSERT_EQ(Grab(grabber, nginx.Url(QStringLiteral("/missing.html"))), CLinkGrabber::kStatusFailed);
    EXPECT_TRUE(URLs(grabber).isEmpty());
    ASSERT_EQ(Grab(grabber, QStringLiteral("gopher://127.0.0.1/")), CLinkGrabber::kStatusFailed);
}

TEST_F(LinkGrabberNginx, TenRedirectsAreFollowedAndTheEleventhFails)
{
    ASSERT_EQ(Grab(grabber, nginx.Url(QStringLiteral("/hop2"))), CLinkGrabber::kStatusDone);
    EXPECT_EQ(grabber.PageURL(), nginx.Url(QStringLiteral("/hop12")));
    EXPECT_EQ(URLs(grabber), (QStringList {nginx.Url(QStringLiteral("/files/end.zip"))}));
    ASSERT_EQ(Grab(grabber, nginx.Url(QStringLiteral("/hop1"))), CLinkGrabber::kStatusFailed);
    EXPECT_TRUE(URLs(grabber).isEmpty());
}

TEST_F(LinkGrabberNginx, APageOverTheBoundIsCutAndSaysSo)
{
    QByteArray page = "<html><body><a href=\"first.zip\">f</a><!--";
    page += QByteArray(CLinkGrabber::kMaxPageBytes, 'x');
    page += "--><a href=\"last.zip\">l</a></body></html>";
    ASSERT_TRUE(nginx.WriteFile(QStringLiteral("big.html"), page));
    ASSERT_EQ(Grab(grabber, nginx.Url(QStringLiteral("/big.html"))), CLinkGrabber::kStatusCut);
    const QStringList urls = URLs(grabber);
    EXPECT_TRUE(urls.contains(nginx.Url(QStringLiteral("/first.zip"))));
    EXPECT_FALSE(urls.contains(nginx.Url(QStringLiteral("/last.zip"))));
}

// An https page is fetched over TLS, and its relative links stay https.
TEST(LinkGrabber, AnHttpsPageKeepsItsScheme)
{
    const TestCa &ca = TestCa::Shared();
    ASSERT_TRUE(ca.IsValid());
    NginxServer tls;
    tls.UseTls(ca, TestCa::Good);
    ASSERT_TRUE(
        tls.WriteFile(QStringLiteral("tls/page.html"), "<a href=\"a.zip\">a</a><a href=\"/b.zip\">b</a>"));
    ASSERT_TRUE(tls.Start()) << tls.Error().toStdString();
    for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"})
        unsetenv(name);
    const QString root = tls.Url(QString()).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    ASSERT_TRUE(root.startsWith(QStringLiteral("https://")));

    CLinkGrabber grabber(nullptr);
    ASSERT_EQ(Grab(grabber, root + QStringLiteral("/tls/page.html")), CLinkGrabber::kStatusDone);
    EXPECT_EQ(URLs(grabber), (QStringList {root + "/tls/a.zip", root + "/b.zip"}));
}

// A page whose body never ends: a header without a length, then a link every
// few milliseconds until the client goes.
ScriptedServer::Script EndlessPage()
{
    return [](ScriptedServer::Connection &c) {
        c.ReadRequest();
        if (!c.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>"))
            return;
        for (int i = 0; c.Send(QByteArray("<a href=\"endless") + QByteArray::number(i) + ".zip\">e</a>\n");
             ++i)
            c.Pause(20);
    };
}

TEST_F(LinkGrabberNginx, ANewGrabAbortsAnEndlessOne)
{
    ScriptedServer endless(EndlessPage());
    ASSERT_TRUE(endless.Start());
    ASSERT_TRUE(grabber.Start(Request(endless.Url(QStringLiteral("/endless.html")))));
    ASSERT_TRUE(PumpUntil([&] { return grabber.StatusID() == CLinkGrabber::kStatusReading; }));

    ASSERT_EQ(Grab(grabber, nginx.Url(QStringLiteral("/site/based.html"))), CLinkGrabber::kStatusDone);
    EXPECT_EQ(grabber.RunningCount(), 0);
    EXPECT_EQ(URLs(grabber), (QStringList {nginx.Url(QStringLiteral("/mirror/pub/x.iso"))}));
    EXPECT_FALSE(grabber.IsRunning());
}

TEST(LinkGrabber, AnEndlessPageIsCancelledOrCutByTheTimeLimit)
{
    ScriptedServer endless(EndlessPage());
    ASSERT_TRUE(endless.Start());
    {
        CLinkGrabber grabber(nullptr);
        ASSERT_TRUE(grabber.Start(Request(endless.Url(QStringLiteral("/page.html")))));
        ASSERT_TRUE(PumpUntil([&] { return grabber.StatusID() == CLinkGrabber::kStatusReading; }));
        grabber.AbortAll();
        ASSERT_TRUE(grabber.WaitAllEnded(kWaitMs));
        EXPECT_TRUE(grabber.Links().empty());
        EXPECT_EQ(grabber.StatusID(), CLinkGrabber::kStatusReading) << "an aborted grab writes nothing more";
    }
    {
        CLinkGrabber::SetTimeLimits(300, 5);
        CLinkGrabber grabber(nullptr);
        ASSERT_TRUE(grabber.Start(Request(endless.Url(QStringLiteral("/page.html")))));
        ASSERT_TRUE(grabber.WaitAllEnded(kWaitMs));
        CLinkGrabber::SetTimeLimits(60000, 15);
        EXPECT_EQ(grabber.StatusID(), CLinkGrabber::kStatusCut);
        ASSERT_FALSE(grabber.Links().empty());
        EXPECT_EQ(grabber.Links().front().FileName, QStringLiteral("endless0.zip"));
    }
    // A grab still running when its owner goes ends on its own.
    auto grabber = std::make_unique<CLinkGrabber>(nullptr);
    ASSERT_TRUE(grabber->Start(Request(endless.Url(QStringLiteral("/page.html")))));
    grabber.reset();
}

TEST(LinkGrabber, BodiesWithoutLengthChunkedAndBroken)
{
    struct Case
    {
        const char *name;
        QByteArray answer;
        uint32_t status;
        int links;
    } const cases[] = {
        {"to the close",
         "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<a href=\"a.zip\">a</a><a href=\"b.zip\">b</a>",
         CLinkGrabber::kStatusDone, 2},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n<a "
         "href=\"a.zip\">\r\n5\r\na</a>\r\n0\r\n\r\n",
         CLinkGrabber::kStatusDone, 1},
        {"chunked, broken",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n<a href=\"a.zip\">\r\n40\r\na</a>",
         CLinkGrabber::kStatusFailed, 0},
        {"length, cut short", "HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n<a href=\"a.zip\">a</a>",
         CLinkGrabber::kStatusFailed, 0},
        {"empty", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", CLinkGrabber::kStatusFailed, 0},
    };
    for (const Case &c : cases) {
        ScriptedServer server([&](ScriptedServer::Connection &conn) {
            conn.ReadRequest();
            conn.Send(c.answer);
        });
        ASSERT_TRUE(server.Start());
        CLinkGrabber grabber(nullptr);
        EXPECT_EQ(Grab(grabber, server.Url(QStringLiteral("/p.html"))), c.status) << c.name;
        EXPECT_EQ(int(grabber.Links().size()), c.links) << c.name;
    }
}

} // namespace
