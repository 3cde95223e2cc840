// CHTTP against real servers on loopback: nginx for the answers a download meets,
// tinyproxy for the proxy paths.
#include "engine/net/HTTP.h"
#include "support/NginxServer.h"
#include "support/OpenAttempt.h"
#include "support/TinyProxy.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace quarn::test;

namespace {

// One nginx serves the whole suite and the tests only request from it; a test that changed its
// files or settings would affect the ones after it.
class HTTPServers : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_nginx = new NginxServer;
        s_body = QByteArray(300000, '\0');
        // The fixed seed gives the same bytes in every run, and their variety makes a read from a
        // wrong offset show up in the comparison.
        QRandomGenerator generator(8);
        for (char &byte : s_body)
            byte = char(generator.bounded(256));
        const QString passwords = s_nginx->WritePasswordFile("htpasswd", "alice", "s3cret-ä");
        s_nginx->WriteFile("data.bin", s_body);
        s_nginx->WriteFile("auth/data.bin", "private");
        s_nginx->WriteFile("named/data.bin", "named body");
        s_nginx->WriteFile("norange/data.bin", s_body);
        s_nginx->WriteSparseFile("huge.bin", kHugeSize, "QUARN-END");
        // The redirect targets are written as paths here, while the tests expect full URLs from
        // the client.
        s_nginx->SetServerText("location /auth/ { auth_basic \"Quarn\"; auth_basic_user_file " + passwords
                               + "; }\n"
                                 "location = /old { return 302 /data.bin; }\n"
                                 "location = /moved { return 308 /data.bin; }\n"
                                 "location /norange/ { max_ranges 0; }\n"
                                 "location /named/ { add_header Content-Disposition 'attachment; "
                                 "filename=\"my data.bin\"'; }\n");
        // The outcome is only stored here; SetUp then fails each test with the server's error
        // before its body runs.
        s_started = s_nginx->Start();
    }
    static void TearDownTestSuite()
    {
        delete s_nginx;
        s_nginx = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_started) << s_nginx->Error().toStdString(); }

    // Reads count bytes in the engine's 4096-byte cells.
    static QByteArray ReadBody(CHTTP &http, uint64_t count)
    {
        QByteArray body;
        char cell[4096];
        while (uint64_t(body.size()) < count) {
            // The last piece is cut to what is left: 300000 bytes are 73 full cells and 992 bytes.
            // Asking for a full cell there would count as a short read and lose the end.
            const uint32_t piece = uint32_t(std::min<uint64_t>(sizeof cell, count - body.size()));
            // A short read ends the loop without keeping its bytes, so the caller gets a body that
            // is too short and its comparison fails.
            if (http.Read(cell, piece, 5) != piece)
                break;
            body.append(cell, piece);
        }
        return body;
    }

    // The nine bytes above 5 GiB are exactly the length of the end mark.
    static constexpr uint64_t kHugeSize = (5ull << 30) + 9;
    static inline NginxServer *s_nginx = nullptr;
    static inline QByteArray s_body;
    static inline bool s_started = false;
};

} // namespace

TEST_F(HTTPServers, WholeFile)
{
    CHTTP http;
    const OPEN_RESULT out = OpenURL(http, s_nginx->Url("/data.bin"));
    ASSERT_EQ(out.Code, PROTO_OK);
    EXPECT_EQ(out.LengthKnown, 1u);
    EXPECT_EQ(out.Resumable, 1u) << "nginx answers bytes=0- with 206 and Content-Range";
    ASSERT_EQ(out.Length, uint64_t(s_body.size()));
    // Comparing inside EXPECT_TRUE keeps a failure from printing 300000 bytes of binary data.
    EXPECT_TRUE(ReadBody(http, out.Length) == s_body);
}

TEST_F(HTTPServers, ByteRange)
{
    CHTTP http;
    OPEN_REQUEST range = TestRequest();
    range.Start = 1000;
    // Both ends are included, so 1000 to 1999 makes 1000 bytes.
    range.End = 1999;
    const OPEN_RESULT out = OpenURL(http, s_nginx->Url("/data.bin"), range);
    ASSERT_EQ(out.Code, PROTO_OK);
    EXPECT_EQ(out.Resumable, 1u);
    ASSERT_EQ(out.Length, 1000u);
    EXPECT_TRUE(ReadBody(http, 1000) == s_body.mid(1000, 1000));

    range.Start = uint64_t(s_body.size()) + 10;
    // The end of the earlier range would lie before the new start; 0 leaves it open, so only the
    // start beyond the file is at fault.
    range.End = 0;
    EXPECT_EQ(OpenURL(http, s_nginx->Url("/data.bin"), range).Code, PROTO_CLIENT_ERROR) << "416";
}

TEST_F(HTTPServers, ServerIgnoringRangesIsRefusedAtAnOffset)
{
    CHTTP http;
    const OPEN_RESULT whole = OpenURL(http, s_nginx->Url("/norange/data.bin"));
    ASSERT_EQ(whole.Code, PROTO_OK) << "from byte 0 the whole file is the answer";
    EXPECT_EQ(whole.Resumable, 0u);
    EXPECT_EQ(whole.Length, uint64_t(s_body.size()));

    OPEN_REQUEST offset = TestRequest();
    offset.Start = 4096;
    // The server would send the file from byte 0 although 4096 was asked, so the client refuses it
    // and the read below must yield nothing.
    EXPECT_EQ(OpenURL(http, s_nginx->Url("/norange/data.bin"), offset).Code, PROTO_UNSUPPORTED_STATUS);
    char byte = 0;
    EXPECT_EQ(http.Read(&byte, 1, 5), 0u) << "no byte from the start of the file";
}

TEST_F(HTTPServers, FileAbove4GiB)
{
    CHTTP http;
    const OPEN_RESULT whole = OpenURL(http, s_nginx->Url("/huge.bin"));
    ASSERT_EQ(whole.Code, PROTO_OK);
    EXPECT_EQ(whole.Length, kHugeSize);

    OPEN_REQUEST tail = TestRequest();
    // The tail starts at 5368709120. Cut to 32 bits that would be 1073741824, which lies in the
    // empty part of the sparse file and not at the end mark.
    tail.Start = kHugeSize - 9;
    const OPEN_RESULT end = OpenURL(http, s_nginx->Url("/huge.bin"), tail);
    ASSERT_EQ(end.Code, PROTO_OK);
    ASSERT_EQ(end.Length, 9u);
    EXPECT_EQ(ReadBody(http, 9), "QUARN-END");
}

TEST_F(HTTPServers, BasicLogin)
{
    CHTTP http;
    EXPECT_EQ(OpenURL(http, s_nginx->Url("/auth/data.bin")).Code, PROTO_AUTH_REQUIRED);
    OPEN_REQUEST login = TestRequest();
    login.User = "alice";
    login.Password = "wrong";
    EXPECT_EQ(OpenURL(http, s_nginx->Url("/auth/data.bin"), login).Code, PROTO_AUTH_REQUIRED);
    // The letter outside ASCII has to reach the server in the same encoding that the password file
    // was made with.
    login.Password = "s3cret-ä";
    const OPEN_RESULT out = OpenURL(http, s_nginx->Url("/auth/data.bin"), login);
    ASSERT_EQ(out.Code, PROTO_OK);
    EXPECT_EQ(ReadBody(http, out.Length), "private");
}

TEST_F(HTTPServers, RedirectsNotFoundAndServerFileName)
{
    CHTTP http;
    // Unlike the HTTPS client, this one does not follow redirects but hands the target back to its
    // caller.
    for (const char *path : {"/old", "/moved"}) {
        const OPEN_RESULT out = OpenURL(http, s_nginx->Url(path));
        EXPECT_EQ(out.Code, PROTO_REDIRECT) << path;
        EXPECT_EQ(out.Location, s_nginx->Url("/data.bin")) << path;
    }
    EXPECT_EQ(OpenURL(http, s_nginx->Url("/missing.bin")).Code, PROTO_NOT_FOUND);

    const OPEN_RESULT named = OpenURL(http, s_nginx->Url("/named/data.bin"));
    // This code replaces PROTO_OK, yet the body is open and has to be read as usual.
    ASSERT_EQ(named.Code, PROTO_SERVER_FILENAME);
    EXPECT_EQ(named.ServerFileName, "my data.bin");
    EXPECT_EQ(ReadBody(http, named.Length), "named body") << "data follows the file name";
}

TEST_F(HTTPServers, ThroughTinyProxy)
{
    TinyProxy proxy;
    ASSERT_TRUE(proxy.Start()) << proxy.Error().toStdString();
    OPEN_REQUEST viaProxy = TestRequest();
    viaProxy.Proxy.HttpEnabled = 1;
    viaProxy.Proxy.HttpProxy = "127.0.0.1";
    viaProxy.Proxy.HttpPort = proxy.Port();
    // The range checks that the proxy path carries it too: bytes 10 to 19 are 10 bytes.
    viaProxy.Start = 10;
    viaProxy.End = 19;
    CHTTP http;
    const OPEN_RESULT out = OpenURL(http, s_nginx->Url("/data.bin"), viaProxy);
    ASSERT_EQ(out.Code, PROTO_OK);
    ASSERT_EQ(out.Length, 10u);
    EXPECT_TRUE(ReadBody(http, 10) == s_body.mid(10, 10));
    // A direct connection would deliver the same bytes, so only the proxy's log proves the way the
    // request took.
    EXPECT_TRUE(proxy.Log().contains("/data.bin")) << proxy.Log().toStdString();
}

TEST_F(HTTPServers, ThroughTinyProxyWithLogin)
{
    TinyProxy proxy;
    proxy.SetLogin("proxyuser", "proxypass");
    ASSERT_TRUE(proxy.Start()) << proxy.Error().toStdString();
    OPEN_REQUEST viaProxy = TestRequest();
    viaProxy.Proxy.HttpEnabled = 1;
    viaProxy.Proxy.HttpProxy = "127.0.0.1";
    viaProxy.Proxy.HttpPort = proxy.Port();
    CHTTP http;
    // No proxy login is given yet, so the proxy refuses before the server is asked.
    EXPECT_EQ(OpenURL(http, s_nginx->Url("/data.bin"), viaProxy).Code, PROTO_PROXY_AUTH_REQUIRED);

    viaProxy.Proxy.HttpLogin = 1;
    viaProxy.Proxy.HttpUsername = "proxyuser";
    viaProxy.Proxy.HttpPassword = "wrong";
    // tinyproxy answers a wrong proxy login with 401, not 407; the client maps the
    // status as it comes.
    EXPECT_EQ(OpenURL(http, s_nginx->Url("/data.bin"), viaProxy).Code, PROTO_AUTH_REQUIRED);

    viaProxy.Proxy.HttpPassword = "proxypass";
    // HTTP carries the two logins in separate header fields, so neither may replace the other: the
    // proxy checks one and nginx the other.
    viaProxy.User = "alice";
    viaProxy.Password = "s3cret-ä";
    const OPEN_RESULT out = OpenURL(http, s_nginx->Url("/auth/data.bin"), viaProxy);
    ASSERT_EQ(out.Code, PROTO_OK) << "proxy login and server login together";
    EXPECT_EQ(ReadBody(http, out.Length), "private");
}
