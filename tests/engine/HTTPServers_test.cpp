// CHTTP against real servers on loopback: nginx for the answers a download meets,
// tinyproxy for the proxy paths.
#include "engine/net/HTTP.h"
#include "support/NginxServer.h"
#include "support/TinyProxy.h"
#include "HTTPTestSupport.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace quarn::test;

namespace {

class HTTPServers : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_nginx = new NginxServer;
        s_body = QByteArray(300000, '\0');
        QRandomGenerator generator(8);
        for (char &byte : s_body)
            byte = char(generator.bounded(256));
        const QString passwords = s_nginx->WritePasswordFile("htpasswd", "alice", "s3cret-ä");
        s_nginx->WriteFile("data.bin", s_body);
        s_nginx->WriteFile("auth/data.bin", "private");
        s_nginx->WriteFile("named/data.bin", "named body");
        s_nginx->WriteFile("norange/data.bin", s_body);
        s_nginx->WriteSparseFile("huge.bin", kHugeSize, "QUARN-END");
        s_nginx->SetServerText(
            "location /auth/ { auth_basic \"Quarn\"; auth_basic_user_file " + passwords + "; }\n"
            "location = /old { return 302 /data.bin; }\n"
            "location = /moved { return 308 /data.bin; }\n"
            "location /norange/ { max_ranges 0; }\n"
            "location /named/ { add_header Content-Disposition 'attachment; filename=\"my data.bin\"'; }\n");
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
            const uint32_t piece = uint32_t(std::min<uint64_t>(sizeof cell, count - body.size()));
            if (http.Read(cell, piece, 5) != piece)
                break;
            body.append(cell, piece);
        }
        return body;
    }

    static constexpr uint64_t kHugeSize = (5ull << 30) + 9;
    static inline NginxServer *s_nginx = nullptr;
    static inline QByteArray s_body;
    static inline bool s_started = false;
};

} // namespace

TEST_F(HTTPServers, WholeFile)
{
    CHTTP http;
    const OpenOutcome out = OpenURL(http, s_nginx->Url("/data.bin"));
    ASSERT_EQ(out.result, PROTO_OK);
    EXPECT_EQ(out.lengthKnown, 1u);
    EXPECT_EQ(out.resumable, 1u) << "nginx answers bytes=0- with 206 and Content-Range";
    ASSERT_EQ(out.length, uint64_t(s_body.size()));
    EXPECT_TRUE(ReadBody(http, out.length) == s_body);
}

TEST_F(HTTPServers, ByteRange)
{
    CHTTP http;
    OpenArguments range;
    range.start = 1000;
    range.end = 1999;
    const OpenOutcome out = OpenURL(http, s_nginx->Url("/data.bin"), range);
    ASSERT_EQ(out.result, PROTO_OK);
    EXPECT_EQ(out.resumable, 1u);
    ASSERT_EQ(out.length, 1000u);
    EXPECT_TRUE(ReadBody(http, 1000) == s_body.mid(1000, 1000));

    range.start = uint64_t(s_body.size()) + 10;
    range.end = 0;
    EXPECT_EQ(OpenURL(http, s_nginx->Url("/data.bin"), range).result, PROTO_CLIENT_ERROR) << "416";
}

TEST_F(HTTPServers, ServerIgnoringRangesIsRefusedAtAnOffset)
{
    CHTTP http;
    const OpenOutcome whole = OpenURL(http, s_nginx->Url("/norange/data.bin"));
    ASSERT_EQ(whole.result, PROTO_OK) << "from byte 0 the whole file is the answer";
    EXPECT_EQ(whole.resumable, 0u);
    EXPECT_EQ(whole.length, uint64_t(s_body.size()));

    OpenArguments offset;
    offset.start = 4096;
    EXPECT_EQ(OpenURL(http, s_nginx->Url("/norange/data.bin"), offset).result, PROTO_UNSUPPORTED_STATUS);
    char byte = 0;
    EXPECT_EQ(http.Read(&byte, 1, 5), 0u) << "no byte from the start of the file";
}

TEST_F(HTTPServers, FileAbove4GiB)
{
    CHTTP http;
    const OpenOutcome whole = OpenURL(http, s_nginx->Url("/huge.bin"));
    ASSERT_EQ(whole.result, PROTO_OK);
    EXPECT_EQ(whole.length, kHugeSize);

    OpenArguments tail;
    tail.start = kHugeSize - 9;
    const OpenOutcome end = OpenURL(http, s_nginx->Url("/huge.bin"), tail);
    ASSERT_EQ(end.result, PROTO_OK);
    ASSERT_EQ(end.length, 9u);
    EXPECT_EQ(ReadBody(http, 9), "QUARN-END");
}

TEST_F(HTTPServers, BasicLogin)
{
    CHTTP http;
    EXPECT_EQ(OpenURL(http, s_nginx->Url("/auth/data.bin")).result, PROTO_AUTH_REQUIRED);
    OpenArguments login;
    login.user = "alice";
    login.password = "wrong";
    EXPECT_EQ(OpenURL(http, s_nginx->Url("/auth/data.bin"), login).result, PROTO_AUTH_REQUIRED);
    login.password = "s3cret-ä";
    const OpenOutcome out = OpenURL(http, s_nginx->Url("/auth/data.bin"), login);
    ASSERT_EQ(out.result, PROTO_OK);
    EXPECT_EQ(ReadBody(http, out.length), "private");
}

TEST_F(HTTPServers, RedirectsNotFoundAndServerFileName)
{
    CHTTP http;
    for (const char *path : {"/old", "/moved"}) {
        const OpenOutcome out = OpenURL(http, s_nginx->Url(path));
        EXPECT_EQ(out.result, PROTO_REDIRECT) << path;
        EXPECT_EQ(out.location, s_nginx->Url("/data.bin")) << path;
    }
    EXPECT_EQ(OpenURL(http, s_nginx->Url("/missing.bin")).result, PROTO_NOT_FOUND);

    const OpenOutcome named = OpenURL(http, s_nginx->Url("/named/data.bin"));
    ASSERT_EQ(named.result, PROTO_SERVER_FILENAME);
    EXPECT_EQ(named.serverFileName, "my data.bin");
    EXPECT_EQ(ReadBody(http, named.length), "named body") << "data follows the file name";
}

TEST_F(HTTPServers, ThroughTinyProxy)
{
    TinyProxy proxy;
    ASSERT_TRUE(proxy.Start()) << proxy.Error().toStdString();
    OpenArguments viaProxy;
    viaProxy.proxy.HttpEnabled = 1;
    viaProxy.proxy.HttpProxy = "127.0.0.1";
    viaProxy.proxy.HttpPort = proxy.Port();
    viaProxy.start = 10;
    viaProxy.end = 19;
    CHTTP http;
    const OpenOutcome out = OpenURL(http, s_nginx->Url("/data.bin"), viaProxy);
    ASSERT_EQ(out.result, PROTO_OK);
    ASSERT_EQ(out.length, 10u);
    EXPECT_TRUE(ReadBody(http, 10) == s_body.mid(10, 10));
    EXPECT_TRUE(proxy.Log().contains("/data.bin")) << proxy.Log().toStdString();
}

TEST_F(HTTPServers, ThroughTinyProxyWithLogin)
{
    TinyProxy proxy;
    proxy.SetLogin("proxyuser", "proxypass");
    ASSERT_TRUE(proxy.Start()) << proxy.Error().toStdString();
    OpenArguments viaProxy;
    viaProxy.proxy.HttpEnabled = 1;
    viaProxy.proxy.HttpProxy = "127.0.0.1";
    viaProxy.proxy.HttpPort = proxy.Port();
    CHTTP http;
    EXPECT_EQ(OpenURL(http, s_nginx->Url("/data.bin"), viaProxy).result, PROTO_PROXY_AUTH_REQUIRED);

    viaProxy.proxy.HttpLogin = 1;
    viaProxy.proxy.HttpUsername = "proxyuser";
    viaProxy.proxy.HttpPassword = "wrong";
    // tinyproxy answers a wrong proxy login with 401, not 407; the client maps the
    // status as it comes.
    EXPECT_EQ(OpenURL(http, s_nginx->Url("/data.bin"), viaProxy).result, PROTO_AUTH_REQUIRED);

    viaProxy.proxy.HttpPassword = "proxypass";
    viaProxy.user = "alice";
    viaProxy.password = "s3cret-ä";
    const OpenOutcome out = OpenURL(http, s_nginx->Url("/auth/data.bin"), viaProxy);
    ASSERT_EQ(out.result, PROTO_OK) << "proxy login and server login together";
    EXPECT_EQ(ReadBody(http, out.length), "private");
}
