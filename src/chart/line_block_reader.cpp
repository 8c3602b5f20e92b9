#include "line_block_reader.h"

#include <algorithm>
#include <cstring>

#include "full_read.h"

namespace zorvane::chart {

namespace {

// A block of 64 lines is read in one go; one of very long lines, where its
// end is not known yet, piece by piece until enough lines have come.
constexpr uint64_t kWholeBlock = 256 * 1024;
constexpr uint64_t kPiece = 64 * 1024;

}  // namespace

uint64_t LineBlockReader::append(uint64_t offset, uint64_t size) {
    const size_t before = bytes_.size();
    bytes_.resize(before + size_t(size));
    const size_t filled = ReadFullyAt(fd_, bytes_.data() + before, size_t(size), offset);
    bytes_.resize(before + filled);
    return filled;
}

const std::vector<std::string_view>& LineBlockReader::read(uint64_t start, uint64_t end,
                                                           uint64_t maxLines) {
    bytes_.clear();
    lineEnds_.clear();
    lines_.clear();
    uint64_t at = start;
    size_t scanned = 0;
    while (lineEnds_.size() < maxLines && at < end) {
        const uint64_t want = end - at <= kWholeBlock ? end - at : kPiece;
        const uint64_t got = append(at, want);
        at += got;
        if (got < want) {
            end = at;
        }
        // A CR that ended the bytes before is looked at again with what follows it.
        for (size_t i = scanned; lineEnds_.size() < maxLines;) {
            const char* const base = bytes_.data();
            const void* found = std::memchr(base + i, '\n', bytes_.size() - i);
            if (found == nullptr) {
                break;
            }
            const size_t lf = size_t(static_cast<const char*>(found) - base);
            const size_t lineStart = lineEnds_.empty() ? 0 : size_t(lineEnds_.back()) + 2;
            if (lf > lineStart && base[lf - 1] == '\r') {
                lineEnds_.push_back(lf - 1);
            }
            i = lf + 1;
            scanned = i;
        }
        if (got == 0) {
            break;
        }
    }
    const size_t lastStart = lineEnds_.empty() ? 0 : size_t(lineEnds_.back()) + 2;
    for (size_t i = 0; i < lineEnds_.size(); ++i) {
        const size_t from = i == 0 ? 0 : size_t(lineEnds_[i - 1]) + 2;
        lines_.emplace_back(bytes_.data() + from, size_t(lineEnds_[i]) - from);
    }
    if (lines_.size() < maxLines && lastStart < bytes_.size()) {
        // The last line of the file, without a line end; or one cut short.
        lines_.emplace_back(bytes_.data() + lastStart, bytes_.size() - lastStart);
    }
    return lines_;
}

}  // namespace zorvane::chart
