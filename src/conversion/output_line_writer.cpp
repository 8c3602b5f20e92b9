/*
 * Streams a line piece by piece, using the positions saved at its start to cut back its tail or
 * the whole line.
 */
#include "output_line_writer.h"

namespace zorvane {

// Without an index, UINT64_MAX keeps noteLineAt() from reaching the null pointer.
OutputLineNotes::OutputLineNotes(OutputLineIndex* index)
    : index_(index), nextIndexed_(index == nullptr ? UINT64_MAX : 0) {}

OutputLineWriter::OutputLineWriter(OutputBuffer& out, PaddedBytes prefix, OutputLineIndex* index)
    : out_(out), prefix_(prefix), notes_(index) {
    if (index != nullptr) {
        index->starts.clear();
        index->lineCount = 0;
        index->size = 0;
    }
}

void OutputLineWriter::startStreamedLine(std::string_view firstPart) {
    lineStart_ = out_.position();
    out_.append(prefix_.view());
    char date[kCompactDateSize];
    out_.append(date, size_t(WriteCompactDate(firstPart, date) - date));
    tailStart_ = out_.position();
}

void OutputLineWriter::restartTail() {
    out_.truncateTo(tailStart_);
}

void OutputLineWriter::endStreamedLine() {
    out_.append(kOutputLineEnd);
    // Noted only now, so a dropped line leaves no count or index entry behind.
    notes_.noteLineAt([this] { return lineStart_; });
}

void OutputLineWriter::dropStreamedLine() {
    out_.truncateTo(lineStart_);
}

void OutputLineWriter::finish() {
    out_.finish();
    if (OutputLineIndex* const index = notes_.index()) {
        index->lineCount = notes_.lines();
        // position() counts handed-over bytes too, so the size survives the emptied buffer.
        index->size = out_.position();
    }
}

}  // namespace zorvane
