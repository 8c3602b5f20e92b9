// How fast the chart's data layer takes in a converted output file, and
// what it costs. Given FILE (bench/chart_build.sh makes one), it prints one
// line of key=value pairs per run:
//   build_s        BarFile::build() without an index, as for a file opened
//                  on its own; build_cpu_s the processor time of both its
//                  threads;
//   indexed_s      the same with the converter's kind of line index given;
//   cat_s          `cat FILE > /dev/null` in the same run, for comparison;
//   peak_added_kib the process's peak resident memory during the build less
//                  what it held before (VmHWM reset through clear_refs);
//   summarize_*    summarize() into 2,000 columns: of the whole file, the
//                  first call; then of half the file, medians of calls that
//                  pan by whole columns (most column boundaries stay where
//                  they were) and by part of a column (every one is new);
//   readbars_us    readBars() of 2,000 bars in the middle;
//   next_us        nextAnomaly() of each kind, the slowest.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bar_file.h"

namespace {

using Clock = std::chrono::steady_clock;
using zorvane::OutputLineIndex;
using zorvane::StopFlag;
using zorvane::chart::Anomaly;
using zorvane::chart::BarFile;
using zorvane::chart::BarSpan;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor time of this thread, or of the process (the build's two
// threads): on a machine that others share, the wall clock says more about
// them than about the code.
double ProcessorSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double ThreadSeconds() {
    return ProcessorSeconds(CLOCK_THREAD_CPUTIME_ID);
}

long StatusKib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0) {
            return std::atol(line.c_str() + length + 1);
        }
    }
    return -1;
}

void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The index the converter hands over, made here by reading the file once.
OutputLineIndex MakeIndex(const std::string& path) {
    OutputLineIndex index;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> piece(1 << 20);
    uint64_t at = 0;
    uint64_t lineStart = 0;
    char previous = 0;
    for (ssize_t got; (got = ::read(fd, piece.data(), piece.size())) > 0;) {
        for (ssize_t i = 0; i < got; ++i) {
            if (piece[size_t(i)] == '\n' && previous == '\r') {
                if (index.lineCount % OutputLineIndex::kStride == 0) {
                    index.starts.push_back(lineStart);
                }
                ++index.lineCount;
                lineStart = at + uint64_t(i) + 1;
            }
            previous = piece[size_t(i)];
        }
        at += uint64_t(got);
    }
    if (lineStart < at) {
        if (index.lineCount % OutputLineIndex::kStride == 0) {
            index.starts.push_back(lineStart);
        }
        ++index.lineCount;
    }
    index.size = at;
    ::close(fd);
    return index;
}

double CatSeconds(const std::string& path) {
    const Clock::time_point start = Clock::now();
    const std::string command = "cat '" + path + "' > /dev/null";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "cat failed\n");
    }
    return SecondsSince(start);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zorvane-chart-data-bench FILE [RUNS]\n");
        return 2;
    }
    const std::string path = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const auto index = std::make_shared<const OutputLineIndex>(MakeIndex(path));
    for (int run = 0; run < runs; ++run) {
        const double cat = CatSeconds(path);

        ResetPeak();
        const long before = StatusKib("VmRSS:");
        double build = 0;
        double buildProcessor = 0;
        std::vector<double> panProcessor;
        std::vector<double> shifts;
        uint64_t bars = 0;
        std::vector<double> pans;
        double firstSummary = 0;
        double readBars = 0;
        double slowestNext = 0;
        {
            BarFile file(path);
            StopFlag stop;
            Clock::time_point start = Clock::now();
            const double processorStart = ProcessorSeconds(CLOCK_PROCESS_CPUTIME_ID);
            file.build(stop);
            build = SecondsSince(start);
            buildProcessor = ProcessorSeconds(CLOCK_PROCESS_CPUTIME_ID) - processorStart;
            bars = file.barCount();

            std::vector<BarSpan> spans;
            start = Clock::now();
            file.summarize(0, bars, 2000, spans);
            firstSummary = SecondsSince(start);
            const uint64_t view = bars / 2;
            const uint64_t column = std::max<uint64_t>(1, view / 2000);
            file.summarize(0, view, 2000, spans);
            for (uint64_t from = column * 7; from + view <= bars && pans.size() < 100;
                 from += column * 7) {
                start = Clock::now();
                const double panStart = ThreadSeconds();
                file.summarize(from, from + view, 2000, spans);
                pans.push_back(SecondsSince(start));
                panProcessor.push_back(ThreadSeconds() - panStart);
            }
            for (uint64_t from = column / 3; from + view <= bars && shifts.size() < 30;
                 from += column * 7 + column / 3) {
                const double shiftStart = ThreadSeconds();
                file.summarize(from, from + view, 2000, spans);
                shifts.push_back(ThreadSeconds() - shiftStart);
            }
            std::vector<zorvane::chart::Bar> out;
            start = Clock::now();
            file.readBars(bars / 2, 2000, out);
            readBars = SecondsSince(start);
            for (int kind = 0; kind < zorvane::chart::kAnomalyCount; ++kind) {
                start = Clock::now();
                file.nextAnomaly(Anomaly(kind), bars / 3);
                slowestNext = std::max(slowestNext, SecondsSince(start));
            }
        }
        const long peak = StatusKib("VmHWM:");

        double indexed = 0;
        {
            BarFile file(path, index);
            StopFlag stop;
            const Clock::time_point start = Clock::now();
            file.build(stop);
            indexed = SecondsSince(start);
        }
        std::printf(
            "bars=%llu build_s=%.3f build_cpu_s=%.3f indexed_s=%.3f cat_s=%.3f "
            "peak_added_kib=%ld summarize_first_us=%.0f summarize_pan_us=%.0f "
            "summarize_pan_cpu_us=%.0f summarize_shift_cpu_us=%.0f readbars_us=%.0f "
            "next_us=%.0f\n",
            static_cast<unsigned long long>(bars), build, buildProcessor, indexed, cat,
            peak - before, firstSummary * 1e6, Median(pans) * 1e6, Median(panProcessor) * 1e6,
            Median(shifts) * 1e6, readBars * 1e6, slowestNext * 1e6);
        std::fflush(stdout);
    }
    return 0;
}
