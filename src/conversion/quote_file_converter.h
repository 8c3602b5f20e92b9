// Converts the bytes of one quote file into the bytes of its output file,
// streaming: memory stays at a few fixed buffers however large the file and
// however long its lines.
#pragma once

#include <string_view>

#include "byte_stream.h"
#include "conversion_control.h"

namespace zorvane {

enum class FileOutcome { Converted, Faulty, Stopped };

inline constexpr size_t kDefaultBufferSize = 256 * 1024;

// Reads `input` line by line: a line ends at CR, CR LF or LF, and the input
// ends at Ctrl-Z or its last byte. At least one line is read, so an empty
// file holds one empty line. Every selected line is written to `output`
// followed by CR LF. A faulty file stops the reading at once; what was
// written to `output` by then is to be thrown away, as it is when the
// conversion is stopped through `hooks`.
FileOutcome ConvertQuoteStream(ByteSource& input, std::string_view entryName, ByteSink& output,
                               const ConversionHooks& hooks = {},
                               size_t bufferSize = kDefaultBufferSize);

}  // namespace zorvane
