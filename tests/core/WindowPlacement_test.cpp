// The stored placement "WP": its 44 bytes, the screen maths and how a main
// window comes up from it.
#include "core/WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

// The first rectangle is the whole screen, the second its usable part. The 32-pixel panel makes
// screen and workspace coordinates differ on the primary; on the second screen they are equal.
// Index 0 is the fallback in the tests below.
const QList<SCREEN_AREA> kTwoScreens = {
    {QRect(0, 0, 1920, 1080), QRect(0, 32, 1920, 1048)},      // primary, panel on top
    {QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)}, // right of it
};

TEST(WindowPlacement, RecordIs44LittleEndianBytesAndOnlyAWholeOneReads)
{
    WINDOW_PLACEMENT p;
    p.showCmd = CWindowPlacement::SW_SHOWMAXIMIZED;
    // SetNormal turns position and size into edges: 100 + 800 = 900 and 50 + 600 = 650. These are
    // one past the last pixel, unlike QRect::right() and bottom(), which would give 899 and 649.
    p.SetNormal(QRect(100, 50, 800, 600));
    const QByteArray bytes = CWindowPlacement::Encode(p);
    ASSERT_EQ(bytes.size(), 44);
    // Three 32-bit fields, low byte first: the record length 44 (hex 2c), a zero, and showCmd 3.
    EXPECT_EQ(bytes.left(12), QByteArray::fromHex("2c0000000000000003000000"));
    // Four fields of -1, which a new WINDOW_PLACEMENT holds without being set.
    EXPECT_EQ(bytes.mid(12, 16), QByteArray::fromHex("ffffffffffffffffffffffffffffffff"));
    EXPECT_EQ(bytes.mid(28), QByteArray::fromHex("6400000032000000840300008a020000")); // 100, 50, 900, 650
    WINDOW_PLACEMENT back;
    ASSERT_TRUE(CWindowPlacement::Decode(bytes, back));
    EXPECT_EQ(back, p);
    EXPECT_EQ(back.Normal(), QRect(100, 50, 800, 600));

    // One object goes through all the refusals, so the comparison at the end catches a write by
    // any of them.
    WINDOW_PLACEMENT untouched;
    EXPECT_FALSE(CWindowPlacement::Decode(bytes.left(43), untouched)) << "short";
    EXPECT_FALSE(CWindowPlacement::Decode(bytes + '\0', untouched)) << "long";
    QByteArray wrongLength = bytes;
    // The array still has 44 bytes; the stored length alone is wrong, so Decode has to check both.
    wrongLength[0] = 40;
    EXPECT_FALSE(CWindowPlacement::Decode(wrongLength, untouched)) << "length field";
    WINDOW_PLACEMENT inverted = p;
    // Right becomes 95 with left at 100. Encode writes such a record as it is; the refusal is up
    // to Decode.
    inverted.right = inverted.left - 5;
    EXPECT_FALSE(CWindowPlacement::Decode(CWindowPlacement::Encode(inverted), untouched)) << "inside out";
    EXPECT_EQ(untouched, WINDOW_PLACEMENT {}) << "a refused record changes nothing";
}

TEST(WindowPlacement, WorkspaceCoordinatesAndClampingToScreensThatExist)
{
    // The usable area starts at y 32, so 232 on the screen is 200 in the workspace.
    const QRect onPrimary(200, 232, 800, 600);
    const QRect workspace = CWindowPlacement::ScreenToWorkspace(onPrimary, kTwoScreens[0]);
    EXPECT_EQ(workspace, QRect(200, 200, 800, 600)) << "shifted by the panel";
    EXPECT_EQ(CWindowPlacement::WorkspaceToScreen(workspace, kTwoScreens[0]), onPrimary);

    // The result is an index into the list, not a screen.
    EXPECT_EQ(CWindowPlacement::NearestScreen(QRect(2000, 100, 300, 300), kTwoScreens), 1);
    EXPECT_EQ(CWindowPlacement::NearestScreen(QRect(9000, 9000, 10, 10), kTwoScreens), 0)
        << "on none: primary";

    struct CASE
    {
        QRect in;
        QRect out;
    };
    // Size is limited first, then position. For the rectangle at 9000, x is 1920 - 800 = 1120 and
    // y is 32 + 1048 - 600 = 480 on the primary. The last one overlaps the second screen and stays
    // there: 3200 - 400 = 2800 and 1024 - 400 = 624.
    const CASE cases[] = {
        {QRect(100, 100, 800, 600), QRect(100, 100, 800, 600)},    // inside: unchanged
        {QRect(9000, 9000, 800, 600), QRect(1120, 480, 800, 600)}, // on a screen that is gone
        {QRect(-500, -400, 800, 600), QRect(0, 32, 800, 600)},     // off the top left
        {QRect(0, 0, 5000, 3000), QRect(0, 32, 1920, 1048)},       // larger than the screen
        {QRect(3000, 900, 400, 400), QRect(2800, 624, 400, 400)},  // hanging off the second screen
    };
    for (const CASE &c : cases)
        EXPECT_EQ(CWindowPlacement::ClampToScreens(c.in, kTwoScreens), c.out) << c.in.x() << "," << c.in.y();
}

TEST(WindowPlacement, HowTheWindowComesUp)
{
    using SHOW = CWindowPlacement::SHOW;
    WINDOW_PLACEMENT normal;
    normal.SetNormal(QRect(100, 100, 900, 700)); // workspace of the primary
    WINDOW_PLACEMENT maximised = normal;
    maximised.showCmd = CWindowPlacement::SW_SHOWMAXIMIZED;
    WINDOW_PLACEMENT minimised = normal;
    minimised.showCmd = CWindowPlacement::SW_SHOWMINIMIZED;
    WINDOW_PLACEMENT lost = normal;
    lost.SetNormal(QRect(7000, 100, 900, 700));

    // Nothing stored: maximised; restored, two thirds of the primary's usable area, centred.
    auto plan = CWindowPlacement::Plan(false, {}, false, true, kTwoScreens, QSize(640, 600));
    // The rectangle is what the window returns to when it is no longer maximised, so a maximised
    // plan still carries geometry.
    EXPECT_EQ(plan, (CWindowPlacement::SHOW_PLAN {SHOW::Maximized, true, true, QRect(320, 207, 1280, 698)}));
    plan = CWindowPlacement::Plan(false, {}, false, false, kTwoScreens, QSize(640, 600));
    EXPECT_FALSE(plan.bPosition) << "Wayland: size only";

    plan = CWindowPlacement::Plan(true, normal, false, true, kTwoScreens);
    // The stored y of 100 is a workspace value; adding the panel's 32 gives 132 on the screen.
    EXPECT_EQ(plan, (CWindowPlacement::SHOW_PLAN {SHOW::Normal, true, true, QRect(100, 132, 900, 700)}));

    plan = CWindowPlacement::Plan(true, maximised, false, true, kTwoScreens);
    EXPECT_EQ(plan.show, SHOW::Maximized) << "maximised on its own screen";
    EXPECT_TRUE(plan.bGeometry);

    EXPECT_EQ(CWindowPlacement::Plan(true, minimised, false, true, kTwoScreens).show, SHOW::Normal)
        << "a stored minimised window comes up normal";
    // The request to start minimised overrides the stored state, and in the next check the
    // maximised default too.
    EXPECT_EQ(CWindowPlacement::Plan(true, normal, true, true, kTwoScreens).show, SHOW::Minimized)
        << "start minimised";
    EXPECT_EQ(CWindowPlacement::Plan(false, {}, true, true, kTwoScreens).show, SHOW::Minimized);

    // x 7000 lies on neither screen. The check asks for the usable area of one of them, so a
    // window under the panel would fail.
    plan = CWindowPlacement::Plan(true, lost, false, true, kTwoScreens);
    EXPECT_TRUE(kTwoScreens[0].available.contains(plan.geometry)
                || kTwoScreens[1].available.contains(plan.geometry))
        << "pulled onto a screen that exists";

    plan = CWindowPlacement::Plan(true, normal, false, false, kTwoScreens);
    EXPECT_FALSE(plan.bPosition) << "Wayland: size only";
    // The stored size survives even where the position can't be applied.
    EXPECT_EQ(plan.geometry.size(), QSize(900, 700));
}

TEST(WindowPlacement, FirstStartRectIsTwoThirdsCentredWithinTheMinimumAndTheScreen)
{
    struct CASE
    {
        QRect available;
        QRect out;
    };
    const QSize minimum(640, 600);
    // Fractions are cut off: two thirds of 1048 is 698, and y is 32 + (1048 - 698) / 2 = 207. On
    // 1024 x 768 the height of 512 is raised to 600, so y is 84. On 600 x 500 the minimum would
    // not fit, so the screen's size has the last word.
    const CASE cases[] = {
        {QRect(0, 0, 1920, 1080), QRect(320, 180, 1280, 720)},
        {QRect(0, 32, 1920, 1048), QRect(320, 207, 1280, 698)},       // below a top panel
        {QRect(1920, 0, 1024, 768), QRect(1920 + 171, 84, 682, 600)}, // the minimum height wins
        {QRect(0, 0, 600, 500), QRect(0, 0, 600, 500)},               // a screen smaller than the minimum
    };
    for (const CASE &c : cases)
        EXPECT_EQ(CWindowPlacement::FirstStartRect(c.available, minimum), c.out) << c.available.width();
}

TEST(WindowPlacement, FromWindowKeepsWorkspaceCoordinates)
{
    // The reverse of Plan: a screen rectangle goes in, and the panel's 32 pixels are taken off
    // before it is stored.
    const WINDOW_PLACEMENT p =
        CWindowPlacement::FromWindow(QRect(300, 332, 800, 600), false, false, kTwoScreens);
    EXPECT_EQ(p.showCmd, CWindowPlacement::SW_SHOWNORMAL);
    EXPECT_EQ(p.Normal(), QRect(300, 300, 800, 600));
    // The second screen has no panel, so nothing is taken off; shifting by the primary's offset
    // would give y -22.
    EXPECT_EQ(CWindowPlacement::FromWindow(QRect(2000, 10, 800, 600), true, false, kTwoScreens).Normal(),
              QRect(2000, 10, 800, 600));
    EXPECT_EQ(CWindowPlacement::FromWindow(QRect(0, 0, 10, 10), true, false, kTwoScreens).showCmd,
              CWindowPlacement::SW_SHOWMAXIMIZED);
    // Saved and read back, it comes up where it was.
    EXPECT_EQ(CWindowPlacement::Plan(true, p, false, true, kTwoScreens).geometry, QRect(300, 332, 800, 600));
}

} // namespace
