// A chart's file read on a thread of its own, so the chart window draws
// and answers while a file of any size is read. The window looks at what
// the bars have ready as it pleases; only the end, and any error, are the
// build's to tell: at once, so the whole chart is drawn without waiting
// for the window's next look.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "conversion_control.h"
#include "io_error.h"

namespace zorvane {

class ChartBuild {
public:
    using Work = std::function<void(const StopFlag& stop)>;

    // Starts `work` at once; `ended` is called on the build's thread when
    // it has ended, however.
    ChartBuild(Work work, std::function<void()> ended);
    // Stops the work and waits for its thread.
    ~ChartBuild();
    ChartBuild(const ChartBuild&) = delete;
    ChartBuild& operator=(const ChartBuild&) = delete;

    bool done() const { return done_.load(std::memory_order_acquire); }
    // Once done: what ended the work early, if anything did.
    const std::optional<IoError>& error() const { return error_; }

private:
    StopFlag stop_;
    std::optional<IoError> error_;
    std::atomic<bool> done_{false};
    std::thread thread_;  // last: it starts once the rest is in place
};

}  // namespace zorvane
