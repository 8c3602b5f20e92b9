// The quotes check on small files, one per anomaly: how many of each it
// counts, and the bar nextAnomaly lands on from each starting point.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart_files.h"

namespace zorvane::chart {
namespace {

using testing::ChartFileTest;
using testing::Line;

constexpr uint64_t kNone = UINT64_MAX;

struct Landing {
    uint64_t from;
    uint64_t bar;
};

struct CheckCase {
    const char* name;
    std::vector<std::string> lines;
    Anomaly kind;
    std::array<uint64_t, kAnomalyCount> counts;  // in Anomaly order
    std::vector<Landing> landings;               // of `kind`
};

const std::string kOk = "1,2,0.5,1.5,100";

// Counts in Anomaly order: NotABar, DateOutOfOrder, RepeatedDate,
// HighBelowLow, OpenCloseOutsideRange, NotPositive, Gap.
const CheckCase kCases[] = {
    {"clean",
     {Line(20240102, kOk), Line(20240103, kOk), Line(20240105, kOk)},
     Anomaly::NotABar,
     {0, 0, 0, 0, 0, 0, 0},
     {{0, kNone}, {2, kNone}}},
    {"not a bar",
     {Line(20240102, kOk), "garbage\r\n", Line(20240103, kOk), "\r\n", Line(20240104, kOk)},
     Anomaly::NotABar,
     {2, 0, 0, 0, 0, 0, 0},
     {{0, 1}, {1, 1}, {2, 3}, {4, 1}, {99, 1}}},
    // Dates are compared with the last valid bar, across lines that are not bars.
    {"date out of order",
     {Line(20240105, kOk), Line(20240104, kOk), "junk\r\n", Line(20240103, kOk),
      Line(20240106, kOk)},
     Anomaly::DateOutOfOrder,
     {1, 2, 0, 0, 0, 0, 0},
     {{0, 1}, {2, 3}, {4, 1}}},
    {"repeated date",
     {Line(20240102, kOk), Line(20240102, kOk), "junk\r\n", Line(20240102, kOk),
      Line(20240103, kOk)},
     Anomaly::RepeatedDate,
     {1, 0, 2, 0, 0, 0, 0},
     {{0, 1}, {2, 3}, {4, 1}}},
    // Seven days apart is no gap, eight is; across month and year ends and
    // leap days; measured from the bar before, even one out of order.
    {"gap",
     {Line(20231229, kOk), Line(20240105, kOk), Line(20240113, kOk), Line(20240226, kOk),
      Line(20240304, kOk), Line(20240401, kOk), Line(20240301, kOk), Line(20240310, kOk)},
     Anomaly::Gap,
     {0, 1, 0, 0, 0, 0, 4},
     {{0, 2}, {3, 3}, {4, 5}, {6, 7}, {8, 2}}},
    {"high below low",
     {Line(20240102, kOk), Line(20240103, "1,1,2,1"), Line(20240104, kOk)},
     Anomaly::HighBelowLow,
     {0, 0, 0, 1, 1, 0, 0},
     {{0, 1}, {2, 1}}},
    // At the high or the low is inside the range.
    {"open or close outside the range",
     {Line(20240102, "2,2,1,1"), Line(20240103, "2.5,2,1,1"), Line(20240104, "1,2,1,0.9"),
      Line(20240105, "1.5,2,1,2.01")},
     Anomaly::OpenCloseOutsideRange,
     {0, 0, 0, 0, 3, 0, 0},
     {{0, 1}, {2, 2}, {3, 3}}},
    // Any price at or below zero; the volume is no price.
    {"not positive",
     {Line(20240102, "1,2,0,1.5"), Line(20240103, "1,2,0.5,1.5,0"), Line(20240104, "-1,2,-3,1"),
      Line(20240105, "1,2,0.5,-0")},
     Anomaly::NotPositive,
     {0, 0, 0, 0, 1, 3, 0},
     {{0, 0}, {1, 2}, {3, 3}}},
};

class QuotesCheckTest : public ChartFileTest {};

TEST_F(QuotesCheckTest, CountsAndFindsEachAnomaly) {
    for (const CheckCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        for (const std::string& line : c.lines) {
            bytes += line;
        }
        const auto file = built(bytes);
        ASSERT_EQ(file->barsReady(), c.lines.size());
        for (int kind = 0; kind < kAnomalyCount; ++kind) {
            EXPECT_EQ(file->anomalyCount(Anomaly(kind)), c.counts[size_t(kind)])
                << "anomaly " << kind;
        }
        for (const Landing& landing : c.landings) {
            EXPECT_EQ(file->nextAnomaly(c.kind, landing.from), landing.bar)
                << "from " << landing.from;
        }
    }
}

// Blocks of the line index are marked with what they hold; the search must
// skip the unmarked ones, find the bar inside a marked one, compare dates
// with the last valid bar of an earlier block, and wrap around.
TEST_F(QuotesCheckTest, FindsAnomaliesAcrossBlocks) {
    // Daily bars, but: line 64, the first of a block, repeats the date
    // before; lines 120 to 259, two whole blocks and more, are not bars, and
    // line 260 repeats the date of line 119; line 500 comes ten days late.
    std::string lines;
    uint32_t date = 20000103;
    for (int line = 0; line < 1000; ++line) {
        if (line >= 120 && line < 260) {
            lines += "not a bar\r\n";
            continue;
        }
        if (line != 64 && line != 260) {
            date = testing::NextDay(date);
        }
        for (int late = 0; line == 500 && late < 9; ++late) {
            date = testing::NextDay(date);
        }
        lines += Line(date, kOk);
    }
    for (const bool withIndex : {false, true}) {
        const auto file = built(lines, withIndex);
        EXPECT_EQ(file->anomalyCount(Anomaly::RepeatedDate), 2);
        EXPECT_EQ(file->anomalyCount(Anomaly::NotABar), 140);
        EXPECT_EQ(file->anomalyCount(Anomaly::Gap), 1);
        EXPECT_EQ(file->nextAnomaly(Anomaly::RepeatedDate, 0), 64);
        EXPECT_EQ(file->nextAnomaly(Anomaly::RepeatedDate, 65), 260);
        EXPECT_EQ(file->nextAnomaly(Anomaly::RepeatedDate, 261), 64);
        EXPECT_EQ(file->nextAnomaly(Anomaly::NotABar, 300), 120);
        EXPECT_EQ(file->nextAnomaly(Anomaly::NotABar, 200), 200);
        EXPECT_EQ(file->nextAnomaly(Anomaly::Gap, 0), 500);
        EXPECT_EQ(file->nextAnomaly(Anomaly::Gap, 501), 500);
        EXPECT_EQ(file->nextAnomaly(Anomaly::HighBelowLow, 500), kNone);
    }
}

}  // namespace
}  // namespace zorvane::chart
