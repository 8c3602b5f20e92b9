// The conversion's own cost, without the file system: quote bytes in memory
// converted into a sink that only counts.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "memory_streams.h"
#include "quote_file_converter.h"

namespace {

class CountingSink final : public zorvane::ByteSink {
public:
    void write(const char*, size_t size) override { written += size; }
    void truncate(uint64_t size) override { written = size; }
    uint64_t written = 0;
};

std::string SixColumnQuotes(int lines, const char* lineEnd) {
    std::string text = std::string("Date,Open,High,Low,Close,Volume") + lineEnd;
    char line[96];
    for (int i = 0; i < lines; ++i) {
        const double price = 10 + (i % 9000) / 100.0;
        std::snprintf(line, sizeof line, "%04d-%02d-%02d,%.2f,%.2f,%.2f,%.2f,%d%s",
                      2000 + i / 365 % 25, 1 + i % 12, 1 + i % 28, price, price + 0.5, price - 0.4,
                      price + 0.1, 1000 + (i * 37) % 99000, lineEnd);
        text += line;
    }
    return text;
}

// Converts `quotes` once per iteration. A run keeps one converter for all
// its files, so its buffers are set up (and their pages faulted in) once,
// not in every iteration.
void ConvertRepeatedly(benchmark::State& state, const std::string& quotes) {
    zorvane::QuoteFileConverter converter;
    for (auto _ : state) {
        zorvane::testing::MemorySource source(quotes);
        CountingSink sink;
        benchmark::DoNotOptimize(converter.convert(source, "ABC.AQH", sink));
        benchmark::DoNotOptimize(sink.written);
    }
}

void ConvertInMemory(benchmark::State& state, const char* lineEnd) {
    const std::string quotes = SixColumnQuotes(int(state.range(0)), lineEnd);
    ConvertRepeatedly(state, quotes);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(quotes.size()));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_ConvertCrLf(benchmark::State& state) {
    ConvertInMemory(state, "\r\n");
}
void BM_ConvertLf(benchmark::State& state) {
    ConvertInMemory(state, "\n");
}

// The converter's own cost per file, which a run pays once for every file
// of a folder: a three-line file through the converter the run keeps.
void BM_ConvertSmallFiles(benchmark::State& state) {
    ConvertRepeatedly(state, SixColumnQuotes(2, "\r\n"));
    state.SetItemsProcessed(int64_t(state.iterations()));
}

}  // namespace

BENCHMARK(BM_ConvertSmallFiles);
BENCHMARK(BM_ConvertCrLf)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertLf)->Arg(500000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
