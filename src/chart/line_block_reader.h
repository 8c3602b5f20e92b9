// Reads the lines of one block of the line index from the file: one read
// from where the block starts, split at CR LF as the converter ends lines.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zorvane::chart {

class LineBlockReader {
public:
    explicit LineBlockReader(int fd) : fd_(fd) {}

    // Up to `maxLines` lines from `start`, which is a line start, reading no
    // further than `end` (the next block's start, or the end of the file).
    // The views last until the next call. A file cut short gives fewer
    // lines, or a last one cut short; a file that cannot be read, none.
    const std::vector<std::string_view>& read(uint64_t start, uint64_t end, uint64_t maxLines);

private:
    // Appends up to `size` bytes from `offset`; returns how many came.
    uint64_t append(uint64_t offset, uint64_t size);

    int fd_;
    std::vector<char> bytes_;
    std::vector<uint64_t> lineEnds_;
    std::vector<std::string_view> lines_;
};

}  // namespace zorvane::chart
