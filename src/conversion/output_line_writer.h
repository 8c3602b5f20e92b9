// Writes a file's output lines as the rules build them (quote_rules.h): the
// prefix, the compact date, the tail from the first comma, and the line
// end, in that order. Every way the converter takes through its input
// writes through this, and it notes where the lines start for the results
// view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "conversion_control.h"
#include "output_buffer.h"
#include "padded_bytes.h"
#include "quote_rules.h"

namespace zorvane {

// Counts output lines and notes where every OutputLineIndex::kStride-th
// starts; a plain value, so that the fast path can keep it in registers.
class OutputLineNotes {
public:
    explicit OutputLineNotes(OutputLineIndex* index);

    // Counts a line; `start()`, where it starts in the output, is asked for
    // only when the index takes it.
    template <class Start>
    void noteLineAt(Start start) {
        if (lines_ == nextIndexed_) {
            index_->starts.push_back(start());
            nextIndexed_ += OutputLineIndex::kStride;
        }
        ++lines_;
    }

    uint64_t lines() const { return lines_; }
    OutputLineIndex* index() const { return index_; }

private:
    OutputLineIndex* index_;
    uint64_t lines_ = 0;
    uint64_t nextIndexed_;  // never, without an index
};

// The prefix, and the way it is copied. Most stems are short: their prefix
// is then one fixed store of kHeadSize bytes, from a register where the
// compiler keeps it, rather than a copy from memory.
class LinePrefix {
public:
    static constexpr size_t kHeadSize = 16;
    static_assert(kHeadSize <= kReadPadding);

    explicit LinePrefix(PaddedBytes bytes) : bytes_(bytes) {
        std::memcpy(head_, bytes.data(), kHeadSize);
    }

    size_t size() const { return bytes_.size(); }
    std::string_view view() const { return bytes_.view(); }

    // Writes the prefix at `to`, into room with kCopyStep bytes behind it.
    char* put(char* to) const {
        if (bytes_.size() <= kHeadSize) {
            std::memcpy(to, head_, kHeadSize);
        } else {
            CopyInSteps<kHeadSize>(to, bytes_);
        }
        return to + bytes_.size();
    }

private:
    PaddedBytes bytes_;
    char head_[kHeadSize];
};

class OutputLineWriter {
public:
    // Lines begin with `prefix`; their starts go to `index`, if any, which
    // is emptied first.
    OutputLineWriter(OutputBuffer& out, PaddedBytes prefix, OutputLineIndex* index);

    // A line that lies whole in the input, and its tail. Inline: it runs
    // for every line the fast path leaves.
    void writeLine(PaddedBytes line, PaddedBytes tail) {
        const size_t size = prefix_.size() + kCompactDateSize + tail.size() + kOutputLineEnd.size();
        char* const room = out_.reserve(size);
        if (room == nullptr) {
            startStreamedLine(line.view());
            appendToTail(tail.view());
            endStreamedLine();
            return;
        }
        notes_.noteLineAt([&] { return out_.positionOf(room); });
        char* p = prefix_.put(room);
        p = WriteCompactDate(line.view(), p);
        p = CopyInSteps(p, tail);
        std::memcpy(p, kOutputLineEnd.data(), kOutputLineEnd.size());
        out_.commit(size_t(p + kOutputLineEnd.size() - room));
    }

    // A line written as it streams by, for one too long to hold: the
    // prefix and the compact date of its first part (which holds the whole
    // date, or the whole line), then its tail in pieces, which may be cut
    // back to start again once its first comma turns up, then the line end.
    // A line that turns out to hold the skip marker is dropped instead.
    void startStreamedLine(std::string_view firstPart);
    void appendToTail(std::string_view bytes) { out_.append(bytes); }
    void restartTail();
    void endStreamedLine();
    void dropStreamedLine();

    // Many lines in a row, for the fast path; see Batch.
    class Batch;
    Batch batch();
    void takeBack(const Batch& batch);

    // Everything written, and the index told how many lines and bytes the
    // output holds.
    void finish();

private:
    OutputBuffer& out_;
    const LinePrefix prefix_;
    OutputLineNotes notes_;
    uint64_t lineStart_ = 0;  // of the streamed line
    uint64_t tailStart_ = 0;
};

// The writer in local variables, for a loop over many lines: one that
// stores output bytes through a pointer must assume that they change
// whatever the writer holds in memory, and would read it all again for
// every line. Room is reserved for many lines at once, and each is written
// in fixed-size moves.
class OutputLineWriter::Batch {
public:
    // The room left; the most reserve() can give; and room for `size` bytes
    // (at most capacity()), the full buffer handed over when it is short.
    size_t room() const { return size_t(roomEnd_ - cursor_); }
    size_t capacity() const { return out_->capacity(); }
    void reserve(size_t size) {
        out_->moveCursor(cursor_);
        cursor_ = out_->reserve(size);
        roomEnd_ = out_->roomEnd();
    }

    size_t prefixSize() const { return prefix_.size(); }
    char* cursor() const { return cursor_; }

    // A line of the whole date, whose compact date is `compactDate` and
    // whose tail ends in the input's own line end, where that is
    // kOutputLineEnd. The tail is copied by Scan::copyTail(), in the
    // scanner's widest moves.
    template <class Scan>
    void writeLine(const char* compactDate, PaddedBytes tailWithLineEnd) {
        notes_.noteLineAt([&] { return out_->positionOf(cursor_); });
        char* const date = prefix_.put(cursor_);
        std::memcpy(date, compactDate, kCompactDateSize);
        cursor_ = Scan::copyTail(date + kCompactDateSize, tailWithLineEnd);
    }

private:
    friend class OutputLineWriter;
    Batch(OutputBuffer& out, const LinePrefix& prefix, const OutputLineNotes& notes)
        : out_(&out),
          prefix_(prefix),
          notes_(notes),
          cursor_(out.cursor()),
          roomEnd_(out.roomEnd()) {}

    OutputBuffer* out_;
    LinePrefix prefix_;
    OutputLineNotes notes_;
    char* cursor_;
    char* roomEnd_;
};

inline OutputLineWriter::Batch OutputLineWriter::batch() {
    return Batch(out_, prefix_, notes_);
}

inline void OutputLineWriter::takeBack(const Batch& batch) {
    out_.moveCursor(batch.cursor_);
    notes_ = batch.notes_;
}

}  // namespace zorvane
