/*
 * Runs one conversion at a time on a thread of its own and carries its reports to the receiver's
 * thread as queued calls. start() makes a new stop flag and the thread; run() hands RunConversion
 * a RelayedViews, which posts each report, and last posts the call that joins the thread and
 * invokes `finished`. stop() only sets the flag and wakes a waiting run, while wait() joins.
 */
#include "conversion_worker.h"

#include <exception>
#include <utility>

#include <QMetaObject>
#include <QObject>

namespace zorvane {

template <class Call>
void ConversionWorker::post(Call&& call) {
    // Queued calls to one receiver are carried out in the order they were posted, which keeps the
    // reports in sequence and `finished` behind them.
    QMetaObject::invokeMethod(&receiver_, std::forward<Call>(call), Qt::QueuedConnection);
}

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// The views the run reports to on its own thread.
class ConversionWorker::RelayedViews final : public ConversionViews {
public:
    RelayedViews(ConversionWorker& worker, std::chrono::milliseconds pauseLength,
                 std::chrono::milliseconds pace)
        : worker_(worker), views_(worker.views_), pauseLength_(pauseLength), pace_(pace) {}

    void clearForRun() override {
        // Captures the window's views and not `this`: the relay lives on run()'s stack and may be
        // gone when the call is carried out. The strings below are copied into their calls for the
        // same reason.
        worker_.post([&views = views_] { views.clearForRun(); });
    }
    void appendErrorFile(const std::string& entryName) override {
        worker_.post([&views = views_, entryName] { views.appendErrorFile(entryName); });
    }
    void setStatus(const std::string& text) override {
        worker_.post([&views = views_, text] { views.setStatus(text); });
    }
    void showResults(const std::string& outputPath, OutputLineIndex index) override {
        // Without `mutable` the captured index would be const, and the move inside would copy it.
        worker_.post([&views = views_, outputPath, index = std::move(index)]() mutable {
            views.showResults(outputPath, std::move(index));
        });
    }
    void appendOutputFile(const std::string& outputName) override {
        worker_.post([&views = views_, outputName] { views.appendOutputFile(outputName); });
    }
    void setProgress(const std::string& text) override {
        worker_.post([&views = views_, text] { views.setProgress(text); });
    }

    // Called after every input buffer; passed on once the file has taken a
    // while, and then only when the whole percentage changes, so the window
    // gets at most about a hundred redraws per file.
    void fileProgress(size_t number, size_t count, uint64_t bytesRead, uint64_t fileSize) override {
        // The wait's result is not needed here, as RunConversion is given the stop flag itself.
        if (pace_.count() > 0) {
            worker_.waitUnlessStopped(pace_);
        }
        const Clock::time_point now = Clock::now();
        // A new file restarts the clock and the percentage. As -1 equals no percentage shown, the
        // file's first due report passes even if the file before it ended on the same figure.
        if (number != fileNumber_) {
            fileNumber_ = number;
            fileStarted_ = now;
            shownPercent_ = -1;
        }
        if (now - fileStarted_ < kQuietProgressStart) {
            return;
        }
        const int percent = PercentRead(bytesRead, fileSize);
        if (percent == shownPercent_) {
            return;
        }
        shownPercent_ = percent;
        worker_.post([&views = views_, number, count, bytesRead, fileSize] {
            views.fileProgress(number, count, bytesRead, fileSize);
        });
    }

    bool pause(std::chrono::milliseconds duration) override {
        (void)duration;
        // The length given to start() counts, not the one the run asks for; false tells the run
        // that a stop cut the pause short.
        return worker_.waitUnlessStopped(pauseLength_);
    }

private:
    ConversionWorker& worker_;
    ConversionViews& views_;
    const std::chrono::milliseconds pauseLength_;
    const std::chrono::milliseconds pace_;
    size_t fileNumber_ = 0;
    Clock::time_point fileStarted_;
    int shownPercent_ = -1;
};

ConversionWorker::ConversionWorker(QObject& receiver, ConversionViews& views)
    : receiver_(receiver), views_(views) {}

ConversionWorker::~ConversionWorker() {
    // The request has to come before the join, or closing would last as long as the rest of the
    // run.
    stop();
    wait();
}

void ConversionWorker::start(std::string directory, std::vector<QuoteEntry> entries,
                             std::string outputDirectory, std::chrono::milliseconds pauseLength,
                             Finished finished) {
    // The thread stays joinable after its work is done, until the last posted call joins it; a
    // start() in between does nothing.
    if (thread_.joinable()) {
        return;
    }
    // The flag of the last run may still be set and would end this one at once. No thread uses it
    // any more, since the last one has been joined.
    stop_.emplace();
    // The pace is copied here on the caller's thread, so a later setPace() does not touch a run
    // under way.
    thread_ = std::thread(&ConversionWorker::run, this, std::move(directory), std::move(entries),
                          std::move(outputDirectory), pauseLength, pace_, std::move(finished));
}

void ConversionWorker::stop() {
    {
        // Setting the flag under the mutex keeps the request from falling between the waiter's
        // check of it and its going to sleep, where the wake-up would be lost and the wait would
        // last its full length.
        const std::lock_guard lock(mutex_);
        if (stop_) {
            stop_->request();
        }
    }
    stopped_.notify_all();
}

void ConversionWorker::wait() {
    // Once joined, the thread is no longer joinable, so the destructor may call this after the
    // last posted call has.
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ConversionWorker::run(std::string directory, std::vector<QuoteEntry> entries,
                           std::string outputDirectory, std::chrono::milliseconds pauseLength,
                           std::chrono::milliseconds pace, Finished finished) {
    std::optional<IoError> error;
    try {
        RelayedViews views(*this, pauseLength, pace);
        RunConversion(directory, entries, views, &*stop_, outputDirectory);
    } catch (...) {
        // Anything thrown, a foreign exception too, ends here as the error
        // object: its text is made where every command's is, in the window.
        error = CurrentExceptionAsIoError();
    }
    // Posted after the relay is gone, so no report can follow it. The error travels as a value
    // because an exception cannot leave the thread.
    post([this, finished = std::move(finished), error = std::move(error)] {
        // The thread is at its end; joining it now lets the next run start.
        wait();
        finished(error);
    });
}

bool ConversionWorker::waitUnlessStopped(std::chrono::milliseconds length) {
    std::unique_lock lock(mutex_);
    // A stop already requested returns false without waiting; otherwise the result is true once
    // the full length has passed. The predicate also sends early wake-ups without a stop back to
    // waiting.
    return !stopped_.wait_for(lock, length, [this] { return stop_->requested(); });
}

}  // namespace zorvane
