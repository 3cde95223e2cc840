#pragma once

#include <QString>
#include <QtGlobal>

// A calendar time in the layout the stored records use: eight 16-bit fields,
// 16 bytes. Day of week 0 is Sunday.
struct SYSTEMTIME
{
    quint16 wYear = 0;
    quint16 wMonth = 0; // 1-12
    quint16 wDayOfWeek = 0;
    quint16 wDay = 0;
    quint16 wHour = 0;
    quint16 wMinute = 0;
    quint16 wSecond = 0;
    quint16 wMilliseconds = 0;
};
static_assert(sizeof(SYSTEMTIME) == 16);

struct tm;

// The fields of a broken-down time, and back (tm_isdst -1: mktime decides;
// timegm ignores it). No range check: callers check what they convert.
void SystemTimeFromTm(const struct tm &tm, quint16 milliseconds, SYSTEMTIME &out);
struct tm TmFromSystemTime(const SYSTEMTIME &time);

// The current time in UTC.
void GetUTCTime(SYSTEMTIME &out);

// The local time of a UTC time under the current time zone ($TZ is re-read on
// each call). Returns 1; 0 with `local` zeroed when `utc` is not a valid time
// (month, day, hour, minute, second or milliseconds out of range, a year before
// 1601) or the system cannot convert it.
int UTCToLocalTime(const SYSTEMTIME &utc, SYSTEMTIME &local);

// The local time of a UTC time as "%04d%02d%02d%02d%02d%02d": 14 digits, used in
// the names of files set aside. A time that cannot be converted is formatted
// as it was given.
void FormatTimeStamp(const SYSTEMTIME &utc, QString &out);
