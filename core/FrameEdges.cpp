/*
 * Maps a point to the window edges it would resize, and those edges to a pointer shape.
 */
#include "core/FrameEdges.h"

Qt::Edges CFrameEdges::At(const QSize &window, const QPoint &pos, bool bMaximized)
{
    Qt::Edges edges;
    if (bMaximized)
        return edges;
    // In a window 100 wide, x 0 to 2 is left and 97 to 99 is right.
    if (pos.x() < kResizeMargin)
        edges |= Qt::LeftEdge;
    else if (pos.x() >= window.width() - kResizeMargin)
        edges |= Qt::RightEdge;
    if (pos.y() < kResizeMargin)
        edges |= Qt::TopEdge;
    else if (pos.y() >= window.height() - kResizeMargin)
        edges |= Qt::BottomEdge;
    return edges;
}

Qt::CursorShape CFrameEdges::CursorFor(Qt::Edges edges)
{
    // Corners are compared exactly and first, since the single-edge tests below would match them
    // too.
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        return Qt::SizeFDiagCursor;
    if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        return Qt::SizeBDiagCursor;
    if (edges & (Qt::LeftEdge | Qt::RightEdge))
        return Qt::SizeHorCursor;
    if (edges & (Qt::TopEdge | Qt::BottomEdge))
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}
