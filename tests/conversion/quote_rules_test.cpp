/*
 * Holds the conversion rules to written-out results: the output line, the fault test on a file's
 * first two lines, the skipping of lines and the output file name. The first three are checked
 * twice, once through the streaming converter or its FaultTest and once through the plain
 * functions, so that both must agree with the same table. ConvertedLine carries a single line
 * through the whole converter, which is why its cases also depend on the header it puts in front.
 */
#include "quote_rules.h"

#include <gtest/gtest.h>

#include <cstring>

#include "memory_streams.h"
#include "plain_quote_rules.h"
#include "quote_file_converter.h"

namespace zorvane {
namespace {

// The output line the program writes for `line` after a header, without its
// line end; empty when the line is skipped.
std::string ConvertedLine(std::string_view entry, const std::string& line) {
    // The header passes the fault test, so the line under test cannot make the file faulty. It
    // also holds "Open" and is skipped itself, which leaves only the tested line's output in the
    // sink.
    const std::string input = "Date,Open,High,Low,Close,Volume\r\n" + line + "\r\n";
    testing::MemorySource source(input);
    testing::StringSink sink;
    // An EXPECT, since an ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(ConvertQuoteStream(source, entry, sink), FileOutcome::Converted) << line;
    // Drops the closing CR LF. A skipped line leaves the sink empty, where size - 2 would wrap
    // around, so the length is then 0.
    return sink.bytes.substr(0, sink.bytes.size() < 2 ? 0 : sink.bytes.size() - 2);
}

TEST(QuoteRules, OutputLinesOfEntryAbc) {
    struct LineCase {
        std::string input;
        std::string output;
    };
    // The date is cut by position: characters 0 to 3, 5 to 6 and 8 to 9, whatever they are.
    // "15-03-2001" thus gives "15-0", "-2" and "01". The rest runs from the first comma on, or is
    // the whole line if it has none, as in "200103152001-03-15".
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
        // The first comma, wherever it stands.
        {"2001,03-15,1", "ABC,D,20010315,03-15,1"},
        {"2001-03-15" + std::string(20, '9') + ",1", "ABC,D,20010315,1"},
        // Bytes above 127 pass through untouched.
        {"2001-03-15,\xe9\xff", "ABC,D,20010315,\xe9\xff"},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(ConvertedLine("ABC.AQH", c.input), c.output) << c.input;
        EXPECT_EQ(plain::OutputLine("ABC.AQH", c.input), c.output) << c.input << " (plain)";
    }
}

TEST(QuoteRules, TailOfALongLineStartsAtItsFirstComma) {
    std::string line = "2001-03-15";
    // Padding to 279 characters puts the first comma at index 279, far behind the date; the
    // expected tail is the 21 characters from there to 300.
    line.resize(279, 'x');
    line += ",tail,more";
    line.resize(300, 'y');
    EXPECT_EQ(ConvertedLine("ABC.AQH", line), "ABC,D,20010315" + line.substr(279));
    EXPECT_EQ(plain::TailFromFirstComma(line), line.substr(279));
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
        {"Date,Open,High,Low,Close,Volume,", "", true},
        {"Date,Open,High,Low,Clos", "", true},
        {"date,open,high,low,close,volume", "", true},
        {"Date,Open,High,Low,Close,Volume ", "abc", false},
        {"", "", true},
        {"2001-03-15,1,2,3,4", "ab", true},
        {"2001-03-15,1,2,3,4", "abc", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFaulty(c.line1, c.line2), c.faulty) << c.line1 << " / " << c.line2;
        EXPECT_EQ(plain::IsFaulty(c.line1, c.line2), c.faulty) << c.line1 << " (plain)";
        FaultTest streamed;
        // After one line the answer is still open, so this is false even for a first line that
        // ends up faulty.
        EXPECT_FALSE(streamed.faultyAfter(c.line1));
        // An empty second line stands for two inputs: a file that ends after its first line, asked
        // here, and one with an empty second line, fed below. Asking must not disturb the object,
        // as the same one goes on.
        if (c.line2.empty()) {
            EXPECT_EQ(streamed.faultyAtEnd(), c.faulty) << c.line1 << " (one line)";
        }
        EXPECT_EQ(streamed.faultyAfter(c.line2), c.faulty) << c.line1 << " (streamed)";
        EXPECT_TRUE(streamed.decided());
    }
}

TEST(QuoteRules, LinesHoldingOpenAreSkipped) {
    struct Case {
        std::string line;
        bool selected;
    };
    const Case cases[] = {
        {"Date,Open,High,Low,Close,Volume", false},
        {"2001-03-15,Opening,1", false},
        {"2001-03-15,1,2,3,4Open", false},
        {"2001-03-15,open,1", true},
        {"2001-03-15,Ope,n", true},
        {"2001-03-15,OOpe,1", true},
    };
    for (const Case& c : cases) {
        // A written line starts with "ABC,D,", so an empty result can only mean that it was
        // skipped.
        EXPECT_EQ(ConvertedLine("ABC.AQH", c.line).empty(), !c.selected) << c.line;
        EXPECT_EQ(plain::IsSelected(c.line), c.selected) << c.line << " (plain)";
    }
}

TEST(QuoteRules, StemAndOutputFileName) {
    struct Case {
        std::string entry, stem, outputName;
    };
    // Only the last four characters go, so X.Y.AQH keeps its inner dot. The empty entry, as an
    // empty listing holds, must give an empty stem.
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
    EXPECT_EQ(ConvertedLine(".AQH", "2001-03-15,1"), ",D,20010315,1");
}

}  // namespace
}  // namespace zorvane
