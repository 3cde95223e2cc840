#include "dialogs/options/QNCaption.h"
#include "support/gui/Screenshots.h"

#include <gtest/gtest.h>

namespace {

TEST(QNCaptionTest, LightenTable)
{
    struct Case
    {
        uint32_t in, out;
    } cases[] = {
        {0xA8A8A8, 0xF4F4F4},                       // grey stays grey
        {0xB3B3B3, 0xFFFFFF},                       // lightness 0.7 of the scale: white
        {0xFFFFFF, 0xFFFFFF}, {0x000000, 0x4D4D4D}, // 72 of 240
        {0x0000FF, 0x9999FF},                       // pure red (red in the low byte): hue and saturation kept
        {0xFF0000, 0xFF9999},                       // pure blue
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.out, CQNCaption::Lighten(c.in)) << std::hex << c.in;
}

TEST(QNCaptionTest, PaintsTheGradientUnderTheTitle)
{
    for (const QString &title : {QString(), QStringLiteral("Connection")}) {
        CQNCaption caption(title);
        caption.resize(300, 30);
        const QImage shot = caption.grab().toImage();
        quarn::test::SaveScreenshot(shot, QStringLiteral("options-caption"),
                                    title.isEmpty() ? QStringLiteral("empty") : QStringLiteral("title"));
        // Base colour at the top, the lightened one at the bottom, at the right end
        // where no text is.
        EXPECT_NEAR(0xA8, qRed(shot.pixel(299, 0)), 2);
        EXPECT_NEAR(0xF4, qRed(shot.pixel(299, 29)), 3);
        if (title.isEmpty()) {
            // Only the background: every column alike.
            for (int y = 0; y < 30; ++y)
                EXPECT_EQ(shot.pixel(299, y), shot.pixel(12, y)) << y;
        } else {
            // Dark text from 10 pixels in.
            int dark = 0;
            for (int x = 0; x < 150; ++x)
                for (int y = 0; y < 30; ++y)
                    dark += qGray(shot.pixel(x, y)) < 80 ? (x < 10 ? 1000 : 1) : 0;
            EXPECT_GT(dark, 20);
            EXPECT_LT(dark, 1000);
        }
    }
}

} // namespace
