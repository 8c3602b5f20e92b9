#include "file_conversion.h"

#include <string_view>

#include "line_scanner.h"
#include "ordinary_lines.h"
#include "output_line_writer.h"
#include "quote_rules.h"

namespace zorvane {

namespace {

class FileConversion {
public:
    FileConversion(BackgroundIo& input, OutputBuffer& output, PaddedBytes prefix,
                   const ConversionHooks& hooks, size_t chunkSize, const CpuFeatures& cpu)
        : chunkSize_(chunkSize),
          input_(input),
          writer_(output, prefix, hooks.lineIndex),
          hooks_(hooks),
          cpu_(cpu) {}

    FileOutcome run() {
        refill();
        Step step = Step::NextLine;
        for (;;) {
            switch (step) {
                case Step::NextLine:
                    step = convertBufferedLines();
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
                    if (faults_.faultyAtEnd()) {
                        return FileOutcome::Faulty;
                    }
                    writer_.finish();
                    return FileOutcome::Converted;
            }
        }
    }

private:
    enum class Step {
        NextLine,            // a line starts at pos_
        NeedInputInLine,     // the line at pos_ runs past the buffered bytes
        NeedInputAfterLine,  // a line ended just before pos_; is there another?
        LongLine,            // the line at pos_ = 0 is too long to hold whole
        Faulty,
        Stopped,
        Ended,
    };

    bool stopRequested() const { return hooks_.stop != nullptr && hooks_.stop->requested(); }

    // Moves on to the next chunk of input, with the unread bytes (less than
    // a chunk's worth) carried over in front of it.
    void refill() {
        if (eof_) {
            return;
        }
        const InputChunk chunk = input_.nextChunk(chunk_.data() + pos_, chunk_.size() - pos_);
        chunk_ = chunk.bytes;
        pos_ = 0;
        eof_ = chunk.added == 0;
        bytesRead_ += chunk.added;
        if (hooks_.progress) {
            hooks_.progress(bytesRead_);
        }
    }

    // Converts the lines that lie whole in the buffer, from pos_ on: the
    // ordinary ones block by block, the others one by one.
    Step convertBufferedLines() {
        for (;;) {
            if (faults_.decided()) {
                const size_t start = pos_;
                pos_ = ConvertOrdinaryLines(chunk_, pos_, writer_, cpu_);
                if (pos_ != start) {
                    const Step step = stepAfterLineEnd();
                    if (step != Step::NextLine) {
                        return step;
                    }
                }
            }
            const LineFacts facts = ScanLine(chunk_, pos_);
            if (!facts.terminated && !eof_) {
                if (chunk_.size() - pos_ < chunkSize_) {
                    return Step::NeedInputInLine;
                }
                chunk_ = chunk_.from(pos_);
                pos_ = 0;
                return Step::LongLine;
            }
            if (!convertLine(pos_, facts)) {
                return Step::Faulty;
            }
            const Step step = afterLine(facts.end, facts.terminated);
            if (step != Step::NextLine) {
                return step;
            }
        }
    }

    // A line by the rules: the fault test sees it, and unless it holds the
    // skip marker it is written. False when it shows the file to be faulty.
    bool convertLine(size_t start, const LineFacts& facts) {
        const PaddedBytes line = chunk_.part(start, facts.end - start);
        if (faults_.faultyAfter(line.view())) {
            return false;
        }
        if (!facts.holdsSkipMarker) {
            // The tail: from the first comma, or the whole line when it
            // holds none.
            writer_.writeLine(line,
                              facts.firstComma == std::string_view::npos
                                  ? line
                                  : chunk_.part(facts.firstComma, facts.end - facts.firstComma));
        }
        return true;
    }

    // Consumes the terminator of the line that ends at `end`.
    Step afterLine(size_t end, bool terminated) {
        if (!terminated || chunk_.data()[end] == kEndOfInput) {
            return Step::Ended;
        }
        skipLineFeed_ = chunk_.data()[end] == kCarriageReturn;
        pos_ = end + 1;
        return stepAfterLineEnd();
    }

    // What follows a line end, deciding from the buffered bytes alone where
    // that is possible: the LF of a CR LF is consumed, and the input ends
    // when a Ctrl-Z follows.
    Step stepAfterLineEnd() {
        if (pos_ + 1 >= chunk_.size()) {
            return Step::NeedInputAfterLine;
        }
        if (skipLineFeed_ && chunk_.data()[pos_] == kLineFeed) {
            ++pos_;
        }
        skipLineFeed_ = false;
        return chunk_.data()[pos_] == kEndOfInput ? Step::Ended : Step::NextLine;
    }

    // The same at the edge of the buffer, reading on where needed; the input
    // ends when no byte or a Ctrl-Z follows.
    bool startNextLine() {
        for (;;) {
            if (pos_ == chunk_.size()) {
                if (eof_) {
                    return false;
                }
                refill();
                continue;
            }
            if (skipLineFeed_) {
                skipLineFeed_ = false;
                if (chunk_.data()[pos_] == kLineFeed) {
                    ++pos_;
                    continue;
                }
            }
            return chunk_.data()[pos_] != kEndOfInput;
        }
    }

    // A line too long to hold is written as it streams by, before it is
    // known whether it holds the skip marker or where its first comma is;
    // the output is cut back when that turns up. The chunk holds the line's
    // first part, from byte 0.
    Step convertLongLine() {
        // A line this long is neither a header nor too short for a second
        // line: the fault test must see it, but cannot fail on it.
        static_assert(kMinimumChunkSize > kSixColumnHeader.size() &&
                      kMinimumChunkSize >= kShortestGoodSecondLine);
        faults_.faultyAfter(chunk_.view());
        writer_.startStreamedLine(chunk_.view());
        LineFacts facts = ScanLine(chunk_, 0);
        bool holdsSkipMarker = false;
        bool commaSeen = false;
        size_t from = 0;  // the bytes before were written with the part before
        for (;;) {
            holdsSkipMarker = holdsSkipMarker || facts.holdsSkipMarker;
            if (!holdsSkipMarker) {
                if (!commaSeen && facts.firstComma != std::string_view::npos) {
                    writer_.restartTail();
                    from = facts.firstComma;
                    commaSeen = true;
                }
                writer_.appendToTail(chunk_.view().substr(from, facts.end - from));
            }
            if (facts.terminated || eof_) {
                break;
            }
            if (stopRequested()) {
                return Step::Stopped;
            }
            pos_ = chunk_.size() - kSkipMarkerSeam;
            refill();
            from = kSkipMarkerSeam;
            facts = ScanLine(chunk_, 0);
        }
        if (holdsSkipMarker) {
            writer_.dropStreamedLine();
        } else {
            writer_.endStreamedLine();
        }
        return afterLine(facts.end, facts.terminated);
    }

    PaddedBytes chunk_;       // the current chunk of input
    const size_t chunkSize_;  // a line that fills a chunk is too long to hold
    BackgroundIo& input_;
    OutputLineWriter writer_;
    const ConversionHooks& hooks_;
    size_t pos_ = 0;
    bool eof_ = false;
    bool skipLineFeed_ = false;
    uint64_t bytesRead_ = 0;
    FaultTest faults_;
    const CpuFeatures cpu_;
};

}  // namespace

FileOutcome ConvertFile(BackgroundIo& input, OutputBuffer& output, PaddedBytes prefix,
                        const ConversionHooks& hooks, size_t chunkSize, const CpuFeatures& cpu) {
    return FileConversion(input, output, prefix, hooks, chunkSize, cpu).run();
}

}  // namespace zorvane
