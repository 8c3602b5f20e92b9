#include "quote_file_converter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "background_writer.h"
#include "line_scanner.h"
#include "quote_rules.h"

namespace zorvane {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// A line at least this long can be no header, which the fault test relies on
// when a line does not fit the buffer.
constexpr size_t kMinimumBufferSize = 64;

// The output is written in larger pieces than the input is read in: each
// piece costs a hand-over to the writing thread and a system call, and the
// input buffer is better kept small enough to stay in the cache.
constexpr size_t kOutputBufferFactor = 4;

// Lines are copied in whole 32-byte steps, which the compiler turns into a
// few vector moves instead of a library call per piece. Both the input and
// the output buffer keep this much room behind their contents for it.
constexpr size_t kCopySlack = 32;
static_assert(kCopySlack <= kScanPadding);

inline char* CopyWithSlack(char* to, const char* from, size_t size) {
    for (size_t done = 0; done < size; done += kCopySlack) {
        std::memcpy(to + done, from + done, kCopySlack);
    }
    return to + size;
}

class OutputBuffer {
public:
    OutputBuffer(ByteSink& sink, size_t capacity)
        : sink_(sink), writer_(sink), capacity_(capacity), buffer_(capacity + kCopySlack) {}

    uint64_t position() const { return flushed_ + used_; }

    // Room for `size` bytes and the copy slack behind them, or null when
    // they would not fit even an empty buffer.
    char* reserve(size_t size) {
        if (size > capacity_) {
            return nullptr;
        }
        if (used_ + size > capacity_) {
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
        finish();
        sink_.write(data, size);
        flushed_ += size;
    }
    void append(std::string_view bytes) { append(bytes.data(), bytes.size()); }

    void truncateTo(uint64_t size) {
        if (size >= flushed_) {
            used_ = size - flushed_;
            return;
        }
        finish();
        sink_.truncate(size);
        flushed_ = size;
    }

    void flush() {
        if (used_ > 0) {
            writer_.submit(buffer_, used_);
            flushed_ += used_;
            used_ = 0;
        }
    }

    // Everything handed to the sink, and its errors thrown.
    void finish() {
        flush();
        writer_.wait();
    }

private:
    ByteSink& sink_;
    BackgroundWriter writer_;
    const size_t capacity_;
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
        if (lines_ >= 2) {
            return false;
        }
        if (++lines_ == 1) {
            firstLine_ = line.substr(0, kSixColumnHeader.size() + 1);
            return false;
        }
        return IsFaulty(firstLine_, line.substr(0, 3));
    }
    bool faultyAtEnd() const { return lines_ == 1 && IsFaulty(firstLine_, {}); }

private:
    int lines_ = 0;
    std::string firstLine_;
};

class QuoteStreamConversion {
public:
    QuoteStreamConversion(ByteSource& input, std::string_view entryName, ByteSink& output,
                          const ConversionHooks& hooks, size_t bufferSize)
        : input_(input),
          hooks_(hooks),
          prefix_(OutputLinePrefix(entryName)),
          paddedPrefix_(prefix_ + std::string(kCopySlack, '\0')),
          capacity_(std::max(bufferSize, kMinimumBufferSize)),
          buffer_(capacity_ + kScanPadding),
          out_(output, kOutputBufferFactor * capacity_) {}

    FileOutcome run() {
        if (hooks_.lineIndex != nullptr) {
            *hooks_.lineIndex = {};
        }
        refill();
        Step step = Step::NextLine;
        while (step != Step::Ended) {
            switch (step) {
                case Step::NextLine:
                    step = convertLines();
                    break;
                case Step::NeedInputInLine:
                    if (stopRequested()) {
                        return FileOutcome::Stopped;
                    }
                    refill();
                    step = Step::NextLine;
                    break;
                case Step::NeedInputAfterLine:
                    if (stopRequested()) {
                        return FileOutcome::Stopped;
                    }
                    step = startNextLine() ? Step::NextLine : Step::Ended;
                    break;
                case Step::LongLine:
                    step = convertLongLine();
                    break;
                case Step::Faulty:
                    return FileOutcome::Faulty;
                case Step::Stopped:
                    return FileOutcome::Stopped;
                case Step::Ended:
                    break;
            }
        }
        if (faults_.faultyAtEnd()) {
            return FileOutcome::Faulty;
        }
        out_.finish();
        if (hooks_.lineIndex != nullptr) {
            hooks_.lineIndex->size = out_.position();
        }
        return FileOutcome::Converted;
    }

private:
    enum class Step {
        NextLine,            // a line starts at pos_
        NeedInputInLine,     // the line at pos_ runs past the buffered bytes
        NeedInputAfterLine,  // a line ended just before pos_; is there another?
        LongLine,            // the line at pos_ = 0 fills the whole buffer
        Faulty,
        Stopped,
        Ended,
    };

    char* data() { return buffer_.data(); }

    bool stopRequested() const { return hooks_.stop != nullptr && hooks_.stop->requested(); }

    // Where the output line about to be written starts, for the results view.
    void noteLineStart() {
        OutputLineIndex* index = hooks_.lineIndex;
        if (index != nullptr) {
            if (index->lineCount % OutputLineIndex::kStride == 0) {
                index->starts.push_back(out_.position());
            }
            ++index->lineCount;
        }
    }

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
        bytesRead_ += got;
        if (hooks_.progress) {
            hooks_.progress(bytesRead_);
        }
    }

    // Converts the lines that lie whole in the buffer, from pos_ on. Every
    // byte is classified once, 64 at a time; a line is then a few bit
    // operations and two copies.
    Step convertLines() {
        size_t lineStart = pos_;
        size_t firstComma = std::string_view::npos;
        bool hasOpen = false;
        size_t block = lineStart;
        BlockMasks masks = ClassifyBlock(data(), block, end_);
        for (;;) {
            // Bits of earlier lines in this block are out; a line that began in
            // an earlier block owns the whole of this one up to its end.
            const uint64_t ahead =
                lineStart > block ? ~((uint64_t(1) << (lineStart - block)) - 1) : ~uint64_t(0);
            const uint64_t terminators = masks.terminators & ahead;
            const uint64_t inLine =
                ahead & (terminators ? (terminators & (0 - terminators)) - 1 : ~uint64_t(0));
            const uint64_t commas = masks.commas & inLine;
            if (firstComma == std::string_view::npos && commas) {
                firstComma = block + __builtin_ctzll(commas);
            }
            const uint64_t capitalOs = masks.capitalOs & inLine;
            if (!hasOpen && capitalOs) {
                hasOpen = HasOpenAt(data(), block, capitalOs, end_);
            }
            if (terminators == 0) {
                block += 64;
                if (block < end_) {
                    masks = ClassifyBlock(data(), block, end_);
                    continue;
                }
                pos_ = lineStart;
                if (!eof_) {
                    return lineStart == 0 && end_ == capacity_ ? Step::LongLine
                                                               : Step::NeedInputInLine;
                }
                return convertLine(lineStart, end_, firstComma, hasOpen) ? Step::Ended
                                                                         : Step::Faulty;
            }
            const size_t lineEnd = block + __builtin_ctzll(terminators);
            if (!convertLine(lineStart, lineEnd, firstComma, hasOpen)) {
                return Step::Faulty;
            }
            const Step step = afterLine(lineEnd, true);
            if (step != Step::NextLine) {
                return step;
            }
            lineStart = pos_;
            firstComma = std::string_view::npos;
            hasOpen = false;
            if (lineStart >= block + 64) {
                block = lineStart;
                masks = ClassifyBlock(data(), block, end_);
            }
        }
    }

    // False when the line shows the file to be faulty.
    bool convertLine(size_t start, size_t end, size_t firstComma, bool hasOpen) {
        const std::string_view line(data() + start, end - start);
        if (faults_.faultyAfter(line)) {
            return false;
        }
        if (!hasOpen) {
            emitLine(line,
                     firstComma == std::string_view::npos ? line : line.substr(firstComma - start));
        }
        return true;
    }

    void emitLine(std::string_view line, std::string_view tail) {
        noteLineStart();
        const size_t size = prefix_.size() + 8 + tail.size() + kLineEnd.size();
        char* const room = out_.reserve(size);
        if (room == nullptr) {
            out_.append(prefix_);
            out_.append(CompactDate(line));
            out_.append(tail);
            out_.append(kLineEnd);
            return;
        }
        char* p = CopyWithSlack(room, paddedPrefix_.data(), prefix_.size());
        p = WriteCompactDate(line, p);
        p = CopyWithSlack(p, tail.data(), tail.size());
        std::memcpy(p, kLineEnd.data(), kLineEnd.size());
        out_.commit(p + kLineEnd.size() - room);
    }

    // Consumes the terminator of the line that ends at `end`, deciding from
    // the buffered bytes alone where that is possible.
    Step afterLine(size_t end, bool terminated) {
        if (!terminated || data()[end] == kEndOfInput) {
            return Step::Ended;
        }
        skipLineFeed_ = data()[end] == kCarriageReturn;
        pos_ = end + 1;
        if (pos_ + 1 >= end_) {
            return Step::NeedInputAfterLine;
        }
        if (skipLineFeed_ && data()[pos_] == kLineFeed) {
            ++pos_;
        }
        skipLineFeed_ = false;
        return data()[pos_] == kEndOfInput ? Step::Ended : Step::NextLine;
    }

    // After a line end at the edge of the buffer: the LF of a CR LF is
    // consumed, and the input ends when no byte or a Ctrl-Z follows.
    bool startNextLine() {
        for (;;) {
            if (pos_ == end_) {
                if (eof_) {
                    return false;
                }
                refill();
                continue;
            }
            if (skipLineFeed_) {
                skipLineFeed_ = false;
                if (data()[pos_] == kLineFeed) {
                    ++pos_;
                    continue;
                }
            }
            return data()[pos_] != kEndOfInput;
        }
    }

    // A line longer than the buffer is written as it streams by, before it is
    // known whether it holds "Open" or a comma; the output is cut back when
    // it turns out to. The buffer holds the line's first part, from byte 0.
    Step convertLongLine() {
        LineScan scan = ScanLine(data(), 0, end_);
        if (faults_.faultyAfter(std::string_view(data(), end_))) {
            return Step::Faulty;
        }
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
            if (stopRequested()) {
                return Step::Stopped;
            }
            pos_ = end_;
            refill();
            scan = ScanLine(data(), 0, end_);
        }
        if (hasOpen) {
            out_.truncateTo(lineStart);
        } else {
            out_.append(kLineEnd);
            if (hooks_.lineIndex != nullptr) {
                OutputLineIndex& index = *hooks_.lineIndex;
                if (index.lineCount % OutputLineIndex::kStride == 0) {
                    index.starts.push_back(lineStart);
                }
                ++index.lineCount;
            }
        }
        return afterLine(scan.end, scan.terminated);
    }

    ByteSource& input_;
    const ConversionHooks& hooks_;
    uint64_t bytesRead_ = 0;
    const std::string prefix_;
    const std::string paddedPrefix_;
    const size_t capacity_;
    std::vector<char> buffer_;
    size_t pos_ = 0;
    size_t end_ = 0;
    bool eof_ = false;
    bool skipLineFeed_ = false;
    OutputBuffer out_;
    FaultTest faults_;
};

}  // namespace

FileOutcome ConvertQuoteStream(ByteSource& input, std::string_view entryName, ByteSink& output,
                               const ConversionHooks& hooks, size_t bufferSize) {
    return QuoteStreamConversion(input, entryName, output, hooks, bufferSize).run();
}

}  // namespace zorvane
