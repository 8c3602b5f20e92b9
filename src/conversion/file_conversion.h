// The streaming state machine for one file: reads the input chunk by
// chunk, splits it into lines and applies the rules to each, the ordinary
// lines through the fast path (ordinary_lines.h) and the others one by one.
// A line too long for a chunk is written as it streams by.
#pragma once

#include <cstddef>

#include "background_io.h"
#include "conversion_control.h"
#include "cpu_features.h"
#include "output_buffer.h"
#include "padded_bytes.h"
#include "quote_file_converter.h"

namespace zorvane {

// Chunks hold at least this many bytes, and so does a line too long to
// hold: more than a header, and enough for a second line to keep its file
// from being faulty.
inline constexpr size_t kMinimumChunkSize = 64;

// Converts the input `input` reads, in chunks of `chunkSize` bytes (at
// least kMinimumChunkSize), into output lines that begin with `prefix`.
// Writes to `output`, which the caller has started and abandons unless the
// file is converted.
FileOutcome ConvertFile(BackgroundIo& input, OutputBuffer& output, PaddedBytes prefix,
                        const ConversionHooks& hooks, size_t chunkSize, const CpuFeatures& cpu);

}  // namespace zorvane
