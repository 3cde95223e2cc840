/*
 * Converts the main window's placement to and from its stored record and works out how the window
 * should appear. FromWindow and Encode lead from a live window to bytes; Decode and Plan lead back
 * to a rectangle and show state. Records use workspace coordinates while windows use screen
 * coordinates, so both directions pick the nearest screen and shift by its usable area's offset.
 * Nothing here keeps state; the screens are passed in by the caller.
 */
#include "core/WindowPlacement.h"

#include <QtEndian>
#include <algorithm>

namespace {

void Put(QByteArray &bytes, int offset, uint32_t value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

// Byte by byte: GCC's array-bounds check cannot see
// that the callers checked the length, and warns on a raw pointer read here.
uint32_t Get(const QByteArray &bytes, int offset)
{
    // Starts at the highest byte and shifts down to the lowest: 2C 00 00 00 gives 44.
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | uint8_t(bytes.at(offset + i));
    return value;
}

// Widened to 64 bits before multiplying, so large rectangles do not overflow. Rectangles that do
// not meet count as 0.
qint64 OverlapArea(const QRect &a, const QRect &b)
{
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : qint64(both.width()) * both.height();
}

} // namespace

void WINDOW_PLACEMENT::SetNormal(const QRect &rect)
{
    // QRect::right() is left + width - 1, so the exclusive edge is computed from the width: left
    // 100 and width 800 store 900. Normal() takes the 1 off again.
    left = rect.left();
    top = rect.top();
    right = rect.left() + rect.width();
    bottom = rect.top() + rect.height();
}

QByteArray CWindowPlacement::Encode(const WINDOW_PLACEMENT &p)
{
    QByteArray bytes(int(kRecordSize), '\0');
    // The order of this array is the record's layout, field n at byte 4 * n, and must match the
    // offsets in Decode.
    const uint32_t fields[] = {p.length,         p.flags,           p.showCmd,         uint32_t(p.minX),
                               uint32_t(p.minY), uint32_t(p.maxX),  uint32_t(p.maxY),  uint32_t(p.left),
                               uint32_t(p.top),  uint32_t(p.right), uint32_t(p.bottom)};
    for (int i = 0; i < 11; ++i)
        Put(bytes, i * 4, fields[i]);
    return bytes;
}

bool CWindowPlacement::Decode(const QByteArray &bytes, WINDOW_PLACEMENT &out)
{
    // The size is tested first, because Get reads at fixed offsets without checking them.
    if (bytes.size() != int(kRecordSize) || Get(bytes, 0) != kRecordSize)
        return false;
    WINDOW_PLACEMENT p;
    p.length = Get(bytes, 0);
    p.flags = Get(bytes, 4);
    p.showCmd = Get(bytes, 8);
    p.minX = int32_t(Get(bytes, 12));
    p.minY = int32_t(Get(bytes, 16));
    p.maxX = int32_t(Get(bytes, 20));
    p.maxY = int32_t(Get(bytes, 24));
    p.left = int32_t(Get(bytes, 28));
    p.top = int32_t(Get(bytes, 32));
    p.right = int32_t(Get(bytes, 36));
    p.bottom = int32_t(Get(bytes, 40));
    // A rectangle turned inside out, or absurdly large, is not a placement.
    constexpr int32_t kLimit = 1 << 20;
    if (p.right <= p.left || p.bottom <= p.top || p.left < -kLimit || p.top < -kLimit || p.right > kLimit
        || p.bottom > kLimit)
        return false;
    // Assigned only after all tests, so a rejected record leaves the caller's value as it was.
    out = p;
    return true;
}

// With a 40-pixel panel along the top of a screen at 0, the usable area starts at y = 40, and a
// window at screen y = 140 is stored as 100. WorkspaceToScreen adds the 40 again.
QRect CWindowPlacement::ScreenToWorkspace(const QRect &rect, const SCREEN_AREA &screen)
{
    return rect.translated(screen.geometry.topLeft() - screen.available.topLeft());
}

QRect CWindowPlacement::WorkspaceToScreen(const QRect &rect, const SCREEN_AREA &screen)
{
    return rect.translated(screen.available.topLeft() - screen.geometry.topLeft());
}

// On equal overlaps the earlier screen wins. An empty list also gives 0, so callers test for that
// before using the index.
int CWindowPlacement::NearestScreen(const QRect &rect, const QList<SCREEN_AREA> &screens)
{
    int best = 0;
    qint64 bestArea = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const qint64 area = OverlapArea(rect, screens[i].geometry);
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    return best;
}

QRect CWindowPlacement::ClampToScreens(const QRect &rect, const QList<SCREEN_AREA> &screens)
{
    if (screens.isEmpty())
        return rect;
    const QRect area = screens[NearestScreen(rect, screens)].available;
    // The size is cut first; this keeps the upper bound of each clamp below from falling under its
    // lower bound. On an area from 0 to 1920, a window 800 wide at 1500 moves to 1120.
    const int width = std::min(rect.width(), area.width());
    const int height = std::min(rect.height(), area.height());
    const int x = std::clamp(rect.left(), area.left(), area.left() + area.width() - width);
    const int y = std::clamp(rect.top(), area.top(), area.top() + area.height() - height);
    return QRect(x, y, width, height);
}

WINDOW_PLACEMENT CWindowPlacement::FromWindow(const QRect &normal, bool bMaximized, bool bMinimized,
                                              const QList<SCREEN_AREA> &screens)
{
    WINDOW_PLACEMENT p;
    // Minimised is tested first and wins when both flags are set, so the maximised state is not
    // recorded then.
    p.showCmd = bMinimized ? SW_SHOWMINIMIZED : bMaximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    QRect workspace = normal;
    if (!screens.isEmpty())
        workspace = ScreenToWorkspace(normal, screens[NearestScreen(normal, screens)]);
    p.SetNormal(workspace);
    return p;
}

QRect CWindowPlacement::FirstStartRect(const QRect &available, const QSize &minimum)
{
    // The minimum is applied before the usable area, so the area wins when the two conflict. An
    // area of 1920 by 1080 with no larger minimum gives 1280 by 720 at (320, 180).
    const int width = std::min(std::max(available.width() * 2 / 3, minimum.width()), available.width());
    const int height = std::min(std::max(available.height() * 2 / 3, minimum.height()), available.height());
    return QRect(available.x() + (available.width() - width) / 2,
                 available.y() + (available.height() - height) / 2, width, height);
}

CWindowPlacement::SHOW_PLAN CWindowPlacement::Plan(bool bHasRecord, const WINDOW_PLACEMENT &placement,
                                                   bool bStartMinimized, bool bCanPlace,
                                                   const QList<SCREEN_AREA> &screens, const QSize &minimum)
{
    SHOW_PLAN plan;
    // With neither a record nor a screen, the plan keeps its defaults: maximised, with no geometry
    // to set.
    if (!bHasRecord && !screens.isEmpty()) {
        // A first start opens maximised; its normal size, for when the user
        // restores it, is one to work in rather than the toolkit's small default.
        plan.show = SHOW::Maximized;
        plan.bGeometry = true;
        plan.bPosition = bCanPlace;
        plan.geometry = FirstStartRect(screens.first().available, minimum);
    }
    if (bHasRecord) {
        QRect rect = placement.Normal();
        if (!screens.isEmpty()) {
            // The workspace of the screen the record lies on, then onto a screen that exists.
            const SCREEN_AREA &screen = screens[NearestScreen(rect, screens)];
            rect = ClampToScreens(WorkspaceToScreen(rect, screen), screens);
        }
        plan.bGeometry = true;
        plan.bPosition = bCanPlace;
        plan.geometry = rect;
        // Decode does not check the show command, so anything but maximised, unknown values
        // included, comes up normal.
        plan.show = placement.showCmd == SW_SHOWMAXIMIZED ? SHOW::Maximized : SHOW::Normal;
    }
    // Comes last so that it overrides the show state of both cases, while the geometry chosen
    // above stays in the plan.
    if (bStartMinimized)
        plan.show = SHOW::Minimized;
    return plan;
}
