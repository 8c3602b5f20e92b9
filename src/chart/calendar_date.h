// Dates as the output files write them, YYYYMMDD in one number, and the
// day numbers that let two of them be told apart in days.
#pragma once

#include <cstdint>

namespace zorvane::chart {

// Whether YYYYMMDD names a day of the Gregorian calendar, years 1 to 9999:
// 20240229 does, 20230229 and 20240230 do not.
bool IsCalendarDate(uint32_t yyyymmdd);

// Days since 1970-01-01 (negative before it) of a date IsCalendarDate accepts.
int64_t DayNumber(uint32_t yyyymmdd);

}  // namespace zorvane::chart
