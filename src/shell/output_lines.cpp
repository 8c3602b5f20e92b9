#include "output_lines.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "full_read.h"
#include "input_file.h"
#include "path_walk.h"
#include "quote_rules.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zorvane {

namespace {

constexpr uint64_t kStride = OutputLineIndex::kStride;
// A block of 64 lines this small is kept whole; a longer one (a file of
// very long lines) is scanned for its line ends and each line read anew.
constexpr uint64_t kKeptBlockBytes = 64 * 1024;
constexpr size_t kScanPiece = 64 * 1024;
// A screenful of rows lies in two or three blocks; a few more keep
// scrolling back and forth from reading again.
constexpr size_t kCachedBlocks = 8;
constexpr uint64_t kCopyPiece = 256 * 1024;
constexpr qsizetype kCopySlack = 16 + 1;  // a vector's store past the copy, its last LF

uint64_t FileSize(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? uint64_t(status.st_size) : 0;
}

// Copies the bytes from `in` to `out` with every CR LF turned into LF, and
// returns where the copy ends. A CR that ends the piece is held back in
// `heldCr` when `more` bytes follow, to be decided with the next piece.
// `out` must have 16 bytes of room past the copy.
char* CopyWithLfEnds(const char* in, size_t size, char* out, bool& heldCr, bool more) {
    const char* at = in;
    const char* const end = in + size;
    if (heldCr) {
        heldCr = false;
        if (at < end && *at == '\n') {
            ++at;
            *out++ = '\n';
        } else {
            *out++ = '\r';
        }
    }
#ifdef __SSE2__
    // Sixteen bytes at a time: most of them hold no CR at all.
    const __m128i cr = _mm_set1_epi8('\r');
    while (end - at > 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
        const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr));
        if (found == 0) {
            at += 16;
            out += 16;
            continue;
        }
        const int before = __builtin_ctz(unsigned(found));
        if (at[before + 1] == '\n') {
            out[before] = '\n';
            at += before + 2;
        } else {
            at += before + 1;
        }
        out += before + 1;
    }
#endif
    while (at < end) {
        const char byte = *at++;
        if (byte != '\r') {
            *out++ = byte;
        } else if (at < end) {
            const bool pair = *at == '\n';
            *out++ = pair ? '\n' : '\r';
            at += pair ? 1 : 0;
        } else if (more) {
            heldCr = true;
        } else {
            *out++ = '\r';
        }
    }
    return out;
}

}  // namespace

template <typename OnLine>
uint64_t OutputLines::scanLines(uint64_t from, uint64_t to, uint64_t maxLines, OnLine onLine) {
    scanBuffer_.resize(kScanPiece);
    uint64_t lineStart = from;
    uint64_t found = 0;
    for (uint64_t at = from; at < to && found < maxLines;) {
        const uint64_t want = std::min<uint64_t>(kScanPiece, to - at);
        const uint64_t got = readAt(scanBuffer_.data(), want, at);
        if (got < want) {
            to = at + got;
        }
        if (got == 0) {
            break;
        }
        const char* const piece = scanBuffer_.data();
        const char* const end = piece + got;
        for (const char* next = piece; found < maxLines;) {
            const char* cr =
                static_cast<const char*>(std::memchr(next, kOutputLineEnd[0], size_t(end - next)));
            if (cr == nullptr || cr + 1 == end) {
                break;
            }
            if (cr[1] == kOutputLineEnd[1]) {
                onLine(lineStart, at + uint64_t(cr - piece));
                lineStart = at + uint64_t(cr - piece) + kOutputLineEnd.size();
                ++found;
                next = cr + kOutputLineEnd.size();
            } else {
                next = cr + 1;
            }
        }
        // A CR that ends the piece is looked at again with the byte after it.
        at += (at + got < to && got > 1) ? got - 1 : got;
    }
    if (found < maxLines && lineStart < to) {
        onLine(lineStart, to);
    }
    return to;
}

OutputLines::~OutputLines() {
    close();
}

bool OutputLines::open(const std::string& path, OutputLineIndex index) {
    close();
    fd_ = OpenPath(AT_FDCWD, path, O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        return false;
    }
    if (!index.fitsItsLines()) {
        // Not an index of this kind of file; find the lines the slow way.
        return open(path);
    }
    adopt(std::move(index));
    fitToFile();
    return true;
}

bool OutputLines::open(const std::string& path) {
    close();
    fd_ = OpenPath(AT_FDCWD, path, O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        return false;
    }
    OutputLineIndex index;
    index.size = scanLines(0, FileSize(fd_), UINT64_MAX, [&index](uint64_t start, uint64_t) {
        if (index.lineCount % kStride == 0) {
            index.starts.push_back(start);
        }
        ++index.lineCount;
    });
    index.starts.shrink_to_fit();
    adopt(std::move(index));
    cutShort_ = false;
    return true;
}

void OutputLines::adopt(OutputLineIndex index) {
    blocks_ = index.starts.size();
    lineCount_ = index.lineCount;
    size_ = index.size;
    index_ = std::make_shared<const OutputLineIndex>(std::move(index));
    ::fstat(fd_, &opened_);
}

SharedLineIndex OutputLines::sharedIndex(const std::string& path) const {
    if (index_ == nullptr || blocks_ != index_->starts.size() || size_ != index_->size) {
        return nullptr;  // none, or cut short since
    }
    // The path may name another file by now, a later run's or another
    // program's, or the file may have been written over in place: lines
    // read at this index's places would then be wrong.
    const int fd = OpenPath(AT_FDCWD, path, O_PATH | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat named {};
    const bool same = ::fstat(fd, &named) == 0 && named.st_dev == opened_.st_dev &&
                      named.st_ino == opened_.st_ino && named.st_size == opened_.st_size &&
                      uint64_t(named.st_size) == index_->size &&
                      !WrittenSince(opened_.st_mtim, opened_.st_ctim, named);
    ::close(fd);
    return same ? index_ : nullptr;
}

void OutputLines::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    index_.reset();
    opened_ = {};
    blocks_ = 0;
    lineCount_ = 0;
    size_ = 0;
    cache_.clear();
    cutShort_ = false;
}

QByteArray OutputLines::line(uint64_t row, uint64_t maxBytes) {
    if (row >= lineCount_) {
        return {};
    }
    const uint64_t blockNumber = row / kStride;
    const Block& held = block(blockNumber);
    if (row % kStride >= held.lines.size()) {
        cutShort_ = true;
        return {};
    }
    const LineSpan line = held.lines[row % kStride];
    const uint64_t length = std::min(line.end - line.start, maxBytes);
    const uint64_t blockStart = index_->starts[blockNumber];
    if (line.start + length <= blockStart + uint64_t(held.bytes.size())) {
        return QByteArray(held.bytes.constData() + (line.start - blockStart), qsizetype(length));
    }
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    bytes.truncate(qsizetype(readAt(bytes.data(), length, line.start)));
    return bytes;
}

uint64_t OutputLines::spanBytes(uint64_t first, uint64_t last) {
    if (first > last || last >= lineCount_) {
        return 0;
    }
    const uint64_t start = span(first).start;
    const uint64_t end = span(last).end;
    return end > start ? end - start : 0;
}

void OutputLines::appendLines(uint64_t first, uint64_t last, QByteArray& text) {
    if (first > last || last >= lineCount_) {
        return;
    }
    const uint64_t start = span(first).start;
    const uint64_t end = std::max(start, span(last).end);
    // Room for all of it; what the CRs leave free is given back at the end.
    const qsizetype before = text.size();
    text.resize(before + qsizetype(end - start) + kCopySlack);
    char* const begin = text.data() + before;
    // Hundreds of megabytes are touched once: large pages spare the
    // hundred thousand faults of small ones.
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t aligned = (uintptr_t(begin) + page - 1) & ~(page - 1);
    if (aligned < uintptr_t(begin) + (end - start)) {
        ::madvise(reinterpret_cast<void*>(aligned), uintptr_t(begin) + (end - start) - aligned,
                  MADV_HUGEPAGE);
    }
    std::vector<char> piece(kCopyPiece);
    char* out = begin;
    bool heldCr = false;
    for (uint64_t at = start; at < end;) {
        const uint64_t want = std::min(kCopyPiece, end - at);
        const uint64_t got = readAt(piece.data(), want, at);
        at += got;
        out = CopyWithLfEnds(piece.data(), size_t(got), out, heldCr, got == want && at < end);
        if (got < want) {
            break;
        }
    }
    if (heldCr) {
        *out++ = '\r';
    }
    if (out == begin && end > start) {
        text.truncate(before);  // the lines are gone from the file
        return;
    }
    *out++ = '\n';
    text.truncate(out - text.data());
}

bool OutputLines::fitToFile() {
    cutShort_ = false;
    if (fd_ < 0) {
        return false;
    }
    const uint64_t fileSize = FileSize(fd_);
    if (fileSize >= size_) {
        return false;
    }
    // A line is there if it starts before the end; the last may be partial.
    size_ = fileSize;
    const auto first = index_->starts.begin();
    blocks_ = uint64_t(std::lower_bound(first, first + ptrdiff_t(blocks_), size_) - first);
    cache_.clear();
    lineCount_ = blocks_ == 0 ? 0 : (blocks_ - 1) * kStride + linesIn(blocks_ - 1, size_);
    cutShort_ = false;
    return true;
}

const OutputLines::Block& OutputLines::block(uint64_t number) {
    ++uses_;
    for (Block& held : cache_) {
        if (held.number == number) {
            held.lastUse = uses_;
            return held;
        }
    }
    if (cache_.size() < kCachedBlocks) {
        cache_.emplace_back();
    }
    Block& fresh =
        *std::min_element(cache_.begin(), cache_.end(),
                          [](const Block& a, const Block& b) { return a.lastUse < b.lastUse; });
    fresh = Block{};
    fresh.number = number;
    fresh.lastUse = uses_;
    const uint64_t from = index_->starts[number];
    const uint64_t to = number + 1 < blocks_ ? index_->starts[number + 1] : size_;
    const uint64_t maxLines = std::min(kStride, lineCount_ - number * kStride);
    const uint64_t ended = scanLines(from, to, maxLines, [&fresh](uint64_t start, uint64_t end) {
        fresh.lines.push_back({start, end});
    });
    if (to - from <= kKeptBlockBytes) {
        // The scan read the whole block in one piece.
        fresh.bytes = QByteArray(scanBuffer_.data(), qsizetype(ended - from));
    }
    return fresh;
}

OutputLines::LineSpan OutputLines::span(uint64_t row) {
    const Block& held = block(row / kStride);
    if (row % kStride >= held.lines.size()) {
        cutShort_ = true;
        const uint64_t end =
            held.lines.empty() ? index_->starts[row / kStride] : held.lines.back().end;
        return {end, end};
    }
    return held.lines[row % kStride];
}

uint64_t OutputLines::linesIn(uint64_t blockNumber, uint64_t size) {
    uint64_t lines = 0;
    scanLines(index_->starts[blockNumber], size, kStride,
              [&lines](uint64_t, uint64_t) { ++lines; });
    return lines;
}

uint64_t OutputLines::readAt(char* into, uint64_t size, uint64_t offset) {
    const uint64_t filled = ReadFullyAt(fd_, into, size_t(size), offset);
    if (filled < size) {
        // The file ends sooner than it did, or cannot be read any more:
        // what is missing shows as nothing.
        cutShort_ = true;
    }
    return filled;
}

}  // namespace zorvane
