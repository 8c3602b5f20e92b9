#include "calendar_date.h"

namespace zorvane::chart {

namespace {

bool IsLeapYear(uint32_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

uint32_t DaysInMonth(uint32_t year, uint32_t month) {
    static constexpr uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

bool IsCalendarDate(uint32_t yyyymmdd) {
    const uint32_t year = yyyymmdd / 10000;
    const uint32_t month = yyyymmdd / 100 % 100;
    const uint32_t day = yyyymmdd % 100;
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

int64_t DayNumber(uint32_t yyyymmdd) {
    // Counted in 400-year eras from 1 March of year 0, so that the leap day
    // falls at the end of a counting year.
    const uint32_t month = yyyymmdd / 100 % 100;
    const uint32_t day = yyyymmdd % 100;
    const int64_t year = int64_t(yyyymmdd / 10000) - (month <= 2 ? 1 : 0);
    const int64_t era = year / 400;  // never negative: years start at 1
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace zorvane::chart
