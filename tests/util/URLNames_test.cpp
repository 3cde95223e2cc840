/*
 * Checks the functions that take names, roots and site information out of URLs, and those that
 * encode text for a query. The name taken from a URL is only a first step: it can still hold
 * characters such as a backslash, so it goes through MakeValidFileName before JoinPath builds a
 * path from it. Several functions change their argument in place or fill an output parameter, and
 * the tests compare that text as well as the result.
 */
#include "util/PathNames.h"
#include "util/URLNames.h"

#include <gtest/gtest.h>

namespace {

TEST(URLNamesTest, FileNameFromURLTable)
{
    const struct
    {
        const char16_t *url, *name;
    } cases[] = {
        {u"http://h/a/b.zip", u"b.zip"},
        {u"http://h/a/", u"index.html"},
        {u"http://h", u"index.html"}, // scheme and host only
        {u"http://h/", u"index.html"},
        {u"", u"index.html"},
        {u"h/b.zip", u"index.html"}, // no "//" before the host
        {u"http://h/my%20file.zip", u"my file.zip"},
        {u"http://h/dl/get.php?id=1&f=x.zip", u"get.php"},
        {u"http://h/caf%C3%A9.mp3", u"caf\u00e9.mp3"},
        {u"mms://h/stream", u"stream.asf"},
        {u"MMS://h/stream", u"stream.asf"},
        {u"mms://h/clip.wmv", u"clip.wmv"},
        {u"http://h/stream", u"stream"},   // ".asf" only for mms
        {u"http://h/?x=1", u"index.html"}, // an empty name is no name
        {u"http://h/a/..", u"index.html"},
        {u"http://h/a/.", u"index.html"},
        {u"http://h/%2e%2e", u"index.html"},
        {u"http://h/%2e%2e%2f", u"index.html"},
        {u"http://h/x%2F..%2F..%2Fetc%2Fpasswd", u"passwd"}, // "/" ends the name
        {u"http://h/evil.txt%00.exe", u"evil.txt"},
        {u"http://h/a%5Cb.zip", u"a\\b.zip"}, // left for MakeValidFileName
    };
    // The name is cut after percent decoding: "x%2F..%2F..%2Fetc%2Fpasswd" first becomes a path
    // with slashes, and only what follows the last one is kept. The "junk" start value shows that
    // the output is overwritten, also when the default name is used.
    for (const auto &c : cases) {
        QString name = QStringLiteral("junk");
        GetFileNameFromURL(QString::fromUtf16(c.url), name);
        EXPECT_EQ(name, QString::fromUtf16(c.name)) << QString::fromUtf16(c.url).toStdString();
    }
}

// What the engine and the windows do with a name from a URL: the joined path
// never leaves the folder, whatever the URL says.
TEST(URLNamesTest, NamesFromHostileURLsStayInTheFolder)
{
    // The last entry needs three decoding passes before it reads "..", since "%25252e" gives
    // "%252e", then "%2e", then ".".
    const char16_t *urls[] = {
        u"http://h/..",          u"http://h/%2E%2E",
        u"http://h/..%2F..%2Fx", u"http://h/%2e%2e%5c%2e%2e",
        u"http://h/.bashrc",     u"http://h/-rf",
        u"http://h/a%00",        u"http://h/%0A%0D",
        u"http://h/a%2F..",      u"http://h/%25252e%25252e",
    };
    const QString folder = QStringLiteral("/home/u/Downloads");
    for (const char16_t *url : urls) {
        QString name, path;
        GetFileNameFromURL(QString::fromUtf16(url), name);
        // This has to come before JoinPath, because the name from the URL may still hold
        // characters that are not fit for a file name.
        MakeValidFileName(name);
        JoinPath(path, folder, name);
        EXPECT_TRUE(path.startsWith(folder + QLatin1Char('/'))) << path.toStdString();
        EXPECT_FALSE(name.contains(QLatin1Char('/'))) << name.toStdString();
        EXPECT_NE(name, QStringLiteral(".."));
        EXPECT_NE(name, QStringLiteral("."));
        EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
    }
}

TEST(URLNamesTest, URLRoot)
{
    // The root runs through the first slash after the host, so a URL that ends with its host has
    // no root and gives an empty string.
    EXPECT_EQ(GetURLRoot(QStringLiteral("http://h.org/a/b")), QStringLiteral("http://h.org/"));
    EXPECT_EQ(GetURLRoot(QStringLiteral("http://h.org/")), QStringLiteral("http://h.org/"));
    EXPECT_EQ(GetURLRoot(QStringLiteral("http://h.org")), QString());
    EXPECT_EQ(GetURLRoot(QString()), QString());
    // After a miss the next search starts over from the beginning.
    EXPECT_EQ(GetURLRoot(QStringLiteral("a/b")), QStringLiteral("a/"));
}

TEST(URLNamesTest, NormalizeWatchURLTable)
{
    const QString host = QStringLiteral("video.test");
    const struct
    {
        const char *in;
        int result;
        const char *out;
    } cases[] = {
        {"https://video.test/watch?v=abc", 1, "http://video.test/watch?v=abc"},
        {"http://video.test/watch#v=abc", 1, "http://video.test/watch?v=abc"},
        {"http://video.test/watch#!v=abc", 1, "http://video.test/watch?v=abc"},
        {"http://video.test/watch?feature=x#!v=abc", 1, "http://video.test/watch?feature=x?v=abc"},
        {"http://video.test/get_video#v=abc", 1, "http://video.test/get_video?v=abc"},
        {"http://video.test/get_video#!v=abc", 1, "http://video.test/get_video?v=abc"},
        {"https://video.test/get_video#v=abc", 0, "https://video.test/get_video#v=abc"},
        {"http://other.test/watch#v=abc", 0, "http://other.test/watch#v=abc"},
        {"http://video.test/user/x", 0, "http://video.test/user/x"},
    };
    // A "#" or "#!" before the video parameter becomes "?", and "https" becomes "http" for a watch
    // page. Result 0 means the URL was left exactly as it came, as for another host or the https
    // form of get_video.
    for (const auto &c : cases) {
        QString url = QString::fromLatin1(c.in);
        EXPECT_EQ(NormalizeWatchURL(url, host), c.result) << c.in;
        EXPECT_EQ(url, QString::fromLatin1(c.out)) << c.in;
    }
}

TEST(URLNamesTest, VideoSiteDomainAndExtension)
{
    const QString domain = QStringLiteral("clips.test");
    // The host must be followed by a slash: the same host without a path does not match. An empty
    // domain matches nothing.
    EXPECT_TRUE(URLHasVideoSiteDomain(QStringLiteral("http://www.clips.test/v/1"), domain));
    EXPECT_FALSE(URLHasVideoSiteDomain(QStringLiteral("http://www.clips.test"), domain));
    EXPECT_FALSE(URLHasVideoSiteDomain(QStringLiteral("http://h/"), QString()));

    // Only the text after the last dot counts, without regard to case, and a name without a dot
    // has no extension.
    EXPECT_TRUE(IsVideoFileExt(QStringLiteral("a.FLV")));
    EXPECT_TRUE(IsVideoFileExt(QStringLiteral("a.b.mp4")));
    EXPECT_TRUE(IsVideoFileExt(QStringLiteral("x.On2")));
    EXPECT_TRUE(IsVideoFileExt(QStringLiteral("x.flh")));
    EXPECT_FALSE(IsVideoFileExt(QStringLiteral("flv")));
    EXPECT_FALSE(IsVideoFileExt(QStringLiteral("a.mp4.zip")));
    EXPECT_FALSE(IsVideoFileExt(QString()));
}

TEST(URLNamesTest, QueryEscapingAndPercentEncoding)
{
    const struct
    {
        const char16_t *text, *escaped;
    } escapes[] = {
        {u"100%&x", u"100%25%26x"},
        {u"a b&c", u"a+b%26c"},
        {u"#+=?", u"%23%2B%3D%3F"},
        {u"a+b c", u"a%2Bb+c"}, // "+" escaped before blanks become "+"
        {u"", u""},
    };
    // The "%" of a new escape must not be escaped again: "&" becomes "%26", not "%2526".
    for (const auto &c : escapes) {
        QString text = QString::fromUtf16(c.text);
        EscapeQueryText(text);
        EXPECT_EQ(text, QString::fromUtf16(c.escaped));
    }

    const struct
    {
        const char16_t *text;
        const char *encoded;
    } encodes[] = {
        {u"\u00e9", "%C3%A9"},
        {u"\u20ac", "%E2%82%AC"},
        {u"=", "%3D"},
        {u"a+b%26c", "a+b%26c"},
        {u"\U0001F600", "%F0%9F%98%80"}, // one code point, not two surrogates
        {u"\xd800x", "%EF%BF%BDx"},      // a lone surrogate
        {u"\u07ff\u0800", "%DF%BF%E0%A0%80"},
    };
    // "+" and "%" pass unchanged, so text that went through EscapeQueryText can be encoded
    // afterwards: "a+b%26c" is what it makes of "a b&c". U+07FF is the last code point with two
    // bytes and U+0800 the first with three.
    for (const auto &c : encodes)
        EXPECT_EQ(PercentEncodeUtf8(QString::fromUtf16(c.text)), QString::fromLatin1(c.encoded)) << c.encoded;
}

} // namespace
