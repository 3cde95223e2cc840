#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>

// Where the 27 controls of a caption go, and which control a point hits: plain
// functions of the measured sizes and the caption's rectangle, so both can be
// checked with tables and no window.

inline constexpr int kCaptionControlCount = 27;

// A control's index in its list is its command id.
enum CAPTION_CONTROL : int {
    CAPTION_ICON = 0,
    CAPTION_CLOSE = 1,
    CAPTION_MAXIMIZE = 2,
    CAPTION_RESTORE = 3,
    CAPTION_MINIMIZE = 4,
    CAPTION_MENU_FIRST = 5, // 5 to 9: the menu bar's menus
    CAPTION_MENU_LAST = 9,
    CAPTION_BACK = 10,
    CAPTION_FORWARD = 11,
    CAPTION_REFRESH = 12,
    CAPTION_HOME = 13,
    CAPTION_BROWSER_SIDE = 14,
    CAPTION_DOWNLOAD_SIDE = 15,
    CAPTION_COUNTER = 16,
    CAPTION_VIDEO_DETECTED = 17,
    CAPTION_SEPARATOR_1 = 18,
    CAPTION_SOFTWARE = 19,
    CAPTION_VIDEO = 20,
    CAPTION_MUSIC = 21,
    CAPTION_SEPARATOR_2 = 22,
    CAPTION_LOGO = 23,
    CAPTION_SEARCH_BOX = 24,
    CAPTION_SEARCH = 25,
    CAPTION_SEARCH_TYPE = 26,
};

using CAPTION_RECTS = std::array<QRect, kCaptionControlCount>;
using CAPTION_FLAGS = std::array<bool, kCaptionControlCount>;

// Search box widths: the full box, the least it shrinks to, and the room to the
// window's right edge it needs to be shown.
inline constexpr int kSearchBoxWidth = 300;
inline constexpr int kSearchBoxMinWidth = 100;
inline constexpr int kSearchBoxRightRoom = 100;

struct CAPTION_LAYOUT_INPUT
{
    std::array<QSize, kCaptionControlCount> sizes; // measured sizes; the search box's width is the layout's
    // The sizes of the controls that can show smaller, without their label
    // (logo, drop-downs) or in smaller letters (mode switch); empty for the
    // others and where a control cannot.
    std::array<QSize, kCaptionControlCount> compactSizes;
    QRect caption;        // the caption's rectangle in window coordinates
    int nWindowWidth = 0; // width of the hosting window
    bool bMaximized = false;
    int nRunningCount = 0; // downloads in progress: the counter shows only when not 0
    // The search box narrows no further than this (its hint shows whole);
    // taken between kSearchBoxMinWidth and kSearchBoxWidth.
    int nSearchMinWidth = kSearchBoxMinWidth;
};

struct CAPTION_LAYOUT
{
    CAPTION_RECTS rects;      // full control rectangles, window coordinates
    CAPTION_FLAGS visible;    // which controls draw and can be hit
    CAPTION_FLAGS compact {}; // which controls show in their smaller form
    int nSearchWidth = 0;     // width the search box got
    bool bAnchored = false;   // the right-hand group starts after the mode switch (too narrow a window)
};

// Window buttons along the top right; menu bar, navigation and mode switch at the
// left; the right-hand group (video, categories, logo, search) from the right
// edge leftwards. When room runs out the caption gives it up in this order: the
// search box narrows to its least width; the logo, then the three category
// drop-downs drop their labels; the mode switch takes its smaller letters; the
// search type, then the detected videos drop their labels (the search box
// widening again as far as each step allows). When even that is too wide, the
// group starts after the mode switch instead, reaching past the right edge. A
// maximized window shows Restore, a normal one Maximize.
CAPTION_LAYOUT LayoutCaption(const CAPTION_LAYOUT_INPUT &in);

// The first visible control in id order whose rectangle holds the point; -1 for
// none. Where the counter lies on the "DOWNLOAD" switch, the switch wins.
int HitTestCaption(const CAPTION_RECTS &rects, const CAPTION_FLAGS &visible, const QPoint &point);

// The right edge as the layout counts it: one past the last column.
inline int RightOf(const QRect &r)
{
    return r.x() + r.width();
}
inline int BottomOf(const QRect &r)
{
    return r.y() + r.height();
}
