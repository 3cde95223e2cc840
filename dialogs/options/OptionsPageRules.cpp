/*
 * Holds the value conversions of the option pages as static functions without state, so they work
 * without any widget. The time functions accept incomplete or out-of-range input and turn it into
 * something a picker can show.
 */
#include "dialogs/options/OptionsPageRules.h"

#include "util/LanguageText.h"
#include "util/ResourceIds.h"

#include <QByteArray>
#include <QTime>

namespace {
constexpr size_t kClockTextMax = 128;
} // namespace

uint32_t COptionsPageRules::PageStartSetting(uint32_t stored)
{
    return stored == 1 || stored == 3 ? stored : 2;
}

// "/a/b.wav" gives "b.wav". A path ending in "/" counts as usable but gives an empty name.
QString COptionsPageRules::SoundShownName(const QString &path, bool &usable)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    usable = slash >= 0;
    return usable ? path.mid(slash + 1) : CLanguageText::Load(text_ids::kTextNone288);
}

SYSTEMTIME COptionsPageRules::Duration(uint32_t hours, uint32_t minutes)
{
    SYSTEMTIME duration {};
    // Clamped before narrowing to 16 bits: 70000 hours become 24, whereas a bare cast would give
    // 4464. Both limits are themselves allowed, so 24 hours 60 minutes is a possible result.
    duration.wHour = quint16(qMin<uint32_t>(hours, 24));
    duration.wMinute = quint16(qMin<uint32_t>(minutes, 60));
    return duration;
}

SYSTEMTIME COptionsPageRules::OnceTime(const SYSTEMTIME &date, const SYSTEMTIME &time)
{
    // Starts from the date's record, so its weekday and seconds carry over too.
    SYSTEMTIME merged = date;
    merged.wHour = time.wHour;
    merged.wMinute = time.wMinute;
    return merged;
}

// Date and time are checked separately: a valid date with hour 25 keeps the date and shows 00:00,
// and 31 February becomes today with the stored time.
SYSTEMTIME COptionsPageRules::ShownStartTime(const SYSTEMTIME &stored, const QDate &today)
{
    QDate date(stored.wYear, stored.wMonth, stored.wDay);
    if (!date.isValid())
        date = today;
    QTime time(stored.wHour, stored.wMinute);
    if (!time.isValid())
        time = QTime(0, 0);
    return SystemTimeOf(date, time);
}

// Expects a valid time: QTime::hour() is -1 for an invalid one, which would turn into 65535 here.
// ShownStartTime replaces invalid parts first.
SYSTEMTIME COptionsPageRules::SystemTimeOf(const QDate &date, const QTime &time)
{
    SYSTEMTIME t {};
    t.wYear = quint16(date.year());
    t.wMonth = quint16(date.month());
    // Qt counts Monday 1 to Sunday 7, so the remainder changes Sunday alone.
    t.wDayOfWeek = quint16(date.dayOfWeek() % 7); // Sunday 0
    t.wDay = quint16(date.day());
    t.wHour = quint16(time.hour());
    t.wMinute = quint16(time.minute());
    return t;
}

QString COptionsPageRules::ClockText(time_t now, const QString &format)
{
    struct tm local
    {
    };
    localtime_r(&now, &local);
    char buffer[kClockTextMax] = {};
    const QByteArray pattern = format.toUtf8();
    // The result must fit in 127 bytes of UTF-8 plus the terminator. If it does not, strftime
    // returns 0 and the text comes out empty, since the length and not the buffer's content
    // decides.
    const size_t length = strftime(buffer, sizeof buffer, pattern.constData(), &local);
    return QString::fromUtf8(buffer, qsizetype(length));
}
