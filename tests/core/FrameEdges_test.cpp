#include "core/FrameEdges.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameEdgesTest, TheMarginOfEachSideAndCornerResizesAndTheCursorSaysWhere)
{
    const QSize window(800, 600);
    const struct
    {
        QPoint pos;
        bool maximized;
        Qt::Edges edges;
        Qt::CursorShape cursor;
    } kCases[] = {
        {{400, 300}, false, {}, Qt::ArrowCursor},
        {{0, 300}, false, Qt::LeftEdge, Qt::SizeHorCursor},
        {{2, 300}, false, Qt::LeftEdge, Qt::SizeHorCursor},
        {{3, 300}, false, {}, Qt::ArrowCursor},
        {{797, 300}, false, Qt::RightEdge, Qt::SizeHorCursor},
        {{796, 300}, false, {}, Qt::ArrowCursor},
        {{400, 0}, false, Qt::TopEdge, Qt::SizeVerCursor},
        {{400, 599}, false, Qt::BottomEdge, Qt::SizeVerCursor},
        {{1, 1}, false, Qt::LeftEdge | Qt::TopEdge, Qt::SizeFDiagCursor},
        {{799, 599}, false, Qt::RightEdge | Qt::BottomEdge, Qt::SizeFDiagCursor},
        {{799, 0}, false, Qt::RightEdge | Qt::TopEdge, Qt::SizeBDiagCursor},
        {{0, 599}, false, Qt::LeftEdge | Qt::BottomEdge, Qt::SizeBDiagCursor},
        {{0, 0}, true, {}, Qt::ArrowCursor},
        {{799, 599}, true, {}, Qt::ArrowCursor},
    };
    for (const auto &c : kCases) {
        const Qt::Edges edges = CFrameEdges::At(window, c.pos, c.maximized);
        EXPECT_EQ(c.edges, edges) << c.pos.x() << "," << c.pos.y();
        EXPECT_EQ(c.cursor, CFrameEdges::CursorFor(edges)) << c.pos.x() << "," << c.pos.y();
    }
    // A window narrower than two margins still answers one side, never both.
    EXPECT_EQ(Qt::Edges(Qt::LeftEdge),
              CFrameEdges::At(QSize(4, 4), QPoint(1, 2), false) & (Qt::LeftEdge | Qt::RightEdge));
}

} // namespace
