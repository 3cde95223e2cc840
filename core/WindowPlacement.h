#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <cstdint>

// The main window's stored placement: the 44-byte record kept as binary "WP"
// in the profile section "MainFrame" (length, flags, show command, minimised
// and maximised positions, normal rectangle in workspace coordinates, all
// 32-bit little-endian), and the decisions built on it. No widgets here.
struct WINDOW_PLACEMENT
{
    uint32_t length = 44;
    uint32_t flags = 0;
    uint32_t showCmd = 1;
    int32_t minX = -1, minY = -1;
    int32_t maxX = -1, maxY = -1;
    // Right and bottom are exclusive, as the record keeps them.
    int32_t left = 0, top = 0, right = 0, bottom = 0;

    QRect Normal() const { return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)); }
    void SetNormal(const QRect &rect);
    bool operator==(const WINDOW_PLACEMENT &) const = default;
};

// One screen as the placement sees it: its whole area and the part windows may use.
struct SCREEN_AREA
{
    QRect geometry;
    QRect available;
};

class CWindowPlacement
{
public:
    static constexpr uint32_t kRecordSize = 44;
    static constexpr uint32_t SW_HIDE = 0;
    static constexpr uint32_t SW_SHOWNORMAL = 1;
    static constexpr uint32_t SW_SHOWMINIMIZED = 2;
    static constexpr uint32_t SW_SHOWMAXIMIZED = 3;
    static constexpr uint32_t SW_MINIMIZE = 6;

    static QByteArray Encode(const WINDOW_PLACEMENT &placement);
    // Only a record of exactly 44 bytes whose length field says 44, with a
    // normal rectangle that is not empty, reads.
    static bool Decode(const QByteArray &bytes, WINDOW_PLACEMENT &out);

    // Screen and workspace coordinates: the workspace of a screen starts at
    // its usable area's corner.
    static QRect ScreenToWorkspace(const QRect &rect, const SCREEN_AREA &screen);
    static QRect WorkspaceToScreen(const QRect &rect, const SCREEN_AREA &screen);
    // The screen a rectangle lies on most; the first (primary) when none.
    static int NearestScreen(const QRect &rect, const QList<SCREEN_AREA> &screens);
    // Pulls a rectangle (screen coordinates) onto its nearest screen's usable
    // area, shrinking it when it is larger, so a window never opens off-screen.
    static QRect ClampToScreens(const QRect &rect, const QList<SCREEN_AREA> &screens);

    // The record of a window: its normal rectangle (screen coordinates), and
    // whether it is maximised or minimised.
    static WINDOW_PLACEMENT FromWindow(const QRect &normal, bool bMaximized, bool bMinimized,
                                       const QList<SCREEN_AREA> &screens);

    enum class SHOW { Normal, Maximized, Minimized };
    struct SHOW_PLAN
    {
        SHOW show = SHOW::Maximized;
        bool bGeometry = false; // set `geometry` (or only its size, see bPosition) before showing
        bool bPosition = false; // the position too: false where the desktop places windows itself
        QRect geometry;         // screen coordinates
        bool operator==(const SHOW_PLAN &) const = default;
    };
    // How a main window comes up. A stored window comes up where it was:
    // maximised (on the stored screen) or normal, a stored minimised one
    // normal. Without a record it comes up maximised, with FirstStartRect of
    // the primary screen as its normal rectangle. `bStartMinimized` shows it minimised. `bCanPlace` false
    // (Wayland) keeps only the size and the maximised state.
    static SHOW_PLAN Plan(bool bHasRecord, const WINDOW_PLACEMENT &placement, bool bStartMinimized,
                          bool bCanPlace, const QList<SCREEN_AREA> &screens, const QSize &minimum = QSize());
    // A first window: two thirds of the usable area each way, centred in it,
    // at least `minimum` and at most the usable area.
    static QRect FirstStartRect(const QRect &available, const QSize &minimum);
};
