#pragma once

#include "util/SystemTime.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <cstdint>
#include <ctime>

// The small rules of the options pages, apart from their widgets.
class COptionsPageRules
{
public:
    // StartSetting as the download page keeps it: 1 and 3 as they are, any
    // other value 2.
    static uint32_t PageStartSetting(uint32_t stored);

    // A sound's shown name: the part after the last "/"; a path without one
    // (an empty path too) shows text 288 and `usable` is false.
    static QString SoundShownName(const QString &path, bool &usable);

    // The scheduler's stop duration: hours clamped to 24, minutes to 60, every
    // other field zero.
    static SYSTEMTIME Duration(uint32_t hours, uint32_t minutes);
    // Once time: the date of the date picker with the hour and minute of the
    // time picker.
    static SYSTEMTIME OnceTime(const SYSTEMTIME &date, const SYSTEMTIME &time);
    // The start time as the scheduler page shows it: a date that is no date
    // (one never set is all zeros) shows `today`, a time that is no time
    // 00:00; seconds are not shown and are dropped.
    static SYSTEMTIME ShownStartTime(const SYSTEMTIME &stored, const QDate &today);
    // A picker's date and time as a calendar time (day of week from the date).
    static SYSTEMTIME SystemTimeOf(const QDate &date, const QTime &time);

    // The clock text of the scheduler page: local time by the strftime format,
    // at most 128 characters.
    static QString ClockText(time_t now, const QString &format);

    // Completion page: the download folder and scanner texts compare as the
    // file system does (with case).
    static bool TextChanged(const QString &before, const QString &after) { return before != after; }
};
