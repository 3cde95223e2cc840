// Command records carried out on the download side, over a real document and
// store, with a scripted window.
#include "core/DownloadAdder.h"
#include "core/QuarnCommandLine.h"
#include "core/records/CommandRecordProcessor.h"
#include "store/DownloadItem.h"
#include "support/AddingTestSupport.h"
#include "util/CommandIds.h"

#include <gtest/gtest.h>

using namespace quarn::test;

namespace {

// Wires the processor to a real document, with the fake host recording what would reach the
// window. The member order matters: members are built as declared, and the adder needs docs and
// host while the processor needs all three.
struct ProcessorTest : ::testing::Test
{
    ProcessorTest()
        : adder(*docs.doc, host)
        , processor(docs.doc->Settings(), adder, host)
    {
        docs.SetStart(1, 2); // silent, added only
    }
    void Run(uint32_t command, uint32_t kind, const QByteArray &text1, const QByteArray &text2 = {})
    {
        processor.Execute(COPYDATA_COMMAND::Make(command, kind, text1, text2));
    }
    // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    // The empty item keeps a failed add from indexing an empty vector.
    DOWNLOAD_ITEM Only()
    {
        const auto items = docs.Items();
        EXPECT_EQ(items.size(), 1u);
        return items.empty() ? DOWNLOAD_ITEM {} : items[0];
    }
    AddingDoc docs;
    FakeAddHost host;
    CDownloadAdder adder;
    CCommandRecordProcessor processor;
};

TEST(CommandRecordSplit, UrlAndNamePairs)
{
    struct Case
    {
        QString text;
        bool bar;
        QString url;
        QString name;
    };
    const Case cases[] = {
        {QStringLiteral("http://h/a.zip||b.zip"), true, QStringLiteral("http://h/a.zip"),
         QStringLiteral("b.zip")},
        // One bar: the URL loses its last character.
        {QStringLiteral("http://h/a.zip|b.zip"), true, QStringLiteral("http://h/a.zi"),
         QStringLiteral("b.zip")},
        {QStringLiteral("http://h/a.zip"), false, QStringLiteral("http://h/a.zip"), QString()},
        // A name holding a bar: split at the last one.
        {QStringLiteral("http://h/a||x|y"), true, QStringLiteral("http://h/a||"), QStringLiteral("y")},
        {QStringLiteral("|n"), true, QString(), QStringLiteral("n")},
    };
    for (const Case &c : cases) {
        QString url, name;
        EXPECT_EQ(CCommandRecordProcessor::SplitUtf8Pair(c.text, url, name), c.bar) << c.text.toStdString();
        EXPECT_EQ(url, c.url) << c.text.toStdString();
        EXPECT_EQ(name, c.name) << c.text.toStdString();
    }
}

TEST(CommandRecordSplit, Utf8IsReadTo4096BytesWithoutABrokenCharacter)
{
    const QByteArray ascii(5000, 'a');
    EXPECT_EQ(CCommandRecordProcessor::Utf8Prefix(ascii).size(), 4096);
    // "é" is two bytes: the cut falls inside the last one, which is dropped.
    const QByteArray cut = QByteArray(4095, 'a') + QByteArray("\xc3\xa9");
    EXPECT_EQ(CCommandRecordProcessor::Utf8Prefix(cut), QString(4095, QLatin1Char('a')));
    // 4094 + 2 bytes fill the limit exactly, so the character stays.
    const QByteArray whole = QByteArray(4094, 'a') + QByteArray("\xc3\xa9");
    EXPECT_EQ(CCommandRecordProcessor::Utf8Prefix(whole), QString(4094, QLatin1Char('a')) + QChar(0xE9));
    // 4098 bytes: the cut leaves two of the four bytes of the last character, and both must go,
    // not just one.
    const QByteArray fourByte = QByteArray(4094, 'a') + QByteArray("\xf0\x9f\x98\x80");
    EXPECT_EQ(CCommandRecordProcessor::Utf8Prefix(fourByte), QString(4094, QLatin1Char('a')));
}

TEST_F(ProcessorTest, ADirectLinkIsAddedWithItsCookie)
{
    Run(COPYCMD_LINK, LINKTYPE_DIRECT, "http://h.test/d.bin", "sid=1");
    const DOWNLOAD_ITEM item = Only();
    EXPECT_EQ(item.URL, QStringLiteral("http://h.test/d.bin"));
    EXPECT_EQ(item.Cookie, QStringLiteral("sid=1"));
    EXPECT_EQ(item.Status, STATUS_NOT_STARTED);
}

TEST_F(ProcessorTest, AUtf8PairIsAddedUnderItsName)
{
    Run(COPYCMD_LINK, LINKTYPE_UTF8_PAIR, QStringLiteral("http://h.test/x?id=1||Käse.pdf").toUtf8());
    const DOWNLOAD_ITEM item = Only();
    EXPECT_EQ(item.URL, QStringLiteral("http://h.test/x?id=1"));
    EXPECT_EQ(item.FileName, docs.Downloads() + QStringLiteral("/Käse.pdf"));
}

TEST_F(ProcessorTest, VideoRecordsTakeTheirNameByKind)
{
    // Video records carry the name in the first text and the URL in the second, the reverse of
    // link records. With the unknown kind 7 the title is ignored and the name comes from the URL,
    // here v3.webm, but the download is still added.
    Run(COPYCMD_VIDEO_DOWNLOAD, TITLEKIND_ANSI, "ansi.mp4", "http://h.test/v1");
    Run(COPYCMD_VIDEO_DOWNLOAD, TITLEKIND_UTF8, QStringLiteral("ütf.mp4").toUtf8(), "http://h.test/v2");
    Run(COPYCMD_VIDEO_DOWNLOAD, 7, "ignored.mp4", "http://h.test/v3.webm");
    Run(COPYCMD_VIDEO_DOWNLOAD, TITLEKIND_ANSI, "nothing.mp4", ""); // no URL: dropped
    const auto items = docs.Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0].FileName.endsWith(QStringLiteral("/ansi.mp4")));
    EXPECT_TRUE(items[1].FileName.endsWith(QStringLiteral("/ütf.mp4")));
    EXPECT_TRUE(items[2].FileName.endsWith(QStringLiteral("/v3.webm")));
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(ProcessorTest, UnknownCommandsAndKindsAreDroppedSilently)
{
    for (uint32_t kind : {2u, 4u, 5u, 7u, 9u, 100u})
        Run(COPYCMD_LINK, kind, "http://h.test/k");
    for (uint32_t command : {14u, 15u, 1000u, 0xFFFFFFFFu})
        Run(command, LINKTYPE_DIRECT, "http://h.test/c");
    // Silent means all three outlets stay untouched: no item stored, no message shown, no command
    // posted.
    EXPECT_EQ(docs.doc->Store().GetCount(), 0u);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.commands.empty());
}

TEST_F(ProcessorTest, DialogCommandsArePostedAndLeechKindsAskForTheLeechDialog)
{
    Run(COPYCMD_SHOW_OPTIONS, 0, {});
    Run(COPYCMD_SHOW_HIDE_DROP_WINDOW, 0, {});
    Run(COPYCMD_NEW_DOWNLOAD, 0, {});
    // With an empty first text, COPYCMD_NEW_DOWNLOAD only posts the File New command. With a URL,
    // as below, it adds the download itself.
    EXPECT_EQ(host.commands,
              std::vector<uint32_t>(
                  {command_ids::kOptions, command_ids::kDropWindow, command_ids::kFileNew}));
    Run(COPYCMD_NEW_DOWNLOAD, 0, "http://h.test/n.bin", "k=v");
    EXPECT_EQ(host.switches, 1);
    // This has to come before the leech record, while the store is known to hold just the one
    // download.
    EXPECT_EQ(Only().Cookie, QStringLiteral("k=v"));
    Run(COPYCMD_LINK, LINKTYPE_LEECH3, "http://h.test/page", "c");
    ASSERT_EQ(host.leeches.size(), 1u);
    // The leech kind is passed on as a filter number: LINKTYPE_LEECH3 gives 3.
    EXPECT_EQ(host.leeches[0].filter, 3u);
    EXPECT_EQ(host.leeches[0].url, QStringLiteral("http://h.test/page"));
}

TEST_F(ProcessorTest, CatcherCommandsFlipOneValueEachAndSave)
{
    struct Case
    {
        uint32_t command;
        // A pointer to member lets each row name the one field its command may change.
        uint32_t URLCATCHER_OPTIONS::*field;
        uint32_t value;
    };
    const Case cases[] = {
        {COPYCMD_PROMPT_IE_ON, &URLCATCHER_OPTIONS::PromptIE, 1},
        {COPYCMD_PROMPT_FIREFOX_ON, &URLCATCHER_OPTIONS::PromptFireFox, 1},
        {COPYCMD_PROMPT_IE_OFF, &URLCATCHER_OPTIONS::PromptIE, 0},
        {COPYCMD_PROMPT_FIREFOX_OFF, &URLCATCHER_OPTIONS::PromptFireFox, 0},
        {COPYCMD_CAPTURE_IE_ON, &URLCATCHER_OPTIONS::CaptureIE, 1},
        {COPYCMD_CAPTURE_FIREFOX_ON, &URLCATCHER_OPTIONS::CaptureFirefox, 1},
        {COPYCMD_CAPTURE_IE_OFF, &URLCATCHER_OPTIONS::CaptureIE, 0},
        {COPYCMD_CAPTURE_FIREFOX_OFF, &URLCATCHER_OPTIONS::CaptureFirefox, 0},
    };
    for (const Case &c : cases) {
        URLCATCHER_OPTIONS before = docs.doc->Settings().GetURLCatcher();
        // The field starts at the opposite value, 0 for an "on" command and 1 for an "off" one, so
        // a command that did nothing would fail.
        before.*c.field = 1 - c.value;
        docs.doc->Settings().SetURLCatcher(before);
        docs.doc->Settings().Save();
        Run(c.command, 0, {});
        // Comparing the whole structure shows that the command left the other fields alone.
        URLCATCHER_OPTIONS expected = before;
        expected.*c.field = c.value;
        EXPECT_EQ(docs.doc->Settings().GetURLCatcher(), expected) << c.command;
        // A second settings object loads the stored values, so a change made only in memory would
        // not pass.
        CSettings stored;
        stored.Load();
        EXPECT_EQ(stored.GetURLCatcher().*c.field, c.value) << "saved at once: " << c.command;
    }
}

TEST(CommandLineRecords, ModeTable)
{
    struct Case
    {
        int mode;
        QString url;
        int count;
        uint32_t command;
        uint32_t kind;
    };
    // Mode 0 needs a URL and makes no record without one, while modes 1 and 12 work with none.
    // Modes 2, 3 and 14 give no record.
    const Case cases[] = {
        {0, QStringLiteral("http://h/a"), 1, COPYCMD_LINK, 3},
        {0, QString(), 0, 0, 0},
        {1, QString(), 1, COPYCMD_SHOW_OPTIONS, 0},
        {2, QStringLiteral("http://h/a"), 0, 0, 0},
        {3, QString(), 0, 0, 0},
        {4, QStringLiteral("http://h/a"), 1, COPYCMD_NEW_DOWNLOAD, 0},
        {12, QString(), 1, COPYCMD_CAPTURE_FIREFOX_OFF, 0},
        {13, QStringLiteral("http://h/v"), 1, COPYCMD_VIDEO_DOWNLOAD, 0},
        {14, QStringLiteral("http://h/a"), 0, 0, 0},
    };
    for (const Case &c : cases) {
        CQuarnCommandLine line;
        line.m_nCmdMode = c.mode;
        line.m_strURL = c.url;
        // Each row gets the same link type and cookie. Only mode 0 turns the 3 into the record's
        // kind; the others must show 0.
        line.m_nLinkType = 3;
        line.m_strCookie = QStringLiteral("ck");
        const auto records = CCommandRecordProcessor::CommandLineRecords(line);
        ASSERT_EQ(int(records.size()), c.count) << c.mode;
        if (c.count == 0)
            continue;
        EXPECT_EQ(records[0].dwCommand, c.command) << c.mode;
        EXPECT_EQ(records[0].dwKind, c.kind) << c.mode;
        if (c.mode == 0) {
            EXPECT_EQ(records[0].Text2(), QByteArray("ck"));
        }
    }
    CQuarnCommandLine video;
    video.m_nCmdMode = 13;
    video.m_strURL = QStringLiteral("http://h/v");
    // A title in this field changes the kind from 0, as in the table's mode 13 row, to
    // TITLEKIND_UTF8. The title becomes the first text and the URL the second, the order that
    // video records use.
    video.m_strTitleWCHAR = QStringLiteral("Ünïcode");
    const auto records = CCommandRecordProcessor::CommandLineRecords(video);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].dwKind, TITLEKIND_UTF8);
    EXPECT_EQ(records[0].Text1(), QStringLiteral("Ünïcode").toUtf8());
    EXPECT_EQ(records[0].Text2(), QByteArray("http://h/v"));
}

} // namespace
