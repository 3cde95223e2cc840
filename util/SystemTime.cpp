/*
 * Converts between the 16-bit calendar record and the C library's broken-down time, reads the
 * current UTC time and renders a local time stamp. FormatTimeStamp relies on UTCToLocalTime, which
 * validates the record, turns it into seconds since the epoch and breaks those down again in the
 * local zone. Milliseconds travel beside that path, because struct tm has no field for them.
 */
#include "util/SystemTime.h"

#include <ctime>

namespace {

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12 here, since it indexes the table; IsValid tests it before making
    // this call. February 1900 gives 28 and February 2000 gives 29.
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool IsValid(const SYSTEMTIME &t)
{
    return t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1
        && t.wDay <= DaysInMonth(t.wYear, t.wMonth) && t.wHour <= 23 && t.wMinute <= 59 && t.wSecond <= 59
        && t.wMilliseconds <= 999;
}

} // namespace

void SystemTimeFromTm(const struct tm &tm, quint16 milliseconds, SYSTEMTIME &out)
{
    out.wYear = quint16(tm.tm_year + 1900);
    out.wMonth = quint16(tm.tm_mon + 1);
    out.wDayOfWeek = quint16(tm.tm_wday);
    out.wDay = quint16(tm.tm_mday);
    out.wHour = quint16(tm.tm_hour);
    out.wMinute = quint16(tm.tm_min);
    out.wSecond = quint16(tm.tm_sec);
    out.wMilliseconds = milliseconds;
}

struct tm TmFromSystemTime(const SYSTEMTIME &time)
{
    struct tm tm
    {
    };
    tm.tm_year = time.wYear - 1900;
    tm.tm_mon = time.wMonth - 1;
    tm.tm_mday = time.wDay;
    tm.tm_hour = time.wHour;
    tm.tm_min = time.wMinute;
    tm.tm_sec = time.wSecond;
    tm.tm_isdst = -1;
    return tm;
}

void GetUTCTime(SYSTEMTIME &out)
{
    struct timespec now
    {
    };
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm tm
    {
    };
    gmtime_r(&now.tv_sec, &tm);
    // The division truncates, so 999,999,999 ns gives 999 and never 1000.
    SystemTimeFromTm(tm, quint16(now.tv_nsec / 1000000), out);
}

int UTCToLocalTime(const SYSTEMTIME &utc, SYSTEMTIME &local)
{
    // Clearing first covers both failure returns, and means that `utc` and `local` must be
    // different objects.
    local = SYSTEMTIME {};
    if (!IsValid(utc))
        return 0;
    struct tm tm = TmFromSystemTime(utc);
    const time_t seconds = timegm(&tm);
    tzset(); // localtime_r alone does not notice a changed $TZ
    struct tm localTm
    {
    };
    // The zone offset can push a valid time out of range: the first hour of 1601 in UTC is still
    // 1600 west of Greenwich.
    if (!localtime_r(&seconds, &localTm) || localTm.tm_year + 1900 > 30827 || localTm.tm_year + 1900 < 1601)
        return 0;
    SystemTimeFromTm(localTm, utc.wMilliseconds, local);
    return 1;
}

void FormatTimeStamp(const SYSTEMTIME &utc, QString &out)
{
    SYSTEMTIME local;
    const SYSTEMTIME &t = UTCToLocalTime(utc, local) ? local : utc;
    out = QString::asprintf("%04d%02d%02d%02d%02d%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                            t.wSecond);
}
