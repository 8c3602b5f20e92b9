#include "quote_rules.h"

#include <gtest/gtest.h>

#include "conversion_error.h"

namespace zorvane {
namespace {

struct LineCase {
    std::string input;
    std::string output;
};

TEST(QuoteRules, OutputLinesOfEntryAbc) {
    const LineCase cases[] = {
        {"2001-03-15,12.50,13.00,12.10,12.80,10500",
         "ABC,D,20010315,12.50,13.00,12.10,12.80,10500"},
        {"2001-03-15,1,2,3,4", "ABC,D,20010315,1,2,3,4"},
        {"2001-03-15", "ABC,D,200103152001-03-15"},
        {"", "ABC,D,"},
        {"15-03-2001,1,2,3,4", "ABC,D,15-0-201,1,2,3,4"},
        {"date,open,high,low,close,volume", "ABC,D,dateopn,,open,high,low,close,volume"},
        // Short lines cut each date piece at the line's end.
        {"2001-0", "ABC,D,200102001-0"},
        {"2001-03-1", "ABC,D,20010312001-03-1"},
        {",x", "ABC,D,,x,x"},
        // Bytes above 127 pass through untouched.
        {"2001-03-15,\xe9\xff", "ABC,D,20010315,\xe9\xff"},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(OutputLine("ABC.AQH", c.input), c.output) << c.input;
    }
}

TEST(QuoteRules, TailOfALongLineStartsAtItsFirstComma) {
    std::string line(279, 'x');
    line += ",tail,more";
    line.resize(300, 'y');
    EXPECT_EQ(TailFromFirstComma(line), line.substr(279));
}

TEST(QuoteRules, FaultTest) {
    struct Case {
        std::string line1, line2;
        bool faulty;
    };
    const Case cases[] = {
        {"Date,Open,High,Low,Close,Volume", "", false},
        {"Date,Open,High,Low,Close", "", false},
        {"Date,Open,High,Low,Close,Volume ", "", true},  // a trailing blank is no header
        {"date,open,high,low,close,volume", "", true},
        {"Date,Open,High,Low,Close,Volume ", "abc", false},
        {"", "", true},
        {"2001-03-15,1,2,3,4", "ab", true},
        {"2001-03-15,1,2,3,4", "abc", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFaulty(c.line1, c.line2), c.faulty) << c.line1 << " / " << c.line2;
    }
}

TEST(QuoteRules, LinesHoldingOpenAreSkipped) {
    EXPECT_FALSE(IsSelected("Date,Open,High,Low,Close,Volume"));
    EXPECT_FALSE(IsSelected("2001-03-15,Opening,1"));
    EXPECT_TRUE(IsSelected("2001-03-15,open,1"));
    EXPECT_TRUE(IsSelected("2001-03-15,Ope,n"));
}

TEST(QuoteRules, StemAndOutputFileName) {
    struct Case {
        std::string entry, stem, outputName;
    };
    const Case cases[] = {
        {"ABC.AQH", "ABC", "ABC.txt"},
        {"X.Y.AQH", "X.Y", "X.Y.txt"},
        {"\xc9T\xc9.AQH", "\xc9T\xc9", "\xc9T\xc9.txt"},
        {"A.AQH", "A", "A.txt"},
        {".AQH", "", ".txt"},
        {"", "", ".txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StemOf(c.entry), c.stem) << c.entry;
        EXPECT_EQ(OutputFileName(c.entry), c.outputName) << c.entry;
    }
    EXPECT_EQ(OutputLine(".AQH", "2001-03-15,1"), ",D,20010315,1");
}

}  // namespace
}  // namespace zorvane
