#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace quarn::test {

// Sets $TZ for the life of the object and restores the zone afterwards.
class TimeZoneGuard
{
public:
    explicit TimeZoneGuard(const char *zone)
    {
        const char *old = std::getenv("TZ");
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZoneGuard()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TimeZoneGuard(const TimeZoneGuard &) = delete;
    TimeZoneGuard &operator=(const TimeZoneGuard &) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

} // namespace quarn::test
