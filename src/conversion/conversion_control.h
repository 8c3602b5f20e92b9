// What a caller can do to a conversion while it runs besides waiting for
// it: follow how far it has read, stop it, and receive where the lines of
// its output start. The window converts on a worker thread and needs all
// three; the batch converter uses the stop for Ctrl-C and the progress for
// its terminal line.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zorvane {

// Set from any thread; the converter looks at it between input buffers, so
// a stop takes effect within one buffer's work.
class StopFlag {
public:
    void request() noexcept { requested_.store(true, std::memory_order_relaxed); }
    bool requested() const noexcept { return requested_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> requested_{false};
};

// Where the lines of an output file start: line 0, kStride, 2 * kStride, ...
// and how many lines and bytes it holds. The converter knows every line end
// as it writes, so the results view gets this without reading the file
// twice, and finds any line with one short read from the nearest start.
struct OutputLineIndex {
    static constexpr uint64_t kStride = 64;
    std::vector<uint64_t> starts;
    uint64_t lineCount = 0;
    uint64_t size = 0;

    // One start for every kStride lines, as an index of a file must have.
    bool fitsItsLines() const { return starts.size() == (lineCount + kStride - 1) / kStride; }
};

// An index once its file is written. It is never changed again, so all who
// read the file (the results view, a chart of it) share one: at 60,000,000
// lines it holds 7.5 MB.
using SharedLineIndex = std::shared_ptr<const OutputLineIndex>;

struct ConversionHooks {
    const StopFlag* stop = nullptr;
    // After each input buffer, on the converting thread: bytes read so far.
    std::function<void(uint64_t bytesRead)> progress;
    // Emptied at the start and filled as the output is written; it means
    // nothing for a file that turns out faulty or is stopped.
    OutputLineIndex* lineIndex = nullptr;
};

}  // namespace zorvane
