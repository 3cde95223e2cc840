#include "core/CaptionLayout.h"

#include <algorithm>
#include <vector>

namespace {

// Rows of the caption, from its top.
constexpr int kButtonRow = 6;
constexpr int kMenuRow = 4;
constexpr int kNavigationRow = 36;
constexpr int kSwitchRow = 38;
constexpr int kSearchRow = 38;
// The search box's width does not enter the room the group needs: this stands in for it.
constexpr int kSearchBoxRoom = 312;

using CAPTION_SIZES = std::array<QSize, kCaptionControlCount>;

// What a narrow caption gives up, step by step, when the group does not fit
// (each step keeping the ones before): nothing; the logo's label; the category
// drop-downs' labels; the mode switch's large letters for smaller ones; the
// search type's label (the search box's hint names the kind); the label of
// the detected videos (their count stays).
const std::vector<std::vector<int>> kCompactSteps = {
    {},
    {CAPTION_LOGO},
    {CAPTION_SOFTWARE, CAPTION_VIDEO, CAPTION_MUSIC},
    {CAPTION_BROWSER_SIDE, CAPTION_DOWNLOAD_SIDE},
    {CAPTION_SEARCH_TYPE},
    {CAPTION_VIDEO_DETECTED},
};

// The room the group right of the mode switch needs, the search box counted as
// its full width and gaps.
int GroupNeed(const CAPTION_SIZES &s)
{
    int need = s[CAPTION_SEARCH_TYPE].width() + s[CAPTION_SEARCH].width() + 16 + s[CAPTION_LOGO].width()
        + kSearchBoxRoom;
    for (int id = CAPTION_SEPARATOR_2; id >= CAPTION_VIDEO_DETECTED; --id)
        need += s[id].width() + 4;
    return need;
}

// The mode switch after the navigation buttons, centred on its row at its full
// height, and the counter on its top-right corner.
void PlaceModeSwitch(const CAPTION_LAYOUT_INPUT &in, const CAPTION_SIZES &s, CAPTION_LAYOUT &out)
{
    const int top = in.caption.y();
    auto &r = out.rects;
    int x = RightOf(r[CAPTION_HOME]) + 8;
    for (int id : {CAPTION_BROWSER_SIDE, CAPTION_DOWNLOAD_SIDE}) {
        const int y = top + kSwitchRow + (in.sizes[id].height() - s[id].height()) / 2;
        r[id] = QRect(QPoint(x, y), s[id]);
        x = RightOf(r[id]) + 4;
    }
    const QRect &r15 = r[CAPTION_DOWNLOAD_SIDE];
    r[CAPTION_COUNTER] = QRect(QPoint(RightOf(r15) - s[CAPTION_COUNTER].width() - 4,
                                      r15.y() - s[CAPTION_COUNTER].height() + 12),
                               s[CAPTION_COUNTER]);
}

// The group right of the mode switch, placed from its right end at x leftwards.
void PlaceRightGroup(const CAPTION_LAYOUT_INPUT &in, const CAPTION_SIZES &s, int right, int searchWidth,
                     CAPTION_LAYOUT &out)
{
    const int top = in.caption.y();
    auto &r = out.rects;
    r[CAPTION_SEARCH_TYPE] = QRect(QPoint(right - s[CAPTION_SEARCH_TYPE].width() - 8, top + kNavigationRow),
                                   s[CAPTION_SEARCH_TYPE]);
    r[CAPTION_SEARCH] =
        QRect(QPoint(r[CAPTION_SEARCH_TYPE].x() - s[CAPTION_SEARCH].width() - 4, top + kNavigationRow),
              s[CAPTION_SEARCH]);
    r[CAPTION_SEARCH_BOX] = QRect(r[CAPTION_SEARCH].x() - searchWidth - 4, top + kSearchRow, searchWidth,
                                  s[CAPTION_SEARCH_BOX].height());
    r[CAPTION_LOGO] =
        QRect(QPoint(r[CAPTION_SEARCH_BOX].x() - s[CAPTION_LOGO].width() - 4, top + kNavigationRow),
              s[CAPTION_LOGO]);
    r[CAPTION_SEPARATOR_2] =
        QRect(QPoint(r[CAPTION_LOGO].x() - s[CAPTION_SEPARATOR_2].width() - 8, top + kNavigationRow),
              s[CAPTION_SEPARATOR_2]);
    for (int id = CAPTION_MUSIC; id >= CAPTION_VIDEO_DETECTED; --id)
        r[id] = QRect(QPoint(r[id + 1].x() - s[id].width() - 4, top + kNavigationRow), s[id]);
    out.nSearchWidth = searchWidth;
}

} // namespace

CAPTION_LAYOUT LayoutCaption(const CAPTION_LAYOUT_INPUT &in)
{
    CAPTION_LAYOUT out;
    const auto &s = in.sizes;
    auto &r = out.rects;
    const int left = in.caption.x(), top = in.caption.y(), right = RightOf(in.caption);

    r[CAPTION_ICON] = QRect(QPoint(left + 8, top + kButtonRow), s[CAPTION_ICON]);
    const int xClose = right - s[CAPTION_CLOSE].width() - 8;
    r[CAPTION_CLOSE] = QRect(QPoint(xClose, top + kButtonRow), s[CAPTION_CLOSE]);
    const int xMaximize = xClose - s[CAPTION_MAXIMIZE].width();
    r[CAPTION_MAXIMIZE] = QRect(QPoint(xMaximize, top + kButtonRow), s[CAPTION_MAXIMIZE]);
    r[CAPTION_RESTORE] = QRect(QPoint(xMaximize, top + kButtonRow), s[CAPTION_RESTORE]);
    r[CAPTION_MINIMIZE] =
        QRect(QPoint(xMaximize - s[CAPTION_MINIMIZE].width(), top + kButtonRow), s[CAPTION_MINIMIZE]);

    int x = left + 28;
    for (int id = CAPTION_MENU_FIRST; id <= CAPTION_MENU_LAST; ++id) {
        r[id] = QRect(QPoint(x, top + kMenuRow), s[id]);
        x = RightOf(r[id]);
    }

    r[CAPTION_BACK] = QRect(QPoint(left + 8, top + kNavigationRow), s[CAPTION_BACK]);
    for (int id = CAPTION_FORWARD; id <= CAPTION_HOME; ++id)
        r[id] = QRect(QPoint(RightOf(r[id - 1]) + 4, top + kNavigationRow), s[id]);

    const int least = std::clamp(in.nSearchMinWidth, kSearchBoxMinWidth, kSearchBoxWidth);
    CAPTION_SIZES sizes = in.sizes;
    bool placed = false;
    for (const std::vector<int> &step : kCompactSteps) {
        for (int id : step) {
            if (in.compactSizes[id].isEmpty())
                continue;
            sizes[id] = in.compactSizes[id];
            out.compact[id] = true;
        }
        PlaceModeSwitch(in, sizes, out);
        const int free = (right - left) - GroupNeed(sizes) - RightOf(r[CAPTION_DOWNLOAD_SIDE]);
        if (free >= 0 || kSearchBoxWidth + free >= least) {
            PlaceRightGroup(in, sizes, right, std::min(kSearchBoxWidth, kSearchBoxWidth + free), out);
            placed = true;
            break;
        }
    }
    if (!placed) {
        // Anchored so that the group starts where it would end with the least
        // search box; the search box then hides by the rule below.
        PlaceRightGroup(in, sizes,
                        GroupNeed(sizes) + RightOf(r[CAPTION_DOWNLOAD_SIDE]) - (kSearchBoxWidth - least),
                        least, out);
        out.bAnchored = true;
    }

    out.visible.fill(true);
    out.visible[CAPTION_MAXIMIZE] = !in.bMaximized;
    out.visible[CAPTION_RESTORE] = in.bMaximized;
    out.visible[CAPTION_COUNTER] = in.nRunningCount != 0;
    out.visible[CAPTION_SEARCH_BOX] = in.nWindowWidth - r[CAPTION_SEARCH_BOX].x() >= kSearchBoxRightRoom;
    return out;
}

int HitTestCaption(const CAPTION_RECTS &rects, const CAPTION_FLAGS &visible, const QPoint &point)
{
    for (int id = 0; id < kCaptionControlCount; ++id) {
        if (visible[id] && rects[id].contains(point))
            return id;
    }
    return -1;
}
