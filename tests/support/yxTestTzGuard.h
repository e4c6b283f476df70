// Sets TZ for one scope and puts the previous setting back, so each test picks its own zone.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

class TzGuard {
public:
    explicit TzGuard(const char* zone)
    {
        const char* old = std::getenv("TZ");
        m_hadOld = old != nullptr;
        if (m_hadOld) {
            m_old = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TzGuard()
    {
        if (m_hadOld) {
            ::setenv("TZ", m_old.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    TzGuard(const TzGuard&) = delete;
    TzGuard& operator=(const TzGuard&) = delete;

private:
    bool m_hadOld = false;
    std::string m_old;
};

// POSIX zone strings that need no zoneinfo files.
inline constexpr const char* kTzUtc = "UTC0";
inline constexpr const char* kTzKst = "KST-9";
// US Eastern: the 2021 gap is 03-14 02:00-03:00, the overlap 11-07 01:00-02:00.
inline constexpr const char* kTzEastern = "EST5EDT,M3.2.0,M11.1.0";
