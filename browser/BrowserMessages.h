#pragma once

#include <cstdint>

// The user messages only the browser main window takes (WM_USER + n); those it
// shares with the download window are in core/UserMessages.h and
// core/MainFrameMessages.h.
enum : uint32_t {
    // Opens start link wParam (1 to 15) in a new tab.
    UM_OPEN_START_LINK = 0x46A,
    // A view changed its Back or Forward state: repaint the caption.
    UM_REPAINT_CAPTION = 0x47A,
};
