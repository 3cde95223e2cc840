// The parser library as the program uses it: loaded by absolute path, bound by
// export name, one parse from init to free.
#include "parser/URLParse.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A copy of one stream's four texts, which stays valid after the parser handle is freed.
struct Stream
{
    std::string itag, quality, type, url;
    bool operator==(const Stream &o) const
    {
        return itag == o.itag && quality == o.quality && type == o.type && url == o.url;
    }
};

// Lets gtest print the streams readably when two lists differ.
std::ostream &operator<<(std::ostream &os, const Stream &s)
{
    return os << "{" << s.itag << "," << s.quality << "," << s.type << "," << s.url << "}";
}

// Loads the parser and binds its exports for one test. Check Bound() before calling through any
// pointer, and use none of them once the object is gone, because the destructor unloads the code
// they point to.
class Library
{
public:
    Library()
    {
        // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a parse, and
        // RTLD_LOCAL keeps the exports out of the global symbol lookup. If loading fails, the
        // pointers keep their null defaults and Bound() returns false.
        m_module = dlopen(QUARN_PROGRAM_DIR "/libparse.so", RTLD_NOW | RTLD_LOCAL);
        if (!m_module)
            return;
        // The casts are unchecked: dlsym knows only the name, so each PFN type must match the
        // exported function's real signature. A name that is not found gives null.
        init = reinterpret_cast<PFN_URLParseInit>(dlsym(m_module, "URLParseInit"));
        parse = reinterpret_cast<PFN_URLServerParse>(dlsym(m_module, "URLServerParse"));
        title = reinterpret_cast<PFN_URLParseGetTitle>(dlsym(m_module, "URLParseGetTitle"));
        count = reinterpret_cast<PFN_URLParseGetURLCnt>(dlsym(m_module, "URLParseGetURLCnt"));
        itag = reinterpret_cast<PFN_URLParseGetStreamText>(dlsym(m_module, "URLParseGetITag"));
        quality = reinterpret_cast<PFN_URLParseGetStreamText>(dlsym(m_module, "URLParseGetQuality"));
        type = reinterpret_cast<PFN_URLParseGetStreamText>(dlsym(m_module, "URLParseGetType"));
        url = reinterpret_cast<PFN_URLParseGetStreamText>(dlsym(m_module, "URLParseGetURL"));
        free = reinterpret_cast<PFN_URLParseFree>(dlsym(m_module, "URLParseFree"));
    }
    ~Library()
    {
        if (m_module)
            dlclose(m_module);
    }
    bool Bound() const { return init && parse && title && count && itag && quality && type && url && free; }

    // One whole parse; the result code, the title and the streams.
    int Run(const char *pageUrl, const char *html, std::string *outTitle, std::vector<Stream> *streams)
    {
        // The number given to init is given to free again below.
        URLPARSE_HANDLE h = init(7);
        // Lies outside the results the cases expect, 0 and 1, so a failed init cannot pass for a
        // parse result.
        if (!h)
            return -100;
        const int r = parse(h, pageUrl, html);
        *outTitle = title(h);
        // Runs whatever the parse returned, so a result of 1 is also checked for stray streams. It
        // appends, so the caller must pass an empty vector.
        for (int i = 0; i < count(h); ++i)
            streams->push_back({itag(h, i), quality(h, i), type(h, i), url(h, i)});
        // Comes last because the title and stream texts are read through the handle; by now they
        // are copied into std::string.
        free(7, h);
        return r;
    }

    PFN_URLParseInit init = nullptr;
    PFN_URLServerParse parse = nullptr;
    PFN_URLParseGetTitle title = nullptr;
    PFN_URLParseGetURLCnt count = nullptr;
    PFN_URLParseGetStreamText itag = nullptr, quality = nullptr, type = nullptr, url = nullptr;
    PFN_URLParseFree free = nullptr;

private:
    void *m_module = nullptr;
};

TEST(ParserLibrary, ExportsAllNine)
{
    Library lib;
    EXPECT_TRUE(lib.Bound()) << dlerror();
}

TEST(ParserLibrary, PageShapes)
{
    // In these cases the result is 0 when at least one stream is found and 1 when there is none;
    // the title is expected either way.
    struct Case
    {
        const char *name;
        const char *html;
        int result;
        const char *title;
        std::vector<Stream> streams;
    };
    const Case cases[] = {
        {"video element with sources",
         R"(<html><head><title> My
              clip </title></head><body>
            <video poster="p.jpg"><source src="/media/clip-720.mp4" type="video/mp4; codecs=avc1" res="720">
            <source src="clip.webm" type="video/webm" data-quality="hd" data-itag="43"></video></body></html>)",
         0,
         "My clip",
         {{"", "720", "mp4", "http://site.test/media/clip-720.mp4"},
          {"43", "hd", "webm", "http://site.test/watch/clip.webm"}}},
        {"open graph tags win the title",
         R"(<html><head><title>Page</title><meta property="og:title" content="OG &amp; title">
            <meta property="og:video:type" content="video/x-flv">
            <meta property="og:video" content="https://cdn.test/v.bin">
            <meta property="og:video:secure_url" content="https://cdn.test/v.bin"></head></html>)",
         0,
         "OG & title",
         {{"", "", "flv", "https://cdn.test/v.bin"}}},
        {"og:video that is a player page",
         R"(<head><meta property="og:video:url" content="https://site.test/embed/1">
            <meta property="og:video:type" content="text/html"><title>T</title></head>)",
         1,
         "T",
         {}},
        {"JSON-LD video object",
         R"(<title>J</title><script type="application/ld+json">
            {"@context":"https://schema.org","@graph":[{"@type":"WebPage"},
             {"@type":["VideoObject"],"name":"x","contentUrl":"https://cdn.test/a/b.m3u8?sig=1"}]}</script>)",
         0,
         "J",
         {{"", "", "m3u8", "https://cdn.test/a/b.m3u8?sig=1"}}},
        {"direct links and script set-ups",
         R"(<base href="http://other.test/dir/"><title>L</title>
            <a href="files/one.FLV?x=1">one</a><a href="doc.pdf">no</a><a href="javascript:x.mp4">no</a>
            <script>player({"file":"https:\/\/cdn.test\/two.m4v","poster":"https://cdn.test/p.jpg"});</script>
            <a href="files/one.FLV?x=1">again</a>)",
         0,
         "L",
         {{"", "", "flv", "http://other.test/dir/files/one.FLV?x=1"},
          {"", "", "m4v", "https://cdn.test/two.m4v"}}},
        {"no stream",
         "<html><head><title>Nothing here</title></head><body><p>text</p></body></html>",
         1,
         "Nothing here",
         {}},
        {"broken HTML",
         "<html><title>Br<b>oken</title><video src='x.mp4' <source src=\"y.webm\"><div><<<>>&&",
         0,
         "Broken",
         {{"", "", "mp4", "http://site.test/watch/x.mp4"}}},
        {"addresses without a host",
         R"(<title>H</title><meta property="og:video" content="https:/x.mp4"><video src="http://?a.mp4"></video>)",
         1,
         "H",
         {}},
        {"bad JSON-LD",
         R"(<title>B</title><script type="application/ld+json">{"@type":"VideoObject",</script>)",
         1,
         "B",
         {}},
    };
    Library lib;
    ASSERT_TRUE(lib.Bound());
    for (const Case &c : cases) {
        // Fresh for each case, since Run adds to the vector; the library itself stays loaded and
        // each Run takes a new handle.
        std::string title;
        std::vector<Stream> streams;
        EXPECT_EQ(lib.Run("http://site.test/watch/page.html", c.html, &title, &streams), c.result) << c.name;
        EXPECT_EQ(title, c.title) << c.name;
        EXPECT_EQ(streams, c.streams) << c.name;
    }
}

TEST(ParserLibrary, RefusesBadCallsWithoutCrashing)
{
    Library lib;
    ASSERT_TRUE(lib.Bound());
    URLPARSE_HANDLE h = lib.init(1);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(lib.parse(h, nullptr, "<p>"), URLPARSE_BAD_ARGUMENT);
    EXPECT_EQ(lib.parse(h, "http://a.test/", ""), URLPARSE_BAD_ARGUMENT);
    // With no successful parse there are no streams, so even index 0 is out of range. The answer
    // is an empty string, not null, which callers can copy without a check.
    EXPECT_STREQ(lib.url(h, 0), "");
    EXPECT_STREQ(lib.url(h, -1), "");
    // A readable, non-null address that init never returned, so a null check alone would not be
    // enough to refuse it.
    int local = 0;
    URLPARSE_HANDLE bogus = &local;
    EXPECT_EQ(lib.parse(bogus, "http://a.test/", "<p>"), URLPARSE_BAD_ARGUMENT);
    EXPECT_STREQ(lib.title(bogus), "");
    lib.free(1, bogus); // ignored
    lib.free(1, h);
    lib.free(1, h); // a second free is ignored too
    // A freed handle is still answered, with a count of zero.
    EXPECT_EQ(lib.count(h), 0);
}

TEST(ParserLibrary, DeepNestingDoesNotExhaustTheStack)
{
    Library lib;
    ASSERT_TRUE(lib.Bound());
    std::string html = "<title>D</title>";
    // The tags are never closed, so the video ends up 100000 levels deep.
    for (int i = 0; i < 100000; ++i)
        html += "<div>";
    html += "<video src='deep.mp4'></video>";
    std::string title;
    std::vector<Stream> streams;
    // The result and the streams are not checked, so the parser may give up on the deep part; it
    // must return and still deliver the title that stands before it.
    lib.Run("http://site.test/", html.c_str(), &title, &streams);
    EXPECT_EQ(title, "D");
}

} // namespace
