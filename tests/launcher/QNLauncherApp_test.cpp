// The launcher's rules in process: command lines against a temporary registry,
// a fake main window, a fake program file and scripted dialog answers.
#include "LauncherTestSupport.h"
#include "launcher/QNLauncherApp.h"
#include "launcher/URLParts.h"
#include "support/FakeMainProgram.h"
#include "support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace launcher_test;
using quarn::test::FakeMainProgram;

// Runs the launcher's code inside the test process. The fakes stand in for the dialogs and the
// window, while the registry and the program start go through the real calls, below a temporary
// home.
class Launcher : public ::testing::Test
{
protected:
    // Also called by hand between the rows of the command-line table, to restore the starting
    // values.
    void SetUp() override
    {
        PutValues({{"Install_Dir", "sz:" + m_program.InstallDir()},
                   {"PromptFireFox", "dword:0"},
                   {"PromptIE", "dword:0"}});
    }

    // Builds a new application object for every command line, as a real start would. What carries
    // over from one call to the next is the registry and the state of the fakes.
    int Run(const QStringList &arguments)
    {
        CQNLauncherApp app(m_dialogs, m_window);
        return app.InitInstance(arguments);
    }

    // Comes first because m_program takes its path from it.
    quarn::test::TempHome m_home;
    FakeMainProgram m_program {m_home.Path() + QStringLiteral("/program")};
    FakeDialogs m_dialogs;
    FakeLink m_window;
};

// One command line with the state before it and everything that must be seen after it. asked and
// informed have defaults, so rows that show no dialog leave them out.
struct LauncherCase
{
    const char *name;
    QStringList arguments;
    Values before;
    bool windowRunning;
    int exitCode;
    std::vector<const char *> sent; // to the window
    Values after;                   // these values afterwards ("" = must be missing)
    QStringList start;              // the main program's arguments ({""}: none); empty: not started
    int asked = 0;                  // confirmations shown
    int informed = 0;               // information dialogs shown
};

// Runs the table row by row on a fresh set of values. Each row compares the exit code, the
// messages, the named registry values, the starts and the dialogs, so an unwanted side effect
// fails as well as a missing one.
TEST_F(Launcher, CommandLinesGiveRecordsStartsAndRegistryValues)
{
    const QString watch = QStringLiteral("https://www.youtube.com/watch#!v=abc");
    // With a running window a switch is sent as a record and the registry stays as it was; without
    // one the value is written directly. When several switches are given, one can win:
    // "/turnoffcatchie /checkdropwindow" sends command 11 alone. With both modes IE is taken, so
    // PromptIE goes from 1 to 0 and the zip address is ignored.
    const LauncherCase cases[] = {
        {"no mode", {"/URL:http://h/a.zip"}, {}, false, 1, {}, {}, {}},
        {"address ending in '/'", {"/MOZ", "/URL:http://h/dir/\""}, {}, true, 1, {}, {}, {}},
        {"video page ending in '/'",
         {"/MOZ", "/URL:https://www.youtube.com/watch/"},
         {},
         true,
         1,
         {},
         {},
         {}},
        {"listed file type with a query",
         {"/MOZ", "/URL:http://h/FILE.ZIP?x=1"},
         {},
         true,
         0,
         {"front", "4/0/http://h/FILE.ZIP?x=1"},
         {},
         {}},
        {"a blank and a switch in the address stay in it",
         {"/MOZ", "/URL:http://h/get?a /cookie:/tmp/c&f=.zip"},
         {},
         false,
         0,
         {"front", "4/0/http://h/get?a /cookie:/tmp/c&f=.zip"},
         {},
         {""}},
        {"extension of five letters",
         {"/MOZ", "/URL:http://h/a.abcde"},
         {{"ExtensionsEnabled", "sz:ABCDE ZIP"}},
         false,
         1,
         {},
         {},
         {}},
        {"unlisted extension", {"/MOZ", "/URL:http://h/a.txt"}, {}, false, 1, {}, {}, {}},
        {"ignored site in other letter case",
         {"/MOZ", "/URL:http://Example.ORG/a.zip"},
         {{"IgnoreSites", "sz:;example.org;"}},
         false,
         1,
         {},
         {},
         {}},
        {"a list ending in ';' ignores no other site",
         {"/MOZ", "/URL:http://h/a.zip"},
         {{"IgnoreSites", "sz:example.org;"}},
         false,
         0,
         {"front", "4/0/http://h/a.zip"},
         {},
         {""}},
        {"video page to the running window",
         {"/MOZ", "/URL:" + watch},
         {},
         true,
         0,
         {"front", "4/0/https://www.youtube.com/watch?v=abc"},
         {{"Bring_to_front", "dword:1"}},
         {}},
        {"video page without bring-to-front",
         {"/MOZ", "/URL:https://www.youtube.com/watch#v=x\"\""},
         {{"Bring_to_front", "dword:0"}},
         true,
         0,
         {"4/0/https://www.youtube.com/watch?v=x"},
         {},
         {}},
        {"video page without a window starts the program",
         {"/MOZ", "/URL:" + watch},
         {},
         false,
         0,
         {"front", "4/0/https://www.youtube.com/watch?v=abc"},
         {},
         {""}},
        {"capture off: video page informs",
         {"/MOZ", "/URL:" + watch},
         {{"CaptureFirefox", "dword:0"}},
         true,
         1,
         {},
         {},
         {},
         0,
         1},
        {"capture off: file stays silently",
         {"/MOZ", "/URL:http://h/a.zip"},
         {{"CaptureFirefox", "dword:0"}},
         true,
         1,
         {},
         {},
         {},
         0,
         0},
        {"IE wins over MOZ",
         {"/MOZ", "/IE", "/turnoffpromptie", "/URL:http://h/a.zip"},
         {{"PromptIE", "dword:1"}},
         false,
         0,
         {},
         {{"PromptIE", "dword:0"}},
         {}},
        {"IE without a switch", {"/IE"}, {}, false, 0, {}, {}, {}},
        {"prompt off and capture on: only the prompt",
         {"/IE", "/turnoffpromptie", "/turnoncatchie"},
         {{"PromptIE", "dword:1"}},
         false,
         0,
         {},
         {{"PromptIE", "dword:0"}, {"CaptureIE", ""}},
         {}},
        {"prompt and capture off",
         {"/IE", "/turnoffpromptie", "/turnoffcatchie"},
         {{"PromptIE", "dword:1"}},
         false,
         0,
         {},
         {{"PromptIE", "dword:0"}, {"CaptureIE", "dword:0"}},
         {}},
        {"switch to the running window",
         {"/MOZ", "/turnoncatchff"},
         {},
         true,
         0,
         {"10/0/http://www.quarnsoft.com/"},
         {{"CaptureFirefox", ""}},
         {}},
        {"IE switches to the running window",
         {"/IE", "/turnoffcatchie", "/checkdropwindow"},
         {},
         true,
         0,
         {"11/0/http://www.quarnsoft.com/"},
         {{"CaptureIE", ""}},
         {}},
        {"Firefox switches without a window",
         {"/MOZ", "/turnoffcatchff"},
         {},
         false,
         0,
         {},
         {{"CaptureFirefox", "dword:0"}},
         {}},
        {"Firefox prompt off",
         {"/MOZ", "/turnoffpromptff", "/turnoncatchff"},
         {{"PromptFireFox", "dword:1"}},
         true,
         0,
         {"8/0/http://www.quarnsoft.com/"},
         {{"PromptFireFox", "dword:1"}},
         {}},
        {"drop window to the running window",
         {"/MOZ", "/checkdropwindow"},
         {},
         true,
         0,
         {"2/0/http://www.quarnsoft.com/"},
         {{"DropWindow", ""}},
         {}},
    };
    for (const LauncherCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Adds to or overwrites the fixture's values; what a row does not name keeps its value
        // from SetUp().
        PutValues(c.before);
        // Must be set for every row, because the fake link sets running itself when a started
        // program's window comes up.
        m_window.running = c.windowRunning;
        m_window.sent.clear();
        m_dialogs.asked.clear();
        m_dialogs.informationShown = 0;
        // The list of starts grows over the whole table, so a row is judged by the difference.
        const qsizetype startsBefore = m_program.Starts().size();

        EXPECT_EQ(Run(c.arguments), c.exitCode);
        std::vector<QString> sent;
        for (const char *line : c.sent)
            sent.push_back(QString::fromUtf8(line));
        // The whole list is compared, so order counts: "front" has to come before the record.
        EXPECT_EQ(m_window.sent, sent);
        const Values after = ReadValues();
        for (const auto &[name, value] : c.after) {
            // A missing value reads as an empty string, which is how "" in the table asks for
            // absence. A stored value cannot be confused with it, since its text begins with
            // "dword:" or "sz:".
            const auto found = after.find(name);
            EXPECT_EQ(found == after.end() ? QString() : found->second, value) << name.toStdString();
        }
        // The started program is a process of its own and may record its start after the launcher
        // has returned, so the test waits before it reads the last entry.
        if (!c.start.isEmpty()) {
            ASSERT_TRUE(m_program.WaitForStarts(int(startsBefore) + 1));
            // Arguments are joined by line breaks. The list {""} therefore gives an empty string,
            // a start without arguments, while an empty list means no start and skips this block.
            EXPECT_EQ(m_program.Starts().back(), c.start.join(QLatin1Char('\n')));
        }
        EXPECT_EQ(m_program.Starts().size(), startsBefore + (c.start.isEmpty() ? 0 : 1));
        EXPECT_EQ(int(m_dialogs.asked.size()), c.asked);
        EXPECT_EQ(m_dialogs.informationShown, c.informed);

        // Back to the fixture's values for the next row.
        platform::RegDeleteTree(platform::HKEY_CURRENT_USER, kProductKey);
        // The key was deleted first because SetUp() writes three values and would leave others,
        // such as IgnoreSites, in place for the next row.
        SetUp();
    }
}

// No window runs here, so the switch works on the registry. A missing value counts as on and
// becomes 0, 0 becomes 1, and 7 becomes 0 like any value that is on. Both modes share the one
// value.
TEST_F(Launcher, TheDropWindowSwitchTogglesTheStoredValue)
{
    EXPECT_EQ(Run({"/IE", "/checkdropwindow"}), 0);
    EXPECT_EQ(ReadValues()["DropWindow"], "dword:0");
    EXPECT_EQ(Run({"/MOZ", "/checkdropwindow"}), 0);
    EXPECT_EQ(ReadValues()["DropWindow"], "dword:1") << "back to its first value";
    PutValues({{"DropWindow", "dword:7"}});
    EXPECT_EQ(Run({"/IE", "/checkdropwindow"}), 0);
    EXPECT_EQ(ReadValues()["DropWindow"], "dword:0");
}

// Goes through the stages of a missing installation: no key, a key without Install_Dir, the
// placeholder, and a directory without the program. The result is 1 each time, although "/IE" with
// a switch gives 0 when the program is installed.
TEST_F(Launcher, WithoutAnInstallationNothingIsDone)
{
    platform::RegDeleteTree(platform::HKEY_CURRENT_USER, kProductKey);
    EXPECT_EQ(Run({"/IE", "/turnoffpromptie"}), 1);
    platform::HKEY key = nullptr;
    // Opens the key without creating it, so the check itself cannot bring it into being.
    EXPECT_EQ(platform::RegOpenKey(platform::HKEY_CURRENT_USER, kProductKey, &key),
              platform::ERROR_FILE_NOT_FOUND)
        << "the key is not created";

    // Creates the key again, this time with a value but no Install_Dir. The launcher then fills in
    // defaults, yet PromptIE keeps its 1: the switch is not carried out.
    PutValues({{"PromptIE", "dword:1"}});
    EXPECT_EQ(Run({"/IE", "/turnoffpromptie"}), 1);
    Values values = ReadValues();
    EXPECT_EQ(values["Install_Dir"], "sz:123") << "the placeholder is written back";
    EXPECT_EQ(values["PromptIE"], "dword:1");
    EXPECT_EQ(values["CurLanguageID"], "dword:1033");
    // This run finds "123" already stored, which must give the same result as no value at all.
    EXPECT_EQ(Run({"/IE", "/turnoffpromptie"}), 1) << "and means not installed";

    // The directory is plausible but does not exist, so the check has to look for the program file
    // and not just for a value.
    PutValues({{"Install_Dir", "sz:" + m_home.Path() + "/nowhere/"}});
    EXPECT_EQ(Run({"/IE", "/turnoffpromptie"}), 1) << "no program file";
}

TEST_F(Launcher, AStartThatFailsLeavesTheDownloadWithTheBrowser)
{
    // Started, but its window never opens: nothing took the download.
    m_window.comesUp = false;
    // The fake link answers the wait with false, and the launcher then sends nothing and gives 1,
    // which leaves the file to the browser.
    EXPECT_EQ(Run({"/MOZ", "/URL:http://h/a.zip"}), 1);
    EXPECT_TRUE(m_window.sent.empty());
    m_window.comesUp = true;
    // Takes away the right to execute while the file stays in place. comesUp is true again at this
    // point, so the failed start is the one thing left that can give 1.
    QFile(m_program.Path()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(Run({"/MOZ", "/URL:http://h/a.zip"}), 1);
    EXPECT_TRUE(m_window.sent.empty());
}

// One stored language id and one scripted answer, with the dialog that must be asked for, the
// value AskConfirmDownload returns (1 for the manager) and the two registry values that may be
// switched off.
struct AskCase
{
    quint32 language;
    CONFIRM_LANGUAGE shown;
    CONFIRM_ANSWER answer;
    int result;
    bool promptOff;
    bool captureOff;
};

// Separates three effects of an answer: who takes this download, whether the question comes again,
// and whether capturing goes on.
TEST_F(Launcher, TheAnswerDecidesAndEnglishDontAskAlsoTurnsCaptureOff)
{
    // The values are ok, useManager and dontAsk. The cancelled answer carries true in the other
    // two on purpose: they must be ignored when ok is false.
    const CONFIRM_ANSWER cancel {false, true, true};
    const CONFIRM_ANSWER manager {true, true, false};
    const CONFIRM_ANSWER managerForGood {true, true, true};
    const CONFIRM_ANSWER browser {true, false, false};
    const CONFIRM_ANSWER browserForGood {true, false, true};
    using L = CONFIRM_LANGUAGE;
    // 1033 asks in English, 1031 in German, and the other ids listed, even 0 and 2057, in French.
    // Choosing the browser for good stores PromptFireFox 0 in all three languages, but
    // CaptureFirefox becomes 0 in English alone; the German and French rows keep it at 1.
    const AskCase cases[] = {
        {1033, L::English, cancel, 0, false, false},
        {1033, L::English, manager, 1, false, false},
        {1033, L::English, managerForGood, 1, true, false},
        {1033, L::English, browser, 0, false, false},
        {1033, L::English, browserForGood, 0, true, true},
        {1031, L::German, cancel, 0, false, false},
        {1031, L::German, managerForGood, 1, true, false},
        {1031, L::German, browserForGood, 0, true, false},
        {1036, L::French, browserForGood, 0, true, false},
        {1036, L::French, manager, 1, false, false},
        {2057, L::French, browser, 0, false, false},
        {1041, L::French, managerForGood, 1, true, false},
        {0, L::French, cancel, 0, false, false},
    };
    for (const AskCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << " ok " << c.answer.ok << " manager "
                                        << c.answer.useManager << " dontAsk " << c.answer.dontAsk);
        // Both switches are put back to 1 for every row, since the row before may have turned them
        // off.
        PutValues({{"CurLanguageID", QStringLiteral("dword:%1").arg(c.language)},
                   {"PromptFireFox", "dword:1"},
                   {"CaptureFirefox", "dword:1"}});
        m_dialogs.answer = c.answer;
        m_dialogs.asked.clear();
        // Calls the question directly, without InitInstance, so the result is the answer's own and
        // not an exit code.
        CQNLauncherApp app(m_dialogs, m_window);
        EXPECT_EQ(app.AskConfirmDownload("http://files.example/get/a.zip?t=1", BROWSER_FIREFOX, 0), c.result);
        ASSERT_EQ(m_dialogs.asked.size(), 1u);
        EXPECT_EQ(m_dialogs.asked[0].language, c.shown);
        // Host and file name are cut out of the address before the dialog is asked; the "?t=1"
        // must not end up in the name.
        EXPECT_EQ(m_dialogs.asked[0].host, "files.example");
        EXPECT_EQ(m_dialogs.asked[0].fileName, "a.zip");
        const Values values = ReadValues();
        EXPECT_EQ(values.at("PromptFireFox"), c.promptOff ? "dword:0" : "dword:1");
        EXPECT_EQ(values.at("CaptureFirefox"), c.captureOff ? "dword:0" : "dword:1");
    }
}

// Asks three times in a row: a video page cancelled, the same page accepted, and a file accepted.
// The fake keeps all requests, so they are checked by index at the end.
TEST_F(Launcher, PromptsAskWithChoicesHiddenForVideoPages)
{
    PutValues({{"PromptFireFox", "dword:1"}});
    // With a window running, no program start gets in between the answer and the records.
    m_window.running = true;
    m_dialogs.answer = {false, true, false};
    EXPECT_EQ(Run({"/MOZ", "/URL:https://www.youtube.com/watch?v=1"}), 1) << "cancelled";
    m_dialogs.answer = {true, true, false};
    EXPECT_EQ(Run({"/MOZ", "/URL:https://www.youtube.com/watch?v=1"}), 0);
    EXPECT_EQ(Run({"/MOZ", "/URL:http://h/a.zip"}), 0);
    ASSERT_EQ(m_dialogs.asked.size(), 3u);
    EXPECT_TRUE(m_dialogs.asked[0].hideChoices);
    EXPECT_TRUE(m_dialogs.asked[1].hideChoices);
    EXPECT_FALSE(m_dialogs.asked[2].hideChoices) << "a file asks with both choices";
    EXPECT_EQ(m_dialogs.asked[2].browserKind, BROWSER_FIREFOX);
    // The cancelled page sent nothing, so the two accepted downloads account for all four entries.
    EXPECT_EQ(m_window.sent.size(), 4u) << "front and the record, for the video page and the file";
}

// Pins down how the two helpers behave on addresses that are incomplete or unusual.
TEST(URLParts, HostAndFileNameOfAnAddress)
{
    const std::pair<const char *, const char *> hosts[] = {
        {"http://host.example/a/b.zip", "host.example"},
        {"http://host.example", ""},
        {"host.example/a.zip", "host.example"},
        {"nothing", ""},
        {"ftp://h:21/", "h:21"},
    };
    for (const auto &[url, host] : hosts)
        EXPECT_EQ(GetURLHost(url), host) << url;
    // The name starts after the last slash, even one inside the query, so "b.zip?x=1/2" gives "2".
    // Otherwise the query is cut off; text without a slash is the name as a whole, and an address
    // ending in a slash has none.
    const std::pair<const char *, const char *> names[] = {
        {"http://h/a/b.zip?x=1/2", "2"},
        {"http://h/a/b.zip?x=1", "b.zip"},
        {"b.zip", "b.zip"},
        {"http://h/", ""},
    };
    for (const auto &[url, name] : names)
        EXPECT_EQ(GetURLFileName(url), name) << url;
}

// The address is changed in place and the return value tells whether it was a watch page.
TEST(NormalizeVideoPageURL, RewritesOnlyWatchPagesOfTheVideoSite)
{
    // Both spellings, "#v=" and "#!v=", become "?v=", and so does a second occurrence: the result
    // holds two question marks.
    QString url = "https://www.youtube.com/watch#v=a#!v=b";
    EXPECT_EQ(CQNLauncherApp::NormalizeVideoPageURL(url), 1);
    EXPECT_EQ(url, "https://www.youtube.com/watch?v=a?v=b");
    // The capital W is enough to make it another page, so the call gives 0 and must leave the text
    // untouched.
    url = "https://www.youtube.com/Watch#v=a";
    EXPECT_EQ(CQNLauncherApp::NormalizeVideoPageURL(url), 0) << "case-sensitive";
    EXPECT_EQ(url, "https://www.youtube.com/Watch#v=a");
}

} // namespace
