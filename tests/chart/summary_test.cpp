// summarize() against a plain oracle that adds up the bars one by one: any
// range, any number of columns, the summary levels and the file's ragged
// ends must give the same spans.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart_files.h"
#include "plain_bar_span.h"

namespace zorvane::chart {
namespace {

using testing::ChartFileTest;

struct GeneratedFile {
    std::string bytes;
    std::vector<Bar> bars;  // as written
};

// Random daily bars in two decimals, some without a volume, some lines not
// bars at all, and a run of them longer than a block of the line index.
GeneratedFile Generate(size_t lines, unsigned seed, size_t repeatAt = SIZE_MAX) {
    std::mt19937 random(seed);
    GeneratedFile file;
    uint32_t date = 19900101;
    uint32_t lastValid = 0;
    for (size_t i = 0; i < lines; ++i) {
        // Now and then a date that repeats or goes back, and one where asked.
        const auto turn = random() % 100;
        if (i == repeatAt && lastValid != 0) {
            date = lastValid;
        } else if (turn == 0) {
            date = date / 100 * 100 + 1;  // back to the first of the month
        } else if (turn != 1) {
            date = testing::NextDay(date);
        }
        Bar bar;
        if ((random() % 10 == 0 || (i >= 1000 && i < 1200)) && i != repeatAt) {
            file.bytes += random() % 2 ? "ABC,D,garbage\r\n" : "\r\n";
            file.bars.push_back(bar);
            continue;
        }
        const auto price = [&] { return int(random() % 100000) + 1; };  // in cents
        int values[4] = {price(), price(), price(), price()};
        std::sort(values, values + 4);
        const int open = values[1 + random() % 2];
        const int close = values[1 + random() % 2];
        bar.hasVolume = random() % 5 != 0;
        bar.volume = bar.hasVolume ? double(random() % 1000000) : 0;
        char text[128];
        const int length =
            std::snprintf(text, sizeof text, "%d.%02d,%d.%02d,%d.%02d,%d.%02d,%.0f", open / 100,
                          open % 100, values[3] / 100, values[3] % 100, values[0] / 100,
                          values[0] % 100, close / 100, close % 100, bar.volume);
        // Without a volume the line ends after the close.
        const std::string prices(text,
                                 size_t(bar.hasVolume ? length : std::strrchr(text, ',') - text));
        file.bytes += testing::Line(date, prices);
        bar.valid = true;
        bar.date = date;
        lastValid = date;
        bar.open = open / 100.0;
        bar.high = values[3] / 100.0;
        bar.low = values[0] / 100.0;
        bar.close = close / 100.0;
        file.bars.push_back(bar);
    }
    return file;
}

BarSpan Oracle(const std::vector<Bar>& bars, uint64_t first, uint64_t last) {
    return zorvane::testing::PlainBarSpan(bars, first, last);
}

// Prices pass through floats in the summary: the same at seven digits.
void ExpectSameSpan(const BarSpan& actual, const BarSpan& expected) {
    EXPECT_EQ(actual.first, expected.first);
    EXPECT_EQ(actual.last, expected.last);
    ASSERT_EQ(actual.validBars, expected.validBars);
    EXPECT_EQ(actual.firstDate, expected.firstDate);
    EXPECT_EQ(actual.lastDate, expected.lastDate);
    EXPECT_EQ(actual.volume, expected.volume);
    if (expected.validBars != 0) {
        EXPECT_FLOAT_EQ(float(actual.open), float(expected.open));
        EXPECT_FLOAT_EQ(float(actual.high), float(expected.high));
        EXPECT_FLOAT_EQ(float(actual.low), float(expected.low));
        EXPECT_FLOAT_EQ(float(actual.close), float(expected.close));
    }
}

// The quotes check's counts the plain way.
std::array<uint64_t, kAnomalyCount> CheckOracle(const std::vector<Bar>& bars) {
    std::array<uint64_t, kAnomalyCount> counts{};
    uint32_t previous = 0;
    for (const Bar& bar : bars) {
        if (!bar.valid) {
            ++counts[size_t(Anomaly::NotABar)];
            continue;
        }
        if (previous != 0 && bar.date < previous) {
            ++counts[size_t(Anomaly::DateOutOfOrder)];
        } else if (previous != 0 && bar.date == previous) {
            ++counts[size_t(Anomaly::RepeatedDate)];
        } else if (previous != 0 && DayNumber(bar.date) - DayNumber(previous) > 7) {
            ++counts[size_t(Anomaly::Gap)];
        }
        previous = bar.date;
    }
    return counts;
}

class SummaryTest : public ChartFileTest {};

TEST_F(SummaryTest, SpansAgreeWithTheBarsAddedUpOneByOne) {
    // Four levels of buckets above the blocks and a last block cut short;
    // 15 blocks, whose last buckets at the first two levels are both cut
    // short; the same and one bar less; a single bar.
    for (const size_t lines :
         {size_t(64 * 4 * 4 * 4 * 5 + 37), size_t(960), size_t(959), size_t(1)}) {
        SCOPED_TRACE(std::to_string(lines) + " lines");
        const GeneratedFile generated = Generate(lines, 3);
        const uint64_t count = generated.bars.size();
        const auto file = built(generated.bytes);
        ASSERT_EQ(file->barCount(), count);

        struct Query {
            uint64_t first, last;
            int columns;
        };
        std::vector<Query> queries = {
            {0, count, 1},                  // the whole file in one span
            {0, count, 7},                  // wide spans, ending in the last buckets
            {0, count, int(count)},         // a bar per column
            {0, 100, 1000},                 // more columns than bars: empty ones at the end
            {count / 2, count / 2 + 1, 1},  // a single bar
            {64, 128, 1},                   // exactly one block
            {1000, 1200, 3},                // nothing valid in it
            {63, 4097, 2},                  // ragged on both sides of whole buckets
            {count - std::min<uint64_t>(count, 70), count, 3},  // the last partial block
            {count - 1, count + 50, 2}                          // past the end
        };
        std::mt19937_64 random(5);
        for (int i = 0; i < 300; ++i) {
            const uint64_t a = random() % count;
            const uint64_t b = random() % count;
            queries.push_back({std::min(a, b), std::max(a, b) + 1, int(1 + random() % 300)});
        }
        std::vector<BarSpan> spans;
        for (const Query& q : queries) {
            SCOPED_TRACE(std::to_string(q.first) + ".." + std::to_string(q.last) + " in " +
                         std::to_string(q.columns));
            file->summarize(q.first, q.last, q.columns, spans);
            ASSERT_EQ(spans.size(), size_t(q.columns));
            const uint64_t width = (q.last - q.first + q.columns - 1) / q.columns;
            for (int c = 0; c < q.columns; ++c) {
                const uint64_t first = std::min(q.last, q.first + width * c);
                ExpectSameSpan(spans[size_t(c)],
                               Oracle(generated.bars, first, std::min(q.last, first + width)));
            }
        }
    }
}

// A file large enough to be built in two parts on two threads, with and
// without the converter's index: the buckets that span both parts, and the
// check of the second part's first bar against the first part's last.
TEST_F(SummaryTest, FileBuiltInTwoPartsAgreesWithTheOracle) {
    // The second part starts at line 262,144 (a bucket of the seventh
    // level) here, which repeats the date of the last valid bar before it.
    const uint64_t split = 262144;
    const GeneratedFile generated = Generate(600000, 9, split);
    ASSERT_GT(generated.bytes.size(), size_t(16) << 20);
    const uint64_t count = generated.bars.size();
    const std::array<uint64_t, kAnomalyCount> expected = CheckOracle(generated.bars);
    ASSERT_GT(expected[size_t(Anomaly::DateOutOfOrder)], 0u);
    for (const bool withIndex : {false, true}) {
        SCOPED_TRACE(withIndex ? "with index" : "without index");
        const auto file = built(generated.bytes, withIndex);
        ASSERT_EQ(file->barCount(), count);
        for (int kind = 0; kind < kAnomalyCount; ++kind) {
            EXPECT_EQ(file->anomalyCount(Anomaly(kind)), expected[size_t(kind)]) << kind;
        }
        EXPECT_EQ(file->nextAnomaly(Anomaly::RepeatedDate, split), split);
        EXPECT_EQ(file->firstDate(), Oracle(generated.bars, 0, count).firstDate);
        EXPECT_EQ(file->lastDate(), Oracle(generated.bars, 0, count).lastDate);
        std::vector<BarSpan> spans;
        for (const int columns : {1, 2, 3, 7, 1000}) {
            file->summarize(0, count, columns, spans);
            const uint64_t width = (count + columns - 1) / columns;
            for (int c = 0; c < columns; ++c) {
                ExpectSameSpan(spans[size_t(c)],
                               Oracle(generated.bars, c * width, std::min(count, (c + 1) * width)));
            }
        }
        std::vector<Bar> bars;
        file->readBars(split - 5, 10, bars);
        for (size_t i = 0; i < bars.size(); ++i) {
            EXPECT_EQ(bars[i].date, generated.bars[split - 5 + i].date);
        }
    }
}

}  // namespace
}  // namespace zorvane::chart
