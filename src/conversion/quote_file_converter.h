// Converts the bytes of one quote file into the bytes of its output file,
// streaming: memory stays at a few fixed buffers however large the file and
// however long its lines. A run keeps one converter for all its files, so
// the buffers and the writing thread are set up once.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "byte_stream.h"
#include "conversion_control.h"
#include "output_buffer.h"

namespace zorvane {

enum class FileOutcome { Converted, Faulty, Stopped };

inline constexpr size_t kDefaultBufferSize = 256 * 1024;

class QuoteFileConverter {
public:
    // Which vector compares classify the input: the widest the processor
    // has, or the 16-byte ones every x86-64 has (for tests, which must
    // cover both ways whatever machine they run on).
    enum class Compares { Widest, Narrow };

    // `bufferSize` is the input buffer's; the output is written in pieces
    // four times as large.
    explicit QuoteFileConverter(size_t bufferSize = kDefaultBufferSize,
                                Compares compares = Compares::Widest);

    // Reads `input` line by line by the reading rules (quote_rules.h) and
    // writes every selected line to `output`. A faulty file stops the
    // reading at once; what was written to `output` by then is to be thrown
    // away, as it is when the conversion is stopped through `hooks`.
    FileOutcome convert(ByteSource& input, std::string_view entryName, ByteSink& output,
                        const ConversionHooks& hooks = {});

private:
    class FileConversion;

    const size_t capacity_;
    // Never zero-filled: bytes are read into it before they are looked at.
    std::unique_ptr<char[]> input_;
    OutputBuffer output_;
    std::string prefix_;  // of the current file, with kCopyStep bytes behind it
    bool wideCompares_;
};

// One file through a converter of its own.
FileOutcome ConvertQuoteStream(ByteSource& input, std::string_view entryName, ByteSink& output,
                               const ConversionHooks& hooks = {},
                               size_t bufferSize = kDefaultBufferSize);

}  // namespace zorvane
