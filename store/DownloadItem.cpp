#include "store/DownloadItem.h"

#include "util/LanguageText.h"
#include "util/LocalTimeConverter.h"

#include <ctime>

namespace {

char16_t UnitAt(const QString &text, qsizetype i)
{
    return text.at(i).unicode();
}
char16_t UnitAt(QByteArrayView text, qsizetype i)
{
    return static_cast<uint8_t>(text.at(i));
}

// Whether the text starts with the lower-case ASCII prefix, letters in either
// case: what lower-casing the text first gives (no other character lowers to an
// ASCII letter of these prefixes), without a copy of the text. UTF-16 units or
// UTF-8 bytes alike: neither form has an ASCII value inside another character.
template <typename Text> bool StartsWithLowerAscii(const Text &text, const char *prefix)
{
    qsizetype i = 0;
    for (; prefix[i] != 0; ++i) {
        if (i >= text.size())
            return false;
        const char16_t c = UnitAt(text, i);
        const char16_t lower = c >= 'A' && c <= 'Z' ? char16_t(c | 0x20) : c;
        if (lower != char16_t(prefix[i]))
            return false;
    }
    return true;
}

template <typename Text> bool IsDownloadURLText(const Text &text)
{
    return StartsWithLowerAscii(text, "http://") || StartsWithLowerAscii(text, "https://")
        || StartsWithLowerAscii(text, "ftp://");
}

} // namespace

bool IsDownloadURL(const QString &text)
{
    return IsDownloadURLText(text);
}

bool IsDownloadURL(QByteArrayView utf8)
{
    return IsDownloadURLText(utf8);
}

QString GetStatusText(int32_t nStatus, uint32_t nStopReason)
{
    // Language text ids by status value (STATUS_FAILED to STATUS_DOWNLOADING)
    // and by the stop reason of a failed download (1 to 6).
    static const unsigned kStatusText[] = {159, 156, 155, 157, 136, 325, 158, 154};
    static const unsigned kReasonText[] = {0, 271, 270, 272, 273, 274, 276};
    if (nStatus < 0 || nStatus > STATUS_DOWNLOADING)
        return QString();
    QString text = CLanguageText::Load(kStatusText[nStatus]);
    if (nStatus == STATUS_FAILED && nStopReason >= 1 && nStopReason <= 6)
        text += CLanguageText::Load(kReasonText[nStopReason]);
    return text;
}

bool TimeToStoredTime(int64_t nTime, SYSTEMTIME &out)
{
    out = SYSTEMTIME {};
    const time_t t = static_cast<time_t>(nTime);
    struct tm local
    {
    };
    if (localtime_r(&t, &local) == nullptr || local.tm_year + 1900 < 0 || local.tm_year + 1900 > 65535)
        return false;
    SystemTimeFromTm(local, 0, out);
    return true;
}

int StoredTimeToTime(const SYSTEMTIME &in, int64_t &out, CLocalTimeConverter *pConverter)
{
    out = 0;
    if (in.wYear < 1900)
        return 1;
    if (in.wMonth < 1 || in.wMonth > 12 || in.wDay < 1 || in.wDay > 31 || in.wHour > 23 || in.wMinute > 59
        || in.wSecond > 59 || in.wYear > 3000)
        return 0;
    if (pConverter != nullptr)
        return pConverter->ToTime(in.wYear - 1900, in.wMonth - 1, in.wDay, in.wHour, in.wMinute, in.wSecond,
                                  out);
    struct tm local = TmFromSystemTime(in);
    const time_t t = mktime(&local);
    if (t < 0)
        return 0; // also mktime's failure value
    out = static_cast<int64_t>(t);
    return 1;
}
