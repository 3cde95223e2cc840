#include "store/DownloadItem.h"

#include "util/LanguageText.h"

#include <ctime>

bool IsDownloadURL(const QString &text)
{
    const QString lower = text.toLower();
    return lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"))
        || lower.startsWith(QLatin1String("ftp://"));
}

QString GetStatusText(int32_t nStatus, uint32_t nStopReason)
{
    // Language text ids by status value (STATUS_FAILED to STATUS_DOWNLOADING)
    // and by the stop reason of a failed download (1 to 5).
    static const unsigned kStatusText[] = {159, 156, 155, 157, 136, 325, 158, 154};
    static const unsigned kReasonText[] = {0, 271, 270, 272, 273, 274};
    if (nStatus < 0 || nStatus > STATUS_DOWNLOADING)
        return QString();
    QString text = CLanguageText::Load(kStatusText[nStatus]);
    if (nStatus == STATUS_FAILED && nStopReason >= 1 && nStopReason <= 5)
        text += CLanguageText::Load(kReasonText[nStopReason]);
    return text;
}

bool TimeToStoredTime(int64_t nTime, SYSTEMTIME &out)
{
    out = SYSTEMTIME{};
    const time_t t = static_cast<time_t>(nTime);
    struct tm local {};
    if (localtime_r(&t, &local) == nullptr || local.tm_year + 1900 < 0 || local.tm_year + 1900 > 65535)
        return false;
    SystemTimeFromTm(local, 0, out);
    return true;
}

int StoredTimeToTime(const SYSTEMTIME &in, int64_t &out)
{
    out = 0;
    if (in.wYear < 1900)
        return 1;
    if (in.wMonth < 1 || in.wMonth > 12 || in.wDay < 1 || in.wDay > 31 || in.wHour > 23
        || in.wMinute > 59 || in.wSecond > 59 || in.wYear > 3000)
        return 0;
    struct tm local = TmFromSystemTime(in);
    const time_t t = mktime(&local);
    if (t < 0)
        return 0; // also mktime's failure value
    out = static_cast<int64_t>(t);
    return 1;
}
