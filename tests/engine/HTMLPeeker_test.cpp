/*
 * Tests the fetcher that loads a web page, finds its video stream and returns the stream address
 * with a file name made from the title. The first tests call its static text helpers directly; the
 * others run whole fetches against local servers, scripted ones for exact bytes and nginx for
 * plain and TLS transfers. The fetcher takes its parser, settings, notice poster and wait limit
 * from static hooks, which the fixture installs before each test and resets after it. In these
 * tests -7 comes back when a stream was found and -1 when the fetch gave nothing usable.
 */
#include "engine/video/HTMLPeeker.h"
#include "engine/video/HTMLPeekerMap.h"
#include "store/Settings.h"
#include "util/ThreadLib.h"

#include "support/NginxServer.h"
#include "support/ScriptedServer.h"
#include "support/TempHome.h"
#include "support/TestCa.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <future>
#include <thread>

using quarn::test::NginxServer;
using quarn::test::ScriptedServer;
using quarn::test::TestCa;

namespace {

std::string S(const QString &s)
{
    return s.toStdString();
}

// One page for several rules: the title holds characters that a file name can't keep, and the
// stream address has a begin parameter to be removed and an escaped ampersand to be decoded.
const QByteArray kVideoPage = "<html><head><title>My: clip/\"one\"</title></head><body>"
                              "<video><source src=\"http://cdn.test/v.mp4?begin=10&amp;id=3\" "
                              "type=\"video/mp4\"></video></body></html>";

// Each line in extraHeaders must bring its own CRLF, because the empty line that ends the header
// follows directly. The length is taken from the body, so the two agree.
QByteArray Answer(const QByteArray &extraHeaders, const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHeaders
        + "\r\n" + body;
}

// The fetcher ends its request lines with a bare LF: read up to the empty line.
void ReadRequest(ScriptedServer::Connection &c)
{
    // The bound keeps a request that never ends from holding the server thread here forever.
    for (int i = 0; i < 100; ++i) {
        const QByteArray line = c.ReadLine();
        if (line.isEmpty() || line == "\n" || line == "\r\n")
            return;
    }
}

// Installs the hooks that a fetch needs. They are static and two of them capture this fixture, so
// they must be cleared before it goes away.
class HTMLPeekerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ThreadLib::Init(1999);
        // Proxy variables from the environment could divert the fetches away from the local
        // servers.
        for (const char *name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
            qunsetenv(name);
        m_library = CParserLibrary::Load(QStringLiteral(QUARN_PROGRAM_DIR "/libparse.so"));
        // A fatal failure here makes GoogleTest skip the test body, so no fetch runs without a
        // parser.
        ASSERT_TRUE(m_library);
        CHTMLPeeker::SetParserLibrary(m_library);
        // Returns a copy of m_settings on each call, so a test can change the member between two
        // fetches.
        CHTMLPeeker::SetSettingsSource([this] { return m_settings; });
        // wParam carries the address of a zero-terminated UTF-16 text. It is copied into a QString
        // at once, so the list doesn't depend on how long the sender keeps its buffer.
        CHTMLPeeker::SetNoticePoster([this](quint32 message, quintptr wParam, qintptr) {
            std::lock_guard<std::mutex> guard(m_noticeLock);
            m_notices.push_back({message, QString::fromUtf16(reinterpret_cast<const char16_t *>(wParam))});
        });
    }
    void TearDown() override
    {
        CHTMLPeeker::SetParserLibrary(nullptr);
        CHTMLPeeker::SetSettingsSource(nullptr);
        CHTMLPeeker::SetNoticePoster(nullptr);
        // The wait limit is static too; without this, the short limit set by one test would carry
        // over to the next.
        CHTMLPeeker::SetWaitLimit(60000);
        CHTMLPeekerMap::SetGlobal(nullptr);
    }

    // Uses a new peeker for each fetch, so no state of an earlier object carries over. The inet
    // argument selects between the two transfer paths.
    int Peek(const QString &url, QString &result, QString &cookies, int inet = 0)
    {
        CHTMLPeeker peeker;
        return peeker.PeekHTMLFile(url, nullptr, result, cookies, inet);
    }

    std::shared_ptr<CParserLibrary> m_library;
    PEEK_SETTINGS m_settings;
    std::mutex m_noticeLock;
    std::vector<std::pair<quint32, QString>> m_notices;
};

TEST(HTMLPeekerRoutines, CleanTitleAndQueryParameters)
{
    // The nine reserved characters and the space each become an underscore, while tab, CR and LF
    // vanish: "j k" gives "j_k", but "k", tab, "l" gives "kl".
    EXPECT_EQ(S(CHTMLPeeker::CleanTitle(QStringLiteral("a:b/c\\d*e?f\"g<h>i|j k\tl\r\nm"))),
              "a_b_c_d_e_f_g_h_i_j_klm");

    // The separator must go with the parameter: from the middle one "&" stays, at the end the "&"
    // before it goes, and a sole parameter takes the "?" along. A key that isn't there leaves the
    // address as it was.
    const struct
    {
        const char *url, *key, *expected;
    } cases[] = {
        {"http://v/x?a=1&begin=20&c=3", "begin=", "http://v/x?a=1&c=3"},
        {"http://v/x?a=1&noflv=1", "noflv=", "http://v/x?a=1"},
        {"http://v/x?noflv=1", "noflv=", "http://v/x"},
        {"http://v/x?a=1", "begin=", "http://v/x?a=1"},
    };
    for (const auto &c : cases) {
        QString url = QString::fromLatin1(c.url);
        CHTMLPeeker::RemoveQueryParameter(url, QString::fromLatin1(c.key));
        EXPECT_EQ(S(url), c.expected) << c.url;
    }
}

TEST(HTMLPeekerRoutines, SettingsFromTheProgramSettings)
{
    // Declared before the settings, so it is in place when they are built and is destroyed after
    // them.
    quarn::test::TempHome home;
    CSettings settings;
    PROXY_OPTIONS proxy = settings.GetProxy();
    proxy.HttpEnabled = 1;
    proxy.HttpProxy = QStringLiteral("proxy.test");
    proxy.HttpPort = 3128;
    proxy.HttpLogin = 1;
    proxy.HttpUsername = QStringLiteral("u");
    proxy.HttpPassword = QStringLiteral("p");
    settings.SetProxy(proxy);
    CONNECTION_OPTIONS connection = settings.GetConnection();
    connection.UserAgentString = QStringLiteral("UA");
    settings.SetConnection(connection);
    DOWNLOAD_OPTIONS download = settings.GetDownload();
    download.YouTubeVideoDownloadQuality = 1;
    settings.SetDownload(download);
    const PEEK_SETTINGS s = CHTMLPeeker::SettingsFrom(settings);
    EXPECT_EQ(s.HttpEnabled, 1u);
    EXPECT_EQ(S(s.HttpProxy), "proxy.test");
    EXPECT_EQ(s.HttpPort, 3128u);
    EXPECT_EQ(s.HttpLogin, 1u);
    EXPECT_EQ(S(s.HttpUsername + s.HttpPassword), "up");
    EXPECT_EQ(S(s.UserAgentString), "UA");
    EXPECT_EQ(s.YouTubeVideoDownloadQuality, 1u);
}

TEST(HTMLPeekerRoutines, SplitURLTable)
{
    // The host keeps a port that was written out, as in "h.test:8080", but loses a user name and
    // password. A missing path becomes "/", also in front of a query, and the fragment is dropped.
    // A refused address, such as one with port 99999 (above 65535) or an ftp scheme, comes back
    // with an empty host.
    const struct
    {
        const char *url, *host, *path;
        quint16 port;
    } cases[] = {
        {"http://h.test/a/b?c", "h.test", "/a/b?c", 80},
        {"http://h.test", "h.test", "/", 80},
        {"http://h.test:8080?q#f", "h.test:8080", "/?q", 8080},
        {"HTTPS://h.test/x", "h.test", "/x", 443},
        {"http://user:pw@h.test/x", "h.test", "/x", 80},
        {"http://h.test:99999/x", "", "", 0},
        {"https://h.test/?u=http://evil.test/", "h.test", "/?u=http://evil.test/", 443},
        {"ftp://h.test/x", "", "", 0},
    };
    for (const auto &c : cases) {
        QString host, path;
        // No row expects 1, so a port that was left unwritten shows up as a mismatch.
        quint16 port = 1;
        CHTMLPeeker::SplitURL(QString::fromLatin1(c.url), host, path, port);
        EXPECT_EQ(S(host), c.host) << c.url;
        EXPECT_EQ(S(path), c.path) << c.url;
        // An empty host already marks the address as refused, so the port is not compared then.
        if (!host.isEmpty()) {
            EXPECT_EQ(port, c.port) << c.url;
        }
    }
}

TEST(HTMLPeekerRoutines, CookiesFromTheHeader)
{
    // From each Set-Cookie line just the name=value pair is kept, closed by one semicolon whether
    // or not the line had one. The header name matches in any case, the cookie keeps its own case,
    // and the semicolon in the unrelated X line adds nothing.
    EXPECT_EQ(S(CHTMLPeeker::CollectCookies(
                  QStringLiteral("HTTP/1.1 200 OK\r\nSet-Cookie: SID=AbC; Path=/\r\n"
                                 "set-cookie: Pref=XyZ;\r\nSET-COOKIE: bare=Value\r\n"
                                 "X: y;z\r\n"))),
              "SID=AbC;Pref=XyZ;bare=Value;");
}

TEST_F(HTMLPeekerTest, RequestBytesCookiesAndResult)
{
    ScriptedServer server([](ScriptedServer::Connection &c) {
        ReadRequest(c);
        c.Send(Answer("Set-Cookie: SID=AbC; Path=/\r\nSet-Cookie: lang=De;\r\n", kVideoPage));
    });
    ASSERT_TRUE(server.Start());
    QString result, cookies;
    // The address is rewritten before it is sent: "/get_video?video_id=abc" becomes
    // "/watch?v=abc", and everything from "&amp;" on is cut, while the plain "&x" stays.
    EXPECT_EQ(Peek(server.Url(QStringLiteral("/get_video?video_id=abc&x&amp;t=1")), result, cookies), -7);
    // The begin parameter is gone and id=3 remains. After a slash follows the cleaned title: in
    // My: clip/"one" the colon and space give two underscores, the slash and quote two more, and
    // the last quote one. The extension matches that of the stream.
    EXPECT_EQ(S(result), "http://cdn.test/v.mp4?id=3/My__clip__one_.mp4");
    EXPECT_EQ(S(cookies), "SID=AbC;lang=De;");
    // Compared byte for byte, line ends included: with no agent set, the built-in User-Agent line
    // ends in CRLF while the other lines end in a bare LF.
    EXPECT_EQ(server.Received(0).toStdString(),
              QStringLiteral(
                  "GET /watch?v=abc&x HTTP/1.1\nHost: 127.0.0.1:%1\nAccept: */*\nRange: bytes= 0-\n"
                  "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n"
                  "Pragma: no-cache\nCache-Control: no-cache\nConnection: Keep-Alive\n\n")
                  .arg(server.Port())
                  .toStdString());
}

TEST_F(HTMLPeekerTest, ProxyRequestCarriesLoginOnlyInItsHeader)
{
    ScriptedServer proxy([](ScriptedServer::Connection &c) {
        ReadRequest(c);
        c.Send(Answer("", kVideoPage));
    });
    ASSERT_TRUE(proxy.Start());
    m_settings.HttpEnabled = 1;
    m_settings.HttpProxy = QStringLiteral("127.0.0.1");
    m_settings.HttpPort = proxy.Port();
    m_settings.HttpLogin = 1;
    // The accented letter shows the encoding of the login: it must reach the proxy as the two
    // UTF-8 bytes C3 A9. The colon in the password is kept as it is, since Basic authentication
    // splits at the first one.
    m_settings.HttpUsername = QStringLiteral("us\u00e9r");
    m_settings.HttpPassword = QStringLiteral("p:w");
    m_settings.UserAgentString = QStringLiteral("Agent/1");
    QString result, cookies;
    // Names under .invalid never resolve, so the fetch can work only if it leaves the lookup to
    // the proxy. For the same reason the request line below carries the full address and not just
    // the path.
    EXPECT_EQ(Peek(QStringLiteral("http://site.invalid/page.html"), result, cookies), -7);
    const QByteArray expectedAuth =
        "Proxy-Authorization: Basic " + QByteArray("us\xc3\xa9r:p:w").toBase64() + "\r\n";
    EXPECT_EQ(proxy.Received(0).toStdString(),
              ("GET http://site.invalid/page.html HTTP/1.1\nHost: site.invalid\nAccept: */*\n" + expectedAuth
               + "Range: bytes= 0-\nUser-Agent: Agent/1\nPragma: no-cache\nCache-Control: no-cache\n"
                 "Connection: Keep-Alive\n\n")
                  .toStdString());
    // A setting that would add a line to the request refuses the fetch.
    m_settings.UserAgentString = QStringLiteral("A\r\nX-Evil: 1");
    EXPECT_EQ(Peek(QStringLiteral("http://site.invalid/page.html"), result, cookies), -1);
    // Still the one connection of the first fetch: the second was refused before it reached the
    // proxy.
    EXPECT_EQ(proxy.ConnectionCount(), 1);
}

TEST_F(HTMLPeekerTest, BodyFramingTable)
{
    // Three chunks that add up to the page: hexadecimal 10 is 16 bytes, the middle one is the size
    // less 56, and hexadecimal 28 is the last 40 bytes. The first size line also has an extension,
    // which must be skipped.
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                               "10;ext=1\r\n"
        + kVideoPage.left(16) + "\r\n" + QByteArray::number(kVideoPage.size() - 16 - 40, 16) + "\r\n"
        + kVideoPage.mid(16, kVideoPage.size() - 56) + "\r\n" + "28\r\n" + kVideoPage.right(40)
        + "\r\n0\r\n\r\n";
    // Each row changes how the body length is told, or what stands around it. 4294967295 is the
    // largest 32-bit value, so adding one for a terminator would give 0. 16777216 is the cap
    // itself, so that row fails for its short body and not for its length. In the row with both
    // headers, mid(17) cuts off the status line, which is 15 characters plus CRLF, so that a
    // Content-Length can be put in front of the chunked header.
    const struct
    {
        const char *what;
        QByteArray answer;
        int expected;
    } cases[] = {
        {"chunks joined in order", chunked, -7},
        {"no length, not chunked", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + kVideoPage, -1},
        {"length 0", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", -1},
        {"length wraps 32 bits", "HTTP/1.1 200 OK\r\nContent-Length: 4294967295\r\n\r\n" + kVideoPage, -1},
        {"length above the cap", "HTTP/1.1 200 OK\r\nContent-Length: 20000000\r\n\r\n" + kVideoPage, -1},
        {"chunk above the cap", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFF\r\nxx", -1},
        {"chunks win over a length", "HTTP/1.1 200 OK\r\nContent-Length: 77\r\n" + chunked.mid(17), -7},
        {"\"0x\" chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0x10\r\n" + kVideoPage,
         -1},
        {"length in hexadecimal", "HTTP/1.1 200 OK\r\nContent-Length: 0x20\r\n\r\n" + kVideoPage, -1},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n" + kVideoPage, -1},
        {"length at the cap, body short", "HTTP/1.1 200 OK\r\nContent-Length: 16777216\r\n\r\n" + kVideoPage,
         -1},
        {"a page behind an error status",
         "HTTP/1.1 404 Not Found\r\nContent-Length: " + QByteArray::number(kVideoPage.size()) + "\r\n\r\n"
             + kVideoPage,
         -1},
        {"a redirect's own page",
         "HTTP/1.1 302 Found\r\nContent-Length: " + QByteArray::number(kVideoPage.size()) + "\r\n\r\n"
             + kVideoPage,
         -1},
        {"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + kVideoPage, -1},
        {"page without stream", Answer("", "<title>t</title><p>nothing</p>"), -1},
        {"stream without title", Answer("", "<video src='http://cdn.test/a.mp4'></video>"), -1},
    };
    for (const auto &c : cases) {
        ScriptedServer server([&c](ScriptedServer::Connection &conn) {
            ReadRequest(conn);
            // Sent in pieces, so the fetch can't count on getting the header or a chunk in one
            // read.
            conn.SendInPieces(c.answer, 100, 1);
        });
        ASSERT_TRUE(server.Start());
        QString result, cookies;
        EXPECT_EQ(Peek(server.Url(QStringLiteral("/p")), result, cookies), c.expected) << c.what;
    }
}

TEST_F(HTMLPeekerTest, StreamChoiceAndQualityNotice)
{
    // The order matters: the mp4 stands last and has no type attribute, so picking it shows a
    // choice by file extension and not by position or type.
    const QByteArray webmFirst =
        "<title>T</title><video><source src='http://c.test/a.webm' type='video/webm'>"
        "<source src='http://c.test/b.flv' type='video/x-flv'><source src='http://c.test/c.mp4'></video>";
    const QByteArray noMp4 = "<title>T</title><video><source src='http://c.test/a.webm'><source "
                             "src='http://c.test/b.flv'></video>";
    const QByteArray allWebm = "<title>T</title><video src='http://c.test/a.webm'></video>";
    // With flag 0 an mp4 is preferred, and without one the first stream is used and a notice is
    // posted. With flag 1 the first stream that is not webm is taken, so a page with webm alone
    // fails and posts nothing.
    const struct
    {
        const char *what;
        QByteArray page;
        quint32 quality;
        int code;
        const char *result;
        size_t notices;
    } cases[] = {
        {"flag 0 takes the first mp4", webmFirst, 0, -7, "http://c.test/c.mp4/T.mp4", 0},
        {"flag 0 without mp4: notice once, first stream", noMp4, 0, -7, "http://c.test/a.webm/T.webm", 1},
        {"flag 1 takes the first non-webm", webmFirst, 1, -7, "http://c.test/b.flv/T.flv", 0},
        {"flag 1 with webm only", allWebm, 1, -1, "", 0},
    };
    for (const auto &c : cases) {
        ScriptedServer server([&c](ScriptedServer::Connection &conn) {
            ReadRequest(conn);
            conn.Send(Answer("", c.page));
        });
        ASSERT_TRUE(server.Start());
        m_settings.YouTubeVideoDownloadQuality = c.quality;
        // The list belongs to the fixture and outlives a row, so it is emptied to let each row
        // count its own notices.
        m_notices.clear();
        QString result, cookies;
        EXPECT_EQ(Peek(server.Url(QStringLiteral("/p")), result, cookies), c.code) << c.what;
        EXPECT_EQ(S(result), c.result) << c.what;
        std::lock_guard<std::mutex> guard(m_noticeLock);
        // Fatal on a wrong count, so the loop below can't pass merely because the list is empty.
        ASSERT_EQ(m_notices.size(), c.notices) << c.what;
        for (const auto &n : m_notices) {
            EXPECT_EQ(n.first, 0x418u);
            EXPECT_EQ(S(n.second), "mp4");
        }
    }
}

TEST_F(HTMLPeekerTest, RealServerOverBothPathsAndHttps)
{
    ASSERT_TRUE(TestCa::Shared().IsValid());
    NginxServer plain;
    ASSERT_TRUE(plain.WriteFile(QStringLiteral("watch.html"), kVideoPage));
    ASSERT_TRUE(plain.Start()) << S(plain.Error());
    // The same page has to give the same outcome on both transfer paths.
    for (int inet : {0, 1}) {
        QString result, cookies;
        EXPECT_EQ(Peek(plain.Url(QStringLiteral("/watch.html")), result, cookies, inet), -7) << inet;
        EXPECT_TRUE(result.endsWith(QStringLiteral("/My__clip__one_.mp4"))) << S(result);
    }
    NginxServer tls;
    const TestCa &ca = TestCa::Shared();
    tls.UseTls(ca, TestCa::Good);
    ASSERT_TRUE(tls.WriteFile(QStringLiteral("watch.html"), kVideoPage));
    ASSERT_TRUE(tls.Start()) << S(tls.Error());
    // An https page asked for on the socket path still goes over verified TLS.
    QString result, cookies;
    const QString url = tls.Url(QStringLiteral("/watch.html"));
    // Makes sure that the next fetch really tests TLS and doesn't pass over plain http.
    ASSERT_TRUE(url.startsWith(QStringLiteral("https://")));
    EXPECT_EQ(Peek(url, result, cookies, 0), -7);
    // Serves the same page and differs only in its certificate, so the -1 below comes from the
    // failed verification.
    NginxServer wrong;
    wrong.UseTls(ca, TestCa::Unknown);
    ASSERT_TRUE(wrong.WriteFile(QStringLiteral("watch.html"), kVideoPage));
    ASSERT_TRUE(wrong.Start());
    EXPECT_EQ(Peek(wrong.Url(QStringLiteral("/watch.html")), result, cookies, 0), -1);
}

TEST_F(HTMLPeekerTest, WaitLimitReturnsAndTheLateThreadIsHarmless)
{
    // Far below the 10000 ms for which the server stays silent, so the limit is what ends the
    // fetch.
    CHTMLPeeker::SetWaitLimit(800);
    ScriptedServer server([](ScriptedServer::Connection &c) {
        ReadRequest(c);
        // Just the status line: the header never ends, so the fetch is left waiting in the middle
        // of an answer.
        c.Send("HTTP/1.1 200 OK\r\n");
        c.WaitForPeerClose(10000); // silence until the fetch gives up
    });
    ASSERT_TRUE(server.Start());
    QElapsedTimer timer;
    timer.start();
    QString result, cookies;
    {
        CHTMLPeeker peeker;
        EXPECT_EQ(peeker.PeekHTMLFile(server.Url(QStringLiteral("/p")), nullptr, result, cookies, 0), -1);
    } // the peeker is gone; its thread is not
    // The lower bound leaves 100 ms for timer differences below the limit of 800. The upper one
    // stays under the server's 10000 ms, so a return caused by the server hanging up would fail
    // the test.
    EXPECT_GE(timer.elapsed(), 700);
    EXPECT_LT(timer.elapsed(), 8000);
    // The abandoned fetch was told to stop: its connection closes.
    EXPECT_TRUE(server.WaitForConnections(1, 1000));
    server.Stop();
    // Checked last, after the peeker is gone and the server has stopped, so a late write to the
    // caller's string before this point would show.
    EXPECT_TRUE(result.isEmpty());
}

TEST_F(HTMLPeekerTest, AbortAllAtExitStopsAHungFetch)
{
    auto map = std::make_shared<CHTMLPeekerMap>();
    // Must be set before the fetch starts, so that the fetch enters itself in this map.
    CHTMLPeekerMap::SetGlobal(map);
    std::promise<void> connected;
    ScriptedServer server([&connected](ScriptedServer::Connection &c) {
        ReadRequest(c);
        // Tells the test that the request has arrived, so the abort meets a fetch in progress. A
        // promise can be set just once, so this server is good for a single connection.
        connected.set_value();
        c.WaitForPeerClose(20000);
    });
    ASSERT_TRUE(server.Start());
    // Captures the locals by reference. The future is declared after the server and the map, so on
    // an early return it goes first, and its destructor waits for the thread while they still
    // exist.
    auto fetch = std::async(std::launch::async, [&] {
        CHTMLPeeker peeker;
        QString result, cookies;
        return peeker.PeekHTMLFile(server.Url(QStringLiteral("/p")), nullptr, result, cookies, 0);
    });
    ASSERT_EQ(connected.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(map->GetCount(), 1u);
    QElapsedTimer timer;
    timer.start();
    CHTMLPeekerMap::SetGlobal(nullptr); // exit: the map is destroyed and aborts every fetch
    // The test holds a reference of its own; the map is destroyed, and the abort runs, only when
    // this one is gone as well.
    map.reset();
    ASSERT_EQ(fetch.wait_for(std::chrono::seconds(8)), std::future_status::ready);
    EXPECT_EQ(fetch.get(), -1);
    // Well under the 20000 ms that the server would wait, so it was the abort that ended the
    // fetch.
    EXPECT_LT(timer.elapsed(), 6000);
}

} // namespace
