#pragma once

#include <QString>
#include <QStringList>
#include <ctime>

// The texts of the download window's status bar, built from what the status
// tick reads (clock, scheduler, speed) so that they are tested without a
// window. Times are local times in the C library's "%m/%d/%Y, %X".
class CMainStatusTexts
{
public:
    static QString FormatLocalTime(time_t when);
    // Pane 0: the current time.
    static QString ClockPane(time_t now);
    // Pane 1 (bStart) or 2: the scheduler's next start or stop.
    static QString SchedulePane(bool bStart, qint64 when, bool bArmed, time_t now);
    // Pane 3: the total speed; `bHasSpeed` false when no pane measures it.
    static QString SpeedPane(bool bHasSpeed, quint64 bytesPerSecond);
    // The longest texts a pane (0 to 3) shows in the current language: every
    // form of its text, with a time of two-digit fields and a speed of
    // hundreds of megabytes, to size the pane by.
    static QStringList WidestTexts(int nPane, time_t now);
};
