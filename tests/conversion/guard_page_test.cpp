// The converter reads past the bytes it scans and copies, into the padding
// every buffer keeps behind them, and writes past each output line into the
// room the output buffer keeps. Here each of its buffers ends at a page no
// one may touch (guarded_large_buffer.cpp), so that going further than
// that ends the test with SIGSEGV.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "guarded_large_buffer.h"
#include "large_buffer.h"
#include "memory_streams.h"
#include "plain_quote_rules.h"
#include "quote_file_converter.h"

namespace zorvane {
namespace {

void ReadByte(const char* at) {
    const volatile char* const byte = at;
    (void)*byte;
}

TEST(GuardPages, NoByteBehindALargeBufferCanBeRead) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const LargeBuffer buffer = AllocateLargeBuffer(4096);
    ASSERT_GT(testing::GuardedBufferCount(), 0u) << "the buffers are not guarded";
    ReadByte(buffer.get() + 4095);
    EXPECT_DEATH(ReadByte(buffer.get() + 4096), "");
}

// Files of every kind of line, long enough that chunks and output buffers
// come round to the last of their kind, which ends at the guard page. With
// chunks of a multiple of 32 bytes, a full chunk there ends exactly where
// its padding begins.
TEST(GuardPages, ScanningAndCopyingStayWithinThePadding) {
    const std::string header = "Date,Open,High,Low,Close,Volume\r\n";
    const std::string oddities[] = {"2001-03-15,Open,1\r\n",
                                    "2001-03-15,1\r",
                                    "2001-03-15,1\n",
                                    "\r\n",
                                    "2001-03-1\r\n",
                                    "2001-03-15\r\n",
                                    ",2001-03-15\r\n",
                                    "2001-03-15,1.25,Op",
                                    "2001-03-15," + std::string(300, '7') + "\r\n",
                                    "2001-03-15," + std::string(300, '7') + "Open\n"};
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        std::string input = header;
        const bool lineFeedsOnly = round % 4 == 1;
        const int lines = 50 + int(random() % 400);
        for (int i = 0; i < lines; ++i) {
            if (random() % 20 == 0) {
                input += oddities[random() % std::size(oddities)];
            } else {
                input += "2001-03-" + std::to_string(10 + random() % 20) + "," +
                         std::string(random() % 8, '1') + ".25,1.5,1,1.25," +
                         std::to_string(random() % 100000) + (lineFeedsOnly ? "\n" : "\r\n");
            }
        }
        const size_t bufferSizes[] = {64, 96, 128, 160, 4096, 67};
        const size_t bufferSize = bufferSizes[round % std::size(bufferSizes)];
        const std::optional<std::string> expected = plain::Convert(input, "ABC.AQH");
        for (const auto compares :
             {QuoteFileConverter::Compares::Widest, QuoteFileConverter::Compares::Narrow}) {
            QuoteFileConverter converter(bufferSize, compares);
            testing::MemorySource source(input);
            testing::StringSink sink;
            const bool faulty = converter.convert(source, "ABC.AQH", sink) == FileOutcome::Faulty;
            ASSERT_EQ(faulty ? std::nullopt : std::optional(sink.bytes), expected)
                << "round " << round << ", buffer " << bufferSize
                << (compares == QuoteFileConverter::Compares::Narrow ? ", narrow" : "");
        }
    }
}

}  // namespace
}  // namespace zorvane
