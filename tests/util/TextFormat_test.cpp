/*
 * Checks the size, duration and trimming helpers against fixed texts; the trim helpers change the
 * string they are given, so the trimming steps build on one another.
 */
#include "util/TextFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(TextFormatTest, FormatByteSizeTable)
{
    const struct
    {
        qint64 count;
        bool perSecond;
        const char *text;
    } cases[] = {
        {0, false, "0 Bytes"},
        {1023, false, "1023 Bytes"},
        {1024, false, "1.00 KB"},
        {1536, true, "1.50 KB/sec"},
        {1048575, false, "1024.00 KB"},
        {1048576, false, "1.00 MB"},
        {1073741823, false, "1024.00 MB"},
        {1073741824, false, "1.00 GB"},
        {5LL << 40, false, "5120.00 GB"},
        {-5, false, "-5 Bytes"},
        {-5, true, "-5 Bytes/sec"},
        {-(1LL << 33), false, "-8589934592 Bytes"}, // never cut to 32 bits
    };
    // The unit follows from the exact count, before rounding: 1048575 is below 1024 * 1024, so it
    // stays in KB and 1023.999 prints as 1024.00. A negative count is shown in Bytes.
    for (const auto &c : cases)
        EXPECT_EQ(FormatByteSize(c.count, c.perSecond), QString::fromLatin1(c.text)) << c.count;
}

TEST(TextFormatTest, FormatDurationTable)
{
    EXPECT_EQ(FormatDuration(0), QStringLiteral("0:00:00"));
    EXPECT_EQ(FormatDuration(3661), QStringLiteral("1:01:01"));
    EXPECT_EQ(FormatDuration(59), QStringLiteral("0:00:59"));
    EXPECT_EQ(FormatDuration(360000), QStringLiteral("100:00:00"));
}

TEST(TextFormatTest, TrimCharsAndBlanks)
{
    QString text = QStringLiteral("--ab-c--");
    TrimLeftChars(text, QStringLiteral("-"));
    EXPECT_EQ(text, QStringLiteral("ab-c--"));
    // The second argument is a set of characters, not a suffix: "-", "-", "c" and "-" go from the
    // right until "b" stops the trimming.
    TrimRightChars(text, QStringLiteral("-c"));
    EXPECT_EQ(text, QStringLiteral("ab"));
    TrimLeftChars(text, QString());
    EXPECT_EQ(text, QStringLiteral("ab"));
    QString all = QStringLiteral("xxx");
    TrimRightChars(all, QStringLiteral("x"));
    EXPECT_TRUE(all.isEmpty());

    EXPECT_TRUE(ContainsBlank(QStringLiteral("a b")));
    EXPECT_FALSE(ContainsBlank(QStringLiteral("a\tb")));
    EXPECT_FALSE(ContainsBlank(QString()));
}

} // namespace
