#include "util/LocalTimeConverter.h"

#include <algorithm>
#include <ctime>

namespace {

constexpr int64_t kDay = 86400;

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar;
// month 1-12, any day (past the month's end runs on).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468 + (day - 1);
}

bool OffsetAt(int64_t nTime, int32_t &out)
{
    const time_t t = static_cast<time_t>(nTime);
    struct tm local
    {
    };
    if (localtime_r(&t, &local) == nullptr)
        return false;
    out = static_cast<int32_t>(local.tm_gmtoff);
    return true;
}

} // namespace

CLocalTimeConverter::CLocalTimeConverter()
{
    tzset(); // localtime_r alone does not notice a changed zone
}

// The offset in force all through the local day, or kChanges. The local day lies
// within a day either side of the same UTC day (offsets stay within 14 hours).
int32_t CLocalTimeConverter::OffsetOfDay(int64_t nLocalDay)
{
    const auto it = m_offsets.find(nLocalDay);
    if (it != m_offsets.end())
        return it->second;
    const int64_t start = nLocalDay * kDay;
    int32_t before = 0;
    int32_t middle = 0;
    int32_t after = 0;
    int32_t offset = kChanges;
    if (OffsetAt(start - kDay, before) && OffsetAt(start + kDay / 2, middle)
        && OffsetAt(start + 2 * kDay, after) && before == middle && middle == after)
        offset = before;
    m_offsets.emplace(nLocalDay, offset);
    return offset;
}

int CLocalTimeConverter::ToTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond,
                                int64_t &out)
{
    out = 0;
    const int64_t local = DaysFromCivil(1900 + int64_t(nYear), int64_t(nMonth) + 1, nDay) * kDay
        + nHour * 3600 + nMinute * 60 + nSecond;
    const int64_t day = local >= 0 ? local / kDay : (local - kDay + 1) / kDay;
    const int32_t offset = OffsetOfDay(day);
    int64_t t = local - offset;
    if (offset == kChanges && !ResolveChangeDay(local, day, t))
        return 0;
    if (t < 0)
        return 0;
    out = t;
    return 1;
}

// The local time on a day its offset changes: with the offset before or the one
// after the change, whichever the time has; the earlier when it has both.
bool CLocalTimeConverter::ResolveChangeDay(int64_t nLocal, int64_t nLocalDay, int64_t &out)
{
    int32_t before = 0;
    int32_t after = 0;
    if (!OffsetAt(nLocalDay * kDay - kDay, before) || !OffsetAt(nLocalDay * kDay + 2 * kDay, after))
        return false;
    const auto holds = [nLocal](int32_t offset) {
        int32_t actual = 0;
        return OffsetAt(nLocal - offset, actual) && actual == offset;
    };
    const bool bBefore = holds(before);
    const bool bAfter = holds(after);
    if (bBefore && bAfter)
        out = std::min(nLocal - before, nLocal - after);
    else if (bAfter)
        out = nLocal - after;
    else
        out = nLocal - before; // also the skipped hour
    return true;
}
