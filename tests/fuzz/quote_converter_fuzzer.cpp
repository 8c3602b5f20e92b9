// libFuzzer target: the converter against the plain rules on any bytes,
// read in pieces of any size, with one converter serving input after input
// as it does in a run. The last two bytes choose the buffer and the reads,
// so that a quote file as it stands is a seed.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "memory_streams.h"
#include "plain_quote_rules.h"
#include "quote_file_converter.h"

namespace {

void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// Where every kStride-th output line starts, found the slow way.
void CheckIndex(const zorvane::OutputLineIndex& index, const std::string& output) {
    uint64_t lines = 0;
    size_t next = 0;
    for (size_t at = 0; at < output.size(); at = output.find("\r\n", at) + 2) {
        if (lines++ % zorvane::OutputLineIndex::kStride == 0) {
            Check(next < index.starts.size() && index.starts[next++] == at);
        }
    }
    Check(next == index.starts.size() && lines == index.lineCount && index.size == output.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    using Compares = zorvane::QuoteFileConverter::Compares;
    static zorvane::QuoteFileConverter converters[] = {
        zorvane::QuoteFileConverter(64, Compares::Widest),
        zorvane::QuoteFileConverter(67, Compares::Narrow),
        zorvane::QuoteFileConverter(200, Compares::Widest),
        zorvane::QuoteFileConverter(4096, Compares::Narrow),
        zorvane::QuoteFileConverter(64, Compares::Narrow),
        zorvane::QuoteFileConverter(67, Compares::Widest),
        zorvane::QuoteFileConverter(200, Compares::Narrow),
        zorvane::QuoteFileConverter(4096, Compares::Widest)};
    const uint8_t choice = data[size - 2];
    zorvane::QuoteFileConverter& converter = converters[choice % std::size(converters)];
    const size_t piece = 1 + data[size - 1];
    const std::string_view input(reinterpret_cast<const char*>(data), size - 2);

    zorvane::testing::MemorySource source(input, choice & 0x80 ? piece : input.size() + 1);
    zorvane::testing::StringSink sink;
    zorvane::OutputLineIndex index;
    zorvane::ConversionHooks hooks;
    hooks.lineIndex = &index;
    const zorvane::FileOutcome outcome = converter.convert(source, "ABC.AQH", sink, hooks);
    const std::optional<std::string> expected = zorvane::plain::Convert(input, "ABC.AQH");
    Check((outcome == zorvane::FileOutcome::Faulty) == !expected);
    if (expected) {
        Check(sink.bytes == *expected);
        CheckIndex(index, sink.bytes);
    }
    return 0;
}
