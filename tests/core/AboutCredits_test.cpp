/*
 * Drives CAboutCredits by hand, with no timer or window. Typed characters go in one at a time
 * through Feed until the sequence arms it. Start then puts up the first frame, and each Tick moves
 * to the next until it returns false and the texts go empty.
 */
#include "core/AboutCredits.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

TEST(AboutCreditsTest, TheWholeSequenceInOrderArmsTheAnimation)
{
    const struct
    {
        const char *typed;
        bool armed;
    } cases[] = {
        {"quarn", true}, {"QuArN", true}, {"qquarn", true},  {"xyquarn", true}, {"quarnzz", true},
        {"quar", false}, {"quam", false}, {"qu arn", false}, {"quaqrn", false}, {"", false},
    };
    for (const auto &c : cases) {
        CAboutCredits credits;
        for (const QChar ch : QString::fromLatin1(c.typed))
            credits.Feed(ch);
        EXPECT_EQ(c.armed, credits.IsArmed()) << c.typed;
    }
}

TEST(AboutCreditsTest, TheAnimationTypesEachLineWithASpinnerAndEnds)
{
    CAboutCredits credits;
    EXPECT_FALSE(credits.IsRunning());
    EXPECT_TRUE(credits.CreditLine().isEmpty());
    credits.Start();
    QStringList whole;
    QSet<QString> spinners;
    // Counting starts at 1 because Start already shows a frame. The last Tick returns false, so
    // the increment is skipped and the count equals the frames shown. The limit of 10000 ends the
    // loop if the animation does not.
    int frames = 1;
    do {
        ASSERT_TRUE(credits.IsRunning());
        const QString line = credits.CreditLine();
        EXPECT_FALSE(line.isEmpty()) << frames;
        if (CAboutCredits::Lines().contains(line) && (whole.isEmpty() || whole.last() != line))
            whole << line;
        spinners << credits.Spinner();
    } while (credits.Tick() && ++frames < 10000);
    EXPECT_EQ(CAboutCredits::FrameCount(), frames);
    // Short: a few seconds at 50 ms a frame.
    EXPECT_LE(frames * CAboutCredits::kTickMs, 5000);
    EXPECT_EQ(CAboutCredits::Lines(), whole) << "every line is shown whole, in order";
    EXPECT_EQ(4, spinners.size());
    EXPECT_FALSE(credits.IsRunning());
    EXPECT_TRUE(credits.CreditLine().isEmpty());
    EXPECT_TRUE(credits.Spinner().isEmpty());
    EXPECT_FALSE(credits.Tick());
}

} // namespace
