// Finds, in one pass over 64-byte blocks, where a quote line ends, where its
// first comma stands and whether it holds "Open": the three facts the
// conversion needs of every line. A library call per fact and line costs
// several times more than copying the bytes, so this is done with vector
// compares where the processor has them.
#pragma once

#include <cstddef>
#include <string_view>

namespace zorvane {

// Bytes that end a quote line: CR, LF and Ctrl-Z (which also ends the input).
inline constexpr char kCarriageReturn = '\r';
inline constexpr char kLineFeed = '\n';
inline constexpr char kEndOfInput = '\x1a';

// How far ScanLine may read past `limit`: buffers it scans must be this much
// larger than their contents. The bytes there are never taken into account.
inline constexpr size_t kScanPadding = 64;

struct LineScan {
    size_t end = 0;                              // the terminator, or `limit`
    size_t firstComma = std::string_view::npos;  // before `end`
    bool hasOpen = false;                        // "Open" wholly before min(end, limit)
    bool terminated = false;                     // a terminator stands before `limit`
};

LineScan ScanLine(const char* data, size_t start, size_t limit);

}  // namespace zorvane
