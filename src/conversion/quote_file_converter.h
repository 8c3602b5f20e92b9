// Converts the bytes of one quote file into the bytes of its output file,
// streaming: memory stays at a few fixed buffers however large the file and
// however long its lines. A run keeps one converter for all its files, so
// the buffers and the second thread, which reads ahead and writes, are set
// up once.
#pragma once

#include <string>
#include <string_view>

#include "background_io.h"
#include "byte_stream.h"
#include "conversion_control.h"
#include "cpu_features.h"
#include "output_buffer.h"

namespace zorvane {

enum class FileOutcome { Converted, Faulty, Stopped };

inline constexpr size_t kDefaultBufferSize = 128 * 1024;

class QuoteFileConverter {
public:
    // Which vector compares classify the input: the widest the processor
    // has, or the 16-byte ones every x86-64 has (for tests, which must
    // cover both ways whatever machine they run on).
    enum class Compares { Widest, Narrow };

    // The input is read in chunks of `bufferSize`, and lines up to that long
    // are converted whole; the output is written in pieces eight times as
    // large.
    explicit QuoteFileConverter(size_t bufferSize = kDefaultBufferSize,
                                Compares compares = Compares::Widest);

    // Reads `input` line by line by the reading rules (quote_rules.h) and
    // writes every selected line to `output`. A faulty file stops the
    // reading at once; what was written to `output` by then is to be thrown
    // away, as it is when the conversion is stopped through `hooks`.
    FileOutcome convert(ByteSource& input, std::string_view entryName, ByteSink& output,
                        const ConversionHooks& hooks = {});

private:
    const size_t capacity_;
    BackgroundIo io_;  // reads the input ahead and writes the output
    OutputBuffer output_;
    std::string prefix_;  // of the current file, and its padding
    CpuFeatures cpu_;     // the processor's, or none for the narrow compares
};

// One file through a converter of its own.
FileOutcome ConvertQuoteStream(ByteSource& input, std::string_view entryName, ByteSink& output,
                               const ConversionHooks& hooks = {},
                               size_t bufferSize = kDefaultBufferSize);

}  // namespace zorvane
