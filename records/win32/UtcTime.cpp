/*
 * Splits a time into UTC calendar fields with Windows' gmtime_s, which takes the result first.
 */
#include "records/UtcNow.h"

std::tm UtcCalendar(std::time_t time)
{
    std::tm utc{};
    ::gmtime_s(&utc, &time);
    return utc;
}
