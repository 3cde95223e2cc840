// The wire rules every HTTP reader of the program shares.
#include "platform/HttpWire.h"

#include <gtest/gtest.h>

using platform::HttpWire;

TEST(HttpWire, ChunkSizeLines)
{
    const struct
    {
        const char *line;
        bool ok;
        uint64_t size;
    } cases[] = {
        {"0", true, 0},
        {"a3F", true, 0xa3f},
        {"  10\t", true, 16},
        {"5;name=value", true, 5},
        {"6 ; x", true, 6},
        {"ffffffffffffffff", true, UINT64_MAX},
        {"0000000000000001", true, 1},
        {"00000000000000001", false, 0}, // 17 digits, whatever their value
        {"10000000000000000", false, 0},
        {"", false, 0},
        {";ext", false, 0},
        {"0x10", false, 0},
        {"0X10", false, 0},
        {"+5", false, 0},
        {"-5", false, 0},
        {"5 5", false, 0},
        {"5z", false, 0},
        {"5\r", false, 0}, // readers hand the line over without its CR LF
    };
    for (const auto &c : cases) {
        uint64_t size = 99;
        EXPECT_EQ(HttpWire::ParseChunkSize(c.line, size), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(size, c.size) << c.line;
        }
    }
}

TEST(HttpWire, BasicCredentialsAreUtf8OnOneLine)
{
    EXPECT_EQ(HttpWire::BasicCredentials("u", "p"), "Basic dTpw");
    EXPECT_EQ(HttpWire::BasicCredentials("pu", QStringLiteral("p\u00e4")), "Basic cHU6cMOk");
    EXPECT_EQ(HttpWire::BasicCredentials("", ""), "Basic Og==");
    const QByteArray longOne = HttpWire::BasicCredentials(QString(400, 'u'), QString(300, 'p'));
    EXPECT_FALSE(longOne.contains('\n'));
    EXPECT_EQ(QByteArray::fromBase64(longOne.mid(6)), QByteArray(400, 'u') + ':' + QByteArray(300, 'p'));
}

TEST(HttpWire, StatusLines)
{
    const struct
    {
        const char *line;
        int code;
    } cases[] = {
        {"HTTP/1.1 206 Partial Content", 206},
        {"HTTP/1.0 200", 200},
        {"HTTP/2 404 Not Found", 404},
        {"HTTP/1.1   302\tFound", 302},
        {"HTTP/1.1 20", -1},
        {"HTTP/1.1 2000 OK", -1},
        {"HTTP/1.1 2x0 OK", -1},
        {"ICY 200 OK", -1},
        {"HTTP/1.1", -1},
        {"", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HttpWire::StatusCode(c.line), c.code) << c.line;
}

TEST(HttpWire, OneStatusMapWithTheRedirectFlag)
{
    using S = HttpWire::Status;
    const struct
    {
        int status;
        S own;
        S followed;
    } cases[] = {
        {100, S::Interim, S::Interim},
        {199, S::Interim, S::Interim},
        {200, S::Accepted, S::Accepted},
        {206, S::Accepted, S::Accepted},
        {207, S::Failed, S::Failed},
        {300, S::Unsupported, S::Unsupported},
        {301, S::Redirect, S::Unsupported},
        {302, S::Redirect, S::Unsupported},
        {303, S::Redirect, S::Unsupported},
        {304, S::Unsupported, S::Unsupported},
        {306, S::Unsupported, S::Unsupported},
        {307, S::Redirect, S::Unsupported},
        {308, S::Redirect, S::Unsupported},
        {400, S::ClientError, S::ClientError},
        {401, S::AuthRequired, S::AuthRequired},
        {404, S::NotFound, S::NotFound},
        {407, S::ProxyAuthRequired, S::ProxyAuthRequired},
        {417, S::ClientError, S::ClientError},
        {418, S::Failed, S::Failed},
        {500, S::ServerError, S::ServerError},
        {505, S::ServerError, S::ServerError},
        {506, S::Failed, S::Failed},
        {0, S::Failed, S::Failed},
        {-1, S::Failed, S::Failed},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(HttpWire::ClassifyStatus(c.status, false), c.own) << c.status;
        EXPECT_EQ(HttpWire::ClassifyStatus(c.status, true), c.followed) << c.status;
        EXPECT_EQ(HttpWire::IsRedirect(c.status), c.own == S::Redirect) << c.status;
    }
}

TEST(HttpWire, RequestTargetsEncodeWhatTheAddressLeftUnencodedOnce)
{
    const struct
    {
        const char *given;
        const char *sent;
    } cases[] = {
        {"/a/b.zip?x=1&y=%20", "/a/b.zip?x=1&y=%20"},
        {"/a b", "/a%20b"},
        {"/\"quoted\"", "/%22quoted%22"},
        {"/d\u00e4t\u00e9i?q=\u65e5", "/d%C3%A4t%C3%A9i?q=%E6%97%A5"},
        {"/tab\there\x7f", "/tab%09here%7F"},
        {"/100%", "/100%"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HttpWire::RequestTarget(QString::fromUtf8(c.given)), QByteArray(c.sent)) << c.given;
}

TEST(HttpWire, LoginsFollowTheirOriginAndCookiesTheirHost)
{
    const struct
    {
        const char *from;
        const char *to;
        bool login;
        bool cookie;
    } cases[] = {
        {"http://h.org/a", "http://h.org/b", true, true},
        {"http://h.org/a", "http://H.ORG:80/b", true, true},
        // The upgrade to https of the same host, both ports the default.
        {"http://h.org/a", "https://h.org/b", true, true},
        {"http://h.org:80/a", "https://h.org:443/b", true, true},
        {"http://h.org:8080/a", "https://h.org:8443/b", false, true},
        {"http://h.org/a", "https://h.org:8443/b", false, true},
        // Never down to clear text, where a Secure cookie must not go either.
        {"https://h.org/a", "http://h.org/b", false, false},
        {"https://h.org:8443/a", "http://h.org:8443/b", false, false},
        {"https://h.org/a", "https://h.org:443/b", true, true},
        // Another port of the host: its cookie, not its login.
        {"http://h.org:8080/a", "http://h.org:9090/b", false, true},
        {"https://h.org/a", "https://h.org:8443/b", false, true},
        // Another host, a subdomain or a parent domain: neither.
        {"http://h.org/a", "http://g.org/a", false, false},
        {"http://h.org/a", "http://www.h.org/a", false, false},
        {"http://www.h.org/a", "http://h.org/a", false, false},
        {"http://127.0.0.1:81/a", "http://localhost:81/a", false, false},
        {"http://h.org/a", "ftp://h.org/a", false, true},
        {"", "http://h.org/a", false, false},
        {"http://h.org/a", "", false, false},
    };
    for (const auto &c : cases) {
        const QUrl from(QString::fromLatin1(c.from)), to(QString::fromLatin1(c.to));
        EXPECT_EQ(HttpWire::LoginMayFollow(from, to), c.login) << c.from << " -> " << c.to;
        EXPECT_EQ(HttpWire::CookieMayFollow(from, to), c.cookie) << c.from << " -> " << c.to;
    }
}

TEST(HttpWire, AddressesSplitForTheRequestKeepTheirBytes)
{
    const struct
    {
        const char *url;
        const char *origin; // empty: refused
        const char *target;
    } cases[] = {
        {"https://h.org:8443/a/%7E/%41?p=50%&g=%zz#frag", "https://h.org:8443", "/a/%7E/%41?p=50%&g=%zz"},
        {"https://h.org?q=`{}|^", "https://h.org", "/?q=`{}|^"},
        {"http://user:pw@h.org/a b", "http://user:pw@h.org", "/a%20b"},
        {"http://[::1]:81", "http://[::1]:81", "/"},
        {"http:///nohost", "", ""},
        {"h.org/a", "", ""},
        {"http://h .org/", "", ""},
    };
    for (const auto &c : cases) {
        QUrl origin;
        QByteArray target;
        const bool split = HttpWire::SplitAddress(QString::fromLatin1(c.url), origin, target);
        EXPECT_EQ(split, *c.origin != '\0') << c.url;
        if (split) {
            EXPECT_EQ(origin.toString(), QString::fromLatin1(c.origin)) << c.url;
            EXPECT_EQ(target, QByteArray(c.target)) << c.url;
        }
    }
}

TEST(HttpWire, LocationsResolveWithoutRewritingTheirBytes)
{
    const struct
    {
        const char *base;
        const char *location;
        const char *resolved;
    } cases[] = {
        {"http://h.org/a/b?x", "c", "http://h.org/a/c"},
        {"http://h.org/a/b", "/%7E/%41?g=%zz&p=50%", "http://h.org/%7E/%41?g=%zz&p=50%"},
        {"http://h.org:81/a/b", "../%7E/./c?q=`{}|^#f", "http://h.org:81/%7E/c?q=`{}|^#f"},
        {"http://h.org/a/b/c", "../../../../d", "http://h.org/d"},
        {"http://h.org/a/b?x#y", "?z", "http://h.org/a/b?z"},
        {"http://h.org?x", "d", "http://h.org/d"},
        {"https://h.org/a", "//g.org/%7E", "https://g.org/%7E"},
        {"http://h.org/a", "https://g.org/%7E?g=%zz", "https://g.org/%7E?g=%zz"},
        {"http://h.org/a/", "b/..", "http://h.org/a/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HttpWire::ResolveLocation(QString::fromLatin1(c.base), QString::fromLatin1(c.location)),
                  QString::fromLatin1(c.resolved))
            << c.base << " + " << c.location;
}
