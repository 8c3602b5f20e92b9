#include "folder_watch.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "directory.h"
#include "file_system.h"
#include "quote_rules.h"

namespace zorvane {

namespace {

// Files per run. A run writes its outputs, and each output makes a few
// events of its own in a folder the watch reads; read between runs, they
// never fill the kernel's queue (16384 events by default), which would cost
// a rescan.
constexpr size_t kFilesPerRun = 500;

bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

// When a file's content or its place last changed: a file moved in keeps
// its time of writing, but the move sets its change time.
timespec LastChange(const struct stat& status) {
    return Before(status.st_mtim, status.st_ctim) ? status.st_ctim : status.st_mtim;
}

}  // namespace

FolderWatch::FolderWatch(std::string folder, std::string outputFolder, FolderEvents& events,
                         WatchViews& views, const StopFlag& stop)
    : folder_(std::move(folder)),
      outputFolder_(std::move(outputFolder)),
      events_(events),
      views_(views),
      stop_(stop) {}

std::optional<int> FolderWatch::convertListing(const std::vector<QuoteEntry>& listing) {
    for (const QuoteEntry& entry : listing) {
        if (!entry.listedName.empty()) {
            present_.insert(entry);
        }
    }
    int errorFiles = 0;
    for (size_t from = 0; from < listing.size();) {
        if (from > 0) {
            readEvents();
        }
        if (stop_.requested() || gone_) {
            return std::nullopt;
        }
        // Files of one output name stay in one run, which decides between them.
        size_t to = std::min(from + kFilesPerRun, listing.size());
        while (to < listing.size() && listing[to].listedName == listing[to - 1].listedName) {
            ++to;
        }
        errorFiles += convert({listing.begin() + long(from), listing.begin() + long(to)});
        views_.flush();
        from = to;
    }
    if (stop_.requested() || gone_) {
        return std::nullopt;
    }
    return errorFiles;
}

std::optional<IoError> FolderWatch::watch() {
    for (;;) {
        readEvents();
        if (stop_.requested()) {
            return std::nullopt;
        }
        if (gone_) {
            return gone_;
        }
        if (rescanNeeded_) {
            rescan();
        }
        if (!pending_.empty()) {
            convertSomePending();
            continue;
        }
        views_.flush();
        events_.wait();
    }
}

void FolderWatch::readEvents() {
    eventBuffer_.clear();
    events_.read(eventBuffer_);
    for (const FolderEvent& event : eventBuffer_) {
        take(event);
    }
    // Keeps the buffer of a burst of events from staying with the watch.
    if (eventBuffer_.capacity() > 4 * kFilesPerRun) {
        std::vector<FolderEvent>().swap(eventBuffer_);
    }
}

void FolderWatch::take(const FolderEvent& event) {
    if (gone_) {
        return;
    }
    QuoteEntry entry{UpperCaseAscii(event.name), event.name};
    switch (event.kind) {
        case FolderEvent::Kind::Written:
            pending_.insert(entry.listedName);
            present_.insert(std::move(entry));
            break;
        case FolderEvent::Kind::Appeared:
            present_.insert(std::move(entry));
            break;
        case FolderEvent::Kind::Removed:
            // Its output stays: a file taken away is no reason to take away
            // what was made of it.
            present_.erase(entry);
            break;
        case FolderEvent::Kind::Overflow:
            rescanNeeded_ = true;
            break;
        case FolderEvent::Kind::Gone:
            gone_ = IoError(event.name, event.outputFolder ? outputFolder_ : folder_);
            break;
    }
}

// Which events were lost is unknown, so the folder is listed afresh, and a
// file is converted when its output is missing or not newer than the file's
// last change: what a lost event would have converted. Converting every
// file instead would cost as much as a first run, at a time when the
// machine is busy enough to overflow the queue.
void FolderWatch::rescan() {
    rescanNeeded_ = false;
    try {
        const std::vector<QuoteEntry> listing = ListMatchingFiles(folder_);
        present_.clear();
        for (const QuoteEntry& entry : listing) {
            if (!entry.listedName.empty()) {
                present_.insert(entry);
            }
        }
        const Directory quotes(folder_);
        const Directory outputs(outputFolder_.empty() ? folder_ : outputFolder_);
        FileSystem& fileSystem = CurrentFileSystem();
        for (auto group = present_.begin(); group != present_.end();) {
            const std::string& listedName = group->listedName;
            timespec newest{0, 0};
            auto next = group;
            for (; next != present_.end() && next->listedName == listedName; ++next) {
                struct stat status;
                if (fileSystem.statusAt(quotes.fd(), next->nameOnDisk.c_str(), &status, 0) == 0 &&
                    Before(newest, LastChange(status))) {
                    newest = LastChange(status);
                }
            }
            struct stat output;
            if (fileSystem.statusAt(outputs.fd(), OutputFileName(listedName).c_str(), &output,
                                    AT_SYMLINK_NOFOLLOW) != 0 ||
                !Before(newest, output.st_mtim)) {
                pending_.insert(listedName);
            }
            group = next;
        }
    } catch (const IoError& error) {
        // The folder's own events say whether it went.
        views_.reportError(error);
    }
}

void FolderWatch::convertSomePending() {
    std::vector<QuoteEntry> entries;
    while (!pending_.empty() && entries.size() < kFilesPerRun) {
        appendFilesOf(*pending_.begin(), entries);
        pending_.erase(pending_.begin());
    }
    if (!entries.empty()) {
        convert(entries);
    }
    views_.flush();
}

void FolderWatch::appendFilesOf(const std::string& listedName,
                                std::vector<QuoteEntry>& entries) const {
    for (auto at = present_.lower_bound(QuoteEntry{listedName, {}});
         at != present_.end() && at->listedName == listedName; ++at) {
        entries.push_back(*at);
    }
}

// One run over `entries`, going on past a file's error.
int FolderWatch::convert(const std::vector<QuoteEntry>& entries) {
    views_.startRun(entries);
    try {
        return RunConversion(folder_, entries, views_, &stop_, outputFolder_, OnFileError::GoOn);
    } catch (...) {
        // What ends a run that goes on past its files: a folder that could
        // not be opened.
        views_.reportError(CurrentExceptionAsIoError());
        return 1;
    }
}

}  // namespace zorvane
