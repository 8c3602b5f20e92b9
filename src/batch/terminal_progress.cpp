/*
 * Draws one progress line over itself with a carriage return and wipes it with blanks. Each update
 * passes two time limits before drawing: the file must have run for a while, and the last drawing
 * must not be too recent. The shown length is kept between calls, since it says how much to wipe.
 */
#include "terminal_progress.h"

#include <unistd.h>

#include "conversion_run.h"
#include "terminal_text.h"

namespace zorvane {

namespace {

constexpr std::chrono::milliseconds kRedrawEvery{100};

}  // namespace

TerminalProgress::TerminalProgress(std::FILE* stream)
    : TerminalProgress(stream, ::isatty(::fileno(stream)) == 1) {}

std::string TerminalProgress::Text(const std::string& name, size_t number, size_t count,
                                   uint64_t bytesRead, uint64_t fileSize) {
    return ProgressText(number, count, PercentRead(bytesRead, fileSize)) + "  " +
           TerminalName(name);
}

void TerminalProgress::update(const std::string& name, size_t number, size_t count,
                              uint64_t bytesRead, uint64_t fileSize, Clock::time_point now) {
    if (!enabled_) {
        return;
    }
    // A new number only starts the clock and wipes the old line; drawing waits for a later call.
    if (number != number_) {
        number_ = number;
        fileStart_ = now;
        clear();
        return;
    }
    if (now - fileStart_ < kQuietProgressStart ||
        (shownLength_ > 0 && now - lastDrawn_ < kRedrawEvery)) {
        return;
    }
    lastDrawn_ = now;
    const std::string text = Text(name, number, count, bytesRead, fileSize);
    // Blanks wipe what a longer earlier text left.
    const size_t blanks = shownLength_ > text.size() ? shownLength_ - text.size() : 0;
    std::fprintf(stream_, "\r%s%*s", text.c_str(), int(blanks), "");
    std::fflush(stream_);
    // Counts the blanks too: a text of 35 after one of 40 adds 5 blanks and stays at 40.
    shownLength_ = text.size() + blanks;
}

void TerminalProgress::clear() {
    if (shownLength_ == 0) {
        return;
    }
    std::fprintf(stream_, "\r%*s\r", int(shownLength_), "");
    std::fflush(stream_);
    shownLength_ = 0;
}

}  // namespace zorvane
