#pragma once
#include <ctime>
#include <string>

// The time now in UTC, written with strftime's `format`.
inline std::string UtcNowText(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, format, &utc);
    return text;
}
