// The URL check's worker without a window.
#include "core/CheckURL.h"
#include "engine/net/HTTP.h"
#include "support/ScriptedServer.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace {

using quarn::test::ScriptedServer;

TEST(CheckURLResult, AnAbortedCheckReportsAnEmptyStatusAndDone)
{
    // The abort flag is set before the run starts, so the result is ABORTED whatever the address
    // would have answered. The window side still has to hear about it: the last two posts are an
    // empty status, then UM_CHECK_DONE.
    CHECK_URL_PARAM param;
    param.input.strURL = QStringLiteral("http://127.0.0.1:9/x");
    param.bAbort = true;
    std::vector<std::pair<uint32_t, QString>> posts;
    param.post = [&](uint32_t message, const CHECK_URL_RESULT &r) {
        posts.emplace_back(message, r.strStatus);
    };
    const CHECK_URL_RESULT result = RunCheckURL(param);
    EXPECT_EQ(result.nEnd, CHECK_URL_RESULT::ABORTED);
    ASSERT_GE(posts.size(), 2u);
    EXPECT_EQ(posts.back().first, uint32_t(UM_CHECK_DONE));
    EXPECT_TRUE(posts[posts.size() - 2].second.isEmpty());
}

// A client that answers each URL as scripted and notes the login it was given.
class ScriptedClient : public CGenericProtocol
{
public:
    // The log is held by reference because RunCheckURL owns the clients the factory makes, while
    // the test reads the log after the run. The vector must therefore outlive each client.
    ScriptedClient(std::map<QString, QString> redirects, std::vector<std::pair<QString, QString>> &logins)
        : m_redirects(std::move(redirects))
        , m_logins(logins)
    {
    }
    bool IsFailed() const override { return false; }
    // Presence in the map decides the answer: a listed URL redirects to its mapped target, any
    // other one succeeds with length 10. The login is noted before that, so redirecting requests
    // are logged too.
    OPEN_RESULT Open(const OPEN_REQUEST &request) override
    {
        m_logins.emplace_back(request.URL, request.User);
        OPEN_RESULT result;
        const auto next = m_redirects.find(request.URL);
        result.Code = next == m_redirects.end() ? PROTO_OK : PROTO_REDIRECT;
        if (next != m_redirects.end())
            result.Location = next->second;
        result.Length = 10;
        return result;
    }
    uint32_t Read(void *, uint32_t, uint32_t) override { return 0; }
    void Close() override { }
    int GetProtocolKind() const override { return PROTOCOL_KIND_HTTPS; }

private:
    std::map<QString, QString> m_redirects;
    std::vector<std::pair<QString, QString>> &m_logins;
};

TEST(CheckURLLogin, TheLoginGoesOnlyWhereTheTypedSitesLoginMayGo)
{
    // A real server behind an https address of the same host and port text:
    // the redirect down to clear text must not carry the login.
    ScriptedServer plain([](ScriptedServer::Connection &connection) {
        connection.ReadRequest();
        connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    });
    ASSERT_TRUE(plain.Start());
    const QString down = plain.Url(QStringLiteral("/file.bin"));
    // Only the scheme text changes, so host and port stay the same in both addresses. A rule that
    // compared host and port alone would wrongly keep the login here.
    const QString secure = QString(down).replace(QStringLiteral("http://"), QStringLiteral("https://"));

    const struct
    {
        QString typed;
        std::map<QString, QString> redirects;
        std::vector<std::pair<QString, QString>> expected; // URL asked by the scripted client, user sent
    } cases[] = {
        {secure, {{secure, down}}, {{secure, "u"}}},
        // The upgrade of the default port keeps it; another port or host not.
        {"http://h.test/a",
         {{"http://h.test/a", "https://h.test/b"},
          {"https://h.test/b", "https://h.test:8443/c"},
          {"https://h.test:8443/c", "http://g.test/d"}},
         {{"http://h.test/a", "u"},
          {"https://h.test/b", "u"},
          {"https://h.test:8443/c", ""},
          {"http://g.test/d", ""}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        std::vector<std::pair<QString, QString>> logins;
        // Connections are numbered from 0, so the count taken before the run is also the index of
        // the connection this case may open.
        const int before = plain.ConnectionCount();
        CHECK_URL_PARAM param;
        param.input.strURL = c.typed;
        param.input.bLogin = true;
        param.input.strUserName = QStringLiteral("u");
        param.input.strPassword = QStringLiteral("p");
        param.post = [](uint32_t, const CHECK_URL_RESULT &) {};
        // Only clear-text loopback addresses get the real CHTTP client, everything else is
        // scripted. In the first case the log therefore holds just the https request, and the
        // redirected one is judged by the bytes the server received.
        param.makeClient = [&](const QString &url) -> std::unique_ptr<CGenericProtocol> {
            if (url.startsWith(QLatin1String("http://127.0.0.1")))
                return std::make_unique<CHTTP>();
            return std::make_unique<ScriptedClient>(c.redirects, logins);
        };
        EXPECT_EQ(RunCheckURL(param).nEnd, CHECK_URL_RESULT::FINISHED);
        EXPECT_EQ(logins, c.expected);
        if (c.typed == secure) {
            // This must stop the test on failure, since Received(before) needs that connection to
            // exist. The second case stays on scripted clients and never reaches the server.
            ASSERT_EQ(plain.ConnectionCount(), before + 1);
            EXPECT_FALSE(plain.Received(before).contains("Authorization"))
                << plain.Received(before).toStdString();
        }
    }
}

} // namespace
