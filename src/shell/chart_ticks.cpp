/*
 * Picks where axis marks go without drawing anything. For prices it tries growing round steps and
 * keeps the first whose marks fit. For dates it counts how often each calendar period begins along
 * the columns, settles on one period, then walks the columns again to place labels that keep their
 * distance. Both functions work from their arguments alone and keep no state between calls.
 */
#include "chart_ticks.h"

#include <algorithm>
#include <cmath>

#include "chart_text.h"

namespace zorvane {

PriceTicks ChoosePriceTicks(double low, double high, int most) {
    PriceTicks ticks;
    most = std::max(1, most);
    const double range = high - low;
    // Written as a negation so that NaN lands here too; a flat or infinite range gets one mark at
    // low.
    if (!(range > 0) || !std::isfinite(range)) {
        ticks.first = low;
        ticks.count = 1;
        ticks.decimals = 2;
        return ticks;
    }
    const double rough = range / most;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // For 101.3 to 108.7 with most 5, rough is 1.48 and power 1. Step 1 gives 7 marks, step 2
    // gives 102, 104, 106 and 108, which fit. A multiple of 10 exceeds rough, so the last try
    // fits.
    for (const double multiple : {1.0, 2.0, 5.0, 10.0}) {
        ticks.step = multiple * power;
        ticks.first = std::ceil(low / ticks.step) * ticks.step;
        // The small addend keeps a mark that rounding puts just past high. The count can be 0 when
        // no multiple of the step lies in the range.
        ticks.count = int(std::floor((high - ticks.first) / ticks.step + 1e-9)) + 1;
        if (ticks.count <= most) {
            break;
        }
    }
    // Step 0.05 has a logarithm of about -1.3, floored to -2, so two decimals; steps of 1 and more
    // need none.
    ticks.decimals = std::max(0, int(-std::floor(std::log10(ticks.step) + 1e-9)));
    return ticks;
}

namespace {

enum class Unit { Day, Month, Year };
struct Period {
    Unit unit;
    uint32_t length;
};
// Finest first: ChooseDateTicks takes the first that fits and steps back one entry for the finer
// one.
constexpr Period kPeriods[] = {
    {Unit::Day, 1},   {Unit::Month, 1}, {Unit::Month, 3},  {Unit::Month, 6},
    {Unit::Year, 1},  {Unit::Year, 2},  {Unit::Year, 5},   {Unit::Year, 10},
    {Unit::Year, 25}, {Unit::Year, 50}, {Unit::Year, 100},
};

uint32_t PeriodOf(uint32_t date, Period period) {
    switch (period.unit) {
        case Unit::Day:
            return date;
        case Unit::Month:
            // Months are counted from year 0, so 20240315 gives 24290, and by quarters 8096; April
            // 2024 begins 8097.
            return (date / 10000 * 12 + date / 100 % 100 - 1) / period.length;
        case Unit::Year:
            return date / 10000 / period.length;
    }
    return 0;
}

QString PeriodText(uint32_t date, Period period) {
    const QString day = DateText(date);
    switch (period.unit) {
        case Unit::Day:
            return day;
        case Unit::Month:
            return day.left(7);
        case Unit::Year:
            return day.left(4);
    }
    return day;
}

}  // namespace

std::vector<DateTick> ChooseDateTicks(const std::vector<DatedColumn>& columns, int width,
                                      int spacing) {
    std::vector<DateTick> ticks;
    if (columns.empty()) {
        return ticks;
    }
    spacing = std::max(1, spacing);
    const size_t room = size_t(std::max(1, width / spacing));
    const auto startsOf = [&columns, room](Period period) {
        size_t starts = 0;
        for (size_t i = 1; i < columns.size() && starts <= room; ++i) {
            starts += PeriodOf(columns[i].date, period) != PeriodOf(columns[i - 1].date, period);
        }
        return starts;
    };
    const Period* chosen = std::end(kPeriods) - 1;
    for (const Period& period : kPeriods) {
        const size_t starts = startsOf(period);
        if (starts <= room) {
            // A period that hardly begins in sight leaves the axis bare: the
            // finer one, thinned out, says more.
            chosen = starts < 2 && &period != std::begin(kPeriods) ? &period - 1 : &period;
            break;
        }
    }
    // Far to the left, yet only half the minimum, so that subtracting it from an x does not
    // overflow.
    int lastX = INT32_MIN / 2;
    for (size_t i = 1; i < columns.size(); ++i) {
        if (PeriodOf(columns[i].date, *chosen) != PeriodOf(columns[i - 1].date, *chosen) &&
            columns[i].x - lastX >= spacing) {
            ticks.push_back({columns[i].x, PeriodText(columns[i].date, *chosen)});
            lastX = columns[i].x;
        }
    }
    return ticks;
}

}  // namespace zorvane
