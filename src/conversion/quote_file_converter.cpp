#include "quote_file_converter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "line_scanner.h"
#include "quote_rules.h"

namespace zorvane {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// A line at least this long can be no header, which the fault test relies on
// when a line does not fit the buffer.
constexpr size_t kMinimumBufferSize = 64;

class OutputBuffer {
public:
    OutputBuffer(ByteSink& sink, size_t capacity) : sink_(sink), buffer_(capacity) {}

    uint64_t position() const { return flushed_ + used_; }

    // Room for `size` bytes, or null when they would not fit even an empty buffer.
    char* reserve(size_t size) {
        if (size > buffer_.size()) {
            return nullptr;
        }
        if (used_ + size > buffer_.size()) {
            flush();
        }
        return buffer_.data() + used_;
    }
    void commit(size_t size) { used_ += size; }

    void append(const char* data, size_t size) {
        if (char* room = reserve(size)) {
            std::memcpy(room, data, size);
            used_ += size;
            return;
        }
        flush();
        sink_.write(data, size);
        flushed_ += size;
    }
    void append(std::string_view bytes) { append(bytes.data(), bytes.size()); }

    void truncateTo(uint64_t size) {
        if (size >= flushed_) {
            used_ = size - flushed_;
            return;
        }
        sink_.truncate(size);
        flushed_ = size;
        used_ = 0;
    }

    void flush() {
        if (used_ > 0) {
            sink_.write(buffer_.data(), used_);
            flushed_ += used_;
            used_ = 0;
        }
    }

private:
    ByteSink& sink_;
    std::vector<char> buffer_;
    size_t used_ = 0;
    uint64_t flushed_ = 0;
};

// Keeps just enough of the first two lines to decide the fault test: a
// header is never longer than the six-column one, and the second line only
// matters up to three bytes.
class FaultTest {
public:
    // Returns true once the file is known to be faulty.
    bool faultyAfter(std::string_view line) {
        ++lines_;
        if (lines_ == 1) {
            firstLine_ = line.substr(0, kSixColumnHeader.size() + 1);
            return false;
        }
        return lines_ == 2 && IsFaulty(firstLine_, line.substr(0, 3));
    }
    bool faultyAtEnd() const { return lines_ == 1 && IsFaulty(firstLine_, {}); }

private:
    size_t lines_ = 0;
    std::string firstLine_;
};

class QuoteStreamConversion {
public:
    QuoteStreamConversion(ByteSource& input, std::string_view entryName, ByteSink& output,
                          size_t bufferSize)
        : input_(input),
          prefix_(OutputLinePrefix(entryName)),
          capacity_(std::max(bufferSize, kMinimumBufferSize)),
          buffer_(capacity_ + kScanPadding),
          out_(output, capacity_) {}

    FileOutcome run() {
        refill();
        for (;;) {
            LineScan scan = scanWholeLine();
            if (!scan.terminated && !eof_) {
                if (faults_.faultyAfter(std::string_view(data(), end_))) {
                    return FileOutcome::Faulty;
                }
                scan = convertLongLine(scan);
            } else {
                const std::string_view line(data() + pos_, scan.end - pos_);
                if (faults_.faultyAfter(line)) {
                    return FileOutcome::Faulty;
                }
                if (!scan.hasOpen) {
                    emitLine(line, scan.firstComma);
                }
            }
            if (!finishLine(scan)) {
                break;
            }
        }
        if (faults_.faultyAtEnd()) {
            return FileOutcome::Faulty;
        }
        out_.flush();
        return FileOutcome::Converted;
    }

private:
    char* data() { return buffer_.data(); }

    // Moves the unread bytes to the front and reads once more behind them.
    void refill() {
        if (eof_) {
            return;
        }
        if (pos_ > 0) {
            std::memmove(data(), data() + pos_, end_ - pos_);
            end_ -= pos_;
            pos_ = 0;
        }
        const size_t got = input_.read(data() + end_, capacity_ - end_);
        end_ += got;
        eof_ = got == 0;
    }

    // Scans the line at pos_, reading more until it is whole, the input ends
    // or the line fills the whole buffer.
    LineScan scanWholeLine() {
        LineScan scan = ScanLine(data(), pos_, end_);
        while (!scan.terminated && !eof_ && !(pos_ == 0 && end_ == capacity_)) {
            refill();
            scan = ScanLine(data(), pos_, end_);
        }
        return scan;
    }

    void emitLine(std::string_view line, size_t firstComma) {
        const std::string_view tail =
            firstComma == std::string_view::npos ? line : line.substr(firstComma - pos_);
        const size_t size = prefix_.size() + 8 + tail.size() + kLineEnd.size();
        char* const room = out_.reserve(size);
        if (room == nullptr) {
            out_.append(prefix_);
            out_.append(CompactDate(line));
            out_.append(tail);
            out_.append(kLineEnd);
            return;
        }
        char* p = room;
        std::memcpy(p, prefix_.data(), prefix_.size());
        p = WriteCompactDate(line, p + prefix_.size());
        std::memcpy(p, tail.data(), tail.size());
        p += tail.size();
        std::memcpy(p, kLineEnd.data(), kLineEnd.size());
        out_.commit(p + kLineEnd.size() - room);
    }

    // A line longer than the buffer is written as it streams by, before it is
    // known whether it holds "Open" or a comma; the output is cut back when
    // it turns out to. The buffer holds the line's first part, from byte 0.
    LineScan convertLongLine(LineScan scan) {
        const uint64_t lineStart = out_.position();
        out_.append(prefix_);
        char date[8];
        out_.append(date, WriteCompactDate(std::string_view(data(), end_), date) - date);
        const uint64_t tailStart = out_.position();

        bool hasOpen = false;
        bool commaSeen = false;
        std::string recent;  // the line's last three bytes so far
        for (;;) {
            const std::string_view part(data(), scan.end);
            const std::string seam = recent + std::string(part.substr(0, 3));
            hasOpen = hasOpen || scan.hasOpen || seam.find(kSkipMarker) != std::string::npos;
            if (!hasOpen) {
                size_t from = 0;
                if (!commaSeen && scan.firstComma != std::string_view::npos) {
                    out_.truncateTo(tailStart);
                    from = scan.firstComma;
                    commaSeen = true;
                }
                out_.append(part.substr(from));
            }
            recent.append(part.substr(part.size() > 3 ? part.size() - 3 : 0));
            recent.erase(0, recent.size() > 3 ? recent.size() - 3 : 0);
            if (scan.terminated || eof_) {
                break;
            }
            pos_ = end_;
            refill();
            scan = ScanLine(data(), 0, end_);
        }
        if (hasOpen) {
            out_.truncateTo(lineStart);
        } else {
            out_.append(kLineEnd);
        }
        return scan;
    }

    // Consumes the line's terminator; false when the input ends here.
    bool finishLine(const LineScan& scan) {
        pos_ = scan.end;
        if (!scan.terminated) {
            return false;
        }
        const char terminator = data()[pos_++];
        if (terminator == kEndOfInput) {
            return false;
        }
        if (terminator == kCarriageReturn) {
            if (pos_ == end_) {
                refill();
            }
            if (pos_ < end_ && data()[pos_] == kLineFeed) {
                ++pos_;
            }
        }
        if (pos_ == end_) {
            refill();
        }
        return pos_ < end_ && data()[pos_] != kEndOfInput;
    }

    ByteSource& input_;
    const std::string prefix_;
    const size_t capacity_;
    std::vector<char> buffer_;
    size_t pos_ = 0;
    size_t end_ = 0;
    bool eof_ = false;
    OutputBuffer out_;
    FaultTest faults_;
};

}  // namespace

FileOutcome ConvertQuoteStream(ByteSource& input, std::string_view entryName, ByteSink& output,
                               size_t bufferSize) {
    return QuoteStreamConversion(input, entryName, output, bufferSize).run();
}

}  // namespace zorvane
