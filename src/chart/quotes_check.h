// The quotes check of one bar after another in file order. Dates are
// compared with the last valid bar before, however many lines that are not
// bars lie between.
#pragma once

#include <cstdint>

#include "bar_source.h"

namespace zorvane::chart {

using AnomalySet = uint8_t;  // a bit per Anomaly
static_assert(kAnomalyCount <= 8);

constexpr AnomalySet AnomalyBit(Anomaly kind) {
    return AnomalySet(1u << unsigned(kind));
}

class QuotesCheck {
public:
    // Checks as if the last valid bar before had this date; 0 for none.
    explicit QuotesCheck(uint32_t previousDate = 0);

    // What is wrong with the next bar.
    AnomalySet next(const Bar& bar);

    // What is wrong with the date of a valid bar after one of
    // `previousDate` (not 0): the part of the check that looks back.
    static AnomalySet DateAnomalies(uint32_t previousDate, uint32_t date);

private:
    uint32_t previousDate_;
    int64_t previousDay_;
};

}  // namespace zorvane::chart
