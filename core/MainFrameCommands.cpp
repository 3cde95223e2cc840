/*
 * Turns a command number into a target with an argument, and answers two yes-or-no questions about
 * commands. Route tries the table of single commands first, then the system commands, then the
 * number ranges, and returns at the first match. IsApplicationCommand is built on Route, so a
 * command's group follows from its target and is not listed a second time. IsPriorityEnabled
 * stands apart and looks only at the statuses it is handed. No state is kept between calls.
 */
#include "core/MainFrameCommands.h"
#include "util/CommandIds.h"

#include "store/DownloadItem.h"

#include <algorithm>

namespace {

// One table row: a command number, matched exactly, and the route it yields. nArg is handed on as
// it stands, so a row repeats its command there when several commands share a target and the
// handler must tell them apart.
struct FIXED_ROUTE
{
    int nCommand;
    MAIN_TARGET target;
    int nArg;
};

// Single commands; ranges are handled in Route.
constexpr FIXED_ROUTE kFixed[] = {
    {command_ids::kStartSelectedButton, MAIN_TARGET::ListView, command_ids::kStartSelectedButton},
    {command_ids::kStartSelected, MAIN_TARGET::ListView, command_ids::kStartSelected},
    {command_ids::kStopSelectedButton, MAIN_TARGET::ListView, command_ids::kStopSelectedButton},
    {command_ids::kStopSelected, MAIN_TARGET::ListView, command_ids::kStopSelected},
    {command_ids::kStartAll, MAIN_TARGET::ListView, command_ids::kStartAll},
    {command_ids::kStopAll, MAIN_TARGET::ListView, command_ids::kStopAll},
    {command_ids::kDelete, MAIN_TARGET::ListView, command_ids::kDelete},
    {command_ids::kRemove, MAIN_TARGET::ListView, command_ids::kRemove},
    {command_ids::kDownloadAgain, MAIN_TARGET::ListView, command_ids::kDownloadAgain},
    {command_ids::kStartNotStarted, MAIN_TARGET::ListView, command_ids::kStartNotStarted},
    {command_ids::kStatusWindow, MAIN_TARGET::ListView, command_ids::kStatusWindow},
    {command_ids::kOpenDownloadFolder, MAIN_TARGET::ListView, command_ids::kOpenDownloadFolder},
    {command_ids::kOpenWebPage, MAIN_TARGET::ListView, command_ids::kOpenWebPage},
    {command_ids::kOpen, MAIN_TARGET::ListView, command_ids::kOpen},
    {command_ids::kCopyURLs, MAIN_TARGET::ListView, command_ids::kCopyURLs},
    {command_ids::kSelectAll, MAIN_TARGET::ListView, command_ids::kSelectAll},
    {command_ids::kNoCategory, MAIN_TARGET::ListView, command_ids::kNoCategory},
    {5, MAIN_TARGET::ReloadList, 0},
    {command_ids::kResetLayout, MAIN_TARGET::ResetLayout, 0},
    {command_ids::kNewCategory, MAIN_TARGET::NewCategory, 0},
    {command_ids::kEditCategory, MAIN_TARGET::EditCategory, 0},
    {command_ids::kDeleteCategory, MAIN_TARGET::DeleteCategory, 0},
    {command_ids::kOpenCategoryFolder, MAIN_TARGET::OpenCategoryFolder, 0},
    {command_ids::kNewDownloadButton, MAIN_TARGET::NewFromClipboard, 0},
    {command_ids::kFileNew, MAIN_TARGET::NewFromClipboard, 0},
    {command_ids::kPasteURLs, MAIN_TARGET::PasteURLs, 0},
    {command_ids::kExportList, MAIN_TARGET::ExportList, 0},
    {command_ids::kImportList, MAIN_TARGET::ImportList, 0},
    {command_ids::kBatch, MAIN_TARGET::BatchDialog, 0},
    {command_ids::kLeech, MAIN_TARGET::LeechDialog, 0},
    {command_ids::kOptions, MAIN_TARGET::Options, 0},
    {command_ids::kCheckUpdate, MAIN_TARGET::CheckUpdate, 0},
    {command_ids::kCustomizeBars, MAIN_TARGET::CustomiseBars, 0},
    {command_ids::kDropWindow, MAIN_TARGET::DropWindow, 0},
    {command_ids::kSearchPortal, MAIN_TARGET::SearchPortal, 0},
    {command_ids::kSearchWeb, MAIN_TARGET::SearchType, 0},
    {command_ids::kSearchVideo, MAIN_TARGET::SearchType, 1},
    {command_ids::kClearSearchHistory, MAIN_TARGET::ClearSearchHistory, 0},
    {command_ids::kClearDetectedVideos, MAIN_TARGET::ClearDetectedVideos, 0},
    {command_ids::kHelpPage2, MAIN_TARGET::OpenAddress, 0},
    {command_ids::kHelpPage3, MAIN_TARGET::OpenAddress, 0},
    {command_ids::kHelpPage4, MAIN_TARGET::OpenAddress, 0},
    // The application's own commands, which reach it through this window.
    {command_ids::kAbout, MAIN_TARGET::About, 0},
    {command_ids::kHelpPage, MAIN_TARGET::WebPage, 328},
    {command_ids::kSupportPage, MAIN_TARGET::WebPage, 333},
    {command_ids::kFaqPage, MAIN_TARGET::WebPage, 322},
    {command_ids::kForumPage, MAIN_TARGET::WebPage, 323},
    {command_ids::kHomePage, MAIN_TARGET::WebPage, 143},
    {command_ids::kNewsPage, MAIN_TARGET::WebPage, 36321},
    {command_ids::kTutorialsPage, MAIN_TARGET::WebPage, 36322},
    {command_ids::kContactPage, MAIN_TARGET::WebPage, 36323},
    {command_ids::kRestore, MAIN_TARGET::Restore, 0},
    {command_ids::kExit, MAIN_TARGET::Exit, 0},
};

// Both ends belong to the range; if first were above last, nothing would match.
bool InRange(int value, int first, int last)
{
    return value >= first && value <= last;
}

} // namespace

COMMAND_ROUTE CMainFrameCommands::Route(int nCommand)
{
    // A row here wins over the ranges below, so a single command whose number also lies in a range
    // keeps its own route. If two rows held the same command, the first would count.
    for (const FIXED_ROUTE &route : kFixed) {
        if (route.nCommand == nCommand)
            return {route.target, route.nArg};
    }
    switch (nCommand) {
    // These share one target, so the command itself goes along as the argument.
    case SC_SIZE:
    case SC_MOVE:
    case SC_MINIMIZE:
    case SC_MAXIMIZE:
    case SC_CLOSE:
    case SC_RESTORE:
        return {MAIN_TARGET::SystemCommand, nCommand};
    default:
        break;
    }
    // The argument runs against the command numbers: the last command gives 0 and the one three
    // before it gives 3. Renumbering these commands therefore changes which priority they set.
    if (InRange(nCommand, command_ids::kPriorityFirst, command_ids::kPriorityLast))
        return {MAIN_TARGET::Priority, command_ids::kPriorityLast - nCommand};
    // The pane command is passed on whole, while categories, videos and skins below are counted
    // from 0 at the first command of their range.
    if (InRange(nCommand, command_ids::kPaneBandwidth, command_ids::kPaneLast))
        return {MAIN_TARGET::TogglePane, nCommand};
    if (InRange(nCommand, command_ids::kMoveToCategoryFirst, command_ids::kMoveToCategoryLast))
        return {MAIN_TARGET::MoveToCategory, nCommand - command_ids::kMoveToCategoryFirst};
    if (InRange(nCommand, command_ids::kDetectedVideoFirst, command_ids::kDetectedVideoLast))
        return {MAIN_TARGET::DetectedVideo, nCommand - command_ids::kDetectedVideoFirst};
    if (InRange(nCommand, command_ids::kSkinFirst, command_ids::kSkinLast))
        return {MAIN_TARGET::Skin, nCommand - command_ids::kSkinFirst};
    if (InRange(nCommand, kFirstLanguageCommand, kLastLanguageCommand))
        return {MAIN_TARGET::Language, nCommand};
    // Counted from kExit and not from the first link command, because the argument is a link
    // number that starts at 1, not an index from 0.
    if (InRange(nCommand, command_ids::kStartLinkFirst, command_ids::kStartLinkLast))
        return {MAIN_TARGET::StartLink, nCommand - command_ids::kExit};
    // An unknown command gives the default route, None with argument 0, so a caller can tell it by
    // the target alone.
    return {};
}

// Judges by the target, not by the number: a new table row with one of these three targets counts
// at once. Restore and Exit give false, although their rows stand in the same group of the table.
bool CMainFrameCommands::IsApplicationCommand(int nCommand)
{
    switch (Route(nCommand).target) {
    case MAIN_TARGET::About:
    case MAIN_TARGET::CheckUpdate:
    case MAIN_TARGET::WebPage:
        return true;
    default:
        return false;
    }
}

bool CMainFrameCommands::IsPriorityEnabled(const std::vector<int32_t> &selectedStatuses)
{
    // std::all_of is true for an empty range, so without this test the commands would be enabled
    // with nothing selected.
    if (selectedStatuses.empty())
        return false;
    // One download in another status is enough to disable the commands: failed, stopped and
    // connecting together give false.
    return std::all_of(selectedStatuses.begin(), selectedStatuses.end(), [](int32_t status) {
        return status == STATUS_FAILED || status == STATUS_STOPPED || status == STATUS_NOT_STARTED;
    });
}
