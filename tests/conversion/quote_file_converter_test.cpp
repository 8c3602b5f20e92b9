#include "quote_file_converter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "io_error.h"
#include "memory_streams.h"
#include "plain_quote_rules.h"

namespace zorvane {
namespace {

using testing::StringSink;

// Hands out the bytes in reads of varying size, as slow disks and network
// file systems may, so that lines and line ends fall across buffer edges.
// Each read's size follows from the seed and its offset alone, so that two
// threads may read at once and a run is repeated exactly.
class ChunkedSource final : public ByteSource {
public:
    ChunkedSource(std::string bytes, size_t maxChunk, unsigned seed)
        : bytes_(std::move(bytes)), maxChunk_(maxChunk), seed_(seed) {}

    size_t readAt(uint64_t offset, char* buffer, size_t capacity) override {
        if (offset >= bytes_.size()) {
            return 0;
        }
        std::mt19937 random(seed_ ^ unsigned(offset * 2654435761u));
        std::uniform_int_distribution<size_t> chunk(1, maxChunk_);
        const size_t count = std::min({capacity, chunk(random), size_t(bytes_.size() - offset)});
        std::memcpy(buffer, bytes_.data() + offset, count);
        return count;
    }

private:
    std::string bytes_;
    size_t maxChunk_;
    unsigned seed_;
};

// What a file converts to, or nothing when it is faulty.
using Converted = std::optional<std::string>;

Converted Convert(const std::string& input, size_t bufferSize = kDefaultBufferSize,
                  size_t maxChunk = 1 << 20, unsigned seed = 1) {
    ChunkedSource source(input, maxChunk, seed);
    StringSink sink;
    if (ConvertQuoteStream(source, "ABC.AQH", sink, {}, bufferSize) == FileOutcome::Faulty) {
        return std::nullopt;
    }
    return sink.bytes;
}

Converted ReferenceConvert(const std::string& input) {
    return plain::Convert(input, "ABC.AQH");
}

const std::string kHeader = "Date,Open,High,Low,Close,Volume";

TEST(QuoteFileConverter, ReadingRules) {
    struct Case {
        const char* what;
        std::string input;
        Converted output;
    };
    const Case cases[] = {
        {"CR LF line ends", kHeader + "\r\n2001-03-15,1,2,3,4,5\r\n",
         "ABC,D,20010315,1,2,3,4,5\r\n"},
        {"lone CR ends a line", kHeader + "\r2001-03-15,1\r2001-03-16,2",
         "ABC,D,20010315,1\r\nABC,D,20010316,2\r\n"},
        {"lone LF ends a line", kHeader + "\n2001-03-15,1\n2001-03-16,2\n",
         "ABC,D,20010315,1\r\nABC,D,20010316,2\r\n"},
        {"LF CR is two line ends", kHeader + "\n\r2001-03-15,1", "ABC,D,\r\nABC,D,20010315,1\r\n"},
        {"last line without a line end", kHeader + "\r\n2001-03-15,1", "ABC,D,20010315,1\r\n"},
        {"two line ends at the end give one empty line", kHeader + "\r\n2001-03-15,1\r\n\r\n",
         "ABC,D,20010315,1\r\nABC,D,\r\n"},
        {"Ctrl-Z ends the input", kHeader + "\r\n2001-03-15,1\r\n\x1a" + "2001-03-16,2\r\n",
         "ABC,D,20010315,1\r\n"},
        {"Ctrl-Z inside a line ends it", kHeader + "\r\n2001-03-15,1\x1a,2\r\n",
         "ABC,D,20010315,1\r\n"},
        {"header only gives an empty output", kHeader + "\r\n", ""},
        {"five-column header gets no volume", "Date,Open,High,Low,Close\r\n2001-03-15,1,2,3,4",
         "ABC,D,20010315,1,2,3,4\r\n"},
        {"empty file is faulty", "", std::nullopt},
        {"Ctrl-Z alone is an empty file", "\x1a", std::nullopt},
        {"one non-header line is faulty", "2001-03-15,1,2,3,4\r\n", std::nullopt},
        {"short second line is faulty", "2001-03-15,1,2,3,4\r\nab\r\n2001-03-16,1", std::nullopt},
        {"no header, long second line: line 1 converted too", "2001-03-15,1\r\n2001-03-16,2",
         "ABC,D,20010315,1\r\nABC,D,20010316,2\r\n"},
        {"header with a blank is skipped but no header", kHeader + " \r\nab", std::nullopt},
        {"any line with Open is skipped", kHeader + "\r\n2001-03-15,Open,1\r\n2001-03-16,2",
         "ABC,D,20010316,2\r\n"},
        {"bytes pass through", kHeader + "\r\n2001-03-15,\x80\xff\t\x01\r\n",
         "ABC,D,20010315,\x80\xff\t\x01\r\n"},
    };
    for (const Case& c : cases) {
        for (const size_t bufferSize : {size_t(64), size_t(67), kDefaultBufferSize}) {
            for (const size_t chunk : {size_t(1), size_t(3), size_t(1) << 20}) {
                EXPECT_EQ(Convert(c.input, bufferSize, chunk), c.output)
                    << c.what << " (buffer " << bufferSize << ", reads of " << chunk << ")";
            }
        }
        EXPECT_EQ(ReferenceConvert(c.input), c.output) << c.what << " (reference)";
    }
}

// Lines longer than the buffer are written before the converter knows how
// they end: "Open" or the first comma far into the line must undo that.
TEST(QuoteFileConverter, LinesLongerThanTheBuffer) {
    const std::string longDigits(1000, '7');
    const std::string inputs[] = {
        kHeader + "\r\n2001-03-15" + longDigits + ",1,2\r\n2001-03-16,3",
        kHeader + "\r\n2001-03-15" + longDigits + "\r\n2001-03-16,3",
        kHeader + "\r\n2001-03-15" + longDigits + "Open" + longDigits + "\r\n2001-03-16,3",
        kHeader + "\r\n2001-03-15," + longDigits + "Op" + "en\r\n2001-03-16,3",
        kHeader + "\r\n2001-03-15," + longDigits,
        longDigits + "\r\n" + longDigits,
        longDigits + "\r\nab",
    };
    for (const std::string& input : inputs) {
        for (const size_t chunk : {size_t(7), size_t(64), size_t(1) << 20}) {
            EXPECT_EQ(Convert(input, 64, chunk), ReferenceConvert(input))
                << input.substr(0, 60) << "... (reads of " << chunk << ")";
        }
    }
    EXPECT_EQ(Convert(kHeader + "\r\n2001-03-15" + longDigits + ",1,2", 64),
              "ABC,D,20010315,1,2\r\n");
}

// Random files built from the bytes that matter, converted with buffers and
// reads of many sizes, must come out as the plain line-by-line rules say.
TEST(QuoteFileConverter, AgreesWithThePlainRulesOnRandomFiles) {
    const std::string pieces[] = {"\r",
                                  "\n",
                                  "\r\n",
                                  ",",
                                  "2001-03-15",
                                  "O",
                                  "Open",
                                  "pen",
                                  "1.25",
                                  "x",
                                  "\x1a",
                                  kHeader,
                                  "Date,Open,High,Low,Close",
                                  std::string(70, '9'),
                                  "\xe9"};
    std::mt19937 random(20261215);
    std::uniform_int_distribution<size_t> pieceCount(0, 60);
    std::discrete_distribution<size_t> pick({30, 20, 60, 40, 40, 4, 3, 3, 40, 20, 1, 4, 2, 4, 3});
    for (int round = 0; round < 3000; ++round) {
        std::string input;
        for (size_t n = pieceCount(random); n > 0; --n) {
            input += pieces[pick(random)];
        }
        const Converted expected = ReferenceConvert(input);
        const size_t bufferSize = 64 + random() % 100;
        const size_t chunk = 1 + random() % 200;
        ASSERT_EQ(Convert(input, bufferSize, chunk, unsigned(round)), expected)
            << "round " << round << ", buffer " << bufferSize << ", reads of " << chunk;
    }
}

// Mostly ordinary quote lines, which the converter takes block by block,
// with now and then a line that is not: the two ways must hand over to each
// other at every place a block can fall. Long stems make lines that need
// more room than the bytes they come from, and with the smallest buffers
// more than an empty buffer holds for a block's lines.
TEST(QuoteFileConverter, AgreesWithThePlainRulesOnMostlyOrdinaryFiles) {
    const std::string entries[] = {"ABC.AQH", std::string(20, 'M') + ".AQH",
                                   std::string(150, 'L') + ".AQH"};
    const std::string oddities[] = {
        "2001-03-15,Open,1\r\n", "2001-03-15,1\r", "2001-03-15,1\n", "\r\n", "2001-03-1\r\n",
        "2001-03-15\r\n", "2001-03-15|1.25|1.5|1,2\r\n", "20010315,1.25\r\n", ",2001-03-15\r\n",
        "2001-03-15,O,1\r\n", "2001-03-15,1\x1a,2\r\n",
        "2001-03-15," + std::string(200, '7') + "\r\n", "2001-03-15,1.25,Op",
        // The shortest ordinary lines: five end in some blocks.
        "2001-03-15,1\r\n2001-03-15,2\r\n2001-03-15,3\r\n"
        "2001-03-15,4\r\n2001-03-15,5\r\n2001-03-15,6\r\n"};
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        std::string input = round % 2 ? kHeader + "\r\n" : "";
        const int lines = int(random() % 300);
        for (int i = 0; i < lines; ++i) {
            if (random() % 25 == 0) {
                input += oddities[random() % std::size(oddities)];
            } else {
                input += "2001-03-" + std::to_string(10 + random() % 20) + "," +
                         std::string(random() % 8, '1') + "." + std::to_string(random() % 100) +
                         ",1.5,1,1.25," + std::to_string(random() % 100000) + "\r\n";
            }
        }
        const size_t bufferSize = 64 + random() % 2000;
        const size_t chunk = 1 + random() % 3000;
        const std::string& entry = entries[round % std::size(entries)];
        for (const auto compares :
             {QuoteFileConverter::Compares::Widest, QuoteFileConverter::Compares::Narrow}) {
            ChunkedSource source(input, chunk, unsigned(round));
            StringSink sink;
            QuoteFileConverter converter(bufferSize, compares);
            const Converted converted =
                converter.convert(source, entry, sink) == FileOutcome::Faulty
                    ? std::nullopt
                    : Converted(sink.bytes);
            ASSERT_EQ(converted, plain::Convert(input, entry))
                << "round " << round << ", buffer " << bufferSize << ", reads of " << chunk
                << ", stem of " << entry.size() - 4
                << (compares == QuoteFileConverter::Compares::Narrow ? ", narrow" : "");
        }
    }
}

// A run converts all its files with one converter: nothing a file leaves
// behind, faulty or stopped, may reach the next one.
TEST(QuoteFileConverter, OneConverterServesFileAfterFile) {
    std::string big = kHeader + "\r\n";
    for (int i = 0; i < 3000; ++i) {
        big += "2001-03-15,1.25,1.5,1,1.25," + std::to_string(i) + "\r\n";
    }
    const std::string inputs[] = {big, "2001-03-15,1\r\nab\r\n",
                                  big, kHeader + "\r\n2001-03-15" + std::string(300, '7'),
                                  "x", big};
    QuoteFileConverter converter(256);
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::string& input : inputs) {
            ChunkedSource source(input, 500, 1);
            StringSink sink;
            OutputLineIndex index;
            ConversionHooks hooks;
            hooks.lineIndex = &index;
            const Converted expected = ReferenceConvert(input);
            const FileOutcome outcome = converter.convert(source, "XYZW.AQH", sink, hooks);
            ASSERT_EQ(outcome == FileOutcome::Faulty, !expected) << input.substr(0, 40);
            if (expected) {
                std::string withStem = *expected;
                for (size_t at = 0; (at = withStem.find("ABC,D,", at)) != std::string::npos;) {
                    withStem.replace(at, 3, "XYZW");
                    at += 4;
                }
                EXPECT_EQ(sink.bytes, withStem) << input.substr(0, 40);
                EXPECT_EQ(index.size, sink.bytes.size());
            }
        }
        // A file stopped part-way through, then the others again.
        ChunkedSource source(big, 500, 1);
        StringSink sink;
        StopFlag stop;
        stop.request();
        ConversionHooks hooks;
        hooks.stop = &stop;
        EXPECT_EQ(converter.convert(source, "XYZW.AQH", sink, hooks), FileOutcome::Stopped);
    }
}

TEST(QuoteFileConverter, ManyLinesAcrossManyBuffers) {
    std::string input = kHeader + "\r\n";
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        const std::string date =
            "2001-" + std::to_string(10 + i % 3) + "-" + std::to_string(10 + i % 19);
        input += date + "," + std::to_string(i) + ".5,1,2,3," + std::to_string(i * 7) + "\r\n";
        expected += "ABC,D," + plain::CompactDate(date) + "," + std::to_string(i) + ".5,1,2,3," +
                    std::to_string(i * 7) + "\r\n";
    }
    EXPECT_EQ(Convert(input, 4096, 1000), expected);
    EXPECT_EQ(Convert(input), expected);
}

// Where every 64th output line starts, found the slow way.
OutputLineIndex IndexOf(const std::string& output) {
    OutputLineIndex index;
    for (size_t at = 0; at < output.size(); at = output.find("\r\n", at) + 2) {
        if (index.lineCount++ % OutputLineIndex::kStride == 0) {
            index.starts.push_back(at);
        }
    }
    index.size = output.size();
    return index;
}

// The results view finds its rows through the index the converter hands
// over, so it must agree with the output byte for byte, long lines and
// skipped lines included.
TEST(QuoteFileConverter, IndexesTheOutputLinesItWrites) {
    std::string input = kHeader + "\r\n";
    for (int i = 0; i < 1000; ++i) {
        input += i % 97 == 5   ? "2001-03-15,Open\r\n"
                 : i % 89 == 3 ? "2001-03-15," + std::string(300, '1') + "\n"
                               : "2001-03-15,1.25,1.5,1,1.25," + std::to_string(i) + "\r\n";
    }
    for (const size_t bufferSize : {size_t(64), size_t(200), kDefaultBufferSize}) {
        ChunkedSource source(input, 1000, 1);
        StringSink sink;
        OutputLineIndex index;
        ConversionHooks hooks;
        hooks.lineIndex = &index;
        ASSERT_EQ(ConvertQuoteStream(source, "ABC.AQH", sink, hooks, bufferSize),
                  FileOutcome::Converted);
        const OutputLineIndex expected = IndexOf(sink.bytes);
        EXPECT_EQ(index.starts, expected.starts) << "buffer " << bufferSize;
        EXPECT_EQ(index.lineCount, expected.lineCount) << "buffer " << bufferSize;
        EXPECT_EQ(index.size, sink.bytes.size()) << "buffer " << bufferSize;
    }
}

TEST(QuoteFileConverter, ReportsProgressAndStopsBetweenBuffers) {
    std::string input = kHeader + "\r\n";
    for (int i = 0; i < 10000; ++i) {
        input += "2001-03-15,1.25,1.5,1,1.25,1000\r\n";
    }
    ChunkedSource source(input, 1 << 20, 1);
    StringSink sink;
    StopFlag stop;
    std::vector<uint64_t> reported;
    ConversionHooks hooks;
    hooks.stop = &stop;
    hooks.progress = [&](uint64_t bytesRead) {
        reported.push_back(bytesRead);
        if (bytesRead >= input.size() / 2) {
            stop.request();
        }
    };
    EXPECT_EQ(ConvertQuoteStream(source, "ABC.AQH", sink, hooks, 4096), FileOutcome::Stopped);
    ASSERT_FALSE(reported.empty());
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_GE(reported.back(), input.size() / 2);
    EXPECT_LT(reported.back(), input.size());
}

// Output buffers are written on another thread; a write that fails there
// must still stop the conversion with its own message.
TEST(QuoteFileConverter, WriteErrorsReachTheCaller) {
    class FullDisk final : public ByteSink {
    public:
        void write(const char*, size_t size) override {
            written_ += size;
            if (written_ > 100000) {
                throw IoError("Disk full");
            }
        }
        void truncate(uint64_t) override {}

    private:
        size_t written_ = 0;
    };
    std::string input = kHeader + "\r\n";
    for (int i = 0; i < 50000; ++i) {
        input += "2001-03-15,1.25,1.5,1,1.25,1000\r\n";
    }
    for (const size_t bufferSize : {size_t(4096), kDefaultBufferSize}) {
        ChunkedSource source(input, 1 << 20, 1);
        FullDisk sink;
        try {
            ConvertQuoteStream(source, "ABC.AQH", sink, {}, bufferSize);
            ADD_FAILURE() << "no error with buffer " << bufferSize;
        } catch (const IoError& error) {
            EXPECT_STREQ(error.what(), "Disk full");
        }
    }
}

// The input is read ahead by whichever of the two threads is free. No read
// may run after the conversion returned (when the file is closed), whether
// the file is converted, ends at a Ctrl-Z part-way, or is stopped or
// unreadable part-way.
TEST(QuoteFileConverter, ReadsAheadOnBothThreadsAndNeverAfterReturning) {
    // Slow enough that the other thread is free to read while the
    // converter works; reads from `failAt` on fail.
    class WatchedSource final : public ByteSource {
    public:
        WatchedSource(std::string bytes, size_t failAt)
            : bytes_(std::move(bytes)), failAt_(failAt) {}

        size_t readAt(uint64_t offset, char* buffer, size_t capacity) override {
            if (closed) {
                ADD_FAILURE() << "read after the conversion returned";
                return 0;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            {
                const std::lock_guard lock(mutex_);
                readers_.insert(std::this_thread::get_id());
            }
            if (closed) {
                ADD_FAILURE() << "a read still under way when the conversion returned";
            }
            if (offset >= failAt_) {
                throw IoError("Read error");
            }
            if (offset >= bytes_.size()) {
                return 0;
            }
            const size_t count = std::min<uint64_t>(capacity, bytes_.size() - offset);
            std::memcpy(buffer, bytes_.data() + offset, count);
            return count;
        }

        size_t readerCount() {
            const std::lock_guard lock(mutex_);
            return readers_.size();
        }

        std::atomic<bool> closed = false;

    private:
        std::string bytes_;
        size_t failAt_;
        std::mutex mutex_;
        std::set<std::thread::id> readers_;
    };

    std::string ordinary = kHeader + "\r\n";
    for (int i = 0; i < 20000; ++i) {
        ordinary += "2001-03-15,1.25,1.5,1,1.25," + std::to_string(i) + "\r\n";
    }
    std::string endedEarly = ordinary;
    endedEarly.insert(endedEarly.rfind("\r\n", endedEarly.size() / 2) + 2, "\x1a");

    struct Case {
        const char* name;
        const std::string& input;
        bool stopHalfWay;
        size_t failAt;
        std::optional<FileOutcome> outcome;  // none: the read error is thrown
    };
    const Case cases[] = {
        {"converted", ordinary, false, SIZE_MAX, FileOutcome::Converted},
        {"ended by Ctrl-Z", endedEarly, false, SIZE_MAX, FileOutcome::Converted},
        {"stopped", ordinary, true, SIZE_MAX, FileOutcome::Stopped},
        {"unreadable", ordinary, false, ordinary.size() / 2, std::nullopt},
    };
    QuoteFileConverter converter(4096);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatchedSource source(c.input, c.failAt);
        StringSink sink;
        StopFlag stop;
        ConversionHooks hooks;
        hooks.stop = &stop;
        hooks.progress = [&](uint64_t bytesRead) {
            if (c.stopHalfWay && bytesRead >= c.input.size() / 2) {
                stop.request();
            }
        };
        std::optional<FileOutcome> outcome;
        try {
            outcome = converter.convert(source, "ABC.AQH", sink, hooks);
        } catch (const IoError& error) {
            EXPECT_STREQ(error.what(), "Read error");
        }
        source.closed = true;
        EXPECT_EQ(outcome, c.outcome);
        if (outcome == FileOutcome::Converted) {
            EXPECT_EQ(sink.bytes, ReferenceConvert(c.input));
            EXPECT_EQ(source.readerCount(), 2u) << "the input was not read ahead";
        }
    }
}

// A process at its limit of threads (a tight ulimit -u, a busy account)
// must still convert, writing on its own thread.
TEST(QuoteFileConverter, ConvertsOnOneThreadWhereNoThreadCanStart) {
    std::string input = kHeader + "\r\n";
    for (int i = 0; i < 20000; ++i) {
        input += "2001-03-15,1.25,1.5,1,1.25," + std::to_string(i) + "\r\n";
    }
    const Converted expected = ReferenceConvert(input);
    enum ChildStatus { kSame, kDifferent, kFailed, kNoLimit, kThreadsStillStart };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The superuser is exempt from the limit: become someone else first.
        const rlimit one{1, 1};
        if ((::geteuid() == 0 && ::setuid(65534) != 0) || ::setrlimit(RLIMIT_NPROC, &one) != 0) {
            ::_exit(kNoLimit);
        }
        try {
            std::thread([] {}).join();
            ::_exit(kThreadsStillStart);
        } catch (const std::system_error&) {
        }
        // Whatever happens here must end here, not in the test runner's copy.
        try {
            ::_exit(Convert(input, 4096, 1 << 20) == expected ? kSame : kDifferent);
        } catch (...) {
            ::_exit(kFailed);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the conversion died of signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == kNoLimit || WEXITSTATUS(status) == kThreadsStillStart) {
        GTEST_SKIP() << "no limit on threads can be set here";
    }
    EXPECT_EQ(WEXITSTATUS(status), kSame);
}

}  // namespace
}  // namespace zorvane
