/*
 * Builds the status bar texts purely from the values passed in. The clock and schedule texts share
 * FormatLocalTime, and WidestTexts calls the same pane methods with extreme values, so a change to
 * a pane's wording also reaches the width it is sized by.
 */
#include "core/MainStatusTexts.h"

#include "util/LanguageText.h"
#include "util/ResourceIds.h"
#include "util/TextFormat.h"

QString CMainStatusTexts::FormatLocalTime(time_t when)
{
    struct tm local
    {
    };
    // A time the C library cannot convert gives an empty text, which leaves the panes' brackets
    // empty.
    if (!localtime_r(&when, &local))
        return QString();
    char buffer[64] = {};
    const size_t length = std::strftime(buffer, sizeof buffer, "%m/%d/%Y, %X", &local);
    return QString::fromLocal8Bit(buffer, qsizetype(length));
}

QString CMainStatusTexts::ClockPane(time_t now)
{
    return CLanguageText::Load(text_ids::kTextTime) + QStringLiteral(": [") + FormatLocalTime(now)
        + QStringLiteral("]");
}

QString CMainStatusTexts::SchedulePane(bool bStart, qint64 when, bool bArmed, time_t now)
{
    // Tested before bArmed, so a time that has passed reads as none ahead even when armed. Equal
    // counts as passed: 1000 at now 1000.
    if (when <= qint64(now))
        return CLanguageText::Load(bStart ? text_ids::kTextScheduledStartNoneAhead
                                          : text_ids::kTextScheduledStopNoneAhead);
    if (!bArmed)
        return CLanguageText::Load(bStart ? text_ids::kTextScheduledStartOff
                                          : text_ids::kTextScheduledStopOff);
    return CLanguageText::Load(bStart ? text_ids::kTextScheduledStart : text_ids::kTextScheduledStop)
        + QStringLiteral(": [") + FormatLocalTime(time_t(when)) + QStringLiteral("]");
}

QString CMainStatusTexts::SpeedPane(bool bHasSpeed, quint64 bytesPerSecond)
{
    if (!bHasSpeed || bytesPerSecond == 0)
        return CLanguageText::Load(text_ids::kTextSpeed) + CLanguageText::Load(text_ids::kTextIdle);
    return CLanguageText::Load(text_ids::kTextSpeed) + QStringLiteral(" [")
        + FormatByteSize(qint64(bytesPerSecond), true) + QStringLiteral(" ]");
}

QStringList CMainStatusTexts::WidestTexts(int nPane, time_t now)
{
    // December the 28th, 22:58:58 of next year: every field at its widest.
    struct tm wide = {};
    localtime_r(&now, &wide);
    // Next year keeps `later` ahead of `now` even on December 31, so SchedulePane does not take
    // its none-ahead branch.
    wide.tm_year += 1;
    wide.tm_mon = 11;
    wide.tm_mday = 28;
    wide.tm_hour = 22;
    wide.tm_min = 58;
    wide.tm_sec = 58;
    // Lets mktime work out daylight saving for December; the flag copied from a summer `now` could
    // shift the hour.
    wide.tm_isdst = -1;
    const time_t later = mktime(&wide);
    constexpr quint64 kWideSpeed = 999ull * 1024 * 1024 + 1000 * 1024; // "999.97 MB/sec"
    switch (nPane) {
    case 0:
        return {ClockPane(later)};
    case 1:
    case 2:
        // One call for each branch of SchedulePane: armed, switched off, and none ahead, reached
        // by passing `now` as the due time.
        return {SchedulePane(nPane == 1, later, true, now), SchedulePane(nPane == 1, later, false, now),
                SchedulePane(nPane == 1, now, true, now)};
    case 3:
        return {SpeedPane(false, 0), SpeedPane(true, kWideSpeed)};
    default:
        return {};
    }
}
