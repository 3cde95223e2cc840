// The HTTP/TLS layer against real nginx and tinyproxy on loopback, with a CA made
// for the test run.
#include "platform/InetRequest.h"
#include "platform/InetSession.h"
#include "support/LoopbackPort.h"
#include "support/NginxServer.h"
#include "support/ScriptedServer.h"
#include "support/TestCa.h"
#include "support/TestFiles.h"
#include "support/TinyProxy.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

using platform::InetRequest;
using platform::InetSession;
using namespace quarn::test;

namespace {

// Leaves the proxy variables of the machine out of the tests, and puts back
// what was there afterwards.
class ProxyEnvironment
{
public:
    ProxyEnvironment()
    {
        for (const char *name : kNames) {
            const char *value = std::getenv(name);
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    ~ProxyEnvironment()
    {
        for (const auto &[name, value] : m_saved) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }
    static void Set(const char *name, const QString &value) { setenv(name, value.toUtf8().constData(), 1); }

private:
    static constexpr const char *kNames[] = {"http_proxy", "https_proxy", "HTTPS_PROXY", "no_proxy",
                                             "NO_PROXY"};
    std::vector<std::pair<const char *, std::optional<std::string>>> m_saved;
};

class InetRequestTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(TestCa::Shared().IsValid()); }

    // nginx with TLS and the certificate of that kind, serving file.bin.
    bool StartTls(NginxServer &server, TestCa::Kind kind, const QString &extra = {})
    {
        const TestCa &ca = TestCa::Shared();
        server.UseTls(ca, kind, extra);
        return server.WriteFile("file.bin", m_data) && server.Start();
    }
    static QString Localhost(const QString &url) { return QString(url).replace("127.0.0.1", "localhost"); }

    static QByteArray ReadAll(InetRequest &request, qint64 piece = 4096)
    {
        return ReadToEnd([&request](char *buffer, qint64 size) { return request.Read(buffer, size); }, piece);
    }

    ProxyEnvironment m_env;
    InetSession m_session {QStringLiteral("Quarn Download Manager")};
    QByteArray m_data = PatternBytes(300000, 7, 251);
};

TEST_F(InetRequestTest, DownloadsOverVerifiedTls)
{
    NginxServer server;
    ASSERT_TRUE(StartTls(server, TestCa::Good)) << server.Error().toStdString();
    // By name (SNI and name check) and by address (address check).
    for (const QString &url : {Localhost(server.Url("/file.bin")), server.Url("/file.bin")}) {
        InetRequest request(m_session);
        ASSERT_TRUE(request.Open(url)) << request.ErrorText().toStdString();
        EXPECT_EQ(request.Status(), 200);
        EXPECT_EQ(request.ContentLength(), quint64(m_data.size()));
        EXPECT_FALSE(request.HasHeader("Content-Range"));
        EXPECT_EQ(ReadAll(request), m_data);
        EXPECT_TRUE(request.AtEnd());
        EXPECT_EQ(request.Read(m_data.data(), 10), 0) << "nothing past the end";
    }
}

TEST_F(InetRequestTest, CertificateFailuresRefuseTheRequest)
{
    const struct
    {
        TestCa::Kind kind;
        const char *what;
    } cases[] = {
        {TestCa::WrongHost, "wrong host name"},
        {TestCa::Expired, "expired"},
        {TestCa::Unknown, "unknown CA"},
    };
    for (const auto &c : cases) {
        NginxServer server;
        ASSERT_TRUE(StartTls(server, c.kind)) << server.Error().toStdString();
        InetRequest request(m_session);
        EXPECT_FALSE(request.Open(Localhost(server.Url("/file.bin")))) << c.what;
        EXPECT_EQ(request.LastError(), InetRequest::Error::Certificate)
            << c.what << ": " << request.ErrorText().toStdString();
        EXPECT_EQ(request.Status(), 0);
        char byte;
        EXPECT_EQ(request.Read(&byte, 1), 0);
    }
}

TEST_F(InetRequestTest, RangeAnswerAndShortRecordsFillTheBuffer)
{
    NginxServer server;
    // Tiny TLS records: a single read of the socket yields far less than asked.
    ASSERT_TRUE(StartTls(server, TestCa::Good, "ssl_buffer_size 100;")) << server.Error().toStdString();
    InetRequest request(m_session);
    InetRequest::Options options;
    options.headers.emplace_back("Range", "bytes=1000-");
    ASSERT_TRUE(request.Open(Localhost(server.Url("/file.bin")), options));
    EXPECT_EQ(request.Status(), 206);
    EXPECT_TRUE(request.HeaderValue("content-range").startsWith("bytes 1000-"));
    EXPECT_EQ(request.ContentLength(), quint64(m_data.size() - 1000));
    QByteArray buffer(4096, '\0');
    ASSERT_EQ(request.Read(buffer.data(), 4096), 4096);
    EXPECT_EQ(buffer, m_data.mid(1000, 4096));
}

TEST_F(InetRequestTest, ReadSomeKeepsItsBoundsAndTheBodyWhole)
{
    NginxServer server, small;
    ASSERT_TRUE(
        StartTls(server, TestCa::Good,
                 "location /chunked/ { sub_filter 'x' 'yy'; sub_filter_once off; sub_filter_types *; }\n"))
        << server.Error().toStdString();
    ASSERT_TRUE(StartTls(small, TestCa::Good, "ssl_buffer_size 100;")) << small.Error().toStdString();
    const QByteArray text = QByteArray("x-").repeated(30000);
    ASSERT_TRUE(server.WriteFile("chunked/a.txt", text));
    const struct
    {
        NginxServer *server;
        const char *path;
        qint64 minimum, room;
        QByteArray body;
    } cases[] = {
        {&server, "/file.bin", 1, 65536, m_data},
        {&server, "/file.bin", 4096, 65536, m_data},
        {&server, "/file.bin", 5000, 5000, m_data},
        {&small, "/file.bin", 4096, 65536, m_data},  // records of 100 bytes
        {&small, "/file.bin", 70000, 65536, m_data}, // a minimum above the room asks for the room
        {&server, "/chunked/a.txt", 1000, 65536, QByteArray(text).replace("x", "yy")},
    };
    for (const auto &c : cases) {
        const QString what = QStringLiteral("%1 %2 of %3").arg(c.path).arg(c.minimum).arg(c.room);
        InetRequest request(m_session);
        ASSERT_TRUE(request.Open(Localhost(c.server->Url(c.path)))) << what.toStdString();
        QByteArray all;
        QByteArray buffer(c.room, '\0');
        for (qint64 got; (got = request.ReadSome(buffer.data(), c.minimum, c.room)) > 0;) {
            ASSERT_LE(got, c.room) << what.toStdString();
            all.append(buffer.constData(), got);
            if (all.size() < c.body.size()) {
                ASSERT_GE(got, std::min(c.minimum, c.room)) << what.toStdString() << " before the end";
            }
        }
        EXPECT_EQ(all, c.body) << what.toStdString();
        EXPECT_TRUE(request.AtEnd()) << what.toStdString();
        EXPECT_EQ(request.LastError(), InetRequest::Error::None) << what.toStdString();
    }
}

TEST_F(InetRequestTest, FollowsRedirectsFromHttpToHttpsAndStopsLoops)
{
    NginxServer tls;
    ASSERT_TRUE(StartTls(tls, TestCa::Good,
                         "absolute_redirect off;\n"
                         "location = /r1 { return 301 /r2; }\n" // relative
                         "location = /r2 { return 307 r3; }\n"  // relative to the folder
                         "location = /r3 { return 302 /file.bin; }\n"
                         "location = /loop { return 302 /loop; }\n"))
        << tls.Error().toStdString();
    NginxServer plain;
    plain.SetServerText(QStringLiteral("location = /go { return 302 %1; }").arg(Localhost(tls.Url("/r1"))));
    ASSERT_TRUE(plain.Start()) << plain.Error().toStdString();

    InetRequest request(m_session);
    ASSERT_TRUE(request.Open(plain.Url("/go"))) << request.ErrorText().toStdString();
    EXPECT_EQ(request.Status(), 200);
    EXPECT_EQ(request.Url(), Localhost(tls.Url("/file.bin")));
    EXPECT_EQ(ReadAll(request, 65536), m_data);

    EXPECT_FALSE(request.Open(Localhost(tls.Url("/loop"))));
    EXPECT_EQ(request.LastError(), InetRequest::Error::TooManyRedirects);
}

TEST_F(InetRequestTest, ChunkedBodyStatusesAndHugeLength)
{
    NginxServer server;
    // sub_filter changes the length, so nginx sends the body chunked.
    ASSERT_TRUE(
        StartTls(server, TestCa::Good,
                 "location /chunked/ { sub_filter 'x' 'yy'; sub_filter_once off; sub_filter_types *; }\n"
                 "location = /teapot { return 418; }\n"))
        << server.Error().toStdString();
    const QByteArray text = QByteArray("x-").repeated(50000);
    ASSERT_TRUE(server.WriteFile("chunked/a.txt", text));
    const quint64 huge = (quint64(5) << 30) + 123;
    ASSERT_TRUE(server.WriteSparseFile("huge.bin", huge, "end"));

    InetRequest request(m_session);
    ASSERT_TRUE(request.Open(Localhost(server.Url("/chunked/a.txt"))));
    EXPECT_EQ(request.Status(), 200);
    EXPECT_TRUE(request.IsChunked());
    EXPECT_FALSE(request.ContentLength().has_value());
    EXPECT_EQ(ReadAll(request, 1000), QByteArray(text).replace("x", "yy"));
    EXPECT_TRUE(request.AtEnd());

    ASSERT_TRUE(request.Open(Localhost(server.Url("/missing"))));
    EXPECT_EQ(request.Status(), 404);
    ASSERT_TRUE(request.Open(Localhost(server.Url("/teapot"))));
    EXPECT_EQ(request.Status(), 418);

    ASSERT_TRUE(request.Open(Localhost(server.Url("/huge.bin"))));
    EXPECT_EQ(request.ContentLength(), huge);
    char first[16];
    EXPECT_EQ(request.Read(first, sizeof first), qint64(sizeof first));
}

TEST_F(InetRequestTest, RefusesUrlsItCannotServe)
{
    InetRequest request(m_session);
    for (const char *url :
         {"ftp://localhost/x", "https:///nohost", "notaurl", "https://localhost/a\r\nX: y"}) {
        EXPECT_FALSE(request.Open(QString::fromUtf8(url))) << url;
        EXPECT_EQ(request.LastError(), InetRequest::Error::InvalidUrl) << url;
    }
    EXPECT_FALSE(request.Open("https://name.invalid/"));
    EXPECT_EQ(request.LastError(), InetRequest::Error::Resolve);
    EXPECT_FALSE(request.Open(QStringLiteral("https://127.0.0.1:%1/").arg(FreeLoopbackPort())));
    EXPECT_EQ(request.LastError(), InetRequest::Error::Connect);
}

TEST_F(InetRequestTest, CancelFromAnotherThreadEndsHandshakeAndRead)
{
    using namespace std::chrono;
    // A server that accepts and never answers the TLS hello.
    ScriptedServer silent([](ScriptedServer::Connection &c) { c.Pause(20000); });
    ASSERT_TRUE(silent.Start());
    {
        InetRequest request(m_session);
        std::thread canceller([&] {
            silent.WaitForConnections(1, 5000);
            std::this_thread::sleep_for(milliseconds(100));
            request.Cancel();
        });
        const auto start = steady_clock::now();
        EXPECT_FALSE(request.Open(QStringLiteral("https://localhost:%1/").arg(silent.Port())));
        canceller.join();
        EXPECT_EQ(request.LastError(), InetRequest::Error::Cancelled);
        EXPECT_LT(steady_clock::now() - start, seconds(10)) << "the cancel, not a time-out, ended the wait";
    }
    silent.Stop();

    NginxServer server;
    ASSERT_TRUE(StartTls(server, TestCa::Good, "location = /file.bin { limit_rate 2k; }"));
    InetRequest request(m_session);
    ASSERT_TRUE(request.Open(Localhost(server.Url("/file.bin"))));
    std::thread canceller([&] {
        std::this_thread::sleep_for(milliseconds(300));
        request.Cancel();
    });
    const auto start = steady_clock::now();
    QByteArray buffer(m_data.size(), '\0');
    const qint64 got = request.Read(buffer.data(), buffer.size());
    canceller.join();
    EXPECT_LT(got, m_data.size());
    EXPECT_EQ(buffer.left(got), m_data.left(got)) << "what arrived before the cancel is intact";
    EXPECT_EQ(request.LastError(), InetRequest::Error::Cancelled);
    EXPECT_EQ(request.Read(buffer.data(), 10), 0);
    EXPECT_LT(steady_clock::now() - start, seconds(10));

    // A later request on the same object starts clean.
    request.ResetCancel();
    ASSERT_TRUE(request.Open(Localhost(server.Url("/missing"))));
    EXPECT_EQ(request.Status(), 404);
}

TEST_F(InetRequestTest, ReadTimeoutBoundsASilentServer)
{
    ScriptedServer silent([](ScriptedServer::Connection &c) {
        c.ReadRequest();
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
        c.Pause(20000);
    });
    ASSERT_TRUE(silent.Start());
    InetRequest request(m_session);
    InetRequest::Options options;
    options.readTimeoutSec = 1;
    ASSERT_TRUE(request.Open(silent.Url("/"), options));
    char buffer[10];
    EXPECT_EQ(request.Read(buffer, 10), 3) << "the bytes that came are handed out";
    EXPECT_EQ(request.Read(buffer, 10), 0);
    EXPECT_EQ(request.LastError(), InetRequest::Error::Timeout);
}

TEST_F(InetRequestTest, AHeadSentAByteAtATimeEndsAtTheReadTimeOut)
{
    ScriptedServer trickle([](ScriptedServer::Connection &c) {
        c.ReadRequest();
        c.Send("HTTP/1.1 200 OK\r\nX-Slow: ");
        for (int i = 0; i < 16; ++i) {
            c.Pause(250);
            if (!c.Send("x"))
                return;
        }
        c.Send("\r\nContent-Length: 0\r\n\r\n");
        c.WaitForPeerClose();
    });
    ASSERT_TRUE(trickle.Start());
    InetRequest request(m_session);
    InetRequest::Options options;
    options.readTimeoutSec = 1;
    EXPECT_FALSE(request.Open(trickle.Url("/"), options));
    EXPECT_EQ(request.LastError(), InetRequest::Error::Timeout);
}

TEST_F(InetRequestTest, HostileResponsesFailCleanly)
{
    const struct
    {
        const char *answer;
        InetRequest::Error error;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nabcdef",
         InetRequest::Error::BadResponse},
        {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", InetRequest::Error::BadResponse},
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n",
         InetRequest::Error::BadResponse},
        {"ICY 200 OK\r\n\r\n", InetRequest::Error::BadResponse},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", InetRequest::Error::Receive},
    };
    for (const auto &c : cases) {
        ScriptedServer server([&](ScriptedServer::Connection &conn) {
            conn.ReadRequest();
            conn.Send(c.answer);
        });
        ASSERT_TRUE(server.Start());
        InetRequest request(m_session);
        EXPECT_FALSE(request.Open(server.Url("/"))) << c.answer;
        EXPECT_EQ(request.LastError(), c.error) << c.answer;
    }

    // Bad chunk framing fails the read, after the good chunk.
    ScriptedServer chunked([](ScriptedServer::Connection &conn) {
        conn.ReadRequest();
        conn.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\nzz\r\n");
    });
    ASSERT_TRUE(chunked.Start());
    InetRequest request(m_session);
    ASSERT_TRUE(request.Open(chunked.Url("/")));
    char buffer[16];
    EXPECT_EQ(request.Read(buffer, 16), 3);
    EXPECT_EQ(request.Read(buffer, 16), 0);
    EXPECT_EQ(request.LastError(), InetRequest::Error::BadResponse);

    // A body that ends before its length: the bytes that came, then a failure.
    ScriptedServer cut([](ScriptedServer::Connection &conn) {
        conn.ReadRequest();
        conn.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabcdef");
    });
    ASSERT_TRUE(cut.Start());
    ASSERT_TRUE(request.Open(cut.Url("/")));
    EXPECT_EQ(request.ReadSome(buffer, 6, 16), 6);
    EXPECT_EQ(request.ReadSome(buffer, 1, 16), 0);
    EXPECT_EQ(request.LastError(), InetRequest::Error::Receive);
}

TEST_F(InetRequestTest, SendsTheRequestItShould)
{
    // The login goes to the first origin, never to a redirect target on
    // another port; the cookie belongs to the host, whatever the port.
    ScriptedServer other([](ScriptedServer::Connection &conn) {
        conn.ReadRequest();
        conn.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    });
    ASSERT_TRUE(other.Start());
    ScriptedServer first([&](ScriptedServer::Connection &conn) {
        conn.ReadRequest();
        conn.Send("HTTP/1.1 302 Found\r\nLocation: " + other.Url("/next?b=2").toUtf8() + "\r\n\r\n");
    });
    ASSERT_TRUE(first.Start());
    InetRequest request(m_session);
    InetRequest::Options options;
    options.headers.emplace_back("Range", "bytes=5-");
    options.cookieHeaders.emplace_back("Cookie", "secret=1");
    options.loginHeaders.emplace_back("Authorization", "Basic bG9naW4=");
    ASSERT_TRUE(request.Open(first.Url("?a=1"), options));
    const QByteArray sent = first.Received(0);
    EXPECT_TRUE(sent.startsWith("GET /?a=1 HTTP/1.1\r\n")) << sent.toStdString();
    for (const char *line : {"Host: 127.0.0.1:", "User-Agent: Quarn Download Manager\r\n", "Accept: */*\r\n",
                             "Cache-Control: no-cache\r\n", "Pragma: no-cache\r\n", "Range: bytes=5-\r\n",
                             "Cookie: secret=1\r\n", "Authorization: Basic bG9naW4=\r\n"})
        EXPECT_TRUE(sent.contains(line)) << line;
    ASSERT_TRUE(request.Open(first.Url(QString::fromUtf8("/d\u00e4 \"q\".bin?n=\u00fc&e=%2F")), options));
    const QByteArray encoded = first.Received(1);
    EXPECT_TRUE(encoded.startsWith("GET /d%C3%A4%20%22q%22.bin?n=%C3%BC&e=%2F HTTP/1.1\r\n"))
        << encoded.toStdString();
    // What is already encoded, or no valid encoding, goes as written.
    ASSERT_TRUE(request.Open(first.Url("/%7E/%41?p=50%&g=%zz&q=`{}|^"), options));
    const QByteArray raw = first.Received(2);
    EXPECT_TRUE(raw.startsWith("GET /%7E/%41?p=50%&g=%zz&q=`{}|^ HTTP/1.1\r\n")) << raw.toStdString();
    const QByteArray redirected = other.Received(0);
    EXPECT_TRUE(redirected.startsWith("GET /next?b=2 HTTP/1.1\r\n"));
    EXPECT_TRUE(redirected.contains("Range: bytes=5-\r\n"));
    EXPECT_FALSE(redirected.contains("Authorization")) << "no login for another origin";
    EXPECT_TRUE(redirected.contains("Cookie: secret=1\r\n"));
}

TEST_F(InetRequestTest, ProxyFromTheEnvironment)
{
    NginxServer server;
    ASSERT_TRUE(StartTls(server, TestCa::Good)) << server.Error().toStdString();
    NginxServer plain;
    ASSERT_TRUE(plain.WriteFile("p.txt", "plain"));
    ASSERT_TRUE(plain.Start());
    TinyProxy proxy;
    proxy.SetLogin("pu", "pp");
    ASSERT_TRUE(proxy.Start()) << proxy.Error().toStdString();

    InetRequest request(m_session);
    // Without the proxy login: the proxy's 407 is the answer.
    ProxyEnvironment::Set("https_proxy", QStringLiteral("http://127.0.0.1:%1").arg(proxy.Port()));
    ASSERT_TRUE(request.Open(Localhost(server.Url("/file.bin"))));
    EXPECT_EQ(request.Status(), 407);

    ProxyEnvironment::Set("https_proxy", QStringLiteral("http://pu:pp@127.0.0.1:%1").arg(proxy.Port()));
    ProxyEnvironment::Set("http_proxy", QStringLiteral("http://pu:pp@127.0.0.1:%1").arg(proxy.Port()));
    ASSERT_TRUE(request.Open(Localhost(server.Url("/file.bin")))) << request.ErrorText().toStdString();
    EXPECT_EQ(request.Status(), 200);
    EXPECT_EQ(ReadAll(request), m_data);
    ASSERT_TRUE(request.Open(plain.Url("/p.txt")));
    EXPECT_EQ(ReadAll(request), "plain");
    EXPECT_TRUE(proxy.Log().contains("CONNECT")) << proxy.Log().toStdString();

    // no_proxy exempts the host: a dead proxy is then never asked.
    ProxyEnvironment::Set("https_proxy", QStringLiteral("http://127.0.0.1:%1").arg(FreeLoopbackPort()));
    ProxyEnvironment::Set("no_proxy", "example.org, .localhost");
    ASSERT_TRUE(request.Open(Localhost(server.Url("/file.bin"))));
    EXPECT_EQ(request.Status(), 200);
}

TEST(InetSession, ProxyForHonoursNoProxy)
{
    ProxyEnvironment env;
    ProxyEnvironment::Set("https_proxy", "http://user:pa%40ss@proxy.test:3128");
    ProxyEnvironment::Set("no_proxy", "skip.test,.corp.test, 10.0.0.1:80");
    const struct
    {
        const char *url;
        bool proxied;
    } cases[] = {
        {"https://www.example.com/", true}, {"https://skip.test/", false},
        {"https://a.skip.test/", false},    {"https://corp.test/", false},
        {"https://x.corp.test/", false},    {"https://10.0.0.1/", false},
        {"https://notskip.test/", true},    {"http://www.example.com/", false}, // http_proxy not set
    };
    for (const auto &c : cases)
        EXPECT_EQ(InetSession::ProxyFor(QUrl(c.url)).has_value(), c.proxied) << c.url;
    const auto proxy = InetSession::ProxyFor(QUrl("https://www.example.com/"));
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->host, "proxy.test");
    EXPECT_EQ(proxy->port, 3128);
    EXPECT_EQ(proxy->authorization, "Basic " + QByteArray("user:pa@ss").toBase64());
}

} // namespace
