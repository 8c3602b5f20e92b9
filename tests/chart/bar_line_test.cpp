// How a line of an output file reads as a bar: every way a line can be a
// bar or not, and numbers read exactly as the standard library reads them.
#include "bar_line.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "calendar_date.h"
#include "chart_files.h"

namespace zorvane::chart {
namespace {

using testing::SameBar;

struct LineCase {
    const char* line;
    bool valid;
    uint32_t date = 0;
    double open = 0, high = 0, low = 0, close = 0;
    bool hasVolume = false;
    double volume = 0;
};

const LineCase kLines[] = {
    // Written by the converter.
    {"ABC,D,20010315,12.50,13.00,12.10,12.80,10500", true, 20010315, 12.5, 13, 12.1, 12.8, true,
     10500},
    {"ABC,D,20010315,12.50,13.00,12.10,12.80", true, 20010315, 12.5, 13, 12.1, 12.8},
    // Extra fields after the volume, whatever they hold.
    {"ABC,D,20010315,1,2,0.5,1.5,700,open interest,x", true, 20010315, 1, 2, 0.5, 1.5, true, 700},
    {"ABC,D,20010315,1,2,0.5,1.5,700,", true, 20010315, 1, 2, 0.5, 1.5, true, 700},
    // An empty volume field is no volume.
    {"ABC,D,20010315,1,2,0.5,1.5,", true, 20010315, 1, 2, 0.5, 1.5},
    {"ABC,D,20010315,1,2,0.5,1.5,  ,9", true, 20010315, 1, 2, 0.5, 1.5},
    // Blanks around fields; a CR left at the end by a file cut after it.
    {"ABC, D ,\t20010315 , 1 ,2\t, 0.5,1.5 , 7 ", true, 20010315, 1, 2, 0.5, 1.5, true, 7},
    {"ABC,D,20010315,1,2,0.5,1.5,7\r", true, 20010315, 1, 2, 0.5, 1.5, true, 7},
    {"  ,D,20010315,1,2,0.5,1.5", true, 20010315, 1, 2, 0.5, 1.5},
    // Signs, points at either end, exponents.
    {"X,D,20010315,+1,-2,-0.5,+.5,-3", true, 20010315, 1, -2, -0.5, 0.5, true, -3},
    {"X,D,20010315,1.,.25,1e2,2.5E-1,1.5e+3", true, 20010315, 1, 0.25, 100, 0.25, true, 1500},
    {"X,D,20010315,0,-0,00012.500,1e0", true, 20010315, 0, 0, 12.5, 1},
    // Numbers too long for the fast way.
    {"X,D,20010315,123456789012.345678901,0.000000000000000000000001,1,1", true, 20010315,
     123456789012.345678901, 1e-24, 1, 1},
    // Dates: leap days and month ends.
    {"X,D,20240229,1,1,1,1", true, 20240229, 1, 1, 1, 1},
    {"X,D,20000229,1,1,1,1", true, 20000229, 1, 1, 1, 1},
    {"X,D,99991231,1,1,1,1", true, 99991231, 1, 1, 1, 1},
    {"X,D,00010101,1,1,1,1", true, 10101, 1, 1, 1, 1},
    // Not bars.
    {"", false},
    {"ABC", false},
    {",D,20010315,1,2,0.5,1.5", false},
    {"ABC,d,20010315,1,2,0.5,1.5", false},
    {"ABC,DD,20010315,1,2,0.5,1.5", false},
    {"ABC,W,20010315,1,2,0.5,1.5", false},
    {"ABC,D,20240230,1,2,0.5,1.5", false},
    {"ABC,D,20230229,1,2,0.5,1.5", false},
    {"ABC,D,19000229,1,2,0.5,1.5", false},
    {"ABC,D,20241301,1,2,0.5,1.5", false},
    {"ABC,D,20240100,1,2,0.5,1.5", false},
    {"ABC,D,00000101,1,2,0.5,1.5", false},
    {"ABC,D,2024011,1,2,0.5,1.5", false},
    {"ABC,D,202401011,1,2,0.5,1.5", false},
    {"ABC,D,2024-01-01,1,2,0.5,1.5", false},
    {"ABC,D,2024 0101,1,2,0.5,1.5", false},
    {"ABC,D,20240101,1,2,0.5", false},
    {"ABC,D,20240101,1,2,0.5,", false},
    {"ABC,D,20240101,1,2,,1.5", false},
    {"ABC,D,20240101,1,2,n/a,1.5", false},
    {"ABC,D,20240101,1,2,0.5,1.5x", false},
    {"ABC,D,20240101,1,2,0.5,1 5", false},
    {"ABC,D,20240101,1,2,0.5,1.5,1O0", false},
    {"ABC,D,20240101,.,2,0.5,1.5", false},
    {"ABC,D,20240101,+,2,0.5,1.5", false},
    {"ABC,D,20240101,1e,2,0.5,1.5", false},
    {"ABC,D,20240101,1e+,2,0.5,1.5", false},
    {"ABC,D,20240101,1e400,2,0.5,1.5", false},
    {"ABC,D,20240101,0x10,2,0.5,1.5", false},
    {"ABC,D,20240101,inf,2,0.5,1.5", false},
    {"ABC,D,20240101,nan,2,0.5,1.5", false},
    {"ABC,D,20240101,--1,2,0.5,1.5", false},
    {"ABC,D,20240101,1.2.3,2,0.5,1.5", false},
    // A line with a bare LF inside is one line: the converter ends lines in CR LF.
    {"ABC,D,20240101,1,2,0.5,1.5\nABC,D,20240102,1,2,0.5,1.5", false},
};

// The line in a buffer whose bytes past its end look like more of it.
Bar ParsedInBuffer(const std::string& line, const std::string& after) {
    std::string buffer = line + after;
    buffer.resize(buffer.size() + kLinePadding, '7');
    return ParseBarLine(PaddedLine{std::string_view(buffer.data(), line.size())});
}

// Each way a line is read: on its own, in a buffer that goes on past it,
// and a field at a time.
using LineReading = std::function<Bar(const std::string& line)>;
const std::pair<const char*, LineReading> kReadings[] = {
    {"alone", [](const std::string& line) { return ParseBarLine(line); }},
    {"in a buffer", [](const std::string& line) { return ParsedInBuffer(line, "9,1.5,2\r\n"); }},
    {"by fields", [](const std::string& line) { return ParseBarLineByFields(line); }},
};

TEST(ParseBarLine, ReadsBarsAndRefusesAllElse) {
    for (const auto& [way, read] : kReadings) {
        for (const LineCase& c : kLines) {
            SCOPED_TRACE(std::string(way) + ": " + c.line);
            const Bar bar = read(c.line);
            ASSERT_EQ(bar.valid, c.valid);
            if (!c.valid) {
                continue;
            }
            EXPECT_EQ(bar.date, c.date);
            EXPECT_EQ(bar.open, c.open);
            EXPECT_EQ(bar.high, c.high);
            EXPECT_EQ(bar.low, c.low);
            EXPECT_EQ(bar.close, c.close);
            EXPECT_EQ(bar.hasVolume, c.hasVolume);
            EXPECT_EQ(bar.volume, c.volume);
        }
    }
}

// Lines put together from usual and unusual fields, of every length around
// the 64 bytes the quick way reads at once: it must read each as the
// field-by-field way does, whatever follows the line in its buffer.
TEST(ParseBarLine, TheQuickWayAgreesWithTheFieldByFieldWay) {
    std::mt19937_64 random(17);
    const auto pick = [&random](std::initializer_list<const char*> choices) {
        return std::string(choices.begin()[random() % choices.size()]);
    };
    const auto number = [&random, &pick] {
        std::string text;
        switch (random() % 8) {
            case 0:
                text =
                    pick({"", ".", "-1.5", "+2", "1e3", " 4.25", "4.25 ", "1.2.3", "x", "0.000"});
                break;
            case 1:
                text = std::to_string(random() % 1000000000000000000ull);  // too long for 8 digits
                break;
            default:
                text = std::to_string(random() % 100000);
                if (random() % 4 != 0) {
                    text += '.' + std::to_string(random() % 100000).substr(0, random() % 6);
                }
        }
        return text;
    };
    for (int i = 0; i < 200000; ++i) {
        std::string line = pick({"ABC", "A", "LONGTICKER.X", "", " AB ", "A;B"}) + ',' +
                           pick({"D", "D", "D", " D", "d", "DD"}) + ',' +
                           pick({"20240229", "20240229", "20230229", "2024022", " 20240101",
                                 "20241301", "2024010x"}) +
                           ',';
        const int fields = 3 + int(random() % 4);
        for (int f = 0; f < fields; ++f) {
            line += number() + (f + 1 < fields ? "," : "");
        }
        if (random() % 8 == 0) {
            line += pick({",", ",,", ",x,y", ",  ", "\r", " "});
        }
        const std::string after = pick({"", "\r\n", "0123456789", ",1,2,3"});
        const Bar byFields = ParseBarLineByFields(line);
        ASSERT_TRUE(SameBar(ParsedInBuffer(line, after), byFields)) << line;
        ASSERT_TRUE(SameBar(ParseBarLine(line), byFields)) << line;
    }
}

// Prices of every length, at every position relative to the end of the
// line: each must come out as the same double from_chars makes of it.
TEST(ParseBarLine, NumbersAreReadExactly) {
    std::mt19937_64 random(11);
    for (int i = 0; i < 200000; ++i) {
        std::string number;
        if (random() % 4 == 0) {
            number += random() % 2 ? "-" : "+";
        }
        const int integerDigits = int(random() % 12);
        const int fractionDigits = int(random() % 12);
        for (int d = 0; d < integerDigits; ++d) {
            number += char('0' + random() % 10);
        }
        if (fractionDigits > 0 || random() % 2) {
            number += '.';
        }
        for (int d = 0; d < fractionDigits; ++d) {
            number += char('0' + random() % 10);
        }
        if (random() % 8 == 0) {
            number += 'e';
            number += std::to_string(int(random() % 40) - 20);
        }
        const std::string unsignedPart = number.substr(number[0] == '-' || number[0] == '+');
        double expected = 0;
        const auto [stop, error] = std::from_chars(
            unsignedPart.data(), unsignedPart.data() + unsignedPart.size(), expected);
        const bool isNumber = error == std::errc() &&
                              stop == unsignedPart.data() + unsignedPart.size() &&
                              unsignedPart.find_first_of("0123456789") < unsignedPart.find('e');
        if (number[0] == '-') {
            expected = -expected;
        }
        // The number last, as the close, or first, as the open.
        const std::string tail = random() % 2 ? "" : ",1";
        const Bar asClose = ParseBarLine("T,D,20200101,1,1,1," + number + tail);
        const Bar asOpen = ParseBarLine("T,D,20200101," + number + ",1,1,1" + tail);
        ASSERT_EQ(asClose.valid, isNumber) << number;
        ASSERT_EQ(asOpen.valid, isNumber) << number;
        if (isNumber) {
            ASSERT_EQ(asClose.close, expected) << number;
            ASSERT_EQ(asOpen.open, expected) << number;
        }
    }
}

TEST(CalendarDate, DayNumbersCountRealDays) {
    struct Case {
        uint32_t from, to;
        int64_t days;
    };
    const Case cases[] = {
        {19700101, 19700101, 0}, {19691231, 19700101, 1},   {20240228, 20240301, 2},
        {20230228, 20230301, 1}, {19000228, 19000301, 1},   {20000228, 20000301, 2},
        {20231231, 20240101, 1}, {20240101, 20250101, 366}, {10101, 99991231, 3652058},
        {20240131, 20240201, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DayNumber(c.to) - DayNumber(c.from), c.days) << c.from << " " << c.to;
    }
    EXPECT_EQ(DayNumber(19700101), 0);
}

}  // namespace
}  // namespace zorvane::chart
