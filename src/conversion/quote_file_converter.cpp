#include "quote_file_converter.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "cpu_features.h"
#include "line_scanner.h"
#include "output_line_writer.h"
#include "quote_rules.h"
#include "scan/narrow.h"

#if defined(__x86_64__)
#include "scan/avx2.h"
#endif

namespace zorvane {

namespace {

// A line at least this long can be no header, which the fault test relies on
// when a line does not fit the buffer.
constexpr size_t kMinimumBufferSize = 64;

// The output is written in larger pieces than the input is read in: each
// piece costs a hand-over to the writing thread and a system call, and the
// input buffer is better kept small enough to stay in the cache.
constexpr size_t kOutputBufferFactor = 8;

// The fast path takes lines that hold the whole date and more, and finds
// their first comma among the kLineHeadSize bytes of their head.
constexpr size_t kShortestOrdinaryLine = kDateSize + 1;

// The fast path takes lines ended by CR LF and copies that line end along
// with the tail, as the output's own.
static_assert(kOutputLineEnd == std::string_view("\r\n"));

// The output buffer a writing thread has just read from is slow to take
// back for writing: a store to one of its lines waits until the line is
// fetched from the other core and the copy there dropped. Asking for each
// part of it this far ahead of the cursor hides much of that wait, and
// asking for it to be written (where the processor can) hides more: an
// ordinary prefetch brings a line shared, and the store still has to claim
// it.
constexpr size_t kOutputPrefetchDistance = 2048;

// Only the wide fast path asks for writing, where the processor has
// PREFETCHW; anywhere else every prefetch is an ordinary one.
template <bool kForWriting>
inline void PrefetchOutput(const char* at) {
    __builtin_prefetch(at, kForWriting ? 1 : 0, 3);
}

// The fast path lists the line ends of this many blocks before it converts
// their lines; a block holds at most one per two bytes (CR LF).
constexpr size_t kBlocksPerBatch = 16;
constexpr size_t kMostLineEndsPerBlock = 32;

// Whether a block holds only bytes of ordinary lines: no Ctrl-Z, no byte
// that could start the skip marker, and every line end a CR LF (the CR of
// the first may end the block before, `carriageReturnBefore`).
inline bool IsOrdinaryBlock(const LineEndMasks& masks, uint64_t carriageReturnBefore) {
    return masks.unusual == 0 &&
           masks.lineFeeds == ((masks.carriageReturns << 1) | carriageReturnBefore);
}

// The most output that the lines ending at `lineEnds[0..count)` can give,
// from `line`, the first one's start: each gives the prefix and the compact
// date, `prefixAndDateSize` bytes, and at most its own bytes (its tail is
// part of them).
inline size_t MostOutputOfLines(const char* line, const char* const* lineEnds, size_t count,
                                size_t prefixAndDateSize) {
    return count == 0 ? 0 : size_t(lineEnds[count - 1] + 1 - line) + count * prefixAndDateSize;
}

// Lists where the bits set in `bits` stand, counting from `base`, from
// `list` on, and returns how many there are. The first few are written
// whatever their number, so that blocks of ordinary lines take no branch
// that depends on how many lines end in them; `list` has room for that many
// more entries than there are bits.
constexpr size_t kLineEndsListedAtOnce = 4;
inline size_t ListBits(uint64_t bits, const char* base, const char** list) {
    const size_t count = size_t(std::popcount(bits));
    for (size_t i = 0; i < kLineEndsListedAtOnce; ++i) {
        list[i] = base + std::countr_zero(bits);
        bits &= bits - 1;
        // Keeps the compiler from branching on whether `bits` ran out,
        // which would bring back the unpredictable branch.
        asm("" : "+r"(bits));
    }
    for (size_t i = kLineEndsListedAtOnce; i < count; ++i) {
        list[i] = base + std::countr_zero(bits);
        bits &= bits - 1;
    }
    return count;
}

}  // namespace

// The streaming state machine for one file: reads the input buffer by
// buffer, splits it into lines and applies the rules to each.
class QuoteFileConverter::FileConversion {
public:
    FileConversion(QuoteFileConverter& converter, const ConversionHooks& hooks, PaddedBytes prefix)
        : capacity_(converter.capacity_),
          input_(converter.io_),
          writer_(converter.output_, prefix, hooks.lineIndex),
          hooks_(hooks),
          cpu_(converter.cpu_) {}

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
    // capacity_) carried over in front of it.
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
                convertOrdinaryLines();
                if (pos_ != start) {
                    const Step step = stepAfterLineEnd();
                    if (step != Step::NextLine) {
                        return step;
                    }
                }
            }
            const LineFacts facts = ScanLine(chunk_, pos_);
            if (!facts.terminated && !eof_) {
                if (chunk_.size() - pos_ < capacity_) {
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

    // The fast path. Takes 64-byte blocks from pos_ for as long as they hold
    // only ordinary lines: ended by CR LF, with no Ctrl-Z and no byte that
    // could start the skip marker, holding the whole date and a comma within
    // their first bytes. For those the rules reduce to fixed-size copies.
    // Stops at the start of the first line that is not ordinary, or whose
    // end is not in the buffer, and leaves pos_ there.
    //
    // The blocks are taken a batch at a time: first the line ends of the
    // whole batch are listed, then its lines converted from the list. A loop
    // over the line ends of each block would run once or twice by turns as
    // lines fall across blocks, and the processor mispredicts about one turn
    // in every block; a loop over lines runs alike for every line.
    //
    // Room for the output is reserved once a batch, for the most its lines
    // can give: a check line by line is a compare and a branch on every
    // line, which this loop feels.
    //
    // Everything the loop needs is held in local variables: the compiler
    // must assume that any store of output bytes changes what a member holds.
    template <class Scan, bool kPrefetchForWriting>
    void convertOrdinaryLinesWith() {
        const PaddedBytes chunk = chunk_;
        const char* const data = chunk.data();
        const size_t end = chunk.size();
        // Files of other line ends come here after every line: they leave
        // at the first block, before the setting up.
        if (pos_ + 64 > end || !IsOrdinaryBlock(Scan::classifyLineEnds(data + pos_), 0)) {
            return;
        }
        OutputLineWriter::Batch out = writer_.batch();
        const size_t prefixAndDateSize = out.prefixSize() + kCompactDateSize;
        const char* line = data + pos_;
        size_t block = pos_;
        uint64_t carriageReturnBefore = 0;  // the block before ended in CR
        bool ordinary = true;
        while (ordinary && block + 64 <= end) {
            const size_t batchEnd = std::min(end, block + kBlocksPerBatch * 64);
            const char* lineEnds[kBlocksPerBatch * kMostLineEndsPerBlock + kLineEndsListedAtOnce];
            size_t count = 0;
            for (; block + 64 <= batchEnd; block += 64) {
                const LineEndMasks masks = Scan::classifyLineEnds(data + block);
                if (!IsOrdinaryBlock(masks, carriageReturnBefore)) {
                    ordinary = false;
                    break;
                }
                carriageReturnBefore = masks.carriageReturns >> 63;
                count += ListBits(masks.lineFeeds, data + block, lineEnds + count);
            }
            // With the smallest buffers a batch's lines may not all fit an
            // empty one: the batch ends with those that do, and the next
            // line goes the general way.
            size_t most = MostOutputOfLines(line, lineEnds, count, prefixAndDateSize);
            if (out.room() < most) {
                while (count > 0 && most > out.capacity()) {
                    most = MostOutputOfLines(line, lineEnds, --count, prefixAndDateSize);
                    ordinary = false;
                }
                out.reserve(most);
            }
            for (const char* const* lineEnd = lineEnds; lineEnd != lineEnds + count; ++lineEnd) {
                const char* const lineFeed = *lineEnd;
                const size_t length = size_t(lineFeed - 1 - line);
                const LineHead head = Scan::readHead(line);
                // The head's first comma is the line's when it lies in the
                // line; npos, past every line, when there is none.
                const size_t firstComma = FirstComma(head.commas, 0);
                if (length < kShortestOrdinaryLine || firstComma >= length) {
                    ordinary = false;
                    break;
                }
                // The tail keeps the line's CR LF, which is the output's line end.
                const size_t tailSize = length + kOutputLineEnd.size() - firstComma;
                out.writeLine<Scan>(head.compactDate,
                                    chunk.part(size_t(line - data) + firstComma, tailSize));
                line = lineFeed + 1;
                PrefetchOutput<kPrefetchForWriting>(out.cursor() + kOutputPrefetchDistance);
            }
        }
        writer_.takeBack(out);
        pos_ = size_t(line - data);
    }

    // The fast path compiled for the narrow compares, and for the wider ones
    // twice: with the prefetch for writing and without, for processors that
    // lack it, rather than a test on every line. Flattened, so that the
    // classification is inlined into each.
    __attribute__((flatten)) void convertOrdinaryLinesNarrow() {
        convertOrdinaryLinesWith<NarrowScan, false>();
    }
#if defined(__x86_64__)
    ZORVANE_AVX2_CODE __attribute__((flatten)) void convertOrdinaryLinesWide() {
        if (cpu_.prefetchForWriting) {
            convertOrdinaryLinesWith<Avx2Scan, true>();
        } else {
            convertOrdinaryLinesWith<Avx2Scan, false>();
        }
    }
#endif
    void convertOrdinaryLines() {
#if defined(__x86_64__)
        if (cpu_.wideScan) {
            convertOrdinaryLinesWide();
            return;
        }
#endif
        convertOrdinaryLinesNarrow();
    }

    // False when the line shows the file to be faulty.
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
        static_assert(kMinimumBufferSize > kSixColumnHeader.size() &&
                      kMinimumBufferSize >= kShortestGoodSecondLine);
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

    PaddedBytes chunk_;  // the current chunk of input
    const size_t capacity_;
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

QuoteFileConverter::QuoteFileConverter(size_t bufferSize, Compares compares)
    : capacity_(std::max(bufferSize, kMinimumBufferSize)),
      io_(capacity_),
      output_(kOutputBufferFactor * capacity_, io_),
      cpu_(compares == Compares::Widest ? ThisProcessor() : CpuFeatures{}) {}

FileOutcome QuoteFileConverter::convert(ByteSource& input, std::string_view entryName,
                                        ByteSink& output, const ConversionHooks& hooks) {
    prefix_ = OutputLinePrefix(entryName);
    const size_t prefixSize = prefix_.size();
    prefix_.append(kReadPadding, '\0');
    output_.start(output);
    io_.startReading(input);
    FileOutcome outcome;
    try {
        outcome =
            FileConversion(*this, hooks, PaddedBytes(prefix_.data(), prefixSize, prefix_.size()))
                .run();
    } catch (...) {
        io_.stopReading();
        output_.abandon();
        throw;
    }
    io_.stopReading();
    if (outcome != FileOutcome::Converted) {
        output_.abandon();
    }
    return outcome;
}

FileOutcome ConvertQuoteStream(ByteSource& input, std::string_view entryName, ByteSink& output,
                               const ConversionHooks& hooks, size_t bufferSize) {
    return QuoteFileConverter(bufferSize).convert(input, entryName, output, hooks);
}

}  // namespace zorvane
