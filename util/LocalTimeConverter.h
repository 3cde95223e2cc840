#pragma once

#include <cstdint>
#include <unordered_map>

// Local calendar times to seconds since 1970 UTC, as mktime gives them with the
// system deciding on daylight saving, for a loader that converts many times.
// mktime reads the zone file again on every call; this reads the zone once (at
// construction) and keeps the zone's offset per local day.
//
// On a day the offset changes, a time in the repeated hour is taken as its first
// occurrence and a time in the skipped hour with the offset before the change.
// (mktime's answer there depends on the time it converted before.) Assumes no
// zone changes its offset and back within three days. One converter belongs to
// one thread.
class CLocalTimeConverter
{
public:
    CLocalTimeConverter();

    // 1 and the time; 0 when it cannot be represented (before 1970, or the zone
    // gives no offset). Fields as struct tm counts them (year since 1900, month
    // 0-11); a day past the month's end runs on into the next month, as mktime
    // does.
    int ToTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond, int64_t &out);

private:
    static constexpr int32_t kChanges = INT32_MIN; // the offset changes on that day

    int32_t OffsetOfDay(int64_t nLocalDay);
    bool ResolveChangeDay(int64_t nLocal, int64_t nLocalDay, int64_t &out);

    std::unordered_map<int64_t, int32_t> m_offsets; // local day -> UTC offset in seconds
};
