#pragma once
#include <ctime>
#include <string>

// `time` as a calendar date and time in UTC (each system has its own
// thread-safe gmtime).
std::tm UtcCalendar(std::time_t time);

// The time now in UTC, written with strftime's `format`.
inline std::string UtcNowText(const char* format)
{
    const std::tm utc = UtcCalendar(std::time(nullptr));
    char text[32];
    std::strftime(text, sizeof text, format, &utc);
    return text;
}
