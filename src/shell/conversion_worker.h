// The Convert command on a thread of its own, so the window repaints and
// answers its commands while a file of any size converts. The run reports
// to the window's views as it goes; every report is carried over to the
// window's thread and reaches the views in the order it was made. The pause
// after each written file is waited out here, on the run's thread, and a
// stop ends that wait as it ends the conversion of a file.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "conversion_run.h"
#include "io_error.h"
#include "quote_entry.h"

class QObject;

namespace zorvane {

class ConversionWorker {
public:
    // The error that ended the run, if one did: whatever was thrown, as the
    // one error type every command shows.
    using Finished = std::function<void(const std::optional<IoError>& error)>;

    // Reports go to `views`, run on the thread `receiver` lives on, and are
    // dropped once `receiver` is gone. Their pause is never called.
    ConversionWorker(QObject& receiver, ConversionViews& views);
    // Stops a run and waits for its thread: the file being converted is
    // abandoned, its old output kept and no temporary left.
    ~ConversionWorker();
    ConversionWorker(const ConversionWorker&) = delete;
    ConversionWorker& operator=(const ConversionWorker&) = delete;

    // Starts a run unless one is going on, writing into `outputDirectory`
    // (empty: beside the quotes). `finished` is carried over like the
    // reports, after the last of them.
    void start(std::string directory, std::vector<QuoteEntry> entries, std::string outputDirectory,
               std::chrono::milliseconds pauseLength, Finished finished);
    // Makes each later run wait this long after every input buffer, as a
    // slow disk would; tests use it to act while a file converts.
    void setPace(std::chrono::milliseconds perBuffer) { pace_ = perBuffer; }
    // Asks the run to end at its next input buffer or pause; returns at once.
    void stop();
    // Waits until the run's thread has ended.
    void wait();

private:
    class RelayedViews;

    void run(std::string directory, std::vector<QuoteEntry> entries, std::string outputDirectory,
             std::chrono::milliseconds pauseLength, std::chrono::milliseconds pace,
             Finished finished);
    // Runs `call` on the receiver's thread; it is moved there, not copied.
    template <class Call>
    void post(Call&& call);
    // Waits on the run's thread (the pause after each written file, the
    // pace of a slowed run) while the window goes on handling its messages;
    // false when a stop ended the wait early.
    bool waitUnlessStopped(std::chrono::milliseconds length);

    QObject& receiver_;
    ConversionViews& views_;
    std::optional<StopFlag> stop_;  // one per run
    std::mutex mutex_;
    std::condition_variable stopped_;
    std::chrono::milliseconds pace_{0};
    std::thread thread_;
};

}  // namespace zorvane
