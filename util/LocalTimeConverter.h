#pragma once

#include <cstdint>
#include <unordered_map>

// Local calendar times to seconds since 1970 UTC, as mktime gives them with the
// system deciding on daylight saving, for a loader that converts many times.
// mktime reads the zone file again on every call; this reads the zone once (at
// construction) and keeps the zone's offset per local day. A day on which the
// offset changes is handed to mktime, so the repeated and the skipped hour come
// out as mktime makes them. Assumes no zone changes its offset and back within
// three days. One converter belongs to one thread.
class CLocalTimeConverter
{
public:
    CLocalTimeConverter();

    // 1 and the time; 0 when it cannot be represented (before 1970 or mktime
    // fails). Fields as struct tm counts them (year since 1900, month 0-11); a
    // day past the month's end runs on into the next month, as mktime does.
    int ToTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond, int64_t &out);

private:
    static constexpr int32_t kChanges = INT32_MIN; // the offset changes on that day

    int32_t OffsetOfDay(int64_t nLocalDay);

    std::unordered_map<int64_t, int32_t> m_offsets; // local day -> UTC offset in seconds
};
