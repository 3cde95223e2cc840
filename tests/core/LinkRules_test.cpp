/*
 * Pins down how an HTML page becomes a list of downloadable links. The CLinkRules tests feed
 * tables of small inputs to single steps: splitting the page address, resolving a raw attribute,
 * deriving a file name and matching a type filter. The CLinkParser tests then run ParseLinks over
 * whole pages, where those rules meet duplicates, a base element, character sets and broken input.
 * The tests share only the constant page address and two small helpers, so their order does not
 * matter.
 */
#include "core/leech/LinkParser.h"
#include "core/leech/LinkRules.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <ostream>

// Readable failures: QString and lists of it as text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
// This overload sits in Qt's namespace, where GoogleTest's lookup by argument type finds it;
// without it a list would go to the generic container printer.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace {

const QString kPage = QStringLiteral("http://h.test:8080/dir/page.php?x=1");

// Keeps the order of the links, so a comparison checks order and duplicates too.
QStringList URLs(const std::vector<FOUND_LINK> &links)
{
    QStringList urls;
    for (const FOUND_LINK &link : links)
        urls << link.URL;
    return urls;
}

QStringList Names(const std::vector<FOUND_LINK> &links)
{
    QStringList names;
    for (const FOUND_LINK &link : links)
        names << link.FileName;
    return names;
}

TEST(LinkRules, PageAddressGivesHostAndFolder)
{
    // The base ends at the last slash of the path, not of the whole address: in page?next=/x/y the
    // slashes of the query do not count, so the base is the site root. A bare host gets a slash
    // added.
    struct Case
    {
        const char *url, *host, *base;
    } const cases[] = {
        {"http://h.test", "h.test", "http://h.test/"},
        {"http://h.test:8080/dir/page.php?x=1", "h.test:8080", "http://h.test:8080/dir/"},
        {"https://h.test/a/b/", "h.test", "https://h.test/a/b/"},
        {"http://h.test/page?next=/x/y", "h.test", "http://h.test/"},
    };
    for (const Case &c : cases) {
        QString host, base;
        ASSERT_TRUE(CLinkRules::SplitPageURL(QString::fromUtf8(c.url), host, base)) << c.url;
        EXPECT_EQ(host, QString::fromUtf8(c.host)) << c.url;
        EXPECT_EQ(base, QString::fromUtf8(c.base)) << c.url;
    }
    QString host, base;
    EXPECT_FALSE(CLinkRules::SplitPageURL(QStringLiteral("h.test/page"), host, base));
    EXPECT_FALSE(CLinkRules::SplitPageURL(QStringLiteral("http:///page"), host, base));
}

// Raw attribute value -> address, on the page /dir/page.php?x=1.
TEST(LinkRules, RawAttributeToAddress)
{
    // A fragment is cut off while a query stays, and trailing slashes shrink to one. ../up.zip
    // climbs from /dir/ to /up.zip. A value starting with two slashes borrows only the page's
    // scheme, so port 8080 is not carried over. The http, https and ftp rows are taken;
    // javascript, mailto, file and data are refused, as is a scheme with no host.
    struct Case
    {
        const char *raw, *address; // empty address: nothing taken
    } const cases[] = {
        {"page2.html", "http://h.test:8080/dir/page2.html"},
        {"  page2.html\n", "http://h.test:8080/dir/page2.html"},
        {"/files/a.zip", "http://h.test:8080/files/a.zip"},
        {"../up.zip", "http://h.test:8080/up.zip"},
        {"//cdn.test/b.zip", "http://cdn.test/b.zip"},
        {"https://other.test/c.zip", "https://other.test/c.zip"},
        {"HTTP://Other.test/C.zip", "HTTP://Other.test/C.zip"},
        {"ftp://f.test/d.iso", "ftp://f.test/d.iso"},
        {"get/file.zip?id=3", "http://h.test:8080/dir/get/file.zip?id=3"},
        {"a.zip#part2", "http://h.test:8080/dir/a.zip"},
        {"sub///", "http://h.test:8080/dir/sub/"},
        {"file name.zip", "http://h.test:8080/dir/file%20name.zip"},
        {"", ""},
        {"   ", ""},
        {"javascript:void(0)", ""},
        {"mailto:me@h.test", ""},
        {"file:///etc/passwd", ""},
        {"data:text/html,x", ""},
        {"http://", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CLinkRules::AddressOf(QString::fromUtf8(c.raw), kPage), QString::fromUtf8(c.address))
            << c.raw;
}

TEST(LinkRules, FileNamesAndObjectSources)
{
    // The name is cut from the address before its escapes are decoded. ..%2F..%2Fx is one path
    // segment; decoded it reads ../../x, and replacing the leading dot and both slashes gives
    // _._.._x. Decoding first would leave just x as the last segment.
    struct Case
    {
        const char *address, *name;
    } const cases[] = {
        {"http://h/get/file.zip?id=3", "file.zip"},
        {"http://h/dir/", ""},
        {"http://h/?q=1", ""},
        {"http://h/My%20File.zip", "My_File.zip"},
        {"http://h/caf%C3%A9.mp3", "caf\xC3\xA9.mp3"},
        // Escapes cannot walk out of the folder.
        {"http://h/%2e%2e%2f%2e%2e%2f.bashrc", "_._.._.bashrc"},
        {"http://h/..%2F..%2Fx", "_._.._x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CLinkRules::FileNameOf(QString::fromUtf8(c.address)), QString::fromUtf8(c.name))
            << c.address;

    // The attribute name matches in either case and the value is trimmed. A missing attribute and
    // an unclosed quote both give an empty string.
    EXPECT_EQ(CLinkRules::ObjectSource(QStringLiteral("<param name=\"m\" SRC=\" clip.swf\">")),
              QStringLiteral("clip.swf"));
    EXPECT_EQ(CLinkRules::ObjectSource(QStringLiteral("<param name=\"m\">")), QString());
    EXPECT_EQ(CLinkRules::ObjectSource(QStringLiteral("<embed src=\"open")), QString());
}

TEST(LinkRules, FileTypeFilters)
{
    // The text after the last dot decides, in either case: archive.TAR.GZ passes filter 5 through
    // GZ, while setup.exe.zip fails filter 4 because it ends in zip. A name without a dot fails
    // even if it spells an extension.
    struct Case
    {
        int filter;
        const char *name;
        bool shown;
    } const cases[] = {
        {0, "anything", true},
        {0, "a.zip", true},
        {-1, "a.zip", true},
        {5, "archive.TAR.GZ", true},
        {5, "archive.tar.bz2", false},
        {5, "zip", false},
        {1, "photo.JPEG", true},
        {1, "photo.jpeg.txt", false},
        {2, "song.mp3", true},
        {3, "clip.mp4", true},
        {4, "setup.exe", true},
        {4, "setup.exe.zip", false},
        {6, "x", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CLinkRules::MatchesFilter(c.filter, QString::fromUtf8(c.name)), c.shown)
            << c.filter << c.name;
    EXPECT_EQ(CLinkRules::FilterTextId(5), 464u);
    EXPECT_EQ(CLinkRules::FilterExtensions(2), (QStringList {"mp3", "mid", "wav", "aif", "wma"}));
}

TEST(LinkParser, ElementsDedupeAndOptions)
{
    // The html delimiter is needed because the script link contains a closing parenthesis followed
    // by a quote, which would end a plain raw string.
    const QByteArray page = R"html(<html><head><title>t</title></head><body>
        <a href="a.zip">one</a> <a href="a.zip">same</a> <a href="A.zip">other case</a>
        <a href="/files/b.zip">root</a> <a href="folder/">folder</a>
        <a href="get/file.zip?id=3">query</a> <a href="javascript:go()">script</a>
        <A HREF="http://other.test/c.exe">upper tags</A>
        <img src="pic.png"> <embed src="/media/clip.swf">
        <object data="x"><param name="movie" src="movie.flv"></object>
        <a href="%2e%2e%2f%2e%2e%2fevil.sh">evil</a>
        <p><a href="unclosed.mp3">unclosed
        </body></html>)html";
    // The result follows document order. The second a.zip is a duplicate, but A.zip stays because
    // case counts. The folder link, which has no file name, and the script link, which has no
    // address, are left out. From the object the param's src is taken, not data. In the evil.sh
    // link the slashes stay escaped, so it remains one segment under /dir/.
    const std::vector<FOUND_LINK> withImages = CLinkParser::ParseLinks(page, kPage, true);
    EXPECT_EQ(URLs(withImages),
              (QStringList {
                  "http://h.test:8080/dir/a.zip",
                  "http://h.test:8080/dir/A.zip",
                  "http://h.test:8080/files/b.zip",
                  "http://h.test:8080/dir/get/file.zip?id=3",
                  "http://other.test/c.exe",
                  "http://h.test:8080/dir/pic.png",
                  "http://h.test:8080/media/clip.swf",
                  "http://h.test:8080/dir/movie.flv",
                  "http://h.test:8080/dir/..%2F..%2Fevil.sh",
                  "http://h.test:8080/dir/unclosed.mp3",
              }));
    EXPECT_EQ(Names(withImages)[3], QStringLiteral("file.zip"));
    EXPECT_EQ(Names(withImages)[8], QStringLiteral("_._.._evil.sh"));

    const std::vector<FOUND_LINK> without = CLinkParser::ParseLinks(page, kPage, false);
    EXPECT_FALSE(URLs(without).contains(QStringLiteral("http://h.test:8080/dir/pic.png")));
    EXPECT_TRUE(URLs(without).contains(QStringLiteral("http://h.test:8080/media/clip.swf")));
    EXPECT_TRUE(URLs(without).contains(QStringLiteral("http://h.test:8080/dir/movie.flv")));
}

TEST(LinkParser, BaseElementEncodingAndDegenerateInput)
{
    const QByteArray withBase = R"(<html><head><base href="http://mirror.test/pub/"></head>
        <body><a href="x.iso">x</a><a href="/root.iso">r</a></body></html>)";
    // The base takes the place of the page's address for both links: x.iso lands in /pub/, while
    // /root.iso keeps just the base's host.
    EXPECT_EQ(URLs(CLinkParser::ParseLinks(withBase, kPage, true)),
              (QStringList {"http://mirror.test/pub/x.iso", "http://mirror.test/root.iso"}));
    // A relative base resolves against the page.
    const QByteArray relativeBase = R"(<base href="../other/"><a href="y.iso">y</a>)";
    EXPECT_EQ(URLs(CLinkParser::ParseLinks(relativeBase, kPage, true)),
              (QStringList {"http://h.test:8080/other/y.iso"}));

    // UTF-8 without a declaration, Latin-1 by its declaration.
    const QByteArray utf8 = "<a href=\"caf\xC3\xA9.mp3\">c</a>";
    EXPECT_EQ(Names(CLinkParser::ParseLinks(utf8, kPage, true)), (QStringList {"caf\xC3\xA9.mp3"}));
    // Byte E9 is é in Latin-1 but not valid UTF-8 before a dot, so the right name depends on
    // obeying the meta charset.
    const QByteArray latin1 = "<meta charset=\"iso-8859-1\"><a href=\"caf\xE9.mp3\">c</a>";
    EXPECT_EQ(Names(CLinkParser::ParseLinks(latin1, kPage, true)), (QStringList {"caf\xC3\xA9.mp3"}));

    // The page ends at its first zero byte.
    const QByteArray zero =
        QByteArray("<a href=\"one.zip\">1</a>") + '\0' + QByteArray("<a href=\"two.zip\">2</a>");
    EXPECT_EQ(Names(CLinkParser::ParseLinks(zero, kPage, true)), (QStringList {"one.zip"}));
    EXPECT_TRUE(CLinkParser::ParseLinks(QByteArray(), kPage, true).empty());
    EXPECT_TRUE(CLinkParser::ParseLinks(QByteArray("\x01\x02 not html at all"), kPage, true).empty());
    // Deep nesting is walked without recursion; past the parser's own depth
    // limit the page is given up, not the process.
    QByteArray deep;
    for (int i = 0; i < 200; ++i)
        deep += "<div>";
    deep += "<a href=\"deep.zip\">d</a>";
    EXPECT_EQ(Names(CLinkParser::ParseLinks(deep, kPage, true)), (QStringList {"deep.zip"}));
    // Repeating the text gives 20,000 nested divs. The result is ignored, since what counts is
    // that the call returns.
    CLinkParser::ParseLinks(deep.repeated(100), kPage, true);

    // An abort stops the walk.
    std::atomic<int> abort {1};
    // The flag is set before the call, and this page gave two links above, so the empty list is
    // owed to the abort.
    EXPECT_TRUE(CLinkParser::ParseLinks(withBase, kPage, true, &abort).empty());
}

} // namespace
