#pragma once

#include <cstdint>

// The user messages of the download list (WM_USER + n; the numbers only
// matter inside the process).
enum : uint32_t {
    UM_LIST_READY = 0x401,
    UM_REFRESH_ACTIVE_ROWS = 0x402,
    UM_ROW_ICON_READY = 0x403,
    UM_RESELECT_ROWS = 0x404,
    UM_START_DOWNLOADS = 0x405,
    UM_STOP_DOWNLOADS = 0x406,
    UM_REMOVE_DOWNLOADS = 0x407,
    UM_DELETE_DOWNLOADS = 0x408,
    UM_SHOW_DOWNLOAD_STATUS = 0x40B,
    UM_DOWNLOAD_STATUS_CLOSED = 0x40C,
    UM_LIST_NOTIFY = 0x40D,
    UM_START_NOT_STARTED = 0x410,
    UM_REDOWNLOAD = 0x413,
    UM_SELECT_ITEMS = 0x414,
    UM_RESUME_STOPPED = 0x416,
    UM_OPEN_DOWNLOAD_FOLDER = 0x417,
    UM_SHOW_VIDEO_QUALITY = 0x418,
    UM_OPEN_WEB_PAGE = 0x47B,
    // The list operations' worker hands a finished file to the user-interface
    // thread, which opens it.
    UM_OPEN_DOWNLOADED_FILE = 0x47C,
    // The list's gathered notices are applied together (posted by the view to
    // itself behind a burst of UM_LIST_NOTIFY).
    UM_LIST_NOTICES_GATHERED = 0x47D,
};

// The messages of the main windows' caption bar (WM_USER + n).
enum : uint32_t {
    UM_SHOW_DOWNLOAD_SIDE = 0x465,
    UM_SHOW_BROWSER_SIDE = 0x466,
    UM_CAPTION_CHANGED = 0x46B,
    UM_NAV_BACK = 0x46D,
    UM_NAV_FORWARD = 0x46E,
    UM_NAV_REFRESH = 0x46F,
    UM_NAV_HOME = 0x470,
    UM_CAPTION_SEARCH = 0x471,
    UM_OPEN_URL = 0x472,
    UM_OPEN_VENDOR_SITE = 0x476,
    // The counter of running downloads was clicked; no window acts on it.
    UM_COUNT_CLICKED = 0x4FF,
};
