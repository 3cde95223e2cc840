/*
 * Exercises small static helpers behind the options pages, so no dialog is built. Each test feeds
 * literal input and compares the result with a literal or with a language text loaded by number.
 * The scheduler part is the one that depends on the environment: clock text follows the local time
 * zone, so a guard pins the zone before that text is compared. The colour checks cover both
 * directions of the conversion and a round trip.
 */
#include "dialogs/options/ColoursOptionsDialog.h"
#include "dialogs/options/OptionsPageRules.h"
#include "dialogs/options/UserAgentList.h"
#include "support/TimeZoneGuard.h"
#include "util/LanguageText.h"

#include <gtest/gtest.h>

TEST(OptionsPageRules, SoundNames)
{
    // Starts false so that the first check proves the call writes the flag for a usable path.
    bool usable = false;
    EXPECT_EQ(COptionsPageRules::SoundShownName(QStringLiteral("/usr/share/sounds/done.wav"), usable),
              QStringLiteral("done.wav"));
    EXPECT_TRUE(usable);
    EXPECT_EQ(COptionsPageRules::SoundShownName(QString(), usable), CLanguageText::Load(288));
    EXPECT_FALSE(usable);
    // A bare file name without a folder is treated like an empty path: the placeholder text comes
    // back and the flag is cleared again.
    EXPECT_EQ(COptionsPageRules::SoundShownName(QStringLiteral("done.wav"), usable),
              CLanguageText::Load(288));
    EXPECT_FALSE(usable);
}

TEST(OptionsPageRules, SchedulerTimes)
{
    // The upper bounds are inclusive: 24 hours and 60 minutes pass unchanged, while 30 and 99 are
    // cut down to them.
    const SYSTEMTIME duration = COptionsPageRules::Duration(24, 60);
    EXPECT_EQ(duration.wHour, 24);
    EXPECT_EQ(duration.wMinute, 60);
    const SYSTEMTIME clamped = COptionsPageRules::Duration(30, 99);
    EXPECT_EQ(clamped.wHour, 24);
    EXPECT_EQ(clamped.wMinute, 60);
    EXPECT_EQ(clamped.wYear + clamped.wSecond + clamped.wDay, 0);

    // The field order is year, month, day of week, day, hour, minute, second, millisecond. The
    // merge takes hour 22 and minute 45 from the second value but keeps second 30 from the first.
    const SYSTEMTIME date {2026, 12, 4, 17, 9, 15, 30, 0};
    const SYSTEMTIME time {2000, 1, 6, 1, 22, 45, 0, 0};
    const SYSTEMTIME merged = COptionsPageRules::OnceTime(date, time);
    EXPECT_EQ(merged.wYear, 2026);
    EXPECT_EQ(merged.wDay, 17);
    EXPECT_EQ(merged.wHour, 22);
    EXPECT_EQ(merged.wMinute, 45);
    EXPECT_EQ(merged.wSecond, 30);

    quarn::test::TimeZoneGuard zone("UTC");
    EXPECT_EQ(COptionsPageRules::ClockText(1797500000, QStringLiteral("%Y-%m-%d %H:%M:%S")),
              QStringLiteral("2026-12-17 09:33:20"));
    // A format without conversions would be copied whole, so 200 characters in must still give at
    // most 128 out.
    EXPECT_LE(COptionsPageRules::ClockText(0, QString(200, QLatin1Char('x'))).size(), 128);
}

TEST(OptionsPageRules, StartSettingAndColours)
{
    for (uint32_t stored : {0u, 2u, 4u, 7u})
        EXPECT_EQ(COptionsPageRules::PageStartSetting(stored), 2u);
    EXPECT_EQ(COptionsPageRules::PageStartSetting(1), 1u);
    EXPECT_EQ(COptionsPageRules::PageStartSetting(3), 3u);

    // The stored number keeps red in its low byte: 0x428200 splits into blue 0x42, green 0x82 and
    // red 0x00.
    EXPECT_EQ(CColoursOptionsDialog::ColorOf(0x428200), QColor(0x00, 0x82, 0x42));
    EXPECT_EQ(CColoursOptionsDialog::ColorRefOf(QColor(0x12, 0x34, 0x56)), 0x563412u);
    EXPECT_EQ(CColoursOptionsDialog::ColorRefOf(CColoursOptionsDialog::ColorOf(0x00FFFF)), 0x00FFFFu);
}

TEST(UserAgentList, EntriesMatchWithoutCase)
{
    EXPECT_EQ(CUserAgentList::IndexOf(QString()), CUserAgentList::kNone);
    EXPECT_EQ(CUserAgentList::IndexOf(CUserAgentList::ProductText().toUpper()), CUserAgentList::kProduct);
    EXPECT_EQ(CUserAgentList::IndexOf(QStringLiteral("mozilla/4.05 [EN] (win98; i))")), 10);
    EXPECT_EQ(CUserAgentList::IndexOf(
                  QStringLiteral("Mozilla/5.001 (windows; U; NT4.0; en-us) Gecko/25250101 ")),
              11);
    EXPECT_EQ(CUserAgentList::IndexOf(QStringLiteral("Something else")), CUserAgentList::kCustom);
    EXPECT_EQ(CUserAgentList::TextOf(7),
              QStringLiteral("Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.0; SLCC1; .NE)"));
    EXPECT_EQ(CUserAgentList::LabelId(12), 465u);
}
