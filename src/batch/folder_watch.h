// zorvane-convert --watch: after a first run over the folder, each quote
// file is converted when it has been written and closed, or moved in, by a
// run of its own under the rules of any run: the same output name, the same
// faulty-file report, the same choice between two files of one output name.
// An error of one file is reported and the watch goes on; it ends when it is
// asked to stop, or when its folder goes.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "conversion_run.h"
#include "folder_events.h"
#include "io_error.h"
#include "quote_entry.h"
#include "quote_listing.h"

namespace zorvane {

// Where the watch reports: what a run reports, and more.
class WatchViews : public ConversionViews {
public:
    // Before each run: the entries it converts; file `number` of the run
    // is entries[number - 1].
    virtual void startRun(const std::vector<QuoteEntry>& entries) = 0;
    // A file that could not be converted, or a run that could not start.
    virtual void reportError(const IoError& error) = 0;
    void fileFailed(const IoError& error) final { reportError(error); }
    // After a round of runs: what was reported should reach its reader now,
    // not when a buffer fills.
    virtual void flush() = 0;
};

class FolderWatch {
public:
    // `outputFolder` empty: outputs beside the quotes. The events should be
    // watched already, so that nothing written during the first run is
    // missed.
    FolderWatch(std::string folder, std::string outputFolder, FolderEvents& events,
                WatchViews& views, const StopFlag& stop);

    // The first run, over the folder's listing as ShowFiles made it, in its
    // order, going on past a file that fails. Returns how many files were
    // faulty, shared an output file or failed; nothing when it was stopped
    // or a folder went meanwhile.
    std::optional<int> convertListing(const std::vector<QuoteEntry>& listing);

    // Converts files as their events come. Returns nothing when stopped,
    // or the error that names the folder that went.
    std::optional<IoError> watch();

private:
    struct Listed {
        bool operator()(const QuoteEntry& a, const QuoteEntry& b) const {
            return ListedBefore(a, b);
        }
    };

    void readEvents();
    void take(const FolderEvent& event);
    void rescan();
    void convertSomePending();
    int convert(const std::vector<QuoteEntry>& entries);
    // The files of `listedName`: one, or several whose names differ in case.
    void appendFilesOf(const std::string& listedName, std::vector<QuoteEntry>& entries) const;

    const std::string folder_;
    const std::string outputFolder_;
    FolderEvents& events_;
    WatchViews& views_;
    const StopFlag& stop_;
    // The folder's quote files as the events tell, in listing order.
    std::set<QuoteEntry, Listed> present_;
    // The listed names written since they were last converted.
    std::set<std::string> pending_;
    std::vector<FolderEvent> eventBuffer_;
    bool rescanNeeded_ = false;
    std::optional<IoError> gone_;
};

}  // namespace zorvane
