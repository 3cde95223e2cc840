#pragma once

#include <QPoint>
#include <QSize>
#include <Qt>

// The one resize rule of the frameless main windows: a press within the margin
// of the window's outer edge resizes the window along that edge, whichever
// widget (the frame or its caption) takes the press; a maximized window is
// not resized. The margin's outer pixel is the window's 1-pixel border.
class CFrameEdges
{
public:
    static constexpr int kResizeMargin = 3;

    // The edges at a point in window coordinates; none when maximized.
    static Qt::Edges At(const QSize &window, const QPoint &pos, bool bMaximized);
    // The pointer shape over those edges (the arrow over none).
    static Qt::CursorShape CursorFor(Qt::Edges edges);
};
