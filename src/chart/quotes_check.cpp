/*
 * Flags what is wrong with each bar as a set of bits, judging its prices alone and its date
 * against the last valid bar. next() carries that bar's date and day number forward as a pair, so
 * bars must come in file order. DateAnomalies runs the same code on a throwaway check with flat
 * prices, which leaves only the date bits.
 */
#include "quotes_check.h"

#include "calendar_date.h"

namespace zorvane::chart {

namespace {

constexpr int64_t kLongestUsualGap = 7;  // days, a week of holidays

}  // namespace

QuotesCheck::QuotesCheck(uint32_t previousDate)
    : previousDate_(previousDate), previousDay_(previousDate != 0 ? DayNumber(previousDate) : 0) {}

AnomalySet QuotesCheck::DateAnomalies(uint32_t previousDate, uint32_t date) {
    QuotesCheck check(previousDate);
    Bar bar;
    bar.valid = true;
    bar.date = date;
    bar.open = bar.high = bar.low = bar.close = 1;  // nothing wrong with the prices
    return check.next(bar);
}

AnomalySet QuotesCheck::next(const Bar& bar) {
    if (!bar.valid) {
        return AnomalyBit(Anomaly::NotABar);
    }
    AnomalySet found = 0;
    int64_t day = previousDay_;
    if (bar.date != previousDate_) {
        // Most bars follow within the same month: no day number needed.
        const bool sameMonth = bar.date / 100 == previousDate_ / 100;
        // After 20240103, 20240110 is 7 days on and still no gap; 20240111 is 8 and is one.
        day = sameMonth ? previousDay_ + (int64_t(bar.date % 100) - int64_t(previousDate_ % 100))
                        : DayNumber(bar.date);
    }
    if (previousDate_ != 0) {
        if (bar.date < previousDate_) {
            found |= AnomalyBit(Anomaly::DateOutOfOrder);
        } else if (bar.date == previousDate_) {
            found |= AnomalyBit(Anomaly::RepeatedDate);
        } else if (day - previousDay_ > kLongestUsualGap) {
            found |= AnomalyBit(Anomaly::Gap);
        }
    }
    if (bar.high < bar.low) {
        found |= AnomalyBit(Anomaly::HighBelowLow);
    }
    if (bar.open > bar.high || bar.open < bar.low || bar.close > bar.high || bar.close < bar.low) {
        found |= AnomalyBit(Anomaly::OpenCloseOutsideRange);
    }
    if (bar.open <= 0 || bar.high <= 0 || bar.low <= 0 || bar.close <= 0) {
        found |= AnomalyBit(Anomaly::NotPositive);
    }
    // Moves on even after an out-of-order date, so the next bar is compared with that one.
    previousDate_ = bar.date;
    previousDay_ = day;
    return found;
}

}  // namespace zorvane::chart
