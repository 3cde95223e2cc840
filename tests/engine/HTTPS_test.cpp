// The HTTPS client against nginx with TLS on loopback, certificates from a CA
// made for the test run.
#include "engine/net/HTTP.h"
#include "engine/net/HTTPS.h"
#include "platform/TraceSink.h"
#include "support/NginxServer.h"
#include "support/OpenAttempt.h"
#include "support/ScriptedServer.h"
#include "support/TestCa.h"
#include "support/TestFiles.h"
#include "support/TinyProxy.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

using namespace quarn::test;

namespace {

// A request for the bytes from start on.
OPEN_REQUEST From(uint64_t start)
{
    OPEN_REQUEST request = TestRequest();
    request.Start = start;
    return request;
}

// Drains the body of the URL opened last. The piece size is a parameter so that a test can choose
// reads that do not line up with the body.
QByteArray ReadAll(CHTTPS &client, uint32_t piece = 4096)
{
    return ReadToEnd([&client](char *buffer, qint64 size) { return client.Read(buffer, uint32_t(size), 30); },
                     piece);
}

// Holds only the bytes to serve and the helpers; each test creates its own servers and clients, so
// they end with the test.
class HTTPSTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // certificates.
        ASSERT_TRUE(TestCa::Shared().IsValid());
        // Proxy settings of the surrounding environment would send the requests elsewhere. This
        // also removes an https_proxy left behind by a test that stopped before its own unsetenv.
        for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"})
            unsetenv(name);
    }

    // TLS is configured before the start, and a file that cannot be written prevents the start.
    // Callers must check the result, since nothing is asserted here.
    bool Start(NginxServer &server, TestCa::Kind kind = TestCa::Good, const QString &extra = {})
    {
        const TestCa &ca = TestCa::Shared();
        server.UseTls(ca, kind, extra);
        return server.WriteFile("file.bin", m_data) && server.Start();
    }
    // Addresses the server by host name instead of by number; port and path stay the same.
    static QString Url(const NginxServer &server, const QString &path)
    {
        return server.Url(path).replace("127.0.0.1", "localhost");
    }

    // A TLS record carries at most 16384 bytes, so reading this body takes many records.
    QByteArray m_data = PatternBytes(200000, 13, 509);
};

TEST_F(HTTPSTest, DownloadsAndResumesAtAnOffset)
{
    NginxServer server;
    ASSERT_TRUE(Start(server)) << server.Error().toStdString();
    // One client serves all three opens below, so each must start afresh whatever state the last
    // one left.
    CHTTPS client;
    EXPECT_EQ(client.GetProtocolKind(), PROTOCOL_KIND_HTTPS);

    const OPEN_RESULT whole = OpenURL(client, Url(server, "/file.bin"));
    ASSERT_EQ(whole.Code, PROTO_OK);
    EXPECT_EQ(whole.LengthKnown, 1u);
    EXPECT_EQ(whole.Resumable, 0u) << "no Content-Range without a range request";
    EXPECT_EQ(whole.Length, uint64_t(m_data.size()));
    EXPECT_TRUE(whole.Location.isEmpty());
    EXPECT_EQ(ReadAll(client), m_data);
    EXPECT_TRUE(client.IsFailed()) << "the end of the data reads as 0 and sets the flag";

    const OPEN_RESULT resumed = OpenURL(client, Url(server, "/file.bin"), From(150000));
    ASSERT_EQ(resumed.Code, PROTO_OK);
    EXPECT_EQ(resumed.Resumable, 1u);
    // The length is that of the part still to come, 50000 bytes, not that of the file.
    EXPECT_EQ(resumed.Length, uint64_t(m_data.size() - 150000));
    QByteArray piece(4096, '\0');
    ASSERT_EQ(client.Read(piece.data(), 4096, 30), 4096u) << "full buffers, not one TLS record";
    EXPECT_FALSE(client.IsFailed());
    EXPECT_EQ(piece, m_data.mid(150000, 4096));
    // Many records per call, never fewer bytes than asked as the least.
    QByteArray more(65536, '\0');
    // The least is 4096 and the room 65536, but only 45904 bytes are left after the read above.
    // How many arrive in one call depends on timing, so the checks use the returned count.
    const uint32_t some = client.ReadSome(more.data(), 4096, 65536, 30);
    ASSERT_GE(some, 4096u);
    ASSERT_LE(some, 65536u);
    EXPECT_EQ(more.left(some), m_data.mid(150000 + 4096, some));
    // Ten bytes can never fit into room for five, so the call gives nothing and sets the flag.
    EXPECT_EQ(client.ReadSome(more.data(), 10, 5, 30), 0u) << "a minimum above the room";
    EXPECT_TRUE(client.IsFailed());

    // https://host alone asks for the root.
    ASSERT_TRUE(server.WriteFile("index.html", "root"));
    // The URL is built by hand because it must have no path at all, not even a slash. nginx looks
    // for index.html at the time of the request, so the file may be written while the server runs.
    const OPEN_RESULT root = OpenURL(client, QStringLiteral("https://localhost:%1").arg(server.Port()));
    ASSERT_EQ(root.Code, PROTO_OK);
    EXPECT_EQ(ReadAll(client), "root");
}

TEST_F(HTTPSTest, ServerIgnoringRangesIsRefusedAtAnOffset)
{
    NginxServer server;
    // With max_ranges 0 nginx ignores the Range header and sends the whole file with status 200.
    ASSERT_TRUE(Start(server, TestCa::Good, "max_ranges 0;")) << server.Error().toStdString();
    CHTTPS client;
    const OPEN_RESULT atZero = OpenURL(client, Url(server, "/file.bin"));
    EXPECT_EQ(atZero.Code, PROTO_OK);
    // The answer would begin at byte 0. Taking it as the data from 1000 on would put every byte in
    // the wrong place, so the open has to be refused.
    const OPEN_RESULT atOffset = OpenURL(client, Url(server, "/file.bin"), From(1000));
    EXPECT_EQ(atOffset.Code, PROTO_UNSUPPORTED_STATUS);
    char byte;
    EXPECT_EQ(client.Read(&byte, 1, 30), 0u) << "no byte of the whole file is handed out";
}

TEST_F(HTTPSTest, CertificateFailuresFailTheRequest)
{
    // Each certificate is wrong in a single respect, and each gets a server of its own.
    for (TestCa::Kind kind : {TestCa::WrongHost, TestCa::Expired, TestCa::Unknown}) {
        NginxServer server;
        ASSERT_TRUE(Start(server, kind)) << server.Error().toStdString();
        QStringList trace;
        // The sink refers to the local list, so it has to be removed before the list goes out of
        // scope.
        platform::TraceSink::SetSink([&](const QString &line) { trace << line; });
        CHTTPS client;
        // This is a non-fatal check on purpose: an ASSERT would leave the function before the sink
        // is reset below.
        EXPECT_EQ(OpenURL(client, Url(server, "/file.bin")).Code, PROTO_FAILED) << int(kind);
        platform::TraceSink::SetSink({});
        EXPECT_TRUE(trace.contains("Send of Request Failed")) << trace.join('|').toStdString();
    }
}

TEST_F(HTTPSTest, StatusesRedirectsAndChunkedBodies)
{
    NginxServer server;
    // sub_filter changes the size of the body, so nginx drops Content-Length and sends it in
    // chunks. It is set to replace every match, not just the first, and in all content types,
    // since the default covers only text/html.
    QString extra = "location /chunked/ { sub_filter 'a' 'bb'; sub_filter_once off; sub_filter_types *; }\n"
                    "location = /moved { return 301 /file.bin; }\n"
                    "location = /forbidden { return 403; }\n"
                    "location = /teapot { return 418; }\n"
                    "location = /broken { return 503; }\n"
                    "location = /login { return 401; }\n"
                    "location = /multiple { return 300; }\n";
    ASSERT_TRUE(Start(server, TestCa::Good, extra)) << server.Error().toStdString();
    ASSERT_TRUE(server.WriteFile("chunked/t.txt", QByteArray("a.").repeated(20000)));
    // The size is 6442450951; its low 32 bits alone would read as 2147483655. The file is sparse,
    // so it needs hardly any disk space.
    const uint64_t huge = (uint64_t(6) << 30) + 7;
    ASSERT_TRUE(server.WriteSparseFile("huge.bin", huge, "tail"));
    CHTTPS client;
    const struct
    {
        const char *path;
        int result;
    } statuses[] = {
        {"/missing", PROTO_NOT_FOUND},   {"/forbidden", PROTO_CLIENT_ERROR},
        {"/teapot", PROTO_FAILED},       {"/broken", PROTO_SERVER_ERROR},
        {"/login", PROTO_AUTH_REQUIRED}, {"/multiple", PROTO_UNSUPPORTED_STATUS},
    };
    for (const auto &s : statuses) {
        EXPECT_EQ(OpenURL(client, Url(server, s.path)).Code, s.result) << s.path;
    }

    // The client follows the redirect itself, so the code and body are those of /file.bin.
    const OPEN_RESULT redirected = OpenURL(client, Url(server, "/moved"));
    ASSERT_EQ(redirected.Code, PROTO_OK);
    EXPECT_TRUE(redirected.Location.isEmpty()) << "redirects never surface as -7";
    EXPECT_EQ(ReadAll(client), m_data);

    const OPEN_RESULT chunked = OpenURL(client, Url(server, "/chunked/t.txt"));
    ASSERT_EQ(chunked.Code, PROTO_CHUNKED);
    EXPECT_EQ(chunked.LengthKnown, 0u);
    // The 20000 pairs grow from 40000 to 60000 bytes. Pieces of 777 do not divide that evenly, so
    // the last read is short, with 171 bytes.
    EXPECT_EQ(ReadAll(client, 777), QByteArray("bb.").repeated(20000));

    const OPEN_RESULT big = OpenURL(client, Url(server, "/huge.bin"));
    ASSERT_EQ(big.Code, PROTO_OK);
    EXPECT_EQ(big.Length, huge) << "a length above 4 GiB in full";
    // Only the header was of interest; closing drops the 6 GiB body unread, and a closed client
    // counts as failed even after a good open.
    client.Close();
    EXPECT_TRUE(client.IsFailed());
}

TEST_F(HTTPSTest, FollowsARedirectChainFromHttp)
{
    // The layer under the client starts at any http(s) URL; the engine hands the
    // client https URLs, whose answers may lead through http and back.
    NginxServer tls;
    // The servers start in the reverse order of the chain, because the configuration of each one
    // needs the URL of the next. With absolute_redirect off, nginx sends /file.bin as a bare path,
    // which the client must resolve against this server and not the one it first asked.
    ASSERT_TRUE(
        Start(tls, TestCa::Good, "absolute_redirect off;\nlocation = /step { return 307 /file.bin; }\n"));
    NginxServer plain;
    plain.SetServerText(QStringLiteral("location = /go { return 302 %1; }").arg(Url(tls, "/step")));
    ASSERT_TRUE(plain.Start());
    NginxServer entry;
    const TestCa &ca = TestCa::Shared();
    entry.UseTls(ca, TestCa::Good,
                 QStringLiteral("location = /start { return 301 %1; }").arg(plain.Url("/go")));
    ASSERT_TRUE(entry.Start());

    CHTTPS client;
    // Four requests lie behind this call: /start over https, /go over http, then /step and
    // /file.bin over https. Only the last answer shows in the result.
    const OPEN_RESULT attempt = OpenURL(client, Url(entry, "/start"));
    ASSERT_EQ(attempt.Code, PROTO_OK);
    EXPECT_EQ(attempt.Length, uint64_t(m_data.size()));
    EXPECT_EQ(ReadAll(client), m_data);
}

TEST_F(HTTPSTest, SendsLoginAndCookieToTheSite)
{
    NginxServer server;
    ASSERT_TRUE(Start(server)) << server.Error().toStdString();
    // The location text below needs the path of the password file, so the file comes first; the
    // server is then stopped and configured anew before it starts again.
    const QString passwords = server.WritePasswordFile("htpasswd", "user", "pa ss");
    server.Stop();
    const TestCa &ca = TestCa::Shared();
    server.UseTls(ca, TestCa::Good,
                  QStringLiteral("location /private/ { auth_basic \"x\"; auth_basic_user_file %1; }\n"
                                 "location /cookie/ { if ($cookie_session != \"abc\") { return 403; } }\n")
                      .arg(passwords));
    ASSERT_TRUE(server.WriteFile("private/f.txt", "secret") && server.WriteFile("cookie/f.txt", "crumbs"));
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();

    CHTTPS client;
    EXPECT_EQ(OpenURL(client, Url(server, "/private/f.txt")).Code, PROTO_AUTH_REQUIRED);
    OPEN_REQUEST login = TestRequest();
    login.User = "user";
    login.Password = "wrong";
    // A wrong login gives the same code as none at all, so the caller cannot tell the two apart by
    // it.
    EXPECT_EQ(OpenURL(client, Url(server, "/private/f.txt"), login).Code, PROTO_AUTH_REQUIRED);
    login.Password = "pa ss";
    ASSERT_EQ(OpenURL(client, Url(server, "/private/f.txt"), login).Code, PROTO_OK);
    EXPECT_EQ(ReadAll(client), "secret");

    // Without the cookie nginx answers 403, which shows that the success below is owed to the
    // cookie.
    EXPECT_EQ(OpenURL(client, Url(server, "/cookie/f.txt")).Code, PROTO_CLIENT_ERROR);
    OPEN_REQUEST cookie = TestRequest();
    cookie.Cookie = "session=abc";
    ASSERT_EQ(OpenURL(client, Url(server, "/cookie/f.txt"), cookie).Code, PROTO_OK);
    EXPECT_EQ(ReadAll(client), "crumbs");
    // If this were sent as it stands, the line break would start a second header line and the
    // server would still see session=abc and answer 200. PROTO_FAILED therefore shows that the
    // client refused the value.
    cookie.Cookie = "session=abc\r\nX-Evil: 1";
    EXPECT_EQ(OpenURL(client, Url(server, "/cookie/f.txt"), cookie).Code, PROTO_FAILED)
        << "a cookie cannot add header lines";
}

TEST_F(HTTPSTest, ProxyLoginRefusedGivesProxyCode)
{
    NginxServer server;
    ASSERT_TRUE(Start(server)) << server.Error().toStdString();
    TinyProxy proxy;
    proxy.SetLogin("pu", "pp");
    ASSERT_TRUE(proxy.Start()) << proxy.Error().toStdString();
    // The proxy is reached over plain http although the target is https. The variable is set
    // before the open that is meant to use it.
    setenv("https_proxy", QStringLiteral("http://127.0.0.1:%1").arg(proxy.Port()).toUtf8().constData(), 1);
    CHTTPS client;
    // The server asks for no login here, so this code can only come from the proxy's refusal.
    EXPECT_EQ(OpenURL(client, Url(server, "/file.bin")).Code, PROTO_PROXY_AUTH_REQUIRED);
    // The same client has to pick up the changed variable at its next open, with the login taken
    // from the proxy URL.
    setenv("https_proxy", QStringLiteral("http://pu:pp@127.0.0.1:%1").arg(proxy.Port()).toUtf8().constData(),
           1);
    ASSERT_EQ(OpenURL(client, Url(server, "/file.bin")).Code, PROTO_OK);
    EXPECT_EQ(ReadAll(client), m_data);
    // The environment belongs to the whole process, so the setting must not outlive the test.
    unsetenv("https_proxy");
}

TEST_F(HTTPSTest, UrlsAndConnectFailures)
{
    CHTTPS client;
    // Plain http is refused as a starting URL, even though a redirect may lead through it.
    EXPECT_EQ(OpenURL(client, "http://localhost/x").Code, PROTO_FAILED);
    EXPECT_EQ(OpenURL(client, "https://").Code, PROTO_CONNECT_FAILED);
    // The top-level name invalid is reserved and never resolves, so this fails at the name lookup.
    EXPECT_EQ(OpenURL(client, "https://name.invalid/x").Code, PROTO_CONNECT_FAILED);
    // Starting and stopping a server yields a port on which nothing listens any more, so the
    // connection below is refused.
    ScriptedServer closed([](ScriptedServer::Connection &) {});
    ASSERT_TRUE(closed.Start());
    const uint16_t port = closed.Port();
    closed.Stop();
    EXPECT_EQ(OpenURL(client, QStringLiteral("https://localhost:%1/x").arg(port)).Code, PROTO_CONNECT_FAILED);

    // The host keeps its port and the path keeps its query. A missing path becomes a slash, also
    // in front of a bare query, so ?q=1 turns into /?q=1.
    const struct
    {
        const char *url;
        const char *host;
        const char *path;
    } splits[] = {
        {"https://host/a/b?c", "host", "/a/b?c"},
        {"https://host", "host", "/"},
        {"https://host:8443?q=1", "host:8443", "/?q=1"},
    };
    for (const auto &s : splits) {
        QString host, path;
        EXPECT_TRUE(CHTTPS::SplitURL(s.url, host, path));
        EXPECT_EQ(host, s.host);
        EXPECT_EQ(path, s.path);
    }
}

TEST_F(HTTPSTest, CloseFromAnotherThreadEndsHandshakeAndRead)
{
    using namespace std::chrono;
    // The server accepts the connection and then stays silent, so the TLS handshake waits for an
    // answer that does not come.
    ScriptedServer silent([](ScriptedServer::Connection &c) { c.Pause(20000); });
    ASSERT_TRUE(silent.Start());
    CHTTPS client;
    {
        std::thread closer([&] {
            // Closing before the connection exists would test something else, so the thread waits
            // for it and then a little longer for the handshake to begin.
            silent.WaitForConnections(1, 5000);
            std::this_thread::sleep_for(milliseconds(100));
            client.Close();
        });
        const auto start = steady_clock::now();
        EXPECT_EQ(OpenScripted(client, silent, "/").Code, PROTO_CONNECT_FAILED);
        // The thread uses locals by reference and must have ended before they go; destroying a
        // thread that was not joined would also end the program.
        closer.join();
        EXPECT_LT(steady_clock::now() - start, seconds(10));
        EXPECT_TRUE(client.IsFailed());
    }
    silent.Stop();

    NginxServer server;
    // At 4 KiB per second the 200000 bytes would take over 40 seconds, so the close after 300 ms
    // falls into the middle of the transfer.
    ASSERT_TRUE(Start(server, TestCa::Good, "location = /file.bin { limit_rate 4k; }"));
    ASSERT_EQ(OpenURL(client, Url(server, "/file.bin")).Code, PROTO_OK);
    std::thread closer([&] {
        std::this_thread::sleep_for(milliseconds(300));
        client.Close();
    });
    const auto start = steady_clock::now();
    QByteArray buffer(m_data.size(), '\0');
    // Asking for the whole body in one call keeps this thread inside Read when the other one
    // closes the client. Read must then return with what it has.
    const uint32_t got = client.Read(buffer.data(), uint32_t(buffer.size()), 30);
    closer.join();
    EXPECT_LT(got, uint32_t(m_data.size()));
    EXPECT_EQ(client.Read(buffer.data(), 10, 30), 0u);
    EXPECT_TRUE(client.IsFailed());
    EXPECT_LT(steady_clock::now() - start, seconds(10));

    // The object can be opened again after a close.
    ASSERT_EQ(OpenURL(client, Url(server, "/missing")).Code, PROTO_NOT_FOUND);
}

} // namespace

TEST_F(HTTPSTest, BothClientsSendTheSameRequestTarget)
{
    // nginx answers with the request target exactly as it arrived.
    const QString echo = QStringLiteral("location /echo/ { return 200 \"$request_uri\"; }\n");
    NginxServer tls;
    ASSERT_TRUE(Start(tls, TestCa::Good, echo)) << tls.Error().toStdString();
    NginxServer plain;
    plain.SetServerText(echo);
    ASSERT_TRUE(plain.Start()) << plain.Error().toStdString();

    const struct
    {
        // Broken escapes such as 50% and %zz pass unchanged, and valid ones such as %7E are not
        // decoded. Only the blank and the quotes get escaped, and the fragment is cut off.
        const char *given;
        const char *sent;
    } targets[] = {
        {"/echo/a?p=50%", "/echo/a?p=50%"},
        {"/echo/a?g=%zz", "/echo/a?g=%zz"},
        {"/echo/a?q=`{}|^", "/echo/a?q=`{}|^"},
        {"/echo/%7E/%41?x=%7E%41", "/echo/%7E/%41?x=%7E%41"},
        {"/echo/a b?c=\"d\"#frag", "/echo/a%20b?c=%22d%22"},
    };
    for (const auto &t : targets) {
        // Names the target in any failure below, since the checks do not mention it themselves.
        SCOPED_TRACE(t.given);
        CHTTPS https;
        const OPEN_RESULT secure = OpenURL(https, Url(tls, QString::fromUtf8(t.given)));
        ASSERT_EQ(secure.Code, PROTO_OK);
        EXPECT_EQ(ReadAll(https), QByteArray(t.sent));
        CHTTP http;
        const OPEN_RESULT clear = OpenURL(http, plain.Url(QString::fromUtf8(t.given)));
        ASSERT_EQ(clear.Code, PROTO_OK);
        // ReadAll takes only the HTTPS client, so this body is read in one call sized by the
        // announced length.
        QByteArray body(qsizetype(clear.Length), '\0');
        ASSERT_EQ(http.Read(body.data(), uint32_t(body.size()), 5), uint32_t(body.size()));
        EXPECT_EQ(body, QByteArray(t.sent));
    }
}

TEST_F(HTTPSTest, ALoginAskedForAfterARedirectNamesTheSiteThatAsked)
{
    NginxServer second;
    ASSERT_TRUE(Start(second, TestCa::Good, "location = /locked { return 401; }\n"))
        << second.Error().toStdString();
    NginxServer first;
    const TestCa &ca = TestCa::Shared();
    // The redirect needs the address of the second server, which is why that one is started first.
    first.UseTls(ca, TestCa::Good,
                 QStringLiteral("location = /go { return 302 %1; }\nlocation = /own { return 401; }\n")
                     .arg(Url(second, "/locked")));
    ASSERT_TRUE(first.Start()) << first.Error().toStdString();
    CHTTPS client;
    const OPEN_RESULT redirected = OpenURL(client, first.Url("/go"));
    EXPECT_EQ(redirected.Code, PROTO_AUTH_REQUIRED);
    // A login has to be asked for and sent to the site that demanded it; without this URL the
    // caller could only take it for the first one.
    EXPECT_EQ(redirected.AnsweredURL, Url(second, "/locked"));
    const OPEN_RESULT own = OpenURL(client, first.Url("/own"));
    EXPECT_EQ(own.Code, PROTO_AUTH_REQUIRED);
    EXPECT_TRUE(own.AnsweredURL.isEmpty()) << "the site asked is the one that asked";
}
