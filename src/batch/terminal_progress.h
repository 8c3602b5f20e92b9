// The line that shows how far a long file has got, on a terminal only: it
// is redrawn in place and wiped before anything else is printed, and a
// redirected standard error never sees it.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zorvane {

class TerminalProgress {
public:
    using Clock = std::chrono::steady_clock;

    // Shows nothing unless `stream` is a terminal.
    explicit TerminalProgress(std::FILE* stream);
    // For tests: draws on `stream` whatever it is.
    TerminalProgress(std::FILE* stream, bool enabled) : stream_(stream), enabled_(enabled) {}
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    // File `number` of `count`, named `name`, has `bytesRead` of `fileSize`
    // read. Files done within half a second never show the line.
    void update(const std::string& name, size_t number, size_t count, uint64_t bytesRead,
                uint64_t fileSize, Clock::time_point now = Clock::now());
    // Wipes the line, if shown, so the next text starts in column 1.
    void clear();

    static std::string Text(const std::string& name, size_t number, size_t count,
                            uint64_t bytesRead, uint64_t fileSize);

private:
    std::FILE* stream_;
    bool enabled_;
    size_t number_ = 0;
    Clock::time_point fileStart_{};
    Clock::time_point lastDrawn_{};
    size_t shownLength_ = 0;
};

}  // namespace zorvane
