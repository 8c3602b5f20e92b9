#include "calendar_date.h"

namespace zorvane::chart {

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
