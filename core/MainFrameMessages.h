#pragma once

#include "core/UserMessages.h"

#include <cstdint>

// The user messages of the download main window (WM_USER + n; the numbers
// only matter inside the process); the caption's are in UserMessages.h.
enum : uint32_t {
    UM_ADD_DROPPED_TEXT = 0x409,
    UM_PROCESS_COPYDATA = 0x40E,
    UM_SHUTDOWN_COMPUTER = 0x411,
    UM_EXIT_APP = 0x412,
    UM_SHOW_PROGRESS_DIALOG = 0x414,
    UM_CLOSE_PROGRESS_DIALOG = 0x415,
    UM_SHOW_OPTIONS = 0x477,
    UM_SHOW_HIDE_DROP_WINDOW = 0x478,
    UM_NOTIFIER_CLICK = 0x7E7,
    // The update check's worker hands its answer (an UPDATE_REPLY payload) to
    // the window.
    UM_UPDATE_CHECK_DONE = 0x7F0,
    // The list file reader hands what it read (a URL_LIST_READ payload) to
    // the window.
    UM_URL_LIST_READ = 0x7F1,
};
