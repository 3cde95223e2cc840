#pragma once

#include "core/MainFrameMessages.h"

#include <cstdint>

// What the completion notifier posts to its owner (the download main window:
// UM_SHUTDOWN_COMPUTER, UM_EXIT_APP and UM_NOTIFIER_CLICK of
// MainFrameMessages.h) and to itself.
enum : uint32_t {
    UM_NOTIFIER_COMPLETED = 0x465, // to itself: a finished download was queued
    UM_NOTIFIER_UPDATE = 0x466,    // to itself: an update notice (payload: its two texts)
    UM_NOTIFIER_SOUND = 0x467, // to itself: a store notice's kind (wParam) and value (lParam), for its sound
};
