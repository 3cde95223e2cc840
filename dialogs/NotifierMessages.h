#pragma once

#include <cstdint>

// What the completion notifier posts to its owner (the download main window)
// and to itself.
enum : uint32_t {
    UM_SHUTDOWN_COMPUTER = 0x411,  // all done: run the shutdown countdown
    UM_EXIT_APP = 0x412,           // all done: end the program
    UM_NOTIFIER_COMPLETED = 0x465, // to itself: a finished download was queued
    UM_NOTIFIER_UPDATE = 0x466,    // to itself: an update notice (payload: its two texts)
    UM_NOTIFIER_CLICK = 0x7E7,     // the user clicked the notice
};
