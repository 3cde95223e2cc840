#include "dialogs/common/ProgressBar.h"
#include "dialogs/common/SkinColors.h"
#include "support/gui/Screenshots.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

namespace {

const QColor kBack(Qt::magenta);
const QColor kTop(0xD6, 0xA7, 0x69); // flat bar, as the list draws it
const QColor kLabel(Qt::black);
const QColor kFilledLabel(Qt::white);

// Draws one cell of 100 x 20 at (0, 0) on a magenta image; the rectangle
// after the call is handed back.
QImage Draw(int percent, QRect &rect, int width = 100)
{
    QImage image(120, 24, QImage::Format_RGB32);
    image.fill(kBack);
    QPainter painter(&image);
    rect = QRect(0, 0, width, 20);
    DrawProgressCell(painter, kLabel, kFilledLabel, rect, percent, kTop, kTop);
    return image;
}

QColor At(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

// Text is drawn smoothed: the label colours are looked for as "near black"
// and "near white", the fills as exact colours.
bool Matches(const QColor &pixel, const QColor &color)
{
    if (color == kLabel)
        return pixel.red() < 90 && pixel.green() < 90 && pixel.blue() < 90;
    if (color == kFilledLabel)
        return pixel.red() > 240 && pixel.green() > 240 && pixel.blue() > 240;
    return pixel == color;
}

bool HasColorInColumns(const QImage &image, int x0, int x1, const QColor &color, int y0, int y1)
{
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y)
            if (Matches(At(image, x, y), color))
                return true;
    return false;
}

TEST(ProgressCell, EmptyBarHasFrameAndBackgroundOnly)
{
    QRect rect;
    const QImage image = Draw(0, rect);
    // L=1, T=0, R=98, B=19 after the adjustment.
    EXPECT_EQ(QRect(1, 0, 97, 19), rect);
    EXPECT_EQ(ColorFromRef(0x418BAD), At(image, 1, 5));   // left edge
    EXPECT_EQ(ColorFromRef(0x418BAD), At(image, 98, 5));  // right edge
    EXPECT_EQ(ColorFromRef(0x418BAD), At(image, 50, 19)); // bottom
    EXPECT_EQ(ColorFromRef(0xF1FCFF), At(image, 2, 5));   // highlight
    EXPECT_EQ(ColorFromRef(0xE0E0E0), At(image, 50, 10)); // inside: no fill, no label
    EXPECT_FALSE(HasColorInColumns(image, 3, 98, kTop, 2, 19));
    EXPECT_EQ(kBack, At(image, 0, 5)); // nothing left of the cell
    EXPECT_EQ(kBack, At(image, 99, 5));
    quarn::test::SaveScreenshot(image, QStringLiteral("progresscell"), QStringLiteral("empty"));
}

TEST(ProgressCell, FullBarFillsToTheRightEdgeWithTheFilledLabel)
{
    QRect rect;
    const QImage image = Draw(100, rect);
    EXPECT_EQ(kTop, At(image, 3, 4));
    EXPECT_EQ(kTop, At(image, 97, 4)); // R - 1
    EXPECT_EQ(ColorFromRef(0x418BAD), At(image, 98, 4));
    EXPECT_TRUE(HasColorInColumns(image, 3, 98, kFilledLabel, 2, 19)); // the label over the fill
    EXPECT_FALSE(HasColorInColumns(image, 3, 98, kLabel, 2, 19));
}

TEST(ProgressCell, TheLabelChangesColourAtTheEdgeOfTheFill)
{
    QRect rect;
    const QImage image = Draw(50, rect);
    // X0 = 3, Xf = 3 + 95 * 50 / 100 = 50.
    EXPECT_EQ(kTop, At(image, 49, 4));
    EXPECT_EQ(ColorFromRef(0xE0E0E0), At(image, 50, 4));
    EXPECT_TRUE(HasColorInColumns(image, 3, 50, kFilledLabel, 2, 19));
    EXPECT_FALSE(HasColorInColumns(image, 50, 98, kFilledLabel, 2, 19));
    EXPECT_TRUE(HasColorInColumns(image, 50, 98, kLabel, 2, 19));
    EXPECT_FALSE(HasColorInColumns(image, 3, 50, kLabel, 2, 19));
    quarn::test::SaveScreenshot(image, QStringLiteral("progresscell"), QStringLiteral("half"));
}

TEST(ProgressCell, NarrowOrHiddenCellsPaintNothingOutside)
{
    for (int width : {0, 1, 3, 4, 5}) {
        QRect rect;
        const QImage image = Draw(60, rect, width);
        for (int x = std::max(width, 1); x < 120; ++x)
            for (int y = 0; y < 24; ++y)
                ASSERT_EQ(kBack, At(image, x, y)) << "width " << width << " at " << x << "," << y;
    }
    QRect rect;
    const QImage over = Draw(250, rect); // clamped to 100
    EXPECT_EQ(kTop, At(over, 97, 4));
    EXPECT_EQ(kBack, At(over, 110, 4));
}

TEST(ProgressCell, TextCellAndTheControlsModes)
{
    QImage image(60, 20, QImage::Format_RGB32);
    image.fill(kBack);
    {
        QPainter painter(&image);
        DrawTextCell(painter, Qt::black, Qt::white, QString(), QRect(0, 0, 60, 20), Qt::AlignCenter);
    }
    EXPECT_EQ(SkinColor(SKINCOLOR_TEXT_CELL), At(image, 30, 10));

    CQNProgressBar bar;
    bar.resize(80, 20);
    bar.SetFramedText(QStringLiteral("x"), Qt::red, Qt::blue, Qt::AlignCenter);
    bar.SetText(QStringLiteral("y"), Qt::AlignCenter);
    bar.SetPercent(CQNProgressBar::ModeGrey, 40);
    QImage grey = bar.grab().toImage();
    EXPECT_EQ(ColorFromRef(0x418BAD), QColor(grey.pixel(0, 5)));
    bar.SetPercent(7, 40); // a mode the control does not know draws nothing
    EXPECT_EQ(7, bar.GetMode());
}

TEST(ProgressCell, TheLabelOverTheFillTakesTheColourThatReads)
{
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(ContrastRatio(Qt::white, Qt::white), 1.0, 0.01);
    // The list's bar colour is light: white on it was hard to read.
    const QColor listBar(105, 167, 214);
    EXPECT_EQ(ReadableTextColor(listBar), QColor(Qt::black));
    EXPECT_GE(ContrastRatio(ReadableTextColor(listBar), listBar), 4.5);
    EXPECT_EQ(ReadableTextColor(QColor(0x1F, 0x3A, 0x68)), QColor(Qt::white)) << "a dark fill keeps white";
    EXPECT_EQ(ReadableTextColor(QColor(0xE0, 0xE0, 0xE0)), QColor(Qt::black));
}

} // namespace
