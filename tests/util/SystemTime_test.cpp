/*
 * Checks the reading of the UTC clock, the conversion to local time and the 14-digit local time
 * stamp. The conversion takes no zone argument and follows the zone in force, so tests with fixed
 * results set one first through a guard. Invalid input gives 0 and a zeroed result.
 */
#include "util/SystemTime.h"

#include "support/TimeZoneGuard.h"

#include <QRegularExpression>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace {

using ZoneGuard = quarn::test::TimeZoneGuard;

SYSTEMTIME Utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    SYSTEMTIME t;
    t.wYear = quint16(y);
    t.wMonth = quint16(mo);
    t.wDay = quint16(d);
    t.wHour = quint16(h);
    t.wMinute = quint16(mi);
    t.wSecond = quint16(s);
    t.wMilliseconds = quint16(ms);
    return t;
}

} // namespace

TEST(SystemTime, UtcNowIsAValidTime)
{
    SYSTEMTIME now;
    GetUTCTime(now);
    const time_t seconds = time(nullptr);
    struct tm tm
    {
    };
    // The clock moves between the two readings, so the finer fields are checked for range, not for
    // equality.
    gmtime_r(&seconds, &tm);
    EXPECT_EQ(now.wYear, tm.tm_year + 1900);
    EXPECT_GE(now.wMonth, 1);
    EXPECT_LE(now.wMonth, 12);
    EXPECT_LE(now.wDayOfWeek, 6);
    EXPECT_LE(now.wMilliseconds, 999);
}

TEST(SystemTime, LocalTimeFollowsTheZoneAcrossDaylightSaving)
{
    // Berlin is one hour ahead of UTC in winter and two in summer. 00:30 and 01:30 UTC on 27
    // October therefore both give 02:30, so a stamp does not identify a single instant.
    ZoneGuard zone("Europe/Berlin");
    const struct
    {
        SYSTEMTIME utc;
        const char *stamp;
    } cases[] = {
        {Utc(2024, 3, 31, 0, 59, 59), "20240331015959"}, // last second of winter time
        {Utc(2024, 3, 31, 1, 0, 0), "20240331030000"},   // clocks jump to 03:00
        {Utc(2024, 10, 27, 0, 30, 0), "20241027023000"}, // first 02:30 (summer time)
        {Utc(2024, 10, 27, 1, 30, 0), "20241027023000"}, // second 02:30 (winter time)
        {Utc(2024, 12, 31, 23, 5, 9), "20250101000509"}, // into the next year
        {Utc(1999, 2, 28, 9, 0, 0), "19990228100000"},
    };
    for (const auto &c : cases) {
        QString stamp;
        FormatTimeStamp(c.utc, stamp);
        EXPECT_EQ(stamp, c.stamp);
    }

    SYSTEMTIME local;
    ASSERT_EQ(UTCToLocalTime(Utc(2024, 2, 29, 22, 15, 0, 123), local), 1);
    EXPECT_EQ(local.wDay, 29);
    EXPECT_EQ(local.wHour, 23);
    // Utc() sets no weekday, so the 4 must be worked out from the date.
    EXPECT_EQ(local.wDayOfWeek, 4) << "Thursday";
    EXPECT_EQ(local.wMilliseconds, 123);
}

TEST(SystemTime, InvalidTimesAreRefused)
{
    ZoneGuard zone("UTC");
    // 29 February 2023 does not exist, and 1600 lies below 1601, the first year this time type
    // covers.
    for (const SYSTEMTIME &bad :
         {Utc(2023, 2, 29, 0, 0, 0), Utc(2024, 13, 1, 0, 0, 0), Utc(2024, 1, 0, 0, 0, 0),
          Utc(2024, 1, 1, 24, 0, 0), Utc(2024, 1, 1, 0, 60, 0), Utc(2024, 1, 1, 0, 0, 60),
          Utc(2024, 1, 1, 0, 0, 0, 1000), Utc(1600, 1, 1, 0, 0, 0), SYSTEMTIME {}}) {
        SYSTEMTIME local;
        // A nonzero start value shows that the zero comes from the refused call.
        local.wYear = 77;
        EXPECT_EQ(UTCToLocalTime(bad, local), 0);
        EXPECT_EQ(local.wYear, 0) << "zeroed";
    }
}

TEST(SystemTime, StampOfNowHasFourteenDigits)
{
    SYSTEMTIME now;
    GetUTCTime(now);
    QString stamp;
    FormatTimeStamp(now, stamp);
    EXPECT_TRUE(QRegularExpression("^\\d{14}$").match(stamp).hasMatch()) << stamp.toStdString();
}
