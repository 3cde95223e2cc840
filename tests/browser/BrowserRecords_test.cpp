// Command records as the browser window carries them out: the table without
// windows, then the window over a real document and store.
#include "support/AddingTestSupport.h"
#include "util/CommandIds.h"

#include "app/DownloadAdding.h"
#include "app/QNBrowserMainFrame.h"
#include "app/caption/QNCaptionBar.h"
#include "browser/BrowserRecords.h"
#include "core/QuarnCommandLine.h"
#include "core/UserMessages.h"
#include "core/records/CommandRecordReceiver.h"
#include "platform/TraceSink.h"
#include "platform/WindowChannel.h"
#include "store/Settings.h"
#include "support/EventPump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>

using namespace quarn::test;

namespace {

// Both texts default to empty, so cases decided by command and kind alone can leave them out. The
// result is the record itself; tests that go through the window's message path call Encode() on it
// first.
COPYDATA_COMMAND Record(uint32_t command, uint32_t kind, const QByteArray &text1 = {},
                        const QByteArray &text2 = {})
{
    return COPYDATA_COMMAND::Make(command, kind, text1, text2);
}

} // namespace

TEST(BrowserRecords, DispatchTable)
{
    using A = BROWSER_RECORD_ACTION;
    // The kind counts only under command 0, where 6 and 8 mean an added download and the other
    // kinds tried mean nothing. The last two rows pair an unknown command with one of those two
    // kinds: a classifier that looked at the kind before the command would wrongly answer
    // AddDownload there.
    const struct
    {
        uint32_t command;
        uint32_t kind;
        A action;
    } cases[] = {
        {0, 6, A::AddDownload},
        {0, 8, A::AddDownload},
        {0, 0, A::None},
        {0, 1, A::None},
        {0, 2, A::None},
        {0, 3, A::None},
        {0, 4, A::None},
        {0, 5, A::None},
        {0, 7, A::None},
        {0, 9, A::None},
        {0, 100, A::None},
        {1, 0, A::ShowOptions},
        {2, 0, A::ToggleDropWindow},
        {3, 0, A::ReloadSettings},
        {4, 0, A::None},
        {5, 0, A::SetCatcherValue},
        {8, 0, A::SetCatcherValue},
        {12, 0, A::SetCatcherValue},
        {13, 100, A::None},
        {14, 0, A::None},
        {1000, 6, A::None},
        {0xFFFFFFFFu, 8, A::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CBrowserRecords::Classify(Record(c.command, c.kind)), c.action)
            << c.command << "/" << c.kind;
}

TEST(BrowserRecords, AddressAndNameOfALinkRecord)
{
    const QByteArray longURL = "http://h/" + QByteArray(5000, 'a');
    const QByteArray barLate = "http://h/" + QByteArray(4200, 'b') + "||late.zip";
    const struct
    {
        const char *what;
        uint32_t kind;
        QByteArray text1;
        QString url;
        QString name;
    } cases[] = {
        {"double bar", 8, "http://h/a.zip||b.zip", "http://h/a.zip", "b.zip"},
        {"single bar loses a character", 8, "http://h/a.zip|b.zip", "http://h/a.zi", "b.zip"},
        {"bar first: no address", 8, "|name", "", "name"},
        {"no bar: the whole text", 8, "http://h/a.zip", "http://h/a.zip", ""},
        {"no bar, longer than 4,096 bytes: whole", 8, longURL, QString::fromLatin1(longURL), ""},
        {"a bar past 4,096 bytes is not seen", 8, barLate, QString::fromLatin1(barLate), ""},
        {"the last bar wins", 8, "http://h/?a=1|2||c.zip", "http://h/?a=1|2", "c.zip"},
        {"UTF-8 name", 8,
         "http://h/x||\xC3\x9C"
         "ber.mp4",
         "http://h/x",
         QString::fromUtf8("\xC3\x9C"
                           "ber.mp4")},
        {"kind 6 keeps bars", 6, "http://h/a||b", "http://h/a||b", ""},
    };
    for (const auto &c : cases) {
        // The second text is given in each case and has to arrive as the cookie unchanged,
        // whatever the splitting does to the first text.
        const BROWSER_ADD_REQUEST request =
            CBrowserRecords::AddOf(Record(COPYCMD_LINK, c.kind, c.text1, "k=v"));
        EXPECT_EQ(request.strURL, c.url) << c.what;
        EXPECT_EQ(request.strFileName, c.name) << c.what;
        EXPECT_EQ(request.strCookie, QStringLiteral("k=v")) << c.what;
    }
}

TEST(BrowserRecords, EachCatcherCommandSetsOneFlag)
{
    // The pointer to member names the flag a command writes, so one loop can check that flag and
    // then the rest of the structure. Commands 5 to 8 write the prompt flags and 9 to 12 the
    // capture flags; in each group of four the first two write 1 and the last two write 0.
    const struct
    {
        uint32_t command;
        uint32_t URLCATCHER_OPTIONS::*field;
        uint32_t value;
    } cases[] = {
        {5, &URLCATCHER_OPTIONS::PromptIE, 1},   {6, &URLCATCHER_OPTIONS::PromptFireFox, 1},
        {7, &URLCATCHER_OPTIONS::PromptIE, 0},   {8, &URLCATCHER_OPTIONS::PromptFireFox, 0},
        {9, &URLCATCHER_OPTIONS::CaptureIE, 1},  {10, &URLCATCHER_OPTIONS::CaptureFirefox, 1},
        {11, &URLCATCHER_OPTIONS::CaptureIE, 0}, {12, &URLCATCHER_OPTIONS::CaptureFirefox, 0},
    };
    for (const auto &c : cases) {
        URLCATCHER_OPTIONS before;
        // The flags start at the opposite of the value to be written, or a command that did
        // nothing would pass. Command 5 writes 1 and starts from four zeros; command 7 writes 0
        // and starts from four ones.
        before.PromptIE = before.PromptFireFox = before.CaptureIE = before.CaptureFirefox = c.value ? 0 : 1;
        URLCATCHER_OPTIONS after = before;
        ASSERT_TRUE(CBrowserRecords::ApplyCatcher(c.command, after)) << c.command;
        EXPECT_EQ(after.*c.field, c.value) << c.command;
        // With the one expected change undone, the two structures are equal only if the command
        // left the other fields alone.
        after.*c.field = before.*c.field;
        EXPECT_EQ(after, before) << c.command << ": only one flag changes";
    }
    // Commands 4 and 13 lie just outside the range 5 to 12; false tells the caller that the record
    // was no catcher command.
    URLCATCHER_OPTIONS untouched;
    EXPECT_FALSE(CBrowserRecords::ApplyCatcher(4, untouched));
    EXPECT_FALSE(CBrowserRecords::ApplyCatcher(13, untouched));
}

namespace {

// The browser window over a document of its own, with a scripted dialog.
class BrowserRecordsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The sink is set before the window is built, so lines traced during construction are kept
        // too. It captures this, which is why TearDown has to remove it.
        platform::TraceSink::SetSink([this](const QString &line) { traces << line; });
        CQNBrowserMainFrame::OPTIONS options;
        // The window gets a plain pointer to the document; the adding member keeps ownership and
        // has to outlive the window.
        options.pDoc = adding.doc.get();
        frame = std::make_unique<CQNBrowserMainFrame>(options);
        ASSERT_NE(frame->Adding(), nullptr);
        // The values are stored before the script runs, so a test sees what the dialog was opened
        // with and not what the script made of it. Without a script the answer is false, which
        // counts as a cancelled dialog.
        frame->Adding()->SetDialogRunner([this](NEW_DOWNLOAD_VALUES &values) {
            dialogs.push_back(values);
            if (!dialog)
                return false;
            return dialog(values);
        });
        frame->Adding()->SetMessageSink([this](uint32_t id) { messages.push_back(id); });
        adding.SetStart(1, 2); // silent, added without starting
    }
    void TearDown() override
    {
        // The window goes first, while the members its callbacks write to still exist. Then the
        // sink is cleared, since it would otherwise keep a pointer to a destroyed fixture.
        frame.reset();
        platform::TraceSink::SetSink({});
    }

    // Delivers the bytes as a WM_COPYDATA message would and returns the immediate answer to the
    // sender. No events are run here: what a record causes shows only after the test pumps the
    // event loop.
    quint64 Send(const QByteArray &block)
    {
        return frame->Receiver()->OnWindowMessage(platform::WM_COPYDATA,
                                                  platform::WindowChannel::EncodeCopyData(0, block));
    }

    // Declared before frame and so destroyed after it, which keeps the document alive for as long
    // as the window points to it.
    AddingDoc adding;
    QStringList traces;
    std::vector<NEW_DOWNLOAD_VALUES> dialogs;
    std::function<bool(NEW_DOWNLOAD_VALUES &)> dialog;
    std::vector<uint32_t> messages;
    std::unique_ptr<CQNBrowserMainFrame> frame;
};

} // namespace

TEST_F(BrowserRecordsTest, LinkRecordsAddDownloadsInArrivalOrderOnePerPost)
{
    EXPECT_EQ(Send(Record(COPYCMD_LINK, LINKTYPE_DIRECT, "http://127.0.0.1:9/one.zip", "c=1").Encode()), 0u);
    EXPECT_EQ(Send(Record(COPYCMD_LINK, LINKTYPE_UTF8_PAIR, "http://127.0.0.1:9/two?x||Zwei.bin").Encode()),
              0u);
    EXPECT_EQ(Send(Record(COPYCMD_LINK, LINKTYPE_LEECH1, "http://127.0.0.1:9/page").Encode()), 0u);
    EXPECT_EQ(adding.doc->Store().GetCount(), 0u) << "nothing runs inside the sender's call";
    // The wait counts processed records and not added items. The third record adds nothing, so its
    // trace line is the only sign that it was handled, and only then does a count of two items
    // prove anything.
    ASSERT_TRUE(PumpUntil([&] { return traces.filter("ProcessCopyData").size() == 3; }));
    const std::vector<DOWNLOAD_ITEM> items = adding.Items();
    ASSERT_EQ(items.size(), 2u) << "kind 1 adds nothing on the browser side";
    EXPECT_EQ(items[0].URL, QStringLiteral("http://127.0.0.1:9/one.zip"));
    EXPECT_EQ(items[0].Cookie, QStringLiteral("c=1"));
    EXPECT_EQ(items[0].Status, STATUS_NOT_STARTED) << "start setting 2: left waiting";
    EXPECT_EQ(items[1].URL, QStringLiteral("http://127.0.0.1:9/two?x"));
    EXPECT_TRUE(items[1].FileName.endsWith(QStringLiteral("/Zwei.bin"))) << items[1].FileName.toStdString();
    EXPECT_TRUE(dialogs.empty()) << "OnStartDL set: no dialog";
}

TEST_F(BrowserRecordsTest, WindowAndSettingsRecordsActOnTheSettingsAndPostTheWindowsCommands)
{
    // The catcher records are saved at once.
    for (uint32_t command : {COPYCMD_PROMPT_IE_ON, COPYCMD_CAPTURE_FIREFOX_ON, COPYCMD_CAPTURE_IE_OFF})
        frame->ExecuteRecord(Record(command, 0));
    // A second settings object loads what is on disk, so it sees the flags only if the records
    // saved them and did not just change the document's copy.
    CSettings stored;
    stored.Load();
    EXPECT_EQ(stored.GetURLCatcher().PromptIE, 1u);
    EXPECT_EQ(stored.GetURLCatcher().CaptureFirefox, 1u);
    EXPECT_EQ(stored.GetURLCatcher().CaptureIE, 0u);

    // Reload: a value written by another program is read again.
    DOWNLOAD_OPTIONS download = stored.GetDownload();
    download.DefaultPriority = 4;
    stored.SetDownload(download);
    // The document's own settings object knows nothing of this save; the priority of 4 can reach
    // it only through the reload record.
    stored.Save();
    frame->ExecuteRecord(Record(COPYCMD_RELOAD_SETTINGS, 0));
    EXPECT_EQ(adding.doc->Settings().GetDownload().DefaultPriority, 4u);

    // Options and the drop window are the window's commands, posted; without a
    // download window they are skipped.
    traces.clear();
    frame->ExecuteRecord(Record(COPYCMD_SHOW_OPTIONS, 0));
    frame->ExecuteRecord(Record(COPYCMD_SHOW_HIDE_DROP_WINDOW, 0));
    frame->ExecuteRecord(Record(COPYCMD_NEW_DOWNLOAD, 0, "http://127.0.0.1:9/x"));
    frame->ExecuteRecord(Record(COPYCMD_VIDEO_DOWNLOAD, 0, {}, "http://127.0.0.1:9/v"));
    // Posted commands run only from the event queue, so without this call the checks below would
    // pass even if a command had been posted.
    QCoreApplication::processEvents();
    EXPECT_EQ(adding.doc->Store().GetCount(), 0u) << "commands 4 and 13 belong to the download side";
    EXPECT_TRUE(traces.filter("OnCommand").isEmpty()) << traces.join("").toStdString();
}

TEST_F(BrowserRecordsTest, MalformedRecordsAddNoGarbage)
{
    // After the 8 bytes for command and kind come 20,480 bytes of 'u' without a single zero, so
    // neither text has an end of its own and the reader has to stop at the field's limit.
    QByteArray unterminated(20488, 'u');
    unterminated.replace(0, 8, QByteArray(8, '\0')); // command 0, kind 0
    QByteArray unterminatedPair = unterminated;
    // Offset 4 is the first byte of the kind. The other three are zero already, so in
    // little-endian order this one byte sets the whole value.
    unterminatedPair[4] = char(LINKTYPE_UTF8_PAIR);
    // Of the 40 bytes, 8 are command and kind and 32 are text: the 28 characters of the address
    // and 4 zero bytes.
    QByteArray shortDirect =
        Record(COPYCMD_LINK, LINKTYPE_DIRECT, "http://127.0.0.1:9/short.zip").Encode().left(40);
    const QByteArray fullText(10239, 'x');
    const quint64 taken = COPYDATA_COMMAND::kAnswerTaken, refused = COPYDATA_COMMAND::kAnswerRefused;
    // An empty or very short block is still taken: its absent bytes read as zero, and command 0
    // with kind 0 asks for nothing. Refused are the add requests without a usable address. The
    // last row has an empty address and 50,000 surplus bytes behind the record, which must not be
    // read as text.
    const struct
    {
        QByteArray block;
        uint64_t answer;
    } blocks[] = {
        {{}, taken},
        {QByteArray(3, '\0'), taken},
        {shortDirect, taken},
        {unterminated, taken},
        {unterminatedPair, refused},
        {Record(COPYCMD_LINK, LINKTYPE_DIRECT, "http://127.0.0.1:9/" + fullText).Encode(), taken},
        {Record(COPYCMD_LINK, LINKTYPE_UTF8_PAIR, "no bar and no address").Encode(), refused},
        {Record(COPYCMD_LINK, LINKTYPE_DIRECT, "").Encode() + QByteArray(50000, 'z'), refused},
    };
    for (const auto &b : blocks)
        EXPECT_EQ(Send(b.block), b.answer);
    // A record without an address is told to its sender and never queued.
    ASSERT_TRUE(PumpUntil([&] { return traces.filter("ProcessCopyData").size() == 5; }));
    // Five of the eight blocks are taken, which is why the wait above ends at five. Of those five
    // only the short and the long direct record ask for a download with an address, hence two
    // items.
    const std::vector<DOWNLOAD_ITEM> items = adding.Items();
    // The 40 bytes of the short record hold its whole address (the rest reads
    // as zero bytes); the long address is cut at its field's 10,239 bytes.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].URL, QStringLiteral("http://127.0.0.1:9/short.zip"));
    const QString prefix = QStringLiteral("http://127.0.0.1:9/");
    // The prefix has 19 characters, so 10,220 of the 10,239 'x' remain after the cut.
    EXPECT_EQ(items[1].URL, prefix + QString(10239 - prefix.size(), QLatin1Char('x')));
    EXPECT_TRUE(messages.empty()) << "no message box waits in the queue";
}

TEST_F(BrowserRecordsTest, AddDownloadTellsThePageWhetherTheDownloadWasTaken)
{
    const QString url = QStringLiteral("http://127.0.0.1:9/file.zip");
    // The third argument decides about the dialog: with 1 the download is added without it, with 0
    // the scripted dialog is asked first. The last argument is the start choice.
    EXPECT_EQ(frame->AddDownload(url, {}, 1, {}, 3), 1) << "added";
    // The answer 1 means that the list has the address, not that an item was created: this call
    // adds no second item and raises message 291.
    EXPECT_EQ(frame->AddDownload(url, {}, 1, {}, 3), 1) << "already listed: the list has it";
    EXPECT_EQ(frame->AddDownload(QStringLiteral("  "), {}, 1, {}, 1), 0) << "no address";
    // No script is set yet, so the dialog runner answers false. The cancelled address is not
    // listed, and the same address can therefore be added below.
    EXPECT_EQ(frame->AddDownload(QStringLiteral("http://127.0.0.1:9/other.zip"), {}, 0, {}, 1), 0)
        << "the user cancelled the dialog";
    dialog = [](NEW_DOWNLOAD_VALUES &values) {
        values.strFileName = QStringLiteral("renamed.zip");
        return true;
    };
    EXPECT_EQ(frame->AddDownload(QStringLiteral("http://127.0.0.1:9/other.zip"), {}, 0, {}, 3), 1);
    const std::vector<DOWNLOAD_ITEM> items = adding.Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Status, STATUS_SCHEDULED) << "start choice 3";
    EXPECT_TRUE(items[1].FileName.endsWith(QStringLiteral("/renamed.zip")));
    EXPECT_EQ(messages, std::vector<uint32_t>({291, 290})) << "already listed, then no address";
}

TEST_F(BrowserRecordsTest, NewDownloadTakesTheClipboardsAddressAndDetectedVideosAddTheirEntry)
{
    // The fixture's dialog has no script and cancels, so neither clipboard text becomes an item;
    // the single item checked at the end comes from the video entry.
    QGuiApplication::clipboard()->setText(QStringLiteral("see http://127.0.0.1:9/clip.zip"));
    frame->OnCommand(command_ids::kFileNew);
    ASSERT_EQ(dialogs.size(), 1u) << "the dialog always shows";
    EXPECT_EQ(dialogs[0].strURL, QStringLiteral("see http://127.0.0.1:9/clip.zip"));
    QGuiApplication::clipboard()->setText(QStringLiteral("HTTP://127.0.0.1:9/upper.zip"));
    frame->OnCommand(command_ids::kFileNew);
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_TRUE(dialogs[1].strURL.isEmpty()) << "schemes are matched as written";

    CQNCaptionBar *bar = CQNCaptionBar::GetInstance();
    // The source stands in for video detection: it fills the list with one entry and returns the
    // count.
    bar->SetVideoSource(
        [](std::vector<VIDEO_PARSE_RESULT> &out) {
            out = {{QStringLiteral("http://127.0.0.1:9/v1.mp4"), QStringLiteral("First.mp4")}};
            return 1;
        },
        [] {});
    // The bar has to take over the source's list before a command can pick from it. Command 20000
    // is the first entry, so 20001 would be the second of a list that has only one.
    bar->UpdateDetectedVideos();
    frame->OnCommand(20001); // beyond the list: nothing
    frame->OnCommand(20000);
    // The bar is a shared instance that outlives this test, so the test's source is taken off
    // again.
    bar->SetVideoSource({}, {});
    const std::vector<DOWNLOAD_ITEM> items = adding.Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].URL, QStringLiteral("http://127.0.0.1:9/v1.mp4"));
    EXPECT_TRUE(items[0].FileName.endsWith(QStringLiteral("/First.mp4"))) << items[0].FileName.toStdString();
}

TEST_F(BrowserRecordsTest, TheCommandLineIsQueuedForThisWindow)
{
    const struct
    {
        const char *what;
        QStringList arguments;
        size_t added;
    } cases[] = {
        {"mode 0 with an address",
         {QStringLiteral("/URL:http://127.0.0.1:9/cl.zip||Named.zip"), QStringLiteral("/linktype:8")},
         1},
        {"mode 1: options", {QStringLiteral("/showoptions")}, 0},
        {"nothing", {}, 0},
    };
    // The store is not emptied between the cases, so the expected count is a running total: 1
    // after the first case and still 1 after the other two.
    size_t total = 0;
    for (const auto &c : cases) {
        // Each case has to produce its own trace line; one left from the case before would satisfy
        // the check.
        traces.clear();
        CQuarnCommandLine line;
        line.ParseCommandLine(c.arguments, {});
        frame->ProcessCommandLine(line);
        EXPECT_TRUE(traces.contains(QStringLiteral("CQNBrowserMainFrame::ProcessCommandLine-0\r\n")))
            << c.what;
        total += c.added;
        // The result of the wait is not used, because after a time-out the count check below fails
        // with the name of the case.
        if (c.added > 0)
            PumpUntil([&] { return adding.doc->Store().GetCount() == total; });
        else
            PumpFor(50); // a while for a wrong addition to show
        EXPECT_EQ(adding.doc->Store().GetCount(), total) << c.what;
    }
    const std::vector<DOWNLOAD_ITEM> items = adding.Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].URL, QStringLiteral("http://127.0.0.1:9/cl.zip"));
    EXPECT_TRUE(items[0].FileName.endsWith(QStringLiteral("/Named.zip")));

    // An address longer than a record's text is cut to 10,239 bytes.
    CQuarnCommandLine line;
    // The fields are set directly, without parsing. The address has 19 + 12,000 = 12,019
    // characters, which is 1,780 more than a record's text can hold.
    line.m_strURL = QStringLiteral("http://127.0.0.1:9/") + QString(12000, QLatin1Char('a'));
    line.m_nLinkType = LINKTYPE_DIRECT;
    frame->ProcessCommandLine(line);
    ASSERT_TRUE(PumpUntil([&] { return adding.doc->Store().GetCount() == 2; }));
    EXPECT_EQ(adding.Items()[1].URL.size(), 10239);
}
