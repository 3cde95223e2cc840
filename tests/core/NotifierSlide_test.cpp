/*
 * Drives CNotifierSlide on a fake host whose clock moves just when a test calls Advance, so a
 * slide of several seconds runs at once and the same way each time. The slide starts and stops
 * numbered timers on the host; Advance hands due timers back to OnTimer, which moves the window
 * and changes the state. Tests therefore call SetSize, then Show, then Advance, and compare the
 * state, the window position and the timers left running. With slides of 200 ms and a stay of 3000
 * ms, a notice begins to leave at about 3.2 s.
 */
#include "core/NotifierSlide.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A fake clock behind the slide's three timers and a fake desktop.
class FakeHost : public INotifierHost
{
public:
    struct TIMER
    {
        int interval;
        // A point on the fake clock, not a remaining time.
        long long due;
    };
    // Starting a number that already runs replaces its entry, so the full interval counts again
    // from now.
    void StartTimer(int n, int ms) override { timers[n] = TIMER {ms, now + ms}; }
    void StopTimer(int n) override { timers.erase(n); }
    void PlaceWindow(const QPoint &p, const QSize &s) override
    {
        pos = p;
        size = s;
    }
    void ShowWindow() override { visible = true; }
    void HideWindow() override { visible = false; }
    void Redraw() override { ++redraws; }
    QRect WorkArea() const override { return work; }
    QSize ScreenSize() const override { return screen; }
    int StayMs() const override { return 3000; }

    // Runs the clock forward, firing due timers in time order.
    void Advance(CNotifierSlide &slide, long long ms)
    {
        // Each round looks for the earliest timer due by the end; of two due together, the lower
        // number goes first. The search starts afresh every time because OnTimer may add or remove
        // timers.
        const long long end = now + ms;
        for (;;) {
            auto next = timers.end();
            for (auto it = timers.begin(); it != timers.end(); ++it)
                if (it->second.due <= end && (next == timers.end() || it->second.due < next->second.due))
                    next = it;
            if (next == timers.end())
                break;
            // The clock stands at the due time during the call, so a timer started inside OnTimer
            // counts from there and not from the end of the whole advance.
            now = next->second.due;
            // Set before the call, since OnTimer may stop this very timer and erase the entry. An
            // interval of 0 would leave the timer due at once again and the loop would not end.
            next->second.due += next->second.interval;
            slide.OnTimer(next->first);
        }
        now = end;
    }

    long long now = 0;
    std::map<int, TIMER> timers;
    QPoint pos;
    QSize size;
    bool visible = false;
    int redraws = 0;
    // 40 pixels less than the screen at the lower edge, so the panel is at the bottom unless a
    // test changes this.
    QRect work {0, 0, 1920, 1040};
    QSize screen {1920, 1080};
};

NOTICE_TEXTS Notice(const char *name)
{
    NOTICE_TEXTS texts;
    texts.strName = QString::fromLatin1(name);
    texts.strFolder = QStringLiteral("/dl/");
    texts.strSize = QStringLiteral("1 KB");
    return texts;
}

// The side is where the work area falls short of the screen: a left edge of 60 means left, a top
// of 40 means top, and a width of 1860 out of 1920 starting at 0 means right.
TEST(NotifierSlideTest, TheTaskbarSideComesFromTheWorkArea)
{
    const QSize screen(1920, 1080);
    EXPECT_EQ(CNotifierSlide::Bottom, CNotifierSlide::TaskbarSide(QRect(0, 0, 1920, 1040), screen));
    EXPECT_EQ(CNotifierSlide::Right, CNotifierSlide::TaskbarSide(QRect(0, 0, 1860, 1080), screen));
    EXPECT_EQ(CNotifierSlide::Left, CNotifierSlide::TaskbarSide(QRect(60, 0, 1860, 1080), screen));
    EXPECT_EQ(CNotifierSlide::Top, CNotifierSlide::TaskbarSide(QRect(0, 40, 1920, 1040), screen));
    // An auto-hidden panel: the whole screen, the bottom edge.
    EXPECT_EQ(CNotifierSlide::Bottom, CNotifierSlide::TaskbarSide(QRect(0, 0, 1920, 1080), screen));
}

// The distance is the popup's width for the left and right edges and its height for top and
// bottom. So 200 ms over 200 pixels is 100 steps of 2 ms, and over 100 pixels it is 50 steps of 4
// ms.
TEST(NotifierSlideTest, TickIntervalsAreTheTimePerTwoPixelsAndNeverZero)
{
    const QSize popup(200, 100);
    EXPECT_EQ(2, CNotifierSlide::TickInterval(CNotifierSlide::Right, 200, popup));
    EXPECT_EQ(2, CNotifierSlide::TickInterval(CNotifierSlide::Left, 200, popup));
    EXPECT_EQ(4, CNotifierSlide::TickInterval(CNotifierSlide::Top, 200, popup));
    EXPECT_EQ(20, CNotifierSlide::TickInterval(CNotifierSlide::Bottom, 1000, popup));
    // No skin yet (0 x 0) or a 1-pixel skin: no division by zero.
    EXPECT_EQ(200, CNotifierSlide::TickInterval(CNotifierSlide::Bottom, 200, QSize(0, 0)));
    // Half of one pixel is 0 in whole numbers, so the step count is held at 1 and the single step
    // takes the whole 200 ms.
    EXPECT_EQ(200, CNotifierSlide::TickInterval(CNotifierSlide::Right, 200, QSize(1, 1)));
    // No time over 100 steps would give 0, so the interval is raised to 1.
    EXPECT_EQ(1, CNotifierSlide::TickInterval(CNotifierSlide::Right, 0, popup));
}

// The popup starts just outside the work area and moves in by its own size. At the bottom, x is
// 1920 - 200 = 1720 and y goes from 1040 to 1040 - 100 = 940; at the left, x goes from 60 - 200 =
// -140 to 60.
TEST(NotifierSlideTest, SlidesInFromBehindThePanelStaysAndSlidesOutOnEachEdge)
{
    struct EDGE
    {
        QRect work;
        CNotifierSlide::Side side;
        QPoint start;
        QPoint shown;
    };
    const QSize popup(200, 100);
    const EDGE edges[] = {
        {QRect(0, 0, 1920, 1040), CNotifierSlide::Bottom, QPoint(1720, 1040), QPoint(1720, 940)},
        {QRect(0, 0, 1860, 1080), CNotifierSlide::Right, QPoint(1860, 980), QPoint(1660, 980)},
        {QRect(60, 0, 1860, 1080), CNotifierSlide::Left, QPoint(-140, 980), QPoint(60, 980)},
        {QRect(0, 40, 1920, 1040), CNotifierSlide::Top, QPoint(1720, -60), QPoint(1720, 40)},
    };
    for (const EDGE &edge : edges) {
        FakeHost host;
        host.work = edge.work;
        CNotifierSlide slide(host);
        slide.SetSize(popup);
        slide.Show(Notice("a.zip"), 200, 200);
        EXPECT_EQ(edge.side, slide.GetSide());
        EXPECT_EQ(edge.start, slide.Start());
        EXPECT_EQ(edge.start, host.pos);
        EXPECT_TRUE(host.visible);
        EXPECT_EQ(CNotifierSlide::SlidingIn, slide.GetState());
        // Long enough for the slide-in of about 200 ms and well short of the end of the stay.
        host.Advance(slide, 1000);
        EXPECT_EQ(CNotifierSlide::Staying, slide.GetState()) << edge.side;
        EXPECT_EQ(edge.shown, host.pos) << edge.side;
        // The whole popup has to lie inside the work area, so no part of it covers the panel.
        EXPECT_TRUE(edge.work.contains(QRect(host.pos, popup))) << edge.side;
        host.Advance(slide, 2300); // the stay ends at about 3.2 s
        EXPECT_EQ(CNotifierSlide::SlidingOut, slide.GetState()) << edge.side;
        host.Advance(slide, 1000);
        EXPECT_EQ(CNotifierSlide::Idle, slide.GetState()) << edge.side;
        EXPECT_FALSE(host.visible);
        // Timers repeat until they are stopped, so one left here would go on firing for a hidden
        // window.
        EXPECT_TRUE(host.timers.empty());
    }
}

TEST(NotifierSlideTest, ASecondNoticeWhileInViewBecomesTheGeneralNoticeAndRestartsTheStay)
{
    FakeHost host;
    CNotifierSlide slide(host);
    slide.SetSize(QSize(200, 100));
    slide.Show(Notice("a.zip"), 200, 200);
    host.Advance(slide, 20);
    slide.Show(Notice("b.zip"), 200, 200); // while sliding in
    EXPECT_TRUE(slide.Texts().IsEmpty());
    EXPECT_EQ(CNotifierSlide::SlidingIn, slide.GetState());
    host.Advance(slide, 1000);
    ASSERT_EQ(CNotifierSlide::Staying, slide.GetState());
    // The clock now stands at 2520 ms. The notice that follows moves the end of the stay from
    // about 3200 to 5520.
    host.Advance(slide, 1500);
    slide.Show(Notice("c.zip"), 200, 200); // while staying: the full stay again
    EXPECT_TRUE(slide.Texts().IsEmpty());
    // At 5420 ms the first stay would be long over, but the restarted one still runs; the next 200
    // ms pass its end.
    host.Advance(slide, 2900);
    EXPECT_EQ(CNotifierSlide::Staying, slide.GetState());
    host.Advance(slide, 200);
    EXPECT_EQ(CNotifierSlide::SlidingOut, slide.GetState());
}

TEST(NotifierSlideTest, ANoticeWhileSlidingOutComesBackAtOnceWithItsTexts)
{
    FakeHost host;
    CNotifierSlide slide(host);
    slide.SetSize(QSize(200, 100));
    slide.Show(Notice("a.zip"), 200, 200);
    host.Advance(slide, 3244); // 9 ticks into the slide-out
    ASSERT_EQ(CNotifierSlide::SlidingOut, slide.GetState());
    // Makes sure the window has left its resting place, so finding it there again after the next
    // notice proves that it was moved back.
    ASSERT_NE(QPoint(1720, 940), host.pos);
    slide.Show(Notice("b.zip"), 200, 200);
    EXPECT_EQ(QStringLiteral("b.zip"), slide.Texts().strName);
    EXPECT_EQ(QPoint(1720, 940), host.pos);
    EXPECT_EQ(CNotifierSlide::SlidingOut, slide.GetState()); // until the next slide-out tick
    // The stay timer alone will bring the next slide-out, since the slide-out timer was stopped.
    // Had both gone on, the window would have kept moving away during its stay.
    EXPECT_EQ(1u, host.timers.count(CNotifierSlide::TimerStay));
    EXPECT_EQ(0u, host.timers.count(CNotifierSlide::TimerSlideOut));

    // A click hides it now: every timer stops, so the stay timer cannot later
    // start a slide-out of a hidden window and leave the state off Idle.
    slide.Hide();
    EXPECT_TRUE(host.timers.empty());
    // Far longer than a stay, so a timer that survived Hide would have changed the state by now.
    host.Advance(slide, 10000);
    EXPECT_EQ(CNotifierSlide::Idle, slide.GetState());
    slide.Show(Notice("c.zip"), 200, 200);
    EXPECT_EQ(CNotifierSlide::SlidingIn, slide.GetState());
    EXPECT_TRUE(host.visible);
}

TEST(NotifierSlideTest, AnUpdateNoticeWaitsForTheNoticeOnScreen)
{
    FakeHost host;
    CNotifierSlide slide(host);
    slide.SetSize(QSize(200, 100));
    slide.Show(Notice("a.zip"), 200, 200);
    host.Advance(slide, 500);
    slide.ShowUpdateNotice(QStringLiteral("6.3"), QStringLiteral("A new version is out"));
    EXPECT_TRUE(slide.IsUpdatePending());
    EXPECT_FALSE(slide.IsUpdateShowing());
    // The clock reaches 3500 ms: the first notice is gone at about 3.4 s, and the update notice is
    // still inside its own slide-in of one second.
    host.Advance(slide, 3000);
    // The first notice slid out and the update notice came in its place.
    EXPECT_TRUE(slide.IsUpdateShowing());
    EXPECT_FALSE(slide.IsUpdatePending());
    EXPECT_EQ(CNotifierSlide::SlidingIn, slide.GetState());
    EXPECT_EQ(20, slide.SlideInTick()); // 1000 ms over the 50 steps of its height
    EXPECT_EQ(QStringLiteral("A new version is out"), slide.UpdateTitle());
    // Hiding also ends the update notice and leaves the slide idle, which the next step needs.
    slide.Hide();
    EXPECT_FALSE(slide.IsUpdateShowing());

    // Idle: shown at once.
    slide.ShowUpdateNotice(QStringLiteral("6.4"), QStringLiteral("Another"));
    EXPECT_TRUE(slide.IsUpdateShowing());
    EXPECT_EQ(CNotifierSlide::SlidingIn, slide.GetState());
}

} // namespace
