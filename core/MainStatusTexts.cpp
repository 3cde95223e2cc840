#include "core/MainStatusTexts.h"

#include "util/LanguageText.h"
#include "util/TextFormat.h"

namespace {

constexpr unsigned int kTextClock = 334;
constexpr unsigned int kTextStartArmed = 335;
constexpr unsigned int kTextStartOff = 336;
constexpr unsigned int kTextStartPast = 337;
constexpr unsigned int kTextStopArmed = 338;
constexpr unsigned int kTextStopOff = 339;
constexpr unsigned int kTextStopPast = 340;
constexpr unsigned int kTextSpeed = 198;
constexpr unsigned int kTextNoSpeed = 168;

} // namespace

QString CMainStatusTexts::FormatLocalTime(time_t when)
{
    struct tm local {};
    if (!localtime_r(&when, &local))
        return QString();
    char buffer[64] = {};
    const size_t length = std::strftime(buffer, sizeof buffer, "%m/%d/%Y, %X", &local);
    return QString::fromLocal8Bit(buffer, qsizetype(length));
}

QString CMainStatusTexts::ClockPane(time_t now)
{
    return CLanguageText::Load(kTextClock) + QStringLiteral(": [") + FormatLocalTime(now) + QStringLiteral("]");
}

QString CMainStatusTexts::SchedulePane(bool bStart, qint64 when, bool bArmed, time_t now)
{
    if (when <= qint64(now))
        return CLanguageText::Load(bStart ? kTextStartPast : kTextStopPast);
    if (!bArmed)
        return CLanguageText::Load(bStart ? kTextStartOff : kTextStopOff);
    return CLanguageText::Load(bStart ? kTextStartArmed : kTextStopArmed) + QStringLiteral(": [")
        + FormatLocalTime(time_t(when)) + QStringLiteral("]");
}

QString CMainStatusTexts::SpeedPane(bool bHasSpeed, quint64 bytesPerSecond)
{
    if (!bHasSpeed || bytesPerSecond == 0)
        return CLanguageText::Load(kTextSpeed) + CLanguageText::Load(kTextNoSpeed);
    return CLanguageText::Load(kTextSpeed) + QStringLiteral(" [") + FormatByteSize(qint64(bytesPerSecond), true)
        + QStringLiteral(" ]");
}
