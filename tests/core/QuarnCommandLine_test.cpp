/*
 * Checks how CQuarnCommandLine turns switches into members, and those members into messages for
 * another window or into a start mode. Parsed feeds an argument list to ParseCommandLine, and a
 * test then reads the members or calls BuildHandOver on the result. Bring and Record build the
 * expected messages, which are compared as whole vectors, so content, count and order all matter.
 * The last two tables need no parsed object: they call the mode choosers ChooseStartMode and
 * ModeForCommandRecord on the class itself.
 */
#include "core/QuarnCommandLine.h"
#include "platform/Folders.h"
#include "platform/TraceSink.h"
#include "platform/WindowChannel.h"
#include "support/TempHome.h"
#include "util/CookieFile.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using platform::UM_BRING_TO_FRONT;
using platform::WM_COPYDATA;

namespace {

WINDOW_MESSAGE Bring()
{
    return {UM_BRING_TO_FRONT, {}};
}

// Expected messages go through the same Make and Encode that define the record, so the tables
// below pin which command, kind and texts are chosen, not the byte layout of the record.
WINDOW_MESSAGE Record(uint32_t command, uint32_t kind, const QByteArray &text1, const QByteArray &text2)
{
    return {WM_COPYDATA, COPYDATA_COMMAND::Make(command, kind, text1, text2).Encode()};
}

// Starts from a new object on every call, so no member carries over between cases. The runtime
// folder matters for "/cookie:" and may stay empty elsewhere.
CQuarnCommandLine Parsed(const QStringList &arguments, const QString &runtime = {})
{
    CQuarnCommandLine line;
    line.ParseCommandLine(arguments, runtime);
    return line;
}

} // namespace

TEST(QuarnCommandLine, ParsesTheKeysIntoTheMembers)
{
    // Link type 6 is the value without a "/linktype:" switch; the hand-over records below show it
    // as kind 6 wherever a URL comes without a link type.
    const CQuarnCommandLine none = Parsed({});
    EXPECT_EQ(none.m_nLinkType, 6);
    EXPECT_EQ(none.m_nCmdMode, 0);
    EXPECT_FALSE(none.m_bCommandLineURL);

    // "/linktype:3x" gives 3 because the digits before the first other character count.
    const CQuarnCommandLine url = Parsed({"/URL:http://h/a b.zip\"\"", "/linktype:3x", "/minimized"});
    EXPECT_EQ(url.m_strURL, "http://h/a b.zip") << "trailing quotes go, the blank stays";
    EXPECT_TRUE(url.m_bCommandLineURL);
    EXPECT_EQ(url.m_nLinkType, 3);
    EXPECT_TRUE(url.m_bMinimized);
    EXPECT_EQ(Parsed({"/linktype:x"}).m_nLinkType, 0) << "no digits give 0";

    struct ModeCase
    {
        QStringList arguments;
        int mode;
    };
    // Precedence goes by mode, not by position: 13 beats 4 and 4 beats 1, even where the stronger
    // switch comes first. "/newdownload" counts with or without its colon.
    const ModeCase modes[] = {
        {{"/showoptions"}, 1},
        {{"/showoptions", "/newdownload:"}, 4},
        {{"/videodownload", "/showoptions", "/newdownload"}, 13},
        {{"/url:x"}, 0},
    };
    for (const ModeCase &c : modes)
        EXPECT_EQ(Parsed(c.arguments).m_nCmdMode, c.mode) << c.arguments.join(' ').toStdString();

    // Titles count only with "videodownload"; TITLE beats TITLE-WCHAR beats TITLE-UTF8.
    EXPECT_TRUE(Parsed({"/TITLE:x"}).m_strTitle.isEmpty());
    // The UTF-8 title is also present here, yet m_strTitleWCHAR stays empty: once TITLE is found,
    // the weaker forms are not stored beside it. BuildHandOver can then tell the source by which
    // member is filled.
    const CQuarnCommandLine ansi = Parsed({"/videodownload", "/TITLE:a b", "/TITLE-UTF8:%41"});
    EXPECT_EQ(ansi.m_strTitle, "a b");
    EXPECT_TRUE(ansi.m_strTitleWCHAR.isEmpty());
    // The Base64 text holds the bytes 48 00 69 00, which are "Hi" in UTF-16LE. TITLE-UTF8 would
    // have given "A".
    const CQuarnCommandLine wide = Parsed({"/videodownload", "/TITLE-WCHAR:SABpAA==", "/TITLE-UTF8:%41"});
    EXPECT_EQ(wide.m_strTitleWCHAR, "Hi");
    // The UTF-8 form shares m_strTitleWCHAR with the Base64 form, and its trailing quote is
    // dropped.
    EXPECT_EQ(Parsed({"/videodownload", "/TITLE-UTF8:caf%c3%a9\""}).m_strTitleWCHAR,
              QString::fromUtf8("café"));
}

TEST(QuarnCommandLine, TraceLinesNameTheParserAndWhatItRead)
{
    QStringList lines;
    // The sink holds a reference to the local list, so it has to be taken out again before this
    // test returns; a later trace would otherwise write to a dead object.
    platform::TraceSink::SetSink([&lines](const QString &line) { lines << line; });
    Parsed({"/showoptions", "/videodownload", "/TITLE-UTF8:caf%c3%a9"});
    platform::TraceSink::SetSink({});
    EXPECT_EQ(lines,
              (QStringList {QStringLiteral("CQuarnCommandLine::ParseCommandLine-1\r\n"),
                            QString::fromUtf8("CQuarnCommandLine::ParseCommandLine-2-café\r\n")}));
}

TEST(QuarnCommandLine, ReadsOnlyPrivateCookieFilesAndDeletesThem)
{
    // The temporary home is set up before RuntimeDir is asked for its folder, and it must outlive
    // both files used below.
    quarn::test::TempHome home;
    const QString runtime = platform::Folders::RuntimeDir();
    const QString path = CCookieFile::Write(runtime, "a=1; b=2");
    const CQuarnCommandLine line = Parsed({"/URL:http://h/f", "/cookie:" + path}, runtime);
    EXPECT_EQ(line.m_strCookie, "a=1; b=2");
    struct stat info
    {
    };
    // stat returns 0 for a file that exists, so a non-zero result shows that parsing removed the
    // cookie file.
    EXPECT_NE(stat(path.toUtf8().constData(), &info), 0) << "deleted after reading";

    const QString other = home.Path() + "/keep";
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The explicit length 2 keeps the zero byte; without it the literal would end after "x".
    file.write(QByteArray("x\0", 2));
    file.close();
    // The runtime folder is passed as before, so the location and content of the file are what
    // differ from the accepted case.
    EXPECT_TRUE(Parsed({"/cookie:" + other}, runtime).m_strCookie.isEmpty());
    EXPECT_TRUE(QFile::exists(other)) << "a file outside the runtime folder is left alone";
}

TEST(QuarnCommandLine, HandOverTable)
{
    struct Case
    {
        const char *what;
        QStringList arguments;
        quint32 bringToFront;
        // Order counts: where the window is brought to the front, that message comes before the
        // record.
        std::vector<WINDOW_MESSAGE> messages;
    };
    // 9 bytes of prefix and 20,000 letters make 20,009 bytes, well over the 10,239 that the last
    // case expects to remain.
    const QByteArray longURL = "http://h/" + QByteArray(20000, 'a');
    // Without a URL the front message is sent whatever bringToFront says; with one it is sent for
    // 1 and left out for 0. Modes 0 and 4 put the URL in the first text and the link type in the
    // kind. Mode 13 puts the title first and the URL second, with kind 0 for no title, 100 for
    // m_strTitle and 101 for m_strTitleWCHAR.
    const Case cases[] = {
        {"no switches: front only", {}, 1, {Bring()}},
        {"no switches ignore Bring_to_front 0", {}, 0, {Bring()}},
        {"showoptions alone", {"/showoptions"}, 1, {Bring(), Record(1, 0, "", "")}},
        {"newdownload without URL", {"/newdownload:", "/linktype:3"}, 0, {Bring(), Record(4, 3, "", "")}},
        {"videodownload without URL sends nothing more", {"/videodownload"}, 1, {Bring()}},
        {"URL with Bring_to_front 1", {"/URL:http://h/f"}, 1, {Bring(), Record(0, 6, "http://h/f", "")}},
        {"URL with Bring_to_front 0", {"/URL:http://h/f"}, 0, {Record(0, 6, "http://h/f", "")}},
        {"newdownload with URL and link type",
         {"/newdownload:", "/URL:http://h/f", "/linktype:8"},
         1,
         {Bring(), Record(4, 8, "http://h/f", "")}},
        {"videodownload without title",
         {"/videodownload", "/URL:http://v/w"},
         1,
         {Bring(), Record(13, 0, "", "http://v/w")}},
        {"videodownload with TITLE",
         {"/videodownload", "/URL:http://v/w", "/TITLE:é t"},
         1,
         {Bring(), Record(13, 100, QString::fromUtf8("é t").toUtf8(), "http://v/w")}},
        {"videodownload with TITLE-UTF8",
         {"/videodownload", "/URL:http://v/w", "/TITLE-UTF8:%E4%B8%AD"},
         1,
         {Bring(), Record(13, 101, QString::fromUtf8("中").toUtf8(), "http://v/w")}},
        {"mode precedence",
         {"/showoptions", "/videodownload", "/newdownload", "/URL:http://v/w"},
         0,
         {Record(13, 0, "", "http://v/w")}},
        {"a long URL is cut to 10,239 bytes",
         {"/URL:" + QString::fromLatin1(longURL)},
         0,
         {Record(0, 6, longURL.left(10239), "")}},
    };
    for (const Case &c : cases) {
        const std::vector<WINDOW_MESSAGE> messages = Parsed(c.arguments).BuildHandOver(c.bringToFront);
        EXPECT_EQ(messages, c.messages) << c.what;
    }

    CQuarnCommandLine withCookie = Parsed({"/URL:http://h/f"});
    // Setting the member directly avoids a cookie file; the cookie travels as the second text of
    // the record.
    withCookie.m_strCookie = "sid=1";
    EXPECT_EQ(withCookie.BuildHandOver(0),
              (std::vector<WINDOW_MESSAGE> {Record(0, 6, "http://h/f", "sid=1")}));
    // Same object, new mode: the URL now takes the second text, the place the cookie had.
    withCookie.m_nCmdMode = 13;
    EXPECT_EQ(withCookie.BuildHandOver(0), (std::vector<WINDOW_MESSAGE> {Record(13, 0, "", "http://h/f")}))
        << "a video download sends no cookie";
    // A new download passes its cookie on even when there is no URL, leaving the first text empty.
    CQuarnCommandLine newWithCookie = Parsed({"/newdownload:"});
    newWithCookie.m_strCookie = "sid=1";
    EXPECT_EQ(newWithCookie.BuildHandOver(1),
              (std::vector<WINDOW_MESSAGE> {Bring(), Record(4, 6, "", "sid=1")}));
}

TEST(QuarnCommandLine, StartWindowTable)
{
    struct Case
    {
        int cmdMode;
        int linkType;
        const char *url;
        int mode;
    };
    // In mode 0, link types 0 and 1 give 1 without a URL, 6 needs a URL to do so, and 2 and 8 give
    // 0 despite one. Modes 4 and 13 give 1 with an empty URL, while mode 1 gives 0 even with one.
    const Case cases[] = {
        {0, 6, "", 0},         {0, 6, "http://h/f", 1}, {0, 0, "", 1},  {0, 1, "", 1},
        {0, 3, "http://h", 1}, {0, 2, "http://h/f", 0}, {0, 8, "x", 0}, {1, 6, "http://h/f", 0},
        {4, 6, "", 1},         {13, 2, "", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CQuarnCommandLine::ChooseStartMode(c.cmdMode, c.linkType, c.url), c.mode)
            << c.cmdMode << "/" << c.linkType << "/" << c.url;
}

TEST(QuarnCommandLine, RecordSideTable)
{
    struct Case
    {
        uint32_t command;
        uint32_t kind;
        const char *text1;
        // The mode before the record arrives. A record that selects nothing hands it back: command
        // 1 gives 0 from 0 and 1 from 1.
        int from;
        int mode;
    };
    // Kind 8 gives 1 here, unlike link type 8 in the start table, so the two choosers can't be
    // merged into one rule.
    const Case cases[] = {
        {0, 0, "", 0, 1},  {0, 1, "", 0, 1},  {0, 3, "", 0, 1}, {0, 8, "", 0, 1},  {0, 6, "", 0, 0},
        {0, 6, "u", 0, 1}, {0, 2, "u", 0, 0}, {4, 0, "", 0, 1}, {13, 0, "", 0, 1}, {1, 0, "", 0, 0},
        {3, 0, "", 1, 1},  {9, 0, "", 0, 0},  {1, 0, "", 1, 1}, // no record selects the browser window
    };
    for (const Case &c : cases)
        EXPECT_EQ(CQuarnCommandLine::ModeForCommandRecord(c.from,
                                                          COPYDATA_COMMAND::Make(c.command, c.kind, c.text1,
                                                                                 {})),
                  c.mode)
            << c.command << "/" << c.kind << "/" << c.text1 << " from " << c.from;
}
