/*
 * Checks how proxy settings from the environment or a KDE settings file are joined into one text,
 * and how the host and port for one protocol are read back out of such a text. ProxyText gets its
 * environment as a callable and the KDE file as a path, so the tests supply both without changing
 * the process environment. Parse then works on text of the same form, with a protocol prefix and a
 * default port.
 */
#include "dialogs/options/SystemProxy.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>

TEST(SystemProxy, ParseTakesTheProtocolsPartOrTheWholeText)
{
    // A text without the wanted prefix is taken whole, even if it belongs to another protocol:
    // "ftp=other:21" asked for http gives the host "ftp=other". A prefix that is there but empty
    // counts as not found. Hosts come back in lower case.
    const struct
    {
        const char *text;
        bool http;
        bool found;
        const char *host;
        uint32_t port;
    } cases[] = {
        {"HTTP=Proxy.Example:3128;ftp=other:21", true, true, "proxy.example", 3128},
        {"HTTP=Proxy.Example:3128;ftp=other:21", false, true, "other", 21},
        {"proxy.example:8000", true, true, "proxy.example", 8000},
        {"proxy.example:8000", false, true, "proxy.example", 8000},
        {"proxy.example", true, true, "proxy.example", 8080},
        {"proxy.example", false, true, "proxy.example", 21},
        {"ftp=other:21", true, true, "ftp=other", 21},
        {"http=;ftp=other:21", true, false, "", 0},
        {"proxy.example:port", true, true, "proxy.example", 0},
        {"", true, false, "", 0},
    };
    for (const auto &c : cases) {
        // The third argument is used when the text has no port, so plain "proxy.example" gives
        // 8080 for http and 21 for ftp. A port that is not a number gives 0 with the host still
        // found.
        const auto copy = CSystemProxy::Parse(QString::fromLatin1(c.text),
                                              c.http ? QStringLiteral("http=") : QStringLiteral("ftp="),
                                              c.http ? 8080 : 21);
        EXPECT_EQ(copy.bFound, c.found) << c.text;
        EXPECT_EQ(copy.strHost, QString::fromLatin1(c.host)) << c.text;
        EXPECT_EQ(copy.nPort, c.port) << c.text;
    }
}

TEST(SystemProxy, TheEnvironmentBecomesOneProxyText)
{
    // Scheme, login and trailing slash are dropped, and variable names work in either case. A
    // value from all_proxy gets no protocol prefix, so Parse takes it whole for any protocol.
    const struct
    {
        QMap<QString, QString> env;
        const char *text;
    } cases[] = {
        {{{"http_proxy", "http://user:pw@proxy.example:3128/"}}, "http=proxy.example:3128"},
        {{{"HTTPS_PROXY", "proxy.example:8443"}, {"ftp_proxy", "ftp://ftpproxy:2121"}},
         "http=proxy.example:8443;ftp=ftpproxy:2121"},
        {{{"all_proxy", "socks5://gate:1080"}}, "gate:1080"},
        {{{"http_proxy", "proxy.example"}, {"no_proxy", "localhost"}}, "http=proxy.example"},
        {{{"http_proxy", "  "}}, ""},
        {{}, ""},
    };
    for (const auto &c : cases) {
        // QMap::value returns an empty string for a name that is not in the map, which stands for
        // an unset variable.
        const QString text =
            CSystemProxy::ProxyText([&](const char *name) { return c.env.value(QString::fromLatin1(name)); },
                                    QString());
        EXPECT_EQ(text, QString::fromLatin1(c.text));
        EXPECT_FALSE(text.contains(QStringLiteral("pw"))) << "no login is copied";
    }
}

TEST(SystemProxy, KdeSettingsAreReadWhenTheEnvironmentHasNone)
{
    quarn::test::TempHome home;
    const QString path = home.Path() + QStringLiteral("/kioslaverc");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One entry puts a space before the port and the other a colon; both must come out as
    // host:port.
    file.write("[Proxy Settings]\nProxyType=1\nhttpProxy=http://kproxy.example "
               "3128\nftpProxy=http://kftp.example:2121\n");
    file.close();
    const auto none = [](const char *) { return QString(); };
    EXPECT_EQ(CSystemProxy::ProxyText(none, path),
              QStringLiteral("http=kproxy.example:3128;ftp=kftp.example:2121"));

    // Opening with WriteOnly alone truncates the file, so nothing of the first settings remains.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Proxy Settings]\nProxyType=0\nhttpProxy=http://kproxy.example 3128\n");
    file.close();
    EXPECT_EQ(CSystemProxy::ProxyText(none, path), QString()) << "proxies set by hand only";
}
