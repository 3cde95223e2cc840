#include "core/CaptionLayout.h"

#include <gtest/gtest.h>

namespace {

// Sizes close to what the caption measures with the built-in pictures.
CAPTION_LAYOUT_INPUT Input(int width, bool maximized = false, int running = 0)
{
    CAPTION_LAYOUT_INPUT in;
    in.sizes.fill(QSize(30, 28));
    in.sizes[CAPTION_ICON] = {20, 20};
    for (int id = CAPTION_CLOSE; id <= CAPTION_MINIMIZE; ++id)
        in.sizes[id] = {32, 24};
    for (int id = CAPTION_MENU_FIRST; id <= CAPTION_MENU_LAST; ++id)
        in.sizes[id] = {50, 24};
    for (int id = CAPTION_BACK; id <= CAPTION_HOME; ++id)
        in.sizes[id] = {32, 32};
    in.sizes[CAPTION_BROWSER_SIDE] = {150, 36};
    in.sizes[CAPTION_DOWNLOAD_SIDE] = {160, 36};
    in.sizes[CAPTION_COUNTER] = {26, 16};
    in.sizes[CAPTION_VIDEO_DETECTED] = {130, 24};
    in.sizes[CAPTION_SEPARATOR_1] = {2, 24};
    in.sizes[CAPTION_SOFTWARE] = {90, 24};
    in.sizes[CAPTION_VIDEO] = {70, 24};
    in.sizes[CAPTION_MUSIC] = {70, 24};
    in.sizes[CAPTION_SEPARATOR_2] = {2, 24};
    in.sizes[CAPTION_LOGO] = {80, 28};
    in.sizes[CAPTION_SEARCH_BOX] = {300, 28};
    in.sizes[CAPTION_SEARCH] = {36, 28};
    in.sizes[CAPTION_SEARCH_TYPE] = {60, 32};
    in.caption = QRect(0, 0, width, 75);
    in.nWindowWidth = width;
    in.bMaximized = maximized;
    in.nRunningCount = running;
    return in;
}

// What the right-hand group needs besides the room after the mode switch.
int Need(const CAPTION_LAYOUT_INPUT &in)
{
    int need = in.sizes[CAPTION_SEARCH_TYPE].width() + in.sizes[CAPTION_SEARCH].width() + 16
        + in.sizes[CAPTION_LOGO].width() + 312;
    for (int id = CAPTION_VIDEO_DETECTED; id <= CAPTION_SEPARATOR_2; ++id)
        need += in.sizes[id].width() + 4;
    return need;
}

int SwitchEnd(const CAPTION_LAYOUT_INPUT &in)
{
    return RightOf(LayoutCaption(in).rects[CAPTION_DOWNLOAD_SIDE]);
}

TEST(CaptionLayoutTest, FixedPlacesAtTheLeftAndTheWindowButtonsAtTheRight)
{
    const CAPTION_LAYOUT out = LayoutCaption(Input(1600));
    EXPECT_EQ(QRect(8, 6, 20, 20), out.rects[CAPTION_ICON]);
    EXPECT_EQ(QRect(1600 - 32 - 8, 6, 32, 24), out.rects[CAPTION_CLOSE]);
    EXPECT_EQ(out.rects[CAPTION_MAXIMIZE], out.rects[CAPTION_RESTORE]);
    EXPECT_EQ(RightOf(out.rects[CAPTION_MAXIMIZE]), out.rects[CAPTION_CLOSE].x());
    EXPECT_EQ(RightOf(out.rects[CAPTION_MINIMIZE]), out.rects[CAPTION_MAXIMIZE].x());
    // Menus side by side from x 28, navigation with 4-pixel gaps, then the switch.
    EXPECT_EQ(QPoint(28, 4), out.rects[CAPTION_MENU_FIRST].topLeft());
    for (int id = CAPTION_MENU_FIRST + 1; id <= CAPTION_MENU_LAST; ++id)
        EXPECT_EQ(RightOf(out.rects[id - 1]), out.rects[id].x()) << id;
    EXPECT_EQ(QPoint(8, 36), out.rects[CAPTION_BACK].topLeft());
    EXPECT_EQ(RightOf(out.rects[CAPTION_BACK]) + 4, out.rects[CAPTION_FORWARD].x());
    EXPECT_EQ(QPoint(RightOf(out.rects[CAPTION_HOME]) + 8, 38), out.rects[CAPTION_BROWSER_SIDE].topLeft());
    EXPECT_EQ(QPoint(RightOf(out.rects[CAPTION_BROWSER_SIDE]) + 4, 38),
              out.rects[CAPTION_DOWNLOAD_SIDE].topLeft());
    // The counter sits on the switch's top-right corner.
    const QRect &r15 = out.rects[CAPTION_DOWNLOAD_SIDE];
    EXPECT_EQ(QRect(RightOf(r15) - 26 - 4, r15.y() - 16 + 12, 26, 16), out.rects[CAPTION_COUNTER]);
    EXPECT_TRUE(out.rects[CAPTION_COUNTER].intersects(r15));
}

// The right-hand group at several widths: at the right edge with the full box,
// then the box narrowing pixel for pixel to 100, then anchored after the switch.
TEST(CaptionLayoutTest, RightGroupAtSeveralWidths)
{
    const CAPTION_LAYOUT_INPUT probe = Input(1600);
    const int fits = Need(probe) + SwitchEnd(probe); // narrowest width with the full box
    struct Case
    {
        int width;
        int searchWidth;
        bool anchored;
    } cases[] = {
        {1920, 300, false},       {fits + 1, 300, false},   {fits, 300, false},      {fits - 1, 299, false},
        {fits - 150, 150, false}, {fits - 200, 100, false}, {fits - 201, 100, true}, {400, 100, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        const CAPTION_LAYOUT_INPUT in = Input(c.width);
        const CAPTION_LAYOUT out = LayoutCaption(in);
        EXPECT_EQ(c.searchWidth, out.nSearchWidth);
        EXPECT_EQ(c.anchored, out.bAnchored);
        const int anchor = c.anchored ? Need(in) + SwitchEnd(in) - 200 : c.width;
        EXPECT_EQ(anchor - 60 - 8, out.rects[CAPTION_SEARCH_TYPE].x());
        const QRect &box = out.rects[CAPTION_SEARCH_BOX];
        EXPECT_EQ(out.rects[CAPTION_SEARCH].x() - c.searchWidth - 4, box.x());
        EXPECT_EQ(38, box.y());
        EXPECT_EQ(c.searchWidth, box.width());
        // The chain to the left of the box keeps its gaps.
        EXPECT_EQ(box.x() - 4, RightOf(out.rects[CAPTION_LOGO]));
        EXPECT_EQ(out.rects[CAPTION_LOGO].x() - 8, RightOf(out.rects[CAPTION_SEPARATOR_2]));
        for (int id = CAPTION_VIDEO_DETECTED; id <= CAPTION_MUSIC; ++id)
            EXPECT_EQ(out.rects[id + 1].x() - 4, RightOf(out.rects[id])) << id;
        EXPECT_EQ(36, out.rects[CAPTION_VIDEO_DETECTED].y());
        // Anchored, the group starts after the switch and may run past the right edge.
        if (c.anchored) {
            EXPECT_GT(out.rects[CAPTION_VIDEO_DETECTED].x(), SwitchEnd(in));
        }
    }
}

// Where the labels may go and the search box must keep its hint, the group
// gives up room in order: the search box down to its least width, the logo's
// label, the categories' labels (the box widening again), and only then the
// anchor after the switch.
TEST(CaptionLayoutTest, NarrowWindowsGiveUpRoomInOrder)
{
    CAPTION_LAYOUT_INPUT probe = Input(1600);
    const int fits = Need(probe) + SwitchEnd(probe);
    auto narrow = [](int width) {
        CAPTION_LAYOUT_INPUT in = Input(width);
        in.compactSizes[CAPTION_LOGO] = {30, 28};           // 50 less
        in.compactSizes[CAPTION_SOFTWARE] = {40, 24};       // 50 less
        in.compactSizes[CAPTION_VIDEO] = {40, 24};          // 30 less
        in.compactSizes[CAPTION_MUSIC] = {40, 24};          // 30 less
        in.compactSizes[CAPTION_BROWSER_SIDE] = {115, 28};  // 35 less
        in.compactSizes[CAPTION_DOWNLOAD_SIDE] = {120, 28}; // 40 less
        in.compactSizes[CAPTION_SEARCH_TYPE] = {20, 32};    // 40 less
        in.compactSizes[CAPTION_VIDEO_DETECTED] = {40, 24}; // 90 less
        in.nSearchMinWidth = 160;
        return in;
    };
    // How many steps were taken: 1 logo, 2 categories, 3 mode switch, 4 search
    // type, 5 detected videos.
    struct Case
    {
        int width;
        int searchWidth;
        int steps;
        bool anchored;
    } cases[] = {
        {fits, 300, 0, false},       {fits - 140, 160, 0, false}, {fits - 141, 209, 1, false},
        {fits - 190, 160, 1, false}, {fits - 191, 269, 2, false}, {fits - 300, 160, 2, false},
        {fits - 301, 234, 3, false}, {fits - 375, 160, 3, false}, {fits - 376, 199, 4, false},
        {fits - 415, 160, 4, false}, {fits - 416, 249, 5, false}, {fits - 505, 160, 5, false},
        {fits - 506, 160, 5, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(fits - c.width);
        const CAPTION_LAYOUT_INPUT in = narrow(c.width);
        const CAPTION_LAYOUT out = LayoutCaption(in);
        EXPECT_EQ(c.searchWidth, out.nSearchWidth);
        const bool logoCompact = c.steps >= 1, categoriesCompact = c.steps >= 2;
        EXPECT_EQ(logoCompact, out.compact[CAPTION_LOGO]);
        for (int id : {CAPTION_SOFTWARE, CAPTION_VIDEO, CAPTION_MUSIC})
            EXPECT_EQ(categoriesCompact, out.compact[id]) << id;
        EXPECT_EQ(c.steps >= 3, out.compact[CAPTION_BROWSER_SIDE]);
        EXPECT_EQ(c.steps >= 3, out.compact[CAPTION_DOWNLOAD_SIDE]);
        EXPECT_EQ(c.steps >= 4, out.compact[CAPTION_SEARCH_TYPE]);
        EXPECT_EQ(c.steps >= 5, out.compact[CAPTION_VIDEO_DETECTED]);
        EXPECT_EQ(c.anchored, out.bAnchored);
        // The smaller switch keeps the middle of its row.
        EXPECT_EQ(38 + (c.steps >= 3 ? 4 : 0), out.rects[CAPTION_BROWSER_SIDE].y());
        // A compact control takes its compact width; the chain keeps its gaps.
        EXPECT_EQ(logoCompact ? 30 : 80, out.rects[CAPTION_LOGO].width());
        EXPECT_EQ(categoriesCompact ? 40 : 90, out.rects[CAPTION_SOFTWARE].width());
        for (int id = CAPTION_VIDEO_DETECTED; id <= CAPTION_MUSIC; ++id)
            EXPECT_EQ(out.rects[id + 1].x() - 4, RightOf(out.rects[id])) << id;
        if (!c.anchored) {
            EXPECT_GT(out.rects[CAPTION_VIDEO_DETECTED].x(), SwitchEnd(in)) << "clear of the switch";
            EXPECT_EQ(c.width - 8, RightOf(out.rects[CAPTION_SEARCH_TYPE])) << "at the right edge";
        }
    }
    // A least width beyond the full box is the full box.
    CAPTION_LAYOUT_INPUT wide = Input(fits);
    wide.nSearchMinWidth = 400;
    EXPECT_EQ(300, LayoutCaption(wide).nSearchWidth);
}

TEST(CaptionLayoutTest, MaximizedShowsRestoreAndNormalShowsMaximize)
{
    for (bool maximized : {false, true}) {
        SCOPED_TRACE(maximized);
        const CAPTION_LAYOUT out = LayoutCaption(Input(1200, maximized));
        EXPECT_EQ(!maximized, out.visible[CAPTION_MAXIMIZE]);
        EXPECT_EQ(maximized, out.visible[CAPTION_RESTORE]);
        EXPECT_EQ(maximized ? CAPTION_RESTORE : CAPTION_MAXIMIZE,
                  HitTestCaption(out.rects, out.visible, out.rects[CAPTION_MAXIMIZE].center()));
    }
}

// The search box shows while its left edge is at least 100 pixels from the
// window's right edge; hidden, it cannot be hit.
TEST(CaptionLayoutTest, SearchBoxHiddenCloserThan100PixelsToTheRightEdge)
{
    const int left = LayoutCaption(Input(400)).rects[CAPTION_SEARCH_BOX].x(); // anchored: fixed place
    struct Case
    {
        int room;
        bool shown;
    } cases[] = {{99, false}, {100, true}, {101, true}, {-20, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.room);
        const CAPTION_LAYOUT out = LayoutCaption(Input(left + c.room));
        ASSERT_TRUE(out.bAnchored);
        ASSERT_EQ(left, out.rects[CAPTION_SEARCH_BOX].x());
        EXPECT_EQ(c.shown, out.visible[CAPTION_SEARCH_BOX]);
        const QPoint inBox = out.rects[CAPTION_SEARCH_BOX].topLeft() + QPoint(2, 10);
        EXPECT_EQ(c.shown ? CAPTION_SEARCH_BOX : -1, HitTestCaption(out.rects, out.visible, inBox));
    }
}

TEST(CaptionLayoutTest, HitTestTakesTheFirstVisibleControlInIdOrder)
{
    for (int running : {0, 12}) {
        SCOPED_TRACE(running);
        const CAPTION_LAYOUT out = LayoutCaption(Input(1600, false, running));
        const QRect &counter = out.rects[CAPTION_COUNTER];
        const QRect &side = out.rects[CAPTION_DOWNLOAD_SIDE];
        EXPECT_EQ(running != 0, out.visible[CAPTION_COUNTER]);
        // Where the counter lies on the switch, the switch wins.
        EXPECT_EQ(CAPTION_DOWNLOAD_SIDE,
                  HitTestCaption(out.rects, out.visible, QPoint(counter.center().x(), side.y() + 1)));
        // Above the switch the counter answers only while it shows.
        EXPECT_EQ(running ? CAPTION_COUNTER : -1,
                  HitTestCaption(out.rects, out.visible, QPoint(counter.center().x(), side.y() - 1)));
    }
    const CAPTION_LAYOUT out = LayoutCaption(Input(1600));
    EXPECT_EQ(CAPTION_ICON, HitTestCaption(out.rects, out.visible, QPoint(8, 6)));
    EXPECT_EQ(-1, HitTestCaption(out.rects, out.visible, QPoint(7, 6)));
    EXPECT_EQ(-1, HitTestCaption(out.rects, out.visible, QPoint(800, 2)));
    EXPECT_EQ(CAPTION_CLOSE, HitTestCaption(out.rects, out.visible, QPoint(1600 - 9, 29)));
    EXPECT_EQ(-1, HitTestCaption(out.rects, out.visible, QPoint(1600 - 8, 29))); // one past its right edge
}

} // namespace
