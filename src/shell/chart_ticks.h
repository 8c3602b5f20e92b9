// Where the chart's axes are marked: round prices a readable distance
// apart, and on the date axis the columns where a day, month or year
// begins, as fine as the room allows.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

namespace zorvane {

struct PriceTicks {
    double first = 0;  // the lowest mark, a whole multiple of step
    double step = 1;   // 1, 2 or 5 times a power of ten
    int count = 0;
    int decimals = 0;  // enough to tell neighbouring marks apart
};
// At most `most` (at least 1) marks within [low, high].
PriceTicks ChoosePriceTicks(double low, double high, int most);

struct DatedColumn {
    int x;
    uint32_t date;  // YYYYMMDD
};
struct DateTick {
    int x;
    QString text;
};
// `columns` in order of x. Marks where a period begins, for the finest
// period (day, month, quarter, half year, year, 2, 5, 10, 25, 50 or 100
// years) that begins at most once per `spacing` columns on average (or the
// one finer, when that one begins less than twice), and never two marks
// closer than `spacing`. The dates need not grow: a file
// whose dates go back starts its periods again.
std::vector<DateTick> ChooseDateTicks(const std::vector<DatedColumn>& columns, int width,
                                      int spacing);

}  // namespace zorvane
