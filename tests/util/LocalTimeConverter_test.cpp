#include "util/LocalTimeConverter.h"

#include "support/TimeZoneGuard.h"

#include <ctime>
#include <gtest/gtest.h>

namespace {

using quarn::test::TimeZoneGuard;

// Whether the time reads back as the calendar fields (normalised).
bool ReadsBackAs(int64_t t, const struct tm &fields)
{
    struct tm wanted = fields;
    timegm(&wanted); // normalises a day past the month's end, no zone involved
    const time_t value = static_cast<time_t>(t);
    struct tm local
    {
    };
    return localtime_r(&value, &local) != nullptr && local.tm_year == wanted.tm_year
        && local.tm_mon == wanted.tm_mon && local.tm_mday == wanted.tm_mday && local.tm_hour == wanted.tm_hour
        && local.tm_min == wanted.tm_min && local.tm_sec == wanted.tm_sec;
}

// Every half hour of two years, in zones with daylight saving either side of
// the equator, a half-hour offset and none: the converter gives what mktime
// gives. In the repeated hour, where mktime's answer depends on the time it
// converted before, it gives the first occurrence; in the skipped hour, a time
// that does not read back, as mktime's does not.
TEST(LocalTimeConverterTest, GivesWhatMktimeGives)
{
    const char *const zones[] = {"CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0",
                                 "AEST-10AEDT,M10.1.0,M4.1.0/3", "IST-5:30", "UTC0"};
    for (const char *zone : zones) {
        const TimeZoneGuard guard(zone);
        CLocalTimeConverter converter;
        int nDifferent = 0;
        int nRepeated = 0;
        for (int day = 0; day < 2 * 366 && nDifferent < 5; ++day) {
            for (int half = 0; half < 48; ++half) {
                struct tm tm
                {
                };
                tm.tm_year = 123;
                tm.tm_mon = 0;
                tm.tm_mday = 1 + day; // runs on through the months, as stored dates may
                tm.tm_hour = half / 2;
                tm.tm_min = half % 2 ? 30 : 0;
                tm.tm_sec = 15;
                tm.tm_isdst = -1;
                struct tm copy = tm;
                const int64_t want = static_cast<int64_t>(mktime(&copy));
                int64_t got = 0;
                EXPECT_EQ(1,
                          converter.ToTime(tm.tm_year, tm.tm_mon, tm.tm_mday, tm.tm_hour, tm.tm_min,
                                           tm.tm_sec, got));
                if (got == want)
                    continue;
                const bool bRepeated = ReadsBackAs(got, tm) && ReadsBackAs(want, tm) && got < want;
                const bool bSkipped = !ReadsBackAs(got, tm) && !ReadsBackAs(want, tm);
                nRepeated += bRepeated ? 1 : 0;
                if (!bRepeated && !bSkipped) {
                    ++nDifferent;
                    ADD_FAILURE() << zone << " day " << day << " half hour " << half << ": " << got
                                  << " != " << want;
                }
            }
        }
        EXPECT_LE(nRepeated, 8) << zone << ": only the repeated hours of two years may differ";
    }
}

TEST(LocalTimeConverterTest, RefusesTimesBefore1970)
{
    const TimeZoneGuard guard("UTC0");
    CLocalTimeConverter converter;
    int64_t out = 5;
    EXPECT_EQ(0, converter.ToTime(69, 11, 31, 23, 59, 59, out));
    EXPECT_EQ(0, out);
    EXPECT_EQ(1, converter.ToTime(70, 0, 1, 0, 0, 0, out));
    EXPECT_EQ(0, out);
}

} // namespace
