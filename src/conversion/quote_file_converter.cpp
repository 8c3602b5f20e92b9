#include "quote_file_converter.h"

#include <algorithm>

#include "cpu_features.h"
#include "file_conversion.h"
#include "padded_bytes.h"
#include "quote_rules.h"

namespace zorvane {

namespace {

// The output is written in larger pieces than the input is read in: each
// piece costs a hand-over to the writing thread and a system call, and the
// input buffer is better kept small enough to stay in the cache.
constexpr size_t kOutputBufferFactor = 8;

}  // namespace

QuoteFileConverter::QuoteFileConverter(size_t bufferSize, Compares compares)
    : capacity_(std::max(bufferSize, kMinimumChunkSize)),
      io_(capacity_),
      output_(kOutputBufferFactor * capacity_, io_),
      cpu_(compares == Compares::Widest ? ThisProcessor() : CpuFeatures{}) {}

FileOutcome QuoteFileConverter::convert(ByteSource& input, std::string_view entryName,
                                        ByteSink& output, const ConversionHooks& hooks) {
    prefix_ = OutputLinePrefix(entryName);
    const size_t prefixSize = prefix_.size();
    prefix_.append(kReadPadding, '\0');
    output_.start(output);
    io_.startReading(input);
    FileOutcome outcome;
    try {
        outcome = ConvertFile(io_, output_, PaddedBytes(prefix_.data(), prefixSize, prefix_.size()),
                              hooks, capacity_, cpu_);
    } catch (...) {
        io_.stopReading();
        output_.abandon();
        throw;
    }
    io_.stopReading();
    if (outcome != FileOutcome::Converted) {
        output_.abandon();
    }
    return outcome;
}

FileOutcome ConvertQuoteStream(ByteSource& input, std::string_view entryName, ByteSink& output,
                               const ConversionHooks& hooks, size_t bufferSize) {
    return QuoteFileConverter(bufferSize).convert(input, entryName, output, hooks);
}

}  // namespace zorvane
