// BarFile as a whole: files of every shape read the same with and without
// the converter's line index, files that change under it, the stop, and a
// window reading while the build runs.
#include "bar_file.h"

#include <limits.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "chart_files.h"
#include "deep_folder.h"
#include "io_error.h"
#include "memory_streams.h"
#include "quote_file_converter.h"

namespace zorvane::chart {
namespace {

using testing::ChartFileTest;
using testing::Line;
using testing::SameBar;

class BarFileTest : public ChartFileTest {};

// Small files of every shape: what each reads as.
TEST_F(BarFileTest, ReadsFilesOfEveryShape) {
    struct Shape {
        const char* name;
        std::string bytes;
        std::vector<bool> valid;  // one per line
    };
    const Shape shapes[] = {
        {"empty", "", {}},
        {"one bar", Line(20240102, "1,2,0.5,1.5"), {true}},
        {"last line without its line end",
         Line(20240102, "1,2,0.5,1.5") + "ABC,D,20240103,1,2,0.5,1.5,99",
         {true, true}},
        {"a bare LF inside a line",
         "ABC,D,20240102,1,2,0.5,1.5\nABC,D,20240103,1,2,0.5,1.5\r\n",
         {false}},
        {"a file cut between CR and LF",
         Line(20240102, "1,2,0.5,1.5") + "ABC,D,20240103,1,2,0.5,1.5\r",
         {true, true}},
        {"only line ends", "\r\n\r\n", {false, false}},
    };
    for (const Shape& shape : shapes) {
        for (const bool withIndex : {false, true}) {
            SCOPED_TRACE(std::string(shape.name) + (withIndex ? " with index" : ""));
            const auto file = built(shape.bytes, withIndex);
            ASSERT_EQ(file->barCount(), shape.valid.size());
            EXPECT_EQ(file->barsReady(), shape.valid.size());
            EXPECT_TRUE(file->built());
            std::vector<Bar> bars;
            file->readBars(0, 100, bars);
            ASSERT_EQ(bars.size(), shape.valid.size());
            for (size_t i = 0; i < bars.size(); ++i) {
                EXPECT_EQ(bars[i].valid, shape.valid[i]) << "bar " << i;
            }
            const uint64_t notBars = std::count(shape.valid.begin(), shape.valid.end(), false);
            EXPECT_EQ(file->anomalyCount(Anomaly::NotABar), notBars);
            std::vector<BarSpan> spans;
            file->summarize(0, file->barCount(), 3, spans);
            ASSERT_EQ(spans.size(), 3u);
            EXPECT_EQ(spans[0].validBars + spans[1].validBars + spans[2].validBars,
                      shape.valid.size() - notBars);
            if (shape.valid.empty()) {
                EXPECT_EQ(file->nextAnomaly(Anomaly::NotABar, 0), UINT64_MAX);
                EXPECT_EQ(file->firstDate(), 0u);
                EXPECT_EQ(file->lastDate(), 0u);
            }
        }
    }
}

TEST_F(BarFileTest, DatesAndVolumeOfTheWholeFile) {
    const auto file =
        built("junk\r\n" + Line(20240105, "1,2,0.5,1.5") + Line(20240103, "1,2,0.5,1.5,7") +
              Line(20240104, "1,2,0.5,1.5") + "junk\r\n");
    EXPECT_EQ(file->firstDate(), 20240105u);  // in file order, not the earliest
    EXPECT_EQ(file->lastDate(), 20240104u);
    EXPECT_TRUE(file->hasVolume());
    EXPECT_FALSE(built(Line(20240105, "1,2,0.5,1.5"))->hasVolume());
}

// The converter's own output and index: lines of all lengths, one longer
// than any buffer, lines that are not bars, a last block cut short.
TEST_F(BarFileTest, ReadsTheSameWithAndWithoutTheConvertersIndex) {
    std::string input = "Date,Open,High,Low,Close,Volume\r\n";
    for (int i = 0; i < 5000; ++i) {
        const std::string date = "20" + std::to_string(10 + i / 365 % 80) + "-0" +
                                 std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10);
        if (i == 2345) {
            input += date + ",1,2,0.5,1.5,100," + std::string(700000, 'x') + "\r\n";
        } else if (i % 97 == 0) {
            input += date + ",n/a\r\n";
        } else {
            input += date + "," + std::to_string(i % 300 + 1) + ".25," +
                     std::to_string(i % 300 + 2) + "," + std::to_string(i % 300) + ".5," +
                     std::to_string(i % 300 + 1) + "," + std::to_string(i * 3) + "\r\n";
        }
    }
    zorvane::testing::MemorySource source(input);
    zorvane::testing::StringSink sink;
    OutputLineIndex index;
    ConversionHooks hooks;
    hooks.lineIndex = &index;
    ASSERT_EQ(ConvertQuoteStream(source, "ABC.AQH", sink, hooks), FileOutcome::Converted);
    writeFile("ABC.txt", sink.bytes);

    BarFile plain(pathOf("ABC.txt"));
    BarFile indexed(pathOf("ABC.txt"), std::make_shared<const OutputLineIndex>(index));
    EXPECT_EQ(indexed.barCount(), 5000u);  // known before the build
    StopFlag stop;
    plain.build(stop);
    indexed.build(stop);
    ASSERT_EQ(plain.barCount(), 5000u);
    std::vector<Bar> fromPlain;
    std::vector<Bar> fromIndexed;
    plain.readBars(0, 5000, fromPlain);
    indexed.readBars(0, 5000, fromIndexed);
    ASSERT_EQ(fromPlain.size(), 5000u);
    ASSERT_EQ(fromIndexed.size(), 5000u);
    for (size_t i = 0; i < fromPlain.size(); ++i) {
        ASSERT_TRUE(SameBar(fromPlain[i], fromIndexed[i])) << "bar " << i;
    }
    EXPECT_TRUE(fromPlain[2345].valid);
    EXPECT_EQ(fromPlain[2346].volume, 2346 * 3);
    EXPECT_FALSE(fromPlain[97].valid);
    for (int kind = 0; kind < kAnomalyCount; ++kind) {
        EXPECT_EQ(plain.anomalyCount(Anomaly(kind)), indexed.anomalyCount(Anomaly(kind)));
        EXPECT_EQ(plain.nextAnomaly(Anomaly(kind), 1234), indexed.nextAnomaly(Anomaly(kind), 1234));
    }
    EXPECT_EQ(plain.anomalyCount(Anomaly::NotABar), 52u);
    std::vector<BarSpan> a;
    std::vector<BarSpan> b;
    plain.summarize(17, 4999, 13, a);
    indexed.summarize(17, 4999, 13, b);
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].validBars, b[i].validBars);
        EXPECT_EQ(a[i].high, b[i].high);
        EXPECT_EQ(a[i].volume, b[i].volume);
    }
}

// Another program cuts the file short after it was opened: what is gone
// reads as lines that are not bars (with an index, which still counts
// them) or is not there (without one).
TEST_F(BarFileTest, FileCutShortAfterOpenIsNoCrash) {
    std::string bytes;
    uint32_t date = 20000101;
    for (int i = 0; i < 1000; ++i) {
        bytes += Line(date = testing::NextDay(date), "1,2,0.5,1.5,10");
    }
    writeFile("ABC.txt", bytes);
    BarFile plain(pathOf("ABC.txt"));
    BarFile indexed(pathOf("ABC.txt"), testing::IndexOf(bytes));
    ASSERT_EQ(::truncate(pathOf("ABC.txt").c_str(), off_t(bytes.size() / 2 + 7)), 0);
    StopFlag stop;
    plain.build(stop);
    indexed.build(stop);

    EXPECT_EQ(plain.barCount(), 501u);  // the last one cut short
    EXPECT_EQ(plain.anomalyCount(Anomaly::NotABar), 1u);
    EXPECT_EQ(indexed.barCount(), 1000u);
    EXPECT_EQ(indexed.barsReady(), 1000u);
    EXPECT_EQ(indexed.anomalyCount(Anomaly::NotABar), 500u);
    std::vector<Bar> bars;
    indexed.readBars(400, 600, bars);
    ASSERT_EQ(bars.size(), 600u);
    EXPECT_TRUE(bars[99].valid);
    EXPECT_FALSE(bars[100].valid);
    EXPECT_FALSE(bars[599].valid);
    std::vector<BarSpan> spans;
    indexed.summarize(0, 1000, 4, spans);
    EXPECT_EQ(spans[1].validBars, 250u);
    EXPECT_EQ(spans[2].validBars, 0u);
    EXPECT_EQ(indexed.nextAnomaly(Anomaly::NotABar, 0), 500u);

    // Cut again after the build: reads find nothing where the index says lines are.
    ASSERT_EQ(::truncate(pathOf("ABC.txt").c_str(), 0), 0);
    plain.readBars(0, 600, bars);
    ASSERT_EQ(bars.size(), 501u);
    EXPECT_FALSE(bars[0].valid);
    plain.summarize(0, 501, 3, spans);
}

TEST_F(BarFileTest, MissingFileIsAnErrorNamingIt) {
    try {
        BarFile file(pathOf("NONE.txt"));
        FAIL() << "opened a missing file";
    } catch (const IoError& error) {
        EXPECT_EQ(std::string(error.what()), "File not found");
        EXPECT_EQ(error.file(), pathOf("NONE.txt"));
    }
    makeDirectory("DIR.txt");
    EXPECT_THROW(BarFile(pathOf("DIR.txt")), IoError);
}

// Output folders may lie deeper than the system names in one call; the
// results view shows their files, and the chart opens them too.
TEST_F(BarFileTest, OpensAFileInAFolderDeeperThanPathMax) {
    const zorvane::testing::DeepFolder deep(dir());
    deep.write("ABC.txt", Line(20240102, "1,2,0.5,1.5,10") + Line(20240103, "2,3,1,2.5,20"));
    ASSERT_GT(deep.path().size(), size_t(PATH_MAX));
    BarFile file(deep.path() + "/ABC.txt");
    StopFlag stop;
    file.build(stop);
    EXPECT_EQ(file.barCount(), 2u);
    EXPECT_EQ(file.lastDate(), 20240103u);
}

TEST_F(BarFileTest, StopEndsTheBuildEarly) {
    std::string bytes;
    for (int i = 0; i < 100000; ++i) {
        bytes += Line(20240102, "1,2,0.5,1.5");
    }
    writeFile("ABC.txt", bytes);
    BarFile file(pathOf("ABC.txt"));
    StopFlag stop;
    stop.request();
    file.build(stop);
    EXPECT_FALSE(file.built());
    EXPECT_LT(file.barsReady(), 100000u);
}

// The window reads while the build runs: what it sees only grows, never
// runs ahead of the file, and the end is what a build on its own gives.
TEST_F(BarFileTest, ReadersSeeAGrowingPrefixWhileTheBuildRuns) {
    std::string bytes;
    uint32_t date = 19000101;
    for (int i = 0; i < 300000; ++i) {
        date = testing::NextDay(date);
        bytes +=
            i % 1000 == 0 ? "junk\r\n" : Line(date, std::to_string(i % 50 + 1) + ",60,0.5,2,1");
    }
    for (const bool withIndex : {false, true}) {
        writeFile("ABC.txt", bytes);
        BarFile file = withIndex ? BarFile(pathOf("ABC.txt"), testing::IndexOf(bytes))
                                 : BarFile(pathOf("ABC.txt"));
        StopFlag stop;
        std::thread builder([&] { file.build(stop); });
        uint64_t seen = 0;
        std::vector<BarSpan> spans;
        std::vector<Bar> bars;
        // Checked in a loop that always ends, so the builder is joined.
        bool ok = true;
        while (!file.built() && ok) {
            const uint64_t ready = file.barsReady();
            ok = ok && ready >= seen && ready <= file.barCount();
            seen = ready;
            file.summarize(0, file.barCount(), 50, spans);
            uint64_t valid = 0;
            for (const BarSpan& span : spans) {
                valid += span.validBars;
            }
            // Every thousandth line is junk; the build may have gone on
            // since `ready` was read.
            ok = ok && valid <= file.barsReady() && valid + ready / 1000 + 1 >= ready;
            file.readBars(ready / 2, 100, bars);
            file.nextAnomaly(Anomaly::NotABar, ready / 3);
        }
        EXPECT_TRUE(ok) << "seen " << seen;
        builder.join();
        EXPECT_EQ(file.barsReady(), 300000u);
        EXPECT_EQ(file.anomalyCount(Anomaly::NotABar), 300u);
        file.summarize(0, 300000, 1, spans);
        EXPECT_EQ(spans[0].validBars, 299700u);
        EXPECT_EQ(spans[0].high, 60);
    }
}

}  // namespace
}  // namespace zorvane::chart
