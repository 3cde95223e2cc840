#pragma once

#include "util/CommandIds.h"

#include <cstdint>
#include <vector>

// Where a command of the download main window goes, decided without widgets so
// that the whole table is tested as a table. The window keeps one handler per
// target and calls it with the route's argument.
enum class MAIN_TARGET {
    None,       // not a command of this window
    ListView,   // the list view's own command (argument: the command)
    Priority,   // argument: the priority 0..5
    ReloadList, // the list again for the current filter
    TogglePane, // argument: the pane command 32773..32777
    ResetLayout,
    MoveToCategory, // argument: the category id
    NewCategory,
    EditCategory,
    DeleteCategory,
    OpenCategoryFolder,
    NewFromClipboard,
    PasteURLs,
    DetectedVideo, // argument: the index of the detected video
    ExportList,
    ImportList,
    BatchDialog,
    LeechDialog,
    Options,
    CheckUpdate,
    CustomiseBars,
    DropWindow,
    Skin,     // argument: the skin 0..2
    Language, // argument: the language command
    SearchPortal,
    SearchType, // argument: 0 web, 1 video
    ClearSearchHistory,
    StartLink, // argument: the start-page link 1..15
    ClearDetectedVideos,
    OpenAddress, // the web address of text 328
    WebPage,     // argument: the text id of the web address to open
    About,
    Restore,
    Exit,
    SystemCommand, // argument: the SC_* value
};

struct COMMAND_ROUTE
{
    MAIN_TARGET target = MAIN_TARGET::None;
    int nArg = 0;
    bool operator==(const COMMAND_ROUTE &) const = default;
};

class CMainFrameCommands
{
public:
    // System commands that may arrive as plain commands.
    static constexpr int SC_SIZE = 0xF000;
    static constexpr int SC_MOVE = 0xF010;
    static constexpr int SC_MINIMIZE = 0xF020;
    static constexpr int SC_MAXIMIZE = 0xF030;
    static constexpr int SC_CLOSE = 0xF060;
    static constexpr int SC_RESTORE = 0xF120;

    // The languages of the language menu; the whole listed range is handled,
    // so no listed language does nothing when chosen.
    static constexpr int kFirstLanguageCommand = command_ids::kLanguageFirst;
    static constexpr int kLastLanguageCommand = command_ids::kLanguageLast;

    static COMMAND_ROUTE Route(int nCommand);
    // The application's own commands (about box, update check, help pages):
    // whichever main window receives them, the download window carries them out.
    static bool IsApplicationCommand(int nCommand);

    // The priority commands: enabled only when at least one download is
    // selected and each selected one is failed, stopped or not started.
    static bool IsPriorityEnabled(const std::vector<int32_t> &selectedStatuses);
};
