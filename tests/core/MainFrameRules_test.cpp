// The download main window's rules without a window: where each command goes,
// the priority rule, the close decision, the tray clicks and the status texts.
#include "core/CloseDecision.h"
#include "core/MainFrameCommands.h"
#include "core/MainStatusTexts.h"
#include "core/TrayClickCounter.h"
#include "store/DownloadItem.h"
#include "support/TimeZoneGuard.h"
#include "util/CommandIds.h"
#include "util/LanguageText.h"

#include <gtest/gtest.h>

namespace {

// A range of commands becomes one target plus an argument, so the rows probe the ends of ranges
// and points inside them: 20000 gives video 0 and 29999 gives video 9999, while 19999, one below
// the range, gives the empty route.
TEST(MainFrameCommands, EachCommandGoesToItsTargetWithItsArgument)
{
    struct CASE
    {
        int command;
        // Compared as a whole, so the right target with a wrong argument fails too.
        COMMAND_ROUTE route;
    };
    // Arguments come in three forms. List view, pane, language and system commands pass their own
    // number on, as 35207 does. Category and video commands pass their place in the range, so
    // 30017 becomes 17. The web pages and some others carry a fixed value, such as 328 for the
    // help page.
    const CASE cases[] = {
        {command_ids::kStartSelectedButton, {MAIN_TARGET::ListView, command_ids::kStartSelectedButton}},
        {command_ids::kStopSelected, {MAIN_TARGET::ListView, command_ids::kStopSelected}},
        {command_ids::kOpen, {MAIN_TARGET::ListView, command_ids::kOpen}},
        {command_ids::kOpenWebPage, {MAIN_TARGET::ListView, command_ids::kOpenWebPage}},
        {command_ids::kPriorityLast, {MAIN_TARGET::Priority, 0}},
        {command_ids::kPriorityFirst, {MAIN_TARGET::Priority, 5}},
        {32858, {MAIN_TARGET::Priority, 3}},
        {5, {MAIN_TARGET::ReloadList, 0}},
        {command_ids::kPaneBandwidth, {MAIN_TARGET::TogglePane, command_ids::kPaneBandwidth}},
        {command_ids::kPaneLast, {MAIN_TARGET::TogglePane, command_ids::kPaneLast}},
        {command_ids::kResetLayout, {MAIN_TARGET::ResetLayout, 0}},
        {30000, {MAIN_TARGET::MoveToCategory, 0}},
        {30017, {MAIN_TARGET::MoveToCategory, 17}},
        {command_ids::kNewCategory, {MAIN_TARGET::NewCategory, 0}},
        {command_ids::kEditCategory, {MAIN_TARGET::EditCategory, 0}},
        {command_ids::kDeleteCategory, {MAIN_TARGET::DeleteCategory, 0}},
        {command_ids::kOpenCategoryFolder, {MAIN_TARGET::OpenCategoryFolder, 0}},
        {command_ids::kNewDownloadButton, {MAIN_TARGET::NewFromClipboard, 0}},
        {command_ids::kFileNew, {MAIN_TARGET::NewFromClipboard, 0}},
        {command_ids::kPasteURLs, {MAIN_TARGET::PasteURLs, 0}},
        {20000, {MAIN_TARGET::DetectedVideo, 0}},
        {29999, {MAIN_TARGET::DetectedVideo, 9999}},
        {command_ids::kExportList, {MAIN_TARGET::ExportList, 0}},
        {command_ids::kImportList, {MAIN_TARGET::ImportList, 0}},
        {command_ids::kBatch, {MAIN_TARGET::BatchDialog, 0}},
        {command_ids::kLeech, {MAIN_TARGET::LeechDialog, 0}},
        {command_ids::kOptions, {MAIN_TARGET::Options, 0}},
        {command_ids::kCheckUpdate, {MAIN_TARGET::CheckUpdate, 0}},
        {command_ids::kCustomizeBars, {MAIN_TARGET::CustomiseBars, 0}},
        {command_ids::kDropWindow, {MAIN_TARGET::DropWindow, 0}},
        {32905, {MAIN_TARGET::Skin, 1}},
        {command_ids::kLanguageFirst, {MAIN_TARGET::Language, command_ids::kLanguageFirst}},
        {35207, {MAIN_TARGET::Language, 35207}},
        {command_ids::kLanguageLast, {MAIN_TARGET::Language, command_ids::kLanguageLast}},
        {command_ids::kSearchPortal, {MAIN_TARGET::SearchPortal, 0}},
        {command_ids::kSearchVideo, {MAIN_TARGET::SearchType, 1}},
        {command_ids::kClearSearchHistory, {MAIN_TARGET::ClearSearchHistory, 0}},
        {command_ids::kStartLinkFirst, {MAIN_TARGET::StartLink, 1}},
        {60005, {MAIN_TARGET::StartLink, 3}},
        {command_ids::kStartLinkLast, {MAIN_TARGET::StartLink, 15}},
        {command_ids::kClearDetectedVideos, {MAIN_TARGET::ClearDetectedVideos, 0}},
        {command_ids::kHelpPage3, {MAIN_TARGET::OpenAddress, 0}},
        {command_ids::kAbout, {MAIN_TARGET::About, 0}},
        {command_ids::kHelpPage, {MAIN_TARGET::WebPage, 328}},
        {command_ids::kNewsPage, {MAIN_TARGET::WebPage, 36321}},
        {command_ids::kHomePage, {MAIN_TARGET::WebPage, 143}},
        {command_ids::kRestore, {MAIN_TARGET::Restore, 0}},
        {command_ids::kExit, {MAIN_TARGET::Exit, 0}},
        {0xF060, {MAIN_TARGET::SystemCommand, 0xF060}},
        {0xF120, {MAIN_TARGET::SystemCommand, 0xF120}},
        // Outside every range.
        {0, {}},
        {19999, {}},
        {31001, {}},
        {35232, {}},
        {command_ids::kOpenURL, {}},
        {32855, {}},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(CMainFrameCommands::Route(c.command), c.route) << c.command;
}

// The rule is about the selection as a whole: a single item in another status switches the
// priority commands off for all of them.
TEST(MainFrameCommands, PriorityOnlyForFailedStoppedOrNotStartedSelections)
{
    // A plain "no item blocks" test would be true for an empty selection, so this case needs its
    // own refusal.
    EXPECT_FALSE(CMainFrameCommands::IsPriorityEnabled({})) << "nothing selected";
    EXPECT_TRUE(CMainFrameCommands::IsPriorityEnabled({STATUS_FAILED, STATUS_STOPPED, STATUS_NOT_STARTED}));
    // The blocking status stands between two allowed ones, so a check that looked at just the
    // first or the last item would fail here.
    for (int32_t blocking :
         {STATUS_COMPLETED, STATUS_QUEUED, STATUS_SCHEDULED, STATUS_CONNECTING, STATUS_DOWNLOADING})
        EXPECT_FALSE(CMainFrameCommands::IsPriorityEnabled({STATUS_STOPPED, blocking, STATUS_FAILED}))
            << blocking;
}

// Each row gives the settings, the state and the user's answer, and checks two results: what
// happens to the program and whether the user was asked at all.
TEST(CloseDecision, TableOfSettingsStateAndAnswer)
{
    struct CASE
    {
        // With 1 the close button hides the program, provided there is a tray and the user has not
        // chosen Exit; with 0 it goes on to the closing rules.
        uint32_t xButton;
        uint32_t prompt;
        // Set when Exit was chosen. It overrides hiding: the third row has the same settings and
        // tray as the first, yet asks and quits.
        bool quitting;
        bool running;
        bool tray;
        // Replaces the prompt setting but not the need for a running job: the last row has it set
        // with nothing running and quits without a question.
        bool alwaysAsk;
        // Counts just in the rows that ask. Several rows without a question hold false here and
        // still expect Quit, which shows that an unasked answer has no effect.
        bool answerYes;
        CLOSE_ACTION expected;
        // Checked on its own because Quit can come from a Yes or from no question at all, and the
        // action alone would not tell them apart.
        bool asked;
    };
    const CASE cases[] = {
        // The close button hides the program when a tray brings it back.
        {1, 1, false, true, true, false, true, CLOSE_ACTION::Hide, false},
        {1, 0, false, false, false, false, true, CLOSE_ACTION::Quit, false}, // no tray: it closes
        {1, 1, true, true, true, false, true, CLOSE_ACTION::Quit, true},     // Exit chosen: asks
        {0, 1, false, true, true, false, false, CLOSE_ACTION::Stay, true},   // No keeps running
        {0, 1, false, true, true, false, true, CLOSE_ACTION::Quit, true},
        {0, 1, false, false, true, false, false, CLOSE_ACTION::Quit, false}, // nothing runs: no question
        {0, 0, false, true, true, false, false, CLOSE_ACTION::Quit, false},  // no prompt set
        // The exit message asks about running jobs whatever ExitPrompt says.
        {0, 0, true, true, true, true, false, CLOSE_ACTION::Stay, true},
        {1, 0, true, true, true, true, true, CLOSE_ACTION::Quit, true},
        {0, 0, true, false, true, true, false, CLOSE_ACTION::Quit, false},
    };
    for (const CASE &c : cases) {
        CLOSE_INPUT input;
        input.XButtonBehaviour = c.xButton;
        input.ExitPrompt = c.prompt;
        input.bQuitting = c.quitting;
        input.bRunningJobs = c.running;
        input.bTray = c.tray;
        input.bAlwaysAsk = c.alwaysAsk;
        bool asked = false;
        // The question is passed as a callback, so Decide settles whether it is put. The callback
        // notes that it ran and returns the row's answer.
        const CLOSE_ACTION action = CCloseDecision::Decide(input, [&] {
            asked = true;
            return c.answerYes;
        });
        // The pointer difference is the index of the row, counted from 0, so a failure can be
        // found in the table.
        EXPECT_EQ(action, c.expected) << &c - cases;
        EXPECT_EQ(asked, c.asked) << &c - cases;
    }
}

// A tick looks at the releases since the tick before it: exactly one opens the menu, none or two
// do not. The tick also clears the count, so two releases and a tick give false, and one more
// release and a tick give true.
TEST(TrayClickCounter, OneClickOpensTheMenuADoubleClickDoesNot)
{
    // One counter runs through all the steps, so each step also shows that the one before left no
    // click behind.
    CTrayClickCounter tray;
    EXPECT_FALSE(tray.OnTick()) << "no click";
    tray.OnLeftRelease();
    EXPECT_TRUE(tray.OnTick()) << "one release, then a tick";
    EXPECT_FALSE(tray.OnTick()) << "once";
    tray.OnLeftRelease();
    tray.OnLeftRelease();
    EXPECT_FALSE(tray.OnTick()) << "a double click";
    tray.OnLeftRelease();
    EXPECT_TRUE(tray.OnTick()) << "a later single click still opens it";
    tray.OnLeftRelease();
    // Showing the menu drops the release still waiting for its tick; without that the tick would
    // open the menu a second time.
    tray.OnMenuShown();
    EXPECT_FALSE(tray.OnTick()) << "the menu already opened by right click";
}

TEST(MainStatusTexts, SpeedAndSchedulePanes)
{
    // The panes print local time. A fixed zone makes the expected hours hold on any machine, and
    // the guard has to live until the last text is made.
    quarn::test::TimeZoneGuard zone("UTC");
    EXPECT_EQ(CMainStatusTexts::SpeedPane(true, 0), QStringLiteral("Speed [ idle ]"));
    EXPECT_EQ(CMainStatusTexts::SpeedPane(false, 2048), QStringLiteral("Speed [ idle ]"))
        << "no bandwidth pane";
    // 2048 bytes are 2 times 1024, shown with two decimals.
    EXPECT_EQ(CMainStatusTexts::SpeedPane(true, 2048), QStringLiteral("Speed [2.00 KB/sec ]"));

    const time_t now = 1700000000; // 11/14/2023, 22:13:20 UTC
    EXPECT_EQ(CMainStatusTexts::ClockPane(now), QStringLiteral("Time: [11/14/2023, 22:13:20]"));
    // One hour after 22:13:20, which gives the 23:13:20 expected below.
    const qint64 ahead = now + 3600;
    EXPECT_EQ(CMainStatusTexts::SchedulePane(true, ahead, true, now),
              QStringLiteral("Scheduled start: [11/14/2023, 23:13:20]"));
    // The same time ahead but not armed: a fixed text takes the place of the time.
    EXPECT_EQ(CMainStatusTexts::SchedulePane(true, ahead, false, now), CLanguageText::Load(336));
    EXPECT_EQ(CMainStatusTexts::SchedulePane(true, now - 1, true, now), CLanguageText::Load(337))
        << "past, armed";
    // A start due at this very second counts as past, not as ahead, so the boundary falls on the
    // same text as one second earlier.
    EXPECT_EQ(CMainStatusTexts::SchedulePane(true, now, false, now), CLanguageText::Load(337)) << "now";
    // With false as the first argument the pane uses its other set of texts: 340 once the time has
    // passed, 339 when it is ahead but not armed, and 338 followed by the time when it is armed.
    EXPECT_EQ(CMainStatusTexts::SchedulePane(false, now - 5, false, now), CLanguageText::Load(340));
    EXPECT_EQ(CMainStatusTexts::SchedulePane(false, ahead, false, now), CLanguageText::Load(339));
    EXPECT_TRUE(
        CMainStatusTexts::SchedulePane(false, ahead, true, now).startsWith(CLanguageText::Load(338) + ": ["));
}

// The pages are picked one by one and not as a range: kHelpPage belongs to the group while
// kHelpPage2 does not.
TEST(MainFrameCommandsTest, ApplicationCommandsAreTheAboutBoxTheUpdateCheckAndTheHelpPages)
{
    for (int command : {command_ids::kAbout, command_ids::kCheckUpdate, command_ids::kHelpPage,
                        command_ids::kFaqPage, command_ids::kContactPage})
        EXPECT_TRUE(CMainFrameCommands::IsApplicationCommand(command)) << command;
    // Ordinary window commands and 0, which is no command, must stay out of the group.
    for (int command :
         {command_ids::kOptions, command_ids::kExit, command_ids::kHelpPage2, command_ids::kSkinFirst, 0})
        EXPECT_FALSE(CMainFrameCommands::IsApplicationCommand(command)) << command;
}

} // namespace
