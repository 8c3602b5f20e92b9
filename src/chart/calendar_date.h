// Dates as the output files write them, YYYYMMDD in one number, and the
// day numbers that let two of them be told apart in days.
#pragma once

#include <cstdint>

namespace zorvane::chart {

// Whether YYYYMMDD names a day of the Gregorian calendar, years 1 to 9999:
// 20240229 does, 20230229 and 20240230 do not. Inline: every line asks.
inline bool IsCalendarDate(uint32_t yyyymmdd) {
    const uint32_t year = yyyymmdd / 10000;
    const uint32_t month = yyyymmdd / 100 % 100;
    const uint32_t day = yyyymmdd % 100;
    if (year < 1 || month < 1 || month > 12 || day < 1) {
        return false;
    }
    if (day <= 28) {
        return true;
    }
    constexpr uint8_t kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return day <= uint32_t(kDays[month]) + (month == 2 && leap ? 1u : 0u);
}

// Days since 1970-01-01 (negative before it) of a date IsCalendarDate accepts.
int64_t DayNumber(uint32_t yyyymmdd);

}  // namespace zorvane::chart
